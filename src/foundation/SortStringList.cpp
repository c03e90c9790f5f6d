/*
 * Keeps strings with their objects in one vector. A sorted list is filled either through
 * AddObject, which finds each item's place as it goes, or through AppendForBulk and one closing
 * FinishBulk; until that call the order Find needs is not there. Sorting, searching and dropping
 * duplicates have to agree on the order of CompareStrings, and faster comparisons replace it only
 * under conditions checked first. Items are removed through FreeObject, which deletes an object
 * only when OwnsObjects is set.
 */
#include "foundation/SortStringList.h"

#include "foundation/NameCompare.h"

#include <algorithm>
#include <typeinfo>

namespace {

// A stable sort by Less. Short lists, most folders' files, go by insertion, without the buffer
// that std::stable_sort allocates.
template <class T, class TLess>
void StableSort(std::vector<T>& Items, TLess Less) {
  constexpr std::size_t ShortList = 32;
  if (Items.size() > ShortList) {
    std::stable_sort(Items.begin(), Items.end(), Less);
    return;
  }
  for (std::size_t i = 1; i < Items.size(); ++i) {
    // Only a strictly smaller item moves, so equal items keep their order. With 1, 3, 2 the last
    // item is lifted out, 3 shifts right, and 2 lands between them.
    if (!Less(Items[i], Items[i - 1])) continue;
    T moving = std::move(Items[i]);
    std::size_t j = i;
    do {
      Items[j] = std::move(Items[j - 1]);
      --j;
    } while (j > 0 && Less(moving, Items[j - 1]));
    Items[j] = std::move(moving);
  }
}

}  // namespace

TSortStringList::~TSortStringList() { Clear(); }

void TSortStringList::SetSorted(bool value) {
  if (value && !FSorted) Sort();
  FSorted = value;
}

void TSortStringList::SetCaseSensitive(bool value) {
  if (value == FCaseSensitive) return;
  FCaseSensitive = value;
  // Find relies on the order of the current comparison, so a sorted list must be sorted again when
  // that changes.
  if (FSorted) Sort();
}

int TSortStringList::CompareStrings(const QString& S1, const QString& S2) const {
  return FCaseSensitive ? CompareNamesCaseSensitive(S1, S2) : CompareNamesCaseInsensitive(S1, S2);
}

bool TSortStringList::Find(const QString& S, int& index) const {
  int low = 0;
  int high = Count() - 1;
  bool found = false;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int c = CompareStrings(FItems[std::size_t(mid)].String, S);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // Without dupAccept this ends the loop at the match, as high is already mid - 1. With it
        // the search goes on to the left and ends at the first equal item: for "b" in a, b, b, c,
        // mid 1 matches, mid 0 is smaller, and index becomes 1.
        if (Duplicates != TDuplicates::dupAccept) low = mid;
      }
    }
  }
  index = low;
  return found;
}

int TSortStringList::IndexOf(const QString& S) const {
  if (FSorted) {
    int index;
    return Find(S, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(FItems[std::size_t(i)].String, S) == 0) return i;
  return -1;
}

int TSortStringList::AddObject(const QString& S, TObject* object) {
  int index = Count();
  if (FSorted && Find(S, index)) {
    // The object passed in is neither stored nor deleted here, even when OwnsObjects is set, so it
    // stays with the caller.
    if (Duplicates == TDuplicates::dupIgnore) return index;
    if (Duplicates == TDuplicates::dupError)
      throw EStringListError(QStringLiteral("String list does not allow duplicates"));
  }
  FItems.insert(FItems.begin() + index, Item{S, object});
  return index;
}

void TSortStringList::InsertObject(int index, const QString& S, TObject* object) {
  if (FSorted) throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
  if (index < 0 || index > Count()) throw EStringListError(QStringLiteral("List index out of bounds"));
  FItems.insert(FItems.begin() + index, Item{S, object});
}

void TSortStringList::FreeObject(Item& item) {
  if (OwnsObjects) delete item.Object;
  item.Object = nullptr;
}

void TSortStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw EStringListError(QStringLiteral("List index out of bounds"));
  FreeObject(FItems[std::size_t(index)]);
  FItems.erase(FItems.begin() + index);
}

