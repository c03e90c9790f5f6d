#include "compare/ListingCollector.h"

TFileMaskRules TListingCollector::FileMaskRules() const {
  const TOptionsRecord& options = *FOptions.CurrentOptionsRecord;
  return {options.FileFiltersIn, options.FileFilters, FView.gbHideOldFiles, Cardinal(options.OldFilesAge),
          options.FilterZeroSizeOnDisk};
}
