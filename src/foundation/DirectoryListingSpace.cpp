/*
 * Serves find handles from listings held in memory. The opening call picks one of two virtual
 * readers by the last name of the path, hands out entry 0 and keeps the listing under a new
 * handle. Later calls move entries out one by one, and closing erases the listing.
 */
#include "foundation/DirectoryListingSpace.h"

namespace {

bool IsListingMask(QStringView Name) { return Name == u"*.*" || Name == u"*"; }

// The folder a "folder/mask" path lists: "" for a path without a "/", "/" for "/mask".
QString FolderOf(const QString& Pattern, qsizetype Slash) {
  if (Slash < 0) return QStringLiteral(".");
  return Slash == 0 ? QStringLiteral("/") : Pattern.left(Slash);
}

}  // namespace

WIN32_FIND_DATAW DirectoryEntry(const QString& Name) {
  WIN32_FIND_DATAW data;
  data.cFileName = Name;
  data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  return data;
}

TFindHandle TDirectoryListingSpace::FileNameFindFirst(const QString& lpFileName, const QString& RootDir,
                                                      WIN32_FIND_DATAW& lpFindFileData, QString& MD5,
                                                      bool bUseCache) {
  MD5.clear();
  const qsizetype slash = lpFileName.lastIndexOf(u'/');
  TWholeListing listing;
  if (IsListingMask(QStringView(lpFileName).mid(slash + 1))) {
    if (!ReadWholeDirectory(FolderOf(lpFileName, slash), RootDir, bUseCache, listing)) return INVALID_FIND_HANDLE;
    // Digests are paired with entries by index, so 2 digests for 3 entries are refused here;
    // FileNameFindNext relies on equal sizes.
    if (!listing.MD5s.empty() && listing.MD5s.size() != listing.Entries.size()) return INVALID_FIND_HANDLE;
  } else {
    QString md5;
    if (!ReadOneEntry(lpFileName, RootDir, bUseCache, listing.Entries.emplace_back(), md5)) return INVALID_FIND_HANDLE;
    if (!md5.isEmpty()) listing.MD5s.push_back(std::move(md5));
  }
  if (listing.Entries.empty()) return INVALID_FIND_HANDLE;
  return Open(std::move(listing), lpFindFileData, MD5);
}

TFindHandle TDirectoryListingSpace::Open(TWholeListing&& Listing, WIN32_FIND_DATAW& lpFindFileData, QString& MD5) {
  // Entry 0 leaves the listing here, which is why Next starts at 1. A one-entry listing still gets
  // a handle, and its first FileNameFindNext gives false.
  lpFindFileData = std::move(Listing.Entries.front());
  if (!Listing.MD5s.empty()) MD5 = std::move(Listing.MD5s.front());
  const TFindHandle handle = FNextHandle++;
  FListings.emplace(handle, TOpenListing{std::move(Listing)});
  return handle;
}

bool TDirectoryListingSpace::FileNameFindNext(TFindHandle hFindFile, WIN32_FIND_DATAW& lpFindFileData, QString& MD5) {
  MD5.clear();
  const auto it = FListings.find(hFindFile);
  if (it == FListings.end()) return false;
  TOpenListing& open = it->second;
  if (open.Next >= open.Listing.Entries.size()) return false;
  lpFindFileData = std::move(open.Listing.Entries[open.Next]);
  if (!open.Listing.MD5s.empty()) MD5 = std::move(open.Listing.MD5s[open.Next]);
  ++open.Next;
  return true;
}

bool TDirectoryListingSpace::FileNameFindClose(TFindHandle hFindFile) { return FListings.erase(hFindFile) == 1; }
