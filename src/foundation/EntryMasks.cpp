/*
 * Decides which filters mask a file and stores the answers as three independent flags on its
 * entry. The predicates only read the find data and the rules; MaskFileEntry combines them.
 */
#include "foundation/EntryMasks.h"

#include "foundation/FtpListingTime.h"

bool FileMaskedByName(const QString& Name, const TFileMaskRules& Rules) {
  return !MatchesFilter(Name, Rules.FiltersIn.Filter, Rules.FiltersIn.Lengths) ||
         MatchesFilter(Name, Rules.FiltersOut.Filter, Rules.FiltersOut.Lengths);
}

bool MaskedByAge(const WIN32_FIND_DATAW& Data, const TFileMaskRules& Rules) {
  return Rules.HideOldFiles && IsOlderThanDays(Data.ftLastWriteTime, Rules.OldFilesAge);
}

bool FileMaskedBySize(const WIN32_FIND_DATAW& Data, const TFileMaskRules& Rules) {
  return Rules.ZeroSizeOnDisk && Data.dwReserved1 == 0;
}

// Each flag is overwritten, not accumulated, so a repeated call with changed rules leaves no old
// mask behind.
void MaskFileEntry(TClWin32FindData& Entry, const TFileMaskRules& Rules) {
  const WIN32_FIND_DATAW& data = Entry.Win32FindData;
  Entry.IsMaskedByName = FileMaskedByName(data.cFileName, Rules);
  Entry.IsMaskedByAge = MaskedByAge(data, Rules);
  Entry.IsMaskedBySize = FileMaskedBySize(data, Rules);
}
