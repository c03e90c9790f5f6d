/*
 * Serves listings entry by entry: Open stores one in the first free slot and returns its first
 * entry, Next walks through the rest, and Close empties the slot.
 */
#include "filespaces/ListingHandles.h"

WIN32_FIND_DATAW DirectoryEntry(const QString& Name) {
  WIN32_FIND_DATAW data;
  data.cFileName = Name;
  data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  return data;
}

TFindHandle TListingHandles::Open(std::vector<TListedEntry> Entries, WIN32_FIND_DATAW& First, QString& MD5) {
  std::size_t slot = 0;
  while (slot < FSlots.size() && FSlots[slot].Open) ++slot;
  if (slot == FSlots.size()) FSlots.emplace_back();
  First = Entries.front().Data;
  MD5 = Entries.front().MD5;
  // Entry 0 has just been handed out, so Next continues at 1. It was copied above because the move
  // empties Entries.
  FSlots[slot] = {true, 1, std::move(Entries)};
  return TFindHandle(slot);
}

bool TListingHandles::Next(TFindHandle Handle, WIN32_FIND_DATAW& Data, QString& MD5) {
  MD5.clear();
  if (Handle >= FSlots.size() || !FSlots[Handle].Open) return false;
  TSlot& slot = FSlots[Handle];
  if (slot.Next >= slot.Entries.size()) return false;
  Data = slot.Entries[slot.Next].Data;
  MD5 = slot.Entries[slot.Next].MD5;
  ++slot.Next;
  return true;
}

bool TListingHandles::Close(TFindHandle Handle) {
  if (Handle >= FSlots.size() || !FSlots[Handle].Open) return false;
  FSlots[Handle] = {};
  return true;
}
