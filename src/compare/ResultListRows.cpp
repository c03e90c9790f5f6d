// The rows of the file list: the rebuild for one tree node, the texts the window asks for per
// shown cell, the widest texts per column, the type-ahead search and the column set.

#include "compare/ResultListTexts.h"
#include "compare/ResultView.h"
#include "compare/TimeRules.h"
#include "foundation/EntryMetadata.h"
#include "foundation/NodePaths.h"

#include <QLocale>
#include <bit>
#include <vector>

namespace {

// The letters that CopiedAttributeMask leaves (R, H, S, A, C, I): one character each.
constexpr std::uint32_t MaskedLetterBits = CopiedAttributeMask & ~FILE_ATTRIBUTE_DIRECTORY;

// "1023.9  KB": no scaled size text is longer.
constexpr int MaxScaledSizeTextLength = 10;

int DecimalLength(std::int64_t Value) {
  int length = Value < 0 ? 2 : 1;
  std::uint64_t rest = Value < 0 ? 0 - std::uint64_t(Value) : std::uint64_t(Value);
  while (rest >= 10) {
    rest /= 10;
    ++length;
  }
  return length;
}

// The length of FileTimeToLocalDateTimeStr(Time). It can change only with the local date and
// hour, and every zone offset is a whole number of quarter hours, so one text per quarter hour
// serves all times in it, as long as the locale writes minutes and seconds with two digits.
qsizetype LocalDateTimeTextLength(const FILETIME& Time) {
  struct TEntry {
    std::uint64_t Quarter = ~std::uint64_t(0);
    qsizetype Length = 0;
  };
  thread_local std::vector<TEntry> cache(1 << 16);  // two years of quarter hours, nearly
  thread_local const bool fixedWidth = [] {
    const QString format = QLocale().timeFormat(QLocale::LongFormat);
    return format.contains(QLatin1String("mm")) && format.contains(QLatin1String("ss"));
  }();
  if (!fixedWidth) return FileTimeToLocalDateTimeStr(Time).size();
  const std::uint64_t quarter = Time.ticks() / (FileTimeTicksPerSecond * 900);
  TEntry& entry = cache[quarter % cache.size()];
  if (entry.Quarter != quarter) {
    entry.Quarter = quarter;
    entry.Length = FileTimeToLocalDateTimeStr(Time).size();
  }
  return entry.Length;
}

bool StartsWithIgnoringAsciiCase(const QString& Name, const QString& UpperPrefix) {
  if (Name.size() < UpperPrefix.size()) return false;
  for (qsizetype i = 0; i < UpperPrefix.size(); ++i) {
    char16_t c = Name[i].unicode();
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    if (c != UpperPrefix[i].unicode()) return false;
  }
  return true;
}

}  // namespace

void TResultView::BuildViewForDirectory(const void* Sender, TTreeNode* Node) {
  // A digest of the classification processes messages: a second rebuild from there would free
  // the rows the first is still filling.
  if (ListWorkRunning()) return;
  const TListWorkGuard work(*this);
  const QString path = NodePath(Node, u'/');
  const QString text = QStringLiteral("Building view for directory ") + path;
  StatusTexts.SetStatusTextThrottled(text);
  StatusTexts.ShowProgressInTrayTip(text);
  FWindow.Log(text);
  UpdateListColumns();

  // A null node shows nothing: no rows and no hidden-row counts of the node shown before.
  Commands.DisableToolbarButtons();
  Result.giSameCount = Result.giMaskedCount = Result.giLeftOnlyCount = Result.giLeftNewerCount =
      Result.giRightOnlyCount = Result.giRightNewerCount = 0;
  Result.DisposeListViewItems();
  gMaxColumnWidth = TCompareDataWidth();
  SelectionCommands.RowsRebuilt();
  if (Node) {
    BothDirLabel.Caption = u'.' + path;
    const bool statusLog = Switches.gbCreateStatusLog;
    Switches.gbCreateStatusLog = false;
    const DirectoryStatus status =
        NodePresenceStatus(Node) | FEngine.CompareFilesInDirectory(path, Node, false, nullptr);
    Switches.gbCreateStatusLog = statusLog;
    if (Sender != &Result.TreeView1) FEngine.SetNodeSelectedImageFromStatus(Node, status);
    SortListViewItems();
  }
  ListView1.Enabled = Node != nullptr;
  SetListItemCount(int(Result.ListViewItems.size()));
  if (Node && Sender != &Result.TreeView1) FEngine.AdjustIconsBottomUp(path, Node);
  StatusTexts.ShowFolderCountPanel();
  StatusTexts.SetStatusText(QStringLiteral("Ready"));
  StatusTexts.ShowProgressInTrayTip(QStringLiteral("Forvik"));
  Commands.UpdateDue = true;
  FWindow.ShowLabels();
}

