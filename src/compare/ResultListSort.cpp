// The sort order of the file list: a first pass by the sort column, a second by the name, the
// whole negated when descending. SortListViewItems sorts by keys made once per row (an integer
// per column, eight code units of the name after the prefix all names share, and the name's text
// in place), so a million rows sort without touching the rows' other data and mostly without
// reading the names; rows equal in both passes keep the order the classification gave them.

#include "compare/ResultListTexts.h"
#include "compare/ResultView.h"
#include "foundation/EntryMetadata.h"
#include "foundation/NameCompare.h"

#include <algorithm>
#include <initializer_list>
#include <numeric>

namespace {

// The six bits that give letters under CopiedAttributeMask, in AttributeLetters' order.
constexpr std::uint32_t LetterBits[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_ARCHIVE,
                                        FILE_ATTRIBUTE_COMPRESSED, FILE_ATTRIBUTE_HIDDEN,
                                        FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_NOT_CONTENT_INDEXED};

int LetterSet(std::uint32_t Attributes) {
  int set = 0;
  for (int i = 0; i < 6; ++i)
    if (Attributes & LetterBits[i]) set |= 1 << i;
  return set;
}

// The rank of each letter set's text in ordinal order, so that comparing ranks compares the texts.
const std::array<std::uint8_t, 64>& AttributeTextRanks() {
  static const std::array<std::uint8_t, 64> ranks = [] {
    std::array<QString, 64> texts;
    for (int set = 0; set < 64; ++set) {
      std::uint32_t attributes = 0;
      for (int i = 0; i < 6; ++i)
        if (set & (1 << i)) attributes |= LetterBits[i];
      texts[std::size_t(set)] = AttributeLetters(attributes);
    }
    std::array<int, 64> order;
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return texts[std::size_t(a)] < texts[std::size_t(b)]; });
    std::array<std::uint8_t, 64> result{};
    for (int rank = 0; rank < 64; ++rank) result[std::size_t(order[std::size_t(rank)])] = std::uint8_t(rank);
    return result;
  }();
  return ranks;
}

// Signed values in unsigned order.
std::uint64_t OrderedKey(std::int64_t Value) { return std::uint64_t(Value) ^ (std::uint64_t(1) << 63); }

// The first pass as an unsigned key: equal keys mean the first pass gives 0. Column 4 and
// unknown columns give 0 for every row (the name decides).
std::uint64_t FirstPassKey(const CompareData& Row, int Column) {
  switch (Column) {
    case lcStatus:
      return OrderedKey(Row.ImageIndex);
    case lcAttribLeft:
      return AttributeTextRanks()[std::size_t(LetterSet(Row.Left().Attrib & CopiedAttributeMask))];
    case lcSizeLeft:
      return OrderedKey(Row.Left().Size);
    case lcModifiedLeft:
      return Row.Left().Time.ticks();
    case lcModifiedRight:
      return Row.Right().Time.ticks();
    case lcSizeRight:
      return OrderedKey(Row.Right().Size);
    case lcAttribRight:
      return AttributeTextRanks()[std::size_t(LetterSet(Row.Right().Attrib & CopiedAttributeMask))];
    default:
      return 0;
  }
}

int Sign(int v) { return (v > 0) - (v < 0); }

int CompareKeys(std::uint64_t A, std::uint64_t B) { return (A > B) - (A < B); }

// How many code units Name shares with First, up to Limit.
qsizetype SharedPrefixLength(const QString& Name, const QString& First, qsizetype Limit) {
  const qsizetype n = std::min({Limit, Name.size(), First.size()});
  qsizetype i = 0;
  while (i < n && Name[i] == First[i]) ++i;
  return i;
}

// A guess at the prefix all names share, from a few of them; the pass that makes the keys checks it.
qsizetype SampledPrefixLength(const TCompareRows& Rows) {
  if (Rows.empty()) return 0;
  const QString& first = Rows.front()->NameUpperCase;
  qsizetype length = first.size();
  const std::size_t step = std::max<std::size_t>(1, Rows.size() / 64);
  for (std::size_t i = 0; i < Rows.size() && length > 0; i += step)
    length = SharedPrefixLength(Rows[i]->NameUpperCase, first, length);
  return length;
}

// Four code units of Name from From on, in ordinal order (a name that ends first is smaller:
// no name holds the code unit 0), so most name comparisons need not read the names.
std::uint64_t NameChunk(const QString& Name, qsizetype From) {
  std::uint64_t chunk = 0;
  for (qsizetype i = From; i < From + 4; ++i) chunk = chunk << 16 | (i < Name.size() ? Name[i].unicode() : 0u);
  return chunk;
}

