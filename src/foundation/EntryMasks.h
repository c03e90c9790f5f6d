#pragma once
// Which of the user's filters mask a listed file: the one rule of the scan's listings, the fetch
// threads, the change queue and the refresh of a node. A masked file stays in its list.

#include "foundation/DirEntry.h"
#include "foundation/NameFilters.h"
#include "foundation/WinTypes.h"

struct TFileMaskRules {
  const TFilterDefinition& FiltersIn;   // a file must match one of these masks
  const TFilterDefinition& FiltersOut;  // and none of these
  bool HideOldFiles = false;
  Cardinal OldFilesAge = 0;     // days
  bool ZeroSizeOnDisk = false;  // mask files that take no space on disk (dwReserved1 0)
};

// The letters a to z match either case (the filters' wildcard rule), so a name and its key
// give the same answer.
bool FileMaskedByName(const QString& Name, const TFileMaskRules& Rules);
bool MaskedByAge(const WIN32_FIND_DATAW& Data, const TFileMaskRules& Rules);
bool FileMaskedBySize(const WIN32_FIND_DATAW& Data, const TFileMaskRules& Rules);
// Sets all three masks of a file's entry from its find data.
void MaskFileEntry(TClWin32FindData& Entry, const TFileMaskRules& Rules);
