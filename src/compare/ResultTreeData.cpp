#include "compare/ResultTreeData.h"

#include "foundation/TreeNodes.h"

#include <array>

namespace {

const std::array<const char*, 17> StatusTexts = {
    "Undefined",  "Left Only",        "Left Newer",        "Right Newer",        "Right Only",
    "Clean",      "Something Different", "Masked",         "Not Found",          "Dum1",
    "Dum2",       "Left Only Masked", "Left Newer Masked", "Right Newer Masked", "Right Only Masked",
    "Clean Masked", "Something Different Masked"};

void FreeEntries(TSortStringList* list) {
  if (!list) return;
  if (!list->OwnsObjects)
    for (int i = 0; i < list->Count(); ++i) delete list->Objects(i);
  list->Clear();
}

}  // namespace

void FreeBothDirInfoFiles(TBothDirInfo* DirInfo) {
  if (!DirInfo) return;
  FreeEntries(DirInfo->FilesLeft);
  FreeEntries(DirInfo->FilesRight);
}

void FreeEntryList(TSortStringList*& List) {
  FreeEntries(List);
  delete List;
  List = nullptr;
}

void FreeBothDirInfo(TBothDirInfo* DirInfo) {
  if (!DirInfo) return;
  FreeEntryList(DirInfo->FilesLeft);
  FreeEntryList(DirInfo->FilesRight);
  delete DirInfo;
}

QString CompareStatusText(TCompareStatus Status) {
  if (Status < 0 || Status >= TCompareStatus(StatusTexts.size())) return {};
  return QString::fromLatin1(StatusTexts[std::size_t(Status)]);
}

void NewCompareData(std::int32_t BDIndexLeft, std::int32_t BDIndexRight, const QString& LeftKey,
                    const QString& RightKey, const TClWin32FindData* LeftEntry, const TClWin32FindData* RightEntry,
                    CompareData*& Row) {
  if (!LeftEntry && !RightEntry) return;
  auto* row = new CompareData;
  if (LeftEntry) {
    const WIN32_FIND_DATAW& data = LeftEntry->Win32FindData;
    row->BDIndexLeft = BDIndexLeft;
    row->SizeLeft = data.fileSize();
    row->CreationLeft = data.ftCreationTime;
    row->TimeLeft = data.ftLastWriteTime;
    row->Name = data.cFileName;
    row->NameUpperCase = LeftKey;
    row->AttribLeft = data.dwFileAttributes;
    row->ContentsReadableLeft = LeftEntry->FContentsReadable;
    row->MD5Left = LeftEntry->FMD5;
  }
  if (RightEntry) {
    const WIN32_FIND_DATAW& data = RightEntry->Win32FindData;
    row->BDIndexRight = BDIndexRight;
    row->SizeRight = data.fileSize();
    row->CreationRight = data.ftCreationTime;
    row->TimeRight = data.ftLastWriteTime;
    if (row->Name.isEmpty()) {
      row->Name = data.cFileName;
      row->NameUpperCase = RightKey;
    }
    row->AttribRight = data.dwFileAttributes;
    row->ContentsReadableRight = RightEntry->FContentsReadable;
    row->MD5Right = RightEntry->FMD5;
  }
  Row = row;
}

DirectoryStatus NodePresenceStatus(const TTreeNode* Node) {
  const TBothDirInfo* info = Node ? Node->Data : nullptr;
  if (!info) return dsNotFound;
  if (info->NotListable()) return dsNotListable;
  if (info->FilesLeft && info->FilesRight) return dsClean;
  if (info->FilesLeft) return dsLeftOnly;
  if (info->FilesRight) return dsRightOnly;
  return dsNotFound;
}

int ImageOfDirectoryStatus(DirectoryStatus Status) {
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
