/*
 * Supplies the helpers around the tree's and file list's data: freeing a directory's entries,
 * naming a status, building a row, and turning a node's data into a presence status and then an
 * image. A status is a small number, while a DirectoryStatus is a set with bit n for status n, so
 * the two must not be mixed.
 */
#include "compare/ResultTreeData.h"

#include "foundation/TreeNodes.h"

#include <array>

namespace {

// Indexed by TCompareStatus, so the order is fixed. Masked forms sit MaskedOffset (10) above the
// plain ones: 1 is "Left Only", 11 "Left Only Masked". The two Dum entries hold places 9 and 10.
const std::array<const char*, 17> StatusTexts = {
    "Undefined",  "Left Only",        "Left Newer",        "Right Newer",        "Right Only",
    "Clean",      "Something Different", "Masked",         "Not Found",          "Dum1",
    "Dum2",       "Left Only Masked", "Left Newer Masked", "Right Newer Masked", "Right Only Masked",
    "Clean Masked", "Something Different Masked"};

}  // namespace

void FreeBothDirInfoFiles(TBothDirInfo* DirInfo) {
  if (!DirInfo) return;
  for (TDirSide& side : DirInfo->Sides()) side.Files.FreeEntries();
}

void FreeBothDirInfo(TBothDirInfo* DirInfo) { delete DirInfo; }

QString CompareStatusText(TCompareStatus Status) {
  if (Status < 0 || Status >= TCompareStatus(StatusTexts.size())) return {};
  return QString::fromLatin1(StatusTexts[std::size_t(Status)]);
}

namespace {

void CopyEntry(const TClWin32FindData& Entry, std::int32_t BDIndex, TRowSide& Side) {
  const WIN32_FIND_DATAW& data = Entry.Win32FindData;
  Side.BDIndex = BDIndex;
  Side.Size = data.fileSize();
  Side.Creation = data.ftCreationTime;
  Side.Time = data.ftLastWriteTime;
  Side.Attrib = data.dwFileAttributes;
  Side.ContentsReadable = Entry.FContentsReadable;
  Side.MD5 = Entry.FMD5;
}

}  // namespace

void NewCompareData(std::int32_t BDIndexLeft, std::int32_t BDIndexRight, const QString& LeftKey,
                    const QString& RightKey, const TClWin32FindData* LeftEntry, const TClWin32FindData* RightEntry,
                    CompareData*& Row) {
  if (!LeftEntry && !RightEntry) return;
  auto* row = new CompareData;
  const std::array<const TClWin32FindData*, 2> entries{LeftEntry, RightEntry};
  const std::array<std::int32_t, 2> indexes{BDIndexLeft, BDIndexRight};
  const std::array<const QString*, 2> keys{&LeftKey, &RightKey};
  for (std::size_t side = 0; side < entries.size(); ++side) {
    // An absent side keeps TRowSide's defaults, so BDIndex -1 marks it.
    if (!entries[side]) continue;
    CopyEntry(*entries[side], indexes[side], row->Sides()[side]);
    if (row->Name.isEmpty()) {  // the left entry's name when there is one
      row->Name = entries[side]->Win32FindData.cFileName;
      // Taken from the same side as Name, so the two always belong together.
      row->NameUpperCase = *keys[side];
    }
  }
  Row = row;
}

DirectoryStatus NodePresenceStatus(const TTreeNode* Node) {
  const TBothDirInfo* info = Node ? Node->Data : nullptr;
  if (!info) return dsNotFound;
  // Must precede the list tests, as one unlistable side leaves the comparison of presence open.
  if (info->NotListable()) return dsNotListable;
  if (info->Left().Files && info->Right().Files) return dsClean;
  if (info->Left().Files) return dsLeftOnly;
  if (info->Right().Files) return dsRightOnly;
  return dsNotFound;
}

int ImageOfDirectoryStatus(DirectoryStatus Status) {
  // The whole set is compared, not single bits: dsLeftOnly (2) gives csLeftOnly, but dsLeftOnly |
  // dsClean (2 | 32 = 34) matches no case and becomes csSomethingDifferent. An empty set counts as
  // clean.
  switch (Status) {
    case 0:
    case dsClean:
      return csClean;
    case dsLeftOnly:
      return csLeftOnly;
    case dsRightOnly:
      return csRightOnly;
    case dsNotListable:
      return csUnknown;
    default:
      return csSomethingDifferent;
  }
}

int SelectedImageOfDirectoryStatus(DirectoryStatus Status) {
  const int image = ImageOfDirectoryStatus(Status);
  return image == csUnknown ? csSomethingDifferent : image;
}

void MarkNodePresent(TTreeNode* Node) {
  if (Node && Node->Data) Node->Data->Present = true;
}
