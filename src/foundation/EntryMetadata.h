#pragma once
// What travels with a file from one side to the other besides its contents: its size, times and
// attributes as the storage calls of TFileSpace carry them, and the attribute bits a copy
// carries over and a comparison compares.

#include "foundation/WinTypes.h"

#include <cstdint>

// One file's metadata: size in bytes, creation and last-write time as UTC FILETIME, attributes.
struct TEntryMetadata {
  std::int64_t Size = 0;
  FILETIME CreationTime;
  FILETIME FileTime;
  DWORD Attr = 0;
};

// The metadata of a listed entry.
inline TEntryMetadata MetadataOf(const WIN32_FIND_DATAW& Data) {
  return {Data.fileSize(), Data.ftCreationTime, Data.ftLastWriteTime, Data.dwFileAttributes};
}

// Read-only, hidden, system, directory, archive, compressed, not content-indexed; a copy sets no
// other bit, and two entries whose attributes differ only outside these count as the same.
constexpr DWORD CopiedAttributeMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_COMPRESSED |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Entry with only the attributes a copy carries over.
inline TEntryMetadata WithCopiedAttributes(TEntryMetadata Entry) {
  Entry.Attr &= CopiedAttributeMask;
  return Entry;
}
