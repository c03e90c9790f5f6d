#pragma once
// The data of the result tree and of the file list:
// - TBothDirInfo, one per tree node: the directory's file entries on both sides (subdirectories
//   are child nodes), each side's absent, listed or not listable (TSideList).
// - CompareData, one row per name of one pair: copies of both entries' data and their indexes in
//   the sorted lists, so rows must be made again whenever a list of the pair changes.
// - TCompareStatus, the status of one name and the image of its row; DirectoryStatus sets.
// GUI thread only.

#include "foundation/DirEntry.h"
#include "foundation/FileOpRecords.h"
#include "foundation/PerSide.h"
#include "foundation/SideList.h"
#include "foundation/SortStringList.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TTreeNode;

// One side of a directory pair: the directory's file entries there, and its own attributes and
// times as its parent's listing on that side gave them.
struct TDirSide {
  TSideList Files;
  DWORD Attr = 0;
  FILETIME Creation = NullFileTime;
  FILETIME Time = NullFileTime;
};

class TBothDirInfo : public TObject, public TPerSide<TDirSide> {
 public:
  bool Present = false;

  bool NotListable() const { return Left().Files.NotListable() || Right().Files.NotListable(); }
};

// Frees the entries of both lists (those that exist) and empties them; the lists remain.
void FreeBothDirInfoFiles(TBothDirInfo* DirInfo);
// Frees DirInfo with both lists and their entries.
void FreeBothDirInfo(TBothDirInfo* DirInfo);

using TCompareStatus = std::int32_t;
constexpr TCompareStatus csUndefined = 0;
constexpr TCompareStatus csLeftOnly = 1;
constexpr TCompareStatus csLeftNewer = 2;
constexpr TCompareStatus csRightNewer = 3;
constexpr TCompareStatus csRightOnly = 4;
constexpr TCompareStatus csClean = 5;
constexpr TCompareStatus csSomethingDifferent = 6;
constexpr TCompareStatus csMasked = 7;
constexpr TCompareStatus csNotFound = 8;
constexpr TCompareStatus csLeftOnlyMasked = 11;
constexpr TCompareStatus csLeftNewerMasked = 12;
constexpr TCompareStatus csRightNewerMasked = 13;
constexpr TCompareStatus csRightOnlyMasked = 14;
constexpr TCompareStatus csCleanMasked = 15;
constexpr TCompareStatus csSomethingDifferentMasked = 16;
constexpr TCompareStatus csUnknown = 28;  // a node image: not yet compared, or not listable
constexpr TCompareStatus MaskedOffset = 10;
// A synchronization job's status, never a row's: the contents are equal, only the attributes
// and times are set.
constexpr TCompareStatus csAttributesOnly = 9;

// The status of a name found only on the side, and of a pair whose side is newer.
constexpr TCompareStatus OnlyStatus(bool IsLeft) { return IsLeft ? csLeftOnly : csRightOnly; }
constexpr TCompareStatus NewerStatus(bool IsLeft) { return IsLeft ? csLeftNewer : csRightNewer; }

// Directory status bits: bit n for status n.
constexpr DirectoryStatus StatusBit(TCompareStatus Status) { return DirectoryStatus(1) << Status; }
constexpr DirectoryStatus dsLeftOnly = StatusBit(csLeftOnly);
constexpr DirectoryStatus dsLeftNewer = StatusBit(csLeftNewer);
constexpr DirectoryStatus dsRightNewer = StatusBit(csRightNewer);
constexpr DirectoryStatus dsRightOnly = StatusBit(csRightOnly);
constexpr DirectoryStatus dsClean = StatusBit(csClean);
constexpr DirectoryStatus dsSomethingDifferent = StatusBit(csSomethingDifferent);
constexpr DirectoryStatus dsNotFound = StatusBit(csNotFound);
constexpr DirectoryStatus dsNotListable = 0x10000000;

// The masked forms of the statuses in Set.
constexpr DirectoryStatus MaskedForms(DirectoryStatus Set) { return Set << MaskedOffset; }
constexpr DirectoryStatus WithMaskedForms(DirectoryStatus Set) { return Set | MaskedForms(Set); }
// Status sets: the statuses they name, without their masked forms unless said.
constexpr DirectoryStatus dsUnmaskedRowStatuses =
    dsLeftOnly | dsLeftNewer | dsRightNewer | dsRightOnly | dsClean | dsSomethingDifferent;
