#pragma once
// An operation's source file as the scan saw it, taken from one side of a row.

#include "compare/ResultTreeData.h"
#include "foundation/FileOpRecords.h"

inline void TakeSourceFromRow(const TRowSide& Source, TExtCopyMoveInfo& Op) {
  Op.Size = Source.Size;
  Op.CreationTime = Source.Creation;
  Op.FileTime = Source.Time;
  Op.Attr = Source.Attrib;
  Op.SourceBDIndex = Source.BDIndex;
}
