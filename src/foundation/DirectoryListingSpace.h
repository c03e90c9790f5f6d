#pragma once
// TDirectoryListingSpace: the base of file spaces that read a directory in one go. It owns the
// find handles and turns one call of the space, "read this whole directory", into
// FileNameFindFirst / FileNameFindNext / FileNameFindClose with the interface's rules:
// - a last name "*.*" or "*" lists its folder (the folder's entries in the order the space gives
//   them); any other path is looked up as one entry;
// - the listing is taken whole when it opens: a read that fails anywhere gives -1, never a
//   partial listing, and later changes do not show in an open listing;
// - -1 also when nothing matches; every other handle (0 included) is live until closed once.
// Handles belong to the object, so one object serves one thread at a time.
//
// How a new kind joins:
// 1. Derive from TDirectoryListingSpace and implement ReadWholeDirectory and ReadOneEntry plus
//    the operations of TFileSpace that change or fetch files.
// 2. Override Abilities() and declare what the space can do (kind, time precision, whether it
//    sets times and attributes, byte-exact and case-sensitive names, renames across folders, the
//    "." and ".." shape, one object per thread, whether it reaches every root, own progress).
// 3. In its test file, write a small harness for the conformance suite (FileSpaceHarness in
//    tests/filespacesuite: a fresh root, a new space, planting a file or folder) and join with
//    one line:
//      FORVIK_FILE_SPACE_SUITE(Kind, std::make_unique<KindHarness>());
//    The suite skips what the declared abilities rule out; it never asks for the space's name.

#include "foundation/FileSpace.h"

#include <map>
#include <vector>

// A directory as the space read it. MD5s is empty or holds one digest per entry.
struct TWholeListing {
  std::vector<WIN32_FIND_DATAW> Entries;
  std::vector<QString> MD5s;
};

// A bare directory entry (attributes 0x10, all else zero), such as "." and "..".
WIN32_FIND_DATAW DirectoryEntry(const QString& Name);

class TDirectoryListingSpace : public TFileSpace {
 public:
  TFindHandle FileNameFindFirst(const QString& lpFileName, const QString& RootDir, WIN32_FIND_DATAW& lpFindFileData,
                                QString& MD5, bool bUseCache) override;
  bool FileNameFindNext(TFindHandle hFindFile, WIN32_FIND_DATAW& lpFindFileData, QString& MD5) override;
  bool FileNameFindClose(TFindHandle hFindFile) override;

  // Listings open at this moment (a test sees that every handle was closed).
  std::size_t OpenListings() const { return FListings.size(); }

 protected:
  // Reads the whole directory Dir (a full path without the mask and its "/") into Listing, which
  // comes in empty. False when the directory is missing or any part of it cannot be read; what
  // Listing then holds is thrown away.
  virtual bool ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool bUseCache,
                                  TWholeListing& Listing) = 0;
  // The entry Path names, its last name in cFileName; false when there is none.
  virtual bool ReadOneEntry(const QString& Path, const QString& RootDir, bool bUseCache, WIN32_FIND_DATAW& Entry,
                            QString& MD5) = 0;

 private:
  struct TOpenListing {
    TWholeListing Listing;
    std::size_t Next = 1;
  };
  TFindHandle Open(TWholeListing&& Listing, WIN32_FIND_DATAW& lpFindFileData, QString& MD5);

  std::map<TFindHandle, TOpenListing> FListings;
  TFindHandle FNextHandle = 0;
};
