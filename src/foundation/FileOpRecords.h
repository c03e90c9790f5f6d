#pragma once
// Small records of planned file operations and the status set they are selected by.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/DirEntry.h"
#include "foundation/EntryMetadata.h"
#include "foundation/RowPromise.h"

class TTreeNode;

enum TPositionType : std::uint8_t { ptLeft = 0, ptRight = 1, ptBoth = 2 };
constexpr TPositionType PositionOf(bool IsLeft) { return IsLeft ? ptLeft : ptRight; }
enum TActionPurpose : std::uint8_t { apCopy = 0, apMove = 1, apBackup = 2 };

// Bit n stands for compare status n; also 0x100 (absent on both sides), 0x10000000 (not listable).
using DirectoryStatus = std::uint32_t;
inline bool StatusInMask(unsigned status, DirectoryStatus mask) {
  return status <= 31 && (mask & (DirectoryStatus(1) << status)) != 0;
}

// File data of one pending archive operation.
class TFFA : public TObject {
 public:
  std::int64_t FFileSize = 0;
  FILETIME FFileTime;
  DWORD FAttributes = 0;

  std::int64_t FileSize() const { return FFileSize; }
  void SetFileSize(std::int64_t v) { FFileSize = v; }
  FILETIME FileTime() const { return FFileTime; }
  void SetFileTime(FILETIME v) { FFileTime = v; }
  DWORD Attributes() const { return FAttributes; }
  void SetAttributes(DWORD v) { FAttributes = v; }
};

// One planned copy, move or backup of one file: the file's metadata as the storage calls carry it,
// and where it goes. Paths are "/"-separated and start with the root. Listed: its source and its
// target (the file to delete, for a deletion) as their rows showed them (RowPromise.h).
struct TExtCopyMoveInfo : TEntryMetadata {
  TPositionType Position = ptLeft;
  QString SourceFile;
  QString TargetFile;
  QString TargetDir;
  QString SourceRoot;
  QString TargetRoot;
  QString IntermediateFile;
  QString IntermediateRoot;
  bool bCopyFailIfExists = true;
  bool bSucceeded = false;
  TActionPurpose Purpose = apCopy;
  std::int32_t SourceBDIndex = -1;
  std::int32_t TargetBDIndex = -1;
  TTreeNode* SourceNode = nullptr;
  TTreeNode* TargetNode = nullptr;
  std::uint8_t Status = 0;
  TListedPair Listed;
};

inline void InitExtCopyMoveInfo(TExtCopyMoveInfo& Info) { Info = TExtCopyMoveInfo{}; }

// The records a command plans, owned by it until it ends.
using TCopyMoveRecords = std::vector<std::unique_ptr<TExtCopyMoveInfo>>;
