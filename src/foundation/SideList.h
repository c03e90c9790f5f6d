#pragma once
// TSideList: a directory's file entries on one side of a pair, in one of three states:
// - absent: the directory is not on the side;
// - listed: its entries, in an entry list (NewEntryList) that the side list owns with them;
// - not listable: the side holds the directory (or may) but its contents are unknown, so nothing
//   beneath it may be taken as present or absent there.

#include "foundation/EntryList.h"
#include "foundation/SortStringList.h"

#include <memory>

class TSideList {
 public:
  TSideList() = default;
  TSideList(const TSideList&) = delete;
  TSideList& operator=(const TSideList&) = delete;
  ~TSideList() { MakeAbsent(); }

  bool Listed() const { return FList != nullptr; }
  bool NotListable() const { return FNotListable; }
  // Listed or not listable: the side holds the directory, or may.
  bool Holds() const { return Listed() || FNotListable; }

  // The entry list; null unless listed.
  TSortStringList* List() const { return FList.get(); }
  explicit operator bool() const { return Listed(); }
  TSortStringList* operator->() const { return FList.get(); }
  TSortStringList& operator*() const { return *FList; }

  // Listed: the list as it is; else a new empty list, and the side is listed.
  TSortStringList& Listing() {
    if (!FList) FList.reset(NewEntryList());
    FNotListable = false;
    return *FList;
  }
  // The side is listed with the entries of List.
  void Adopt(std::unique_ptr<TSortStringList> List) {
    MakeAbsent();
    FList = std::move(List);
  }
  // Gives up the list with its entries: the side is absent.
  std::unique_ptr<TSortStringList> Release() {
    FNotListable = false;
    return std::move(FList);
  }
  void MakeAbsent() {
    FreeEntries();
    FList.reset();
    FNotListable = false;
  }
  void MakeNotListable() {
    MakeAbsent();
    FNotListable = true;
  }
  // Frees the entries; the list remains.
  void FreeEntries() {
    if (!FList) return;
    if (!FList->OwnsObjects)
      for (int i = 0; i < FList->Count(); ++i) delete FList->Objects(i);
    FList->Clear();
  }

 private:
  std::unique_ptr<TSortStringList> FList;
  bool FNotListable = false;
};
