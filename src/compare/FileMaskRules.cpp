/*
 * Builds one side's file mask rules from the options in force; the sides differ only in
 * MasksZeroSizeOnDisk.
 */
#include "compare/ListingCollector.h"

TFileMaskRules TListingCollector::FileMaskRules(bool IsLeft) const {
  const TOptionsRecord& options = *FOptions.CurrentOptionsRecord;
  return {options.FileFiltersIn, options.FileFilters, FView.gbHideOldFiles, Cardinal(options.OldFilesAge),
          FSides[SideIndex(IsLeft)].Rules.MasksZeroSizeOnDisk};
}
