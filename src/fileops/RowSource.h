#pragma once
// An operation's source file as the scan saw it, taken from one side of a row.

#include "compare/ResultTreeData.h"
#include "foundation/FileOpRecords.h"

// One side of a row as a promise (RowPromise.h): the file it lists, or absent.
inline TListedFile ListedFromRow(const TRowSide& Side) {
  if (Side.Size < 0) return {TListedFile::TKind::Absent};
  return {TListedFile::TKind::File, Side.Size, Side.Time};
}

inline void TakeSourceFromRow(const TRowSide& Source, TExtCopyMoveInfo& Op) {
  Op.Size = Source.Size;
  Op.CreationTime = Source.Creation;
  Op.FileTime = Source.Time;
  Op.Attr = Source.Attrib;
  Op.SourceBDIndex = Source.BDIndex;
}
