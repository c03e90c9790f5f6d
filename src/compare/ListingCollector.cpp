// One directory of one side listed into a sorted entry list, with the filters' masks; its
// subdirectories handed back for the walk.

#include "compare/ListingCollector.h"

#include "compare/SidePaths.h"
#include "foundation/EntryList.h"
#include "foundation/NameFilters.h"
#include "foundation/UrlPaths.h"

#include <memory>
#include <unordered_set>

namespace {

bool IsDotName(const QString& Name) { return Name == u"." || Name == u".."; }

// Directory links and the like (hidden, system and reparse point at once) are never listed.
bool IsSkippedEntry(const WIN32_FIND_DATAW& Data) {
  // All three bits must be set: an entry that is only hidden and system, without a reparse point,
  // is still listed.
  constexpr DWORD Skip = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN;
  return (Data.dwFileAttributes & Skip) == Skip || IsDotName(Data.cFileName);
}

bool Matches(const QString& Name, const TFilterDefinition& Filter) {
  return MatchesFilter(Name, Filter.Filter, Filter.Lengths);
}

}  // namespace

// Nothing here keeps the new list, so the caller has to free it.
TSortStringList* TListingCollector::NewSubDirList() {
  auto* list = NewEntryList();
  list->Duplicates = TDuplicates::dupIgnore;
  return list;
}

// The excluding filter wins: a name that matches both filters is rejected.
bool TListingCollector::DirectoryPassesFilters(const QString& Name) const {
  return Matches(Name, FOptions.CurrentOptionsRecord->DirectoryFiltersIn) &&
         !Matches(Name, FOptions.CurrentOptionsRecord->DirectoryFilters);
}

bool TListingCollector::WalksInto(const WIN32_FIND_DATAW& Data) const {
  return Data.isDirectory() && !IsSkippedEntry(Data) && DirectoryPassesFilters(Data.cFileName);
}

// The entry already in FindData is tested first, so a find must have succeeded before the call. To
// go on after a hit, the caller must advance the find itself, or the same folder is returned
// again. The handle stays open in either case.
bool TListingCollector::FindNextIncludedSubdir(TFileSpace* FileSpace, TFindHandle hFindFile, WIN32_FIND_DATAW& FindData,
                                               QString& MD5) const {
  do {
    if (WalksInto(FindData)) return true;
  } while (FileSpace->FileNameFindNext(hFindFile, FindData, MD5));
  return false;
}

bool TListingCollector::CollectFilesAtDirectory(TFileSpace* FileSpace, const QString& Path, TSideList& Files,
                                                TSortStringList* SubDirList, bool IsLeft) {
  const QString status = QStringLiteral("Collecting files at directory ") + ToLocalPath(Path);
  FHooks.SetStatusTextThrottled(status);
  FHooks.ShowProgressInTrayTip(status);
  FHooks.Log(status);

  const QString& root = FSides[SideIndex(IsLeft)].Root;
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle handle = FileSpace->FileNameFindFirst(JoinPath(Path, QStringLiteral("*.*")), root, data, md5, false);
  if (handle == INVALID_FIND_HANDLE) {
    // Asked only after the find has failed, to tell a missing directory, which counts as success,
    // from one that exists but cannot be read.
    if (!FileSpace->DirectoryExists(Path, root)) {
      Files.MakeAbsent();
      return true;
    }
    Files.MakeNotListable();
    return false;
  }
  TSortStringList* FileList = &Files.Listing();

  const TFileMaskRules rules = FileMaskRules(IsLeft);
  // Files may already hold entries from an earlier listing, so the duplicate check below needs the
  // count from before this one.
  const int listedBefore = FileList->Count();
  std::vector<const TClWin32FindData*> added;
  do {
    // In a do-while loop, continue jumps to the condition, so the next entry is still fetched.
    if (IsSkippedEntry(data)) continue;
    auto entry = std::make_unique<TClWin32FindData>();
    entry->Win32FindData = data;
    entry->FMD5 = md5;
    entry->FContentsReadable = true;
    const QString& name = data.cFileName;
    if (data.isDirectory()) {
      entry->IsMaskedByName = !DirectoryPassesFilters(name);
      entry->IsMaskedByAge = MaskedByAge(data, rules);
    } else {
      MaskFileEntry(*entry, rules);
    }
    // Masked files are kept with their mask flags, while a folder is kept only if the walk enters
    // it and a list was passed. Any other folder entry is freed by its unique_ptr at the end of
    // the pass.
    if (!data.isDirectory()) {
      added.push_back(entry.get());
      FileList->AppendForBulk(NameKey(name), entry.release());
    } else if (SubDirList && WalksInto(data)) {
      SubDirList->AppendForBulk(NameKey(name), entry.release());
    }
  } while (FileSpace->FileNameFindNext(handle, data, md5));
  FileSpace->FileNameFindClose(handle);

  // Sorting drops the later of two entries under one key; say which.
  const bool owns = FileList->OwnsObjects;
  // Ownership is switched off while sorting so that dropped duplicates are not deleted with it:
  // the pointers in added must stay valid for the name to be logged and the entry freed below.
  FileList->OwnsObjects = false;
  FileList->FinishBulk();
  FileList->OwnsObjects = owns;
  // With 5 entries before and 3 added, a count of 7 means one was dropped. Survivors are
  // recognised by address, since a dropped entry shares its key with the one that stayed.
  if (FileList->Count() != listedBefore + int(added.size())) {
    std::unordered_set<const TObject*> kept;
    for (int i = 0; i < FileList->Count(); ++i) kept.insert(FileList->Objects(i));
    for (const TClWin32FindData* entry : added) {
      if (kept.count(entry)) continue;
      FHooks.Log(entry->Win32FindData.cFileName + QLatin1String(" already present"));
      delete entry;  // made here and held by no list
    }
  }
  // Entries were appended in the order found; the list is sorted and rid of duplicate keys only
  // here, before the walk uses it.
  if (SubDirList) SubDirList->FinishBulk();
  return true;
}