void TSortStringList::DeleteObjects(const std::unordered_set<const TObject*>& Objects) {
  std::erase_if(FItems, [this, &Objects](Item& item) {
    if (!Objects.count(item.Object)) return false;
    FreeObject(item);
    return true;
  });
}

void TSortStringList::Clear() {
  for (Item& item : FItems) FreeObject(item);
  FItems.clear();
}

void TSortStringList::Sort() {
  std::stable_sort(FItems.begin(), FItems.end(), [this](const Item& a, const Item& b) {
    return CompareStrings(a.String, b.String) < 0;
  });
}

void TSortStringList::FinishBulk() {
  // The C locale's case-sensitive order is the code units' order, and equal means the same text.
  const bool plainList = typeid(*this) == typeid(TSortStringList);
  // A subclass may override CompareStrings, which code-unit order and collation keys would bypass,
  // so both are kept to objects of exactly this class.
  const bool byCodeUnits = plainList && FCaseSensitive && CaseSensitiveOrderIsCodeUnits();
  if (byCodeUnits) {
    StableSort(FItems, [](const Item& a, const Item& b) { return QStringView(a.String) < QStringView(b.String); });
  } else {
    SortByComparer(plainList);
  }
  DropLaterEqualKeys(byCodeUnits);
  FItems.shrink_to_fit();  // a directory's list is filled once and kept
  FSorted = true;
}

void TSortStringList::SortByComparer(bool PlainList) {
  // Positions are sorted instead of items, so FItems stays still and keys[i] keeps belonging to
  // FItems[i]; each item is then moved once into its final place.
  std::vector<std::size_t> order(FItems.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  constexpr std::size_t SmallList = 64;
  if (order.size() <= SmallList || !PlainList) {
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
      return CompareStrings(FItems[a].String, FItems[b].String) < 0;
    });
  } else {
    // One collation key per item instead of a collator call per comparison.
    std::vector<TNameSortKey> keys;
    keys.reserve(FItems.size());
    for (const Item& item : FItems) keys.push_back(TNameSortKey::Make(item.String, FCaseSensitive));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int c = keys[a].Compare(keys[b]);
      // Equal keys still go to CompareStrings, so that the final order is the one Find searches
      // by. If that also gives 0, the stable sort leaves the earlier item first.
      return c != 0 ? c < 0 : CompareStrings(FItems[a].String, FItems[b].String) < 0;
    });
  }
  std::vector<Item> sorted;
  sorted.reserve(FItems.size());
  for (std::size_t i : order) sorted.push_back(std::move(FItems[i]));
  FItems = std::move(sorted);
}

void TSortStringList::DropLaterEqualKeys(bool ByCodeUnits) {
  if (Duplicates == TDuplicates::dupAccept) return;
  // Counts the items kept and is also the next slot to fill. Equal keys are neighbours after the
  // sort, so comparing with the last kept item is enough: with a, a, b the second a is freed, b
  // moves to slot 1, and the tail from 2 is erased.
  std::size_t kept = 0;
  for (Item& item : FItems) {
    if (kept > 0) {
      const QString& previous = FItems[kept - 1].String;
      if (ByCodeUnits ? previous == item.String : CompareStrings(previous, item.String) == 0) {
        FreeObject(item);
        continue;
      }
    }
    if (&FItems[kept] != &item) FItems[kept] = std::move(item);
    ++kept;
  }
  // The erased slots may still hold pointers to objects whose items moved forward, so they must
  // not go through FreeObject.
  FItems.erase(FItems.begin() + std::ptrdiff_t(kept), FItems.end());
}
