#pragma once
// TListingCollector: one directory of one side listed into a sorted entry list with the filters'
// masks, and which subdirectories a walk enters. It reads the options in force and Hide Old Files
// at each call. GUI thread only.

#include "compare/OptionsInForce.h"
#include "compare/ScanHooks.h"
#include "compare/Side.h"
#include "compare/ViewSettings.h"
#include "foundation/EntryMasks.h"
#include "foundation/SideList.h"
#include "foundation/SortStringList.h"

#include <QString>
#include <array>

class TListingCollector {
 public:
  TListingCollector(const std::array<TSide, 2>& Sides, const TOptionsInForce& Options, const TViewSettings& View,
                    TScanHooks& Hooks)
      : FSides(Sides), FOptions(Options), FView(View), FHooks(Hooks) {}
  TListingCollector(const TListingCollector&) = delete;
  TListingCollector& operator=(const TListingCollector&) = delete;

  // The file filters of the options in force, the Hide Old Files switch and the side's
  // zero-size-on-disk rule, as they mask the side's files.
  TFileMaskRules FileMaskRules(bool IsLeft) const;
  // Lists Path (the side's root + the tree path) into Files, adding to a list it has; a directory
  // that cannot be listed leaves Files absent, or not listable when the directory exists.
  // Subdirectories passing the directory filters go to SubDirList. False only when not listable.
  bool CollectFilesAtDirectory(TFileSpace* FileSpace, const QString& Path, TSideList& Files,
                               TSortStringList* SubDirList, bool IsLeft);
  bool DirectoryPassesFilters(const QString& Name) const;
  // A listed folder entry that the walk enters.
  bool WalksInto(const WIN32_FIND_DATAW& Data) const;
  bool FindNextIncludedSubdir(TFileSpace* FileSpace, TFindHandle hFindFile, WIN32_FIND_DATAW& FindData,
                              QString& MD5) const;
  // A new subdirectory list: sorted by the entry lists' rule, duplicates ignored, owning.
  static TSortStringList* NewSubDirList();

 private:
  const std::array<TSide, 2>& FSides;
  const TOptionsInForce& FOptions;
  const TViewSettings& FView;
  TScanHooks& FHooks;
};
