#include "compare/ForvikEngine.h"

TFileMaskRules TForvikEngine::FileMaskRules() const {
  const TOptionsRecord& options = *CurrentOptionsRecord;
  return {options.FileFiltersIn, options.FileFilters, gbHideOldFiles, Cardinal(options.OldFilesAge),
          options.FilterZeroSizeOnDisk};
}