struct TSortEntry {
  std::uint64_t Key;         // the first pass
  std::uint64_t NameChunk1;  // code units 1 to 4 after the prefix all names share
  std::uint64_t NameChunk2;  // 5 to 8
  const QChar* Name;
  std::uint32_t NameSize;
  std::uint32_t Index;  // the row's place before the sort
};

// The keys of every row, with name chunks after Prefix; returns the prefix all names really
// share with the first, when that is shorter (the chunks are then of no use).
qsizetype FillSortEntries(const TCompareRows& Rows, int Column, qsizetype Prefix, std::vector<TSortEntry>& Entries) {
  Entries.clear();
  Entries.reserve(Rows.size());
  if (Rows.empty()) return Prefix;
  const QString& first = Rows.front()->NameUpperCase;
  qsizetype shared = Prefix;
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    const CompareData& row = *Rows[i];
    const QString& name = row.NameUpperCase;
    shared = std::min(shared, SharedPrefixLength(name, first, Prefix));
    Entries.push_back({FirstPassKey(row, Column), NameChunk(name, Prefix), NameChunk(name, Prefix + 4), name.constData(),
                       std::uint32_t(name.size()), std::uint32_t(i)});
  }
  return shared;
}

}  // namespace

int TResultView::CompareListRows(const CompareData* Row1, const CompareData* Row2) const {
  // Column 4's first pass is the name itself (its keys are all equal), so one name pass serves both.
  int c = CompareKeys(FirstPassKey(*Row1, ViewSettings.gSortColumn), FirstPassKey(*Row2, ViewSettings.gSortColumn));
  if (c == 0) c = Sign(QStringView(Row1->NameUpperCase).compare(QStringView(Row2->NameUpperCase), Qt::CaseSensitive));
  return ViewSettings.gSortAscending ? c : -c;
}

void TResultView::SortListViewItems() {
  const std::size_t count = Result.ListViewItems.size();
  std::vector<TSortEntry> entries;
  // One pass over the rows reads each name once; a name the guess missed costs a second pass.
  const qsizetype guess = SampledPrefixLength(Result.ListViewItems);
  if (const qsizetype shared = FillSortEntries(Result.ListViewItems, ViewSettings.gSortColumn, guess, entries);
      shared < guess)
    FillSortEntries(Result.ListViewItems, ViewSettings.gSortColumn, shared, entries);
  // Both passes negated when descending; the original place breaks the remaining ties.
  const int direction = ViewSettings.gSortAscending ? 1 : -1;
  std::sort(entries.begin(), entries.end(), [direction](const TSortEntry& a, const TSortEntry& b) {
    int c = CompareKeys(a.Key, b.Key);
    if (c == 0) c = CompareKeys(a.NameChunk1, b.NameChunk1);
    if (c == 0) c = CompareKeys(a.NameChunk2, b.NameChunk2);
    if (c == 0) c = QStringView(a.Name, a.NameSize).compare(QStringView(b.Name, b.NameSize), Qt::CaseSensitive);
    if (c != 0) return c * direction < 0;
    return a.Index < b.Index;
  });
  TCompareRows sorted;
  sorted.reserve(count);
  for (const TSortEntry& entry : entries) sorted.push_back(std::move(Result.ListViewItems[entry.Index]));
  Result.ListViewItems.swap(sorted);
}

void TResultView::ListView1ColumnClick(int VisualColumn) {
  const int column = LogicalListColumn(VisualColumn, ListView1.ColumnCount == 8);
  if (column == ViewSettings.gSortColumn) {
    ViewSettings.gSortAscending = !ViewSettings.gSortAscending;
  } else {
    ViewSettings.gSortColumn = column;
    // Time columns start with the newest first.
    const bool known = column >= 0 && column < ListColumnCount;
    ViewSettings.gSortAscending = !(known && AsciiUpperCase(QLatin1String(ListColumnSpecs[std::size_t(column)].Caption))
                                                 .contains(QLatin1String("MODIFIED")));
  }
  UpdateListColumns();
  SortListViewItems();
  SetListItemCount(int(Result.ListViewItems.size()));
}

void TResultView::byStatus1Click(int ItemIndex) {
  const int a = ListView1.ColumnCount == 8 ? 1 : 0;
  int visual = 0;
  if (ItemIndex == 1)
    visual = 1;
  else if (ItemIndex >= 2 && ItemIndex < ListColumnCount)
    visual = ItemIndex - 1 + a;
  ListView1ColumnClick(visual);
}
