#pragma once
// The open listings of one space: each holds a directory's whole listing, read before its first
// entry is handed out, so a listing is complete or it is not opened. A handle is a slot index;
// closed slots are reused. Used by the thread that owns the space.

#include "foundation/FileSpace.h"

#include <QString>
#include <vector>

struct TListedEntry {
  WIN32_FIND_DATAW Data;
  QString MD5;
};

// A bare directory entry (attributes 0x10, all else zero), such as "." and "..".
WIN32_FIND_DATAW DirectoryEntry(const QString& Name);
// True when the last component of a listing request is a mask ("*" or "?" in it).
inline bool HasWildcard(const QString& S) { return S.contains(u'*') || S.contains(u'?'); }

class TListingHandles {
 public:
  // Keeps Entries (at least one) and returns the first one with the new handle.
  TFindHandle Open(std::vector<TListedEntry> Entries, WIN32_FIND_DATAW& First, QString& MD5);
  // The next entry; false at the end or for a handle that is not open.
  bool Next(TFindHandle Handle, WIN32_FIND_DATAW& Data, QString& MD5);
  // False for a handle that is not open.
  bool Close(TFindHandle Handle);

 private:
  struct TSlot {
    bool Open = false;
    std::size_t Next = 0;
    std::vector<TListedEntry> Entries;
  };
  std::vector<TSlot> FSlots;
};
