#pragma once
// A directory's entry list: keys are NameKey(name), objects the TClWin32FindData entries.
// Sorted by the comparer that matches the key rule, refusing duplicates, owning its entries.

#include "foundation/DirEntry.h"
#include "foundation/NameCompare.h"
#include "foundation/SortStringList.h"

inline TSortStringList* NewEntryList() {
  auto* list = new TSortStringList;
  list->SetCaseSensitive(!gbCaseInsensitiveNames);
  list->SetSorted(true);
  list->Duplicates = TDuplicates::dupError;
  list->OwnsObjects = true;
  return list;
}

inline TClWin32FindData* EntryAt(const TSortStringList& list, int index) {
  return static_cast<TClWin32FindData*>(list.Objects(index));
}
