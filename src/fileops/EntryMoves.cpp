/*
 * Take nulls an entry's slot and registers its list, Put queues additions, and Finish deletes the
 * nulled and replaced entries in one pass before it bulk-appends the new ones.
 */
#include "fileops/EntryMoves.h"

#include <unordered_set>

std::unique_ptr<TClWin32FindData> TEntryMoves::Take(TSortStringList* List, int Index) {
  std::unique_ptr<TClWin32FindData> entry(static_cast<TClWin32FindData*>(List->Objects(Index)));
  if (!entry) return nullptr;
  List->SetObject(Index, nullptr);
  // Registers the list even when nothing is put into it, so Finish still drops the null slot.
  FLists.try_emplace(List);
  return entry;
}

void TEntryMoves::Put(TSortStringList* List, const QString& Key, std::unique_ptr<TClWin32FindData> Entry) {
  FLists[List].Added.emplace_back(Key, std::move(Entry));
}

void TEntryMoves::Finish() {
  for (auto& [list, changes] : FLists) {
    std::unordered_set<const TObject*> gone{nullptr};  // the taken entries' places
    for (const auto& added : changes.Added) {
      int index = 0;
      if (list->Find(added.first, index)) gone.insert(list->Objects(index));  // replaced
    }
    list->DeleteObjects(gone);
    if (changes.Added.empty()) continue;
    for (auto& [key, entry] : changes.Added) list->AppendForBulk(key, entry.release());
    list->FinishBulk();
  }
  FLists.clear();
}
