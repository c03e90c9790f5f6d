#pragma once
// A string list with item objects whose order and look-up go through the name comparers.
// A sorted list stays ordered by CompareStrings; Find is a binary search under the same order.
// The list does not own its objects unless OwnsObjects is set.

#include "foundation/Exceptions.h"
#include "foundation/TObject.h"

#include <QString>
#include <unordered_set>
#include <vector>

class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

enum class TDuplicates : unsigned char { dupIgnore, dupAccept, dupError };

class TSortStringList {
 public:
  TSortStringList() = default;
  TSortStringList(const TSortStringList&) = delete;
  TSortStringList& operator=(const TSortStringList&) = delete;
  virtual ~TSortStringList();

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  TDuplicates Duplicates = TDuplicates::dupIgnore;
  bool OwnsObjects = false;

  int Count() const { return int(FItems.size()); }
  const QString& Strings(int index) const { return FItems.at(std::size_t(index)).String; }
  TObject* Objects(int index) const { return FItems.at(std::size_t(index)).Object; }
  void SetObject(int index, TObject* object) { FItems.at(std::size_t(index)).Object = object; }

  // Adds S with its object; in a sorted list at its place. Returns the index, or the index of the
  // existing item under dupIgnore; raises EStringListError under dupError, leaving the list as it was.
  int AddObject(const QString& S, TObject* object);
  int Add(const QString& S) { return AddObject(S, nullptr); }
  void InsertObject(int index, const QString& S, TObject* object);  // unsorted lists only
  void Delete(int index);
  // Deletes every item whose object is among Objects, in one pass; the others keep their order.
  void DeleteObjects(const std::unordered_set<const TObject*>& Objects);
  void Clear();
  void Sort();
  void Reserve(int capacity) { FItems.reserve(std::size_t(capacity)); }

  // Bulk filling of a sorted list: append in any order, then FinishBulk sorts once and drops the
  // later of two equal keys, which gives the list that AddObject one at a time would have given
  // (with dupError caught) without its quadratic cost on large directories.
  void AppendForBulk(QString S, TObject* object) { FItems.push_back(Item{std::move(S), object}); }
  void FinishBulk();

  // Binary search (sorted lists); true when found. Index is where S is, or where it would go.
  bool Find(const QString& S, int& index) const;
  int IndexOf(const QString& S) const;

  virtual int CompareStrings(const QString& S1, const QString& S2) const;

 private:
  struct Item {
    QString String;
    TObject* Object;
  };
  void FreeObject(Item& item);
  // FinishBulk's steps: a stable sort by CompareStrings (PlainList: this class's own comparer),
  // and dropping the later of two equal keys (ByCodeUnits: equal means the same text).
  void SortByComparer(bool PlainList);
  void DropLaterEqualKeys(bool ByCodeUnits);

  std::vector<Item> FItems;
  bool FSorted = false;
  bool FCaseSensitive = false;
};