void TResultView::SetListItemCount(int Count) {
  ListView1.SetItemCount(Count);
  FHooks.ListItemCountChanged();
}

QString TResultView::ListItemText(int Index, int LogicalColumn) const {
  if (Index < 0 || Index >= ListView1.ItemCount() || std::size_t(Index) >= Result.ListViewItems.size()) return {};
  return ListCellText(*Result.ListViewItems[std::size_t(Index)], LogicalColumn,
                      Options.CurrentOptionsRecord->UseMetricPrefixForFileSizes,
                      Options.CurrentOptionsRecord->DateFormatYYYYMMDD);
}

int TResultView::ListItemImage(int Index) const {
  if (Index < 0 || Index >= ListView1.ItemCount() || std::size_t(Index) >= Result.ListViewItems.size()) return -1;
  return Result.ListViewItems[std::size_t(Index)]->ImageIndex;
}

void TResultView::TrackWidestRowTexts(const CompareData* Row) {
  TCompareDataWidth& widest = gMaxColumnWidth;
  // Texts are made only when they are longer than the one kept: most rows make none.
  for (const auto& [attributes, kept] : {std::pair{Row->Left().Attrib, &widest.AttribLeft},
                                         std::pair{Row->Right().Attrib, &widest.AttribRight}}) {
    if (std::popcount(attributes & MaskedLetterBits) > kept->size())
      *kept = AttributeLetters(attributes & CopiedAttributeMask);
  }
  // Sizes are measured as the cells show them ("4.5  KB" when scaled).
  const bool scaled = Options.CurrentOptionsRecord->UseMetricPrefixForFileSizes;
  for (const auto& [size, kept] :
       {std::pair{Row->Left().Size, &widest.SizeLeft}, std::pair{Row->Right().Size, &widest.SizeRight}}) {
    if (size < 0) continue;
    if (!scaled) {
      if (DecimalLength(size) > kept->size()) *kept = QString::number(size);
    } else if (kept->size() < MaxScaledSizeTextLength) {
      const QString text = ScaledSizeText(size);
      if (text.size() > kept->size()) *kept = text;
    }
  }
  if (Row->Name.size() > widest.Name.size()) widest.Name = Row->Name;
  for (const auto& [time, kept] :
       {std::pair{Row->Left().Time, &widest.TimeLeft}, std::pair{Row->Right().Time, &widest.TimeRight}}) {
    if (time.ticks() == 0) continue;
    if (Options.CurrentOptionsRecord->DateFormatYYYYMMDD)
      *kept = QStringLiteral("YYYYMMDD hh:nn:ss");
    else if (LocalDateTimeTextLength(time) > kept->size())
      *kept = FileTimeToLocalDateTimeStr(time);
  }
}

int TResultView::ListView1DataFind(const QString& FindString, int StartIndex, bool Wrap) const {
  const QString prefix = AsciiUpperCase(FindString);
  const int count = int(Result.ListViewItems.size());
  const auto search = [&](int From) {
    for (int i = std::max(0, From); i < count; ++i)
      if (StartsWithIgnoringAsciiCase(Result.ListViewItems[std::size_t(i)]->Name, prefix)) return i;
    return -1;
  };
  const int found = search(StartIndex);
  return found < 0 && Wrap ? search(0) : found;
}

void TResultView::UpdateListColumns() {
  const bool attributes = ViewSettings.OptionsFileattributes1.Checked;
  if (attributes && ListView1.ColumnCount == 6) {
    ListView1.ColumnCount = 8;
  } else if (!attributes && ListView1.ColumnCount == 8) {
    for (const int column : {int(lcAttribRight), int(lcAttribLeft)}) {
      const int width = FHooks.ListColumnWidth(column);
      if (width >= 0 && std::size_t(column) < ViewSettings.gColumnWidths.size())
        ViewSettings.gColumnWidths[std::size_t(column)] = width;
    }
    ListView1.ColumnCount = 6;
  }
  for (TMenuItemState& item : ArrangeIcons1) item.Checked = false;
  ArrangeIcons1[lcAttribLeft].Visible = attributes;
  ArrangeIcons1[lcAttribRight].Visible = attributes;
  // A stored sort column outside the eight checks nothing (and sorts by name).
  if (ViewSettings.gSortColumn >= 0 && ViewSettings.gSortColumn < ListColumnCount)
    ArrangeIcons1[std::size_t(ViewSettings.gSortColumn)].Checked = true;
  FHooks.ListColumnsChanged();
}

int TResultView::HeaderSortArrowColumn() const {
  return VisualListColumn(ViewSettings.gSortColumn, ListView1.ColumnCount == 8);
}