constexpr DirectoryStatus dsRowStatuses = WithMaskedForms(dsUnmaskedRowStatuses);
constexpr DirectoryStatus dsEveryStatus = StatusBit(csSomethingDifferentMasked + 1) - 1;  // 0 to 16
constexpr DirectoryStatus dsEveryImage = StatusBit(csUnknown + 1) - 1;                    // 0 to 28
constexpr DirectoryStatus dsOneSided = dsLeftOnly | dsRightOnly;
constexpr DirectoryStatus dsLeftOnlyOrNewer = dsLeftOnly | dsLeftNewer;
constexpr DirectoryStatus dsRightOnlyOrNewer = dsRightOnly | dsRightNewer;
// The left file is there and not older than the right one; ...Differs adds right newer.
constexpr DirectoryStatus dsLeftDiffersNotOlder = dsLeftOnlyOrNewer | dsSomethingDifferent;
constexpr DirectoryStatus dsRightDiffersNotOlder = dsRightOnlyOrNewer | dsSomethingDifferent;
constexpr DirectoryStatus dsLeftDiffers = dsLeftDiffersNotOlder | dsRightNewer;
constexpr DirectoryStatus dsRightDiffers = dsRightDiffersNotOlder | dsLeftNewer;
// A file on that side: one-sided there, or in a pair.
constexpr DirectoryStatus dsOnLeft = dsLeftDiffers | dsClean;
constexpr DirectoryStatus dsOnRight = dsRightDiffers | dsClean;
// The node images of a directory on that side.
constexpr DirectoryStatus dsDirectoryOnLeft = dsLeftOnly | dsClean | dsSomethingDifferent;
constexpr DirectoryStatus dsDirectoryOnRight = dsRightOnly | dsClean | dsSomethingDifferent;

// The sets above that name one side, for a rule written once for either side.
struct TSideStatusSets {
  DirectoryStatus Only;
  DirectoryStatus OnlyOrNewer;
  DirectoryStatus DiffersNotOlder;
  DirectoryStatus Differs;
  DirectoryStatus On;
  DirectoryStatus DirectoryOn;
};
constexpr std::array<TSideStatusSets, 2> SideStatusSets{{
    {dsLeftOnly, dsLeftOnlyOrNewer, dsLeftDiffersNotOlder, dsLeftDiffers, dsOnLeft, dsDirectoryOnLeft},
    {dsRightOnly, dsRightOnlyOrNewer, dsRightDiffersNotOlder, dsRightDiffers, dsOnRight, dsDirectoryOnRight},
}};
constexpr const TSideStatusSets& StatusSetsOf(bool IsLeft) { return SideStatusSets[SideIndex(IsLeft)]; }

// The text of a status ("Left Only", "Clean Masked", ...); 0 to 16, else empty.
QString CompareStatusText(TCompareStatus Status);

// One side of a row: a copy of that side's entry and its index in the side's list; -1, 0 and
// null times when the name is absent there.
struct TRowSide {
  std::int32_t BDIndex = -1;
  DWORD Attrib = 0;
  std::int64_t Size = -1;
  FILETIME Creation = NullFileTime;
  FILETIME Time = NullFileTime;
  bool ContentsReadable = false;
  QString MD5;
};

struct CompareData : TPerSide<TRowSide> {
  TCompareStatus ImageIndex = csUndefined;
  QString Name;
  QString NameUpperCase;
  TTreeNode* Node = nullptr;
};

// Rows that the list holding them owns.
using TCompareRows = std::vector<std::unique_ptr<CompareData>>;

// A new row for the entries (either may be null), or nothing (Row unchanged) when both are null.
// The caller sets ImageIndex, and Node and the path prefixes of an output list.
void NewCompareData(std::int32_t BDIndexLeft, std::int32_t BDIndexRight, const QString& LeftKey,
                    const QString& RightKey, const TClWin32FindData* LeftEntry, const TClWin32FindData* RightEntry,
                    CompareData*& Row);

// From the node's data alone: dsClean both lists, dsLeftOnly only the left, dsRightOnly only the
// right, dsNotFound neither; dsNotListable when a side is not listable (its presence there is unknown).
DirectoryStatus NodePresenceStatus(const TTreeNode* Node);

// The node image of a directory status (the whole set: several bits are mixed), and the second
// mapping that seeds the bottom-up icon adjustment (not listable gives 6 there).
int ImageOfDirectoryStatus(DirectoryStatus Status);
int SelectedImageOfDirectoryStatus(DirectoryStatus Status);

// Rescan marks.
void MarkNodePresent(TTreeNode* Node);
void MarkNodeAbsent(TTreeNode* Node);
// Clears the mark of Node and of every node below it.
void MarkSubtreeAbsent(TTreeNode* Node);
