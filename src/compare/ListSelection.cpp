// The file list's selection: kept by name across a rebuild, extended by status, and narrowed by
// a search of the whole tree for the same file elsewhere (the Shift and Ctrl variants of the
// copy and delete buttons); and the files a drag of the selected rows hands out.

#include "compare/FileCommandHost.h"
#include "compare/ResultView.h"
#include "compare/SidePaths.h"
#include "compare/TimeRules.h"
#include "foundation/NodePaths.h"
#include "foundation/UrlPaths.h"

#include <QHash>
#include <memory>
#include <utility>

namespace {

struct TSearchMode {
  bool SearchLeft;   // the side of a collected row that is looked at
  bool CompareLeft;  // the side of the list row it is compared with
  bool OtherDirectoryOnly;
  bool SelectFirst;  // taking-part rows are selected first, and a match deselects them
  const char* MatchText;
  const char* NoMatchText;
};

const TSearchMode SearchModes[smOnlyDoubleRight + 1] = {
    {true, true, false, true, "", ""},
    {true, false, false, false, "Only selected file(s) found elsewhere left, e.g. in: ",
     "No file(s) elsewhere left found to select - NOTHING TO DO"},
    {false, true, false, false, "Only selected file(s) found elsewhere right, e.g. in: ",
     "No file(s) elsewhere right found to select - NOTHING TO DO"},
    {true, false, false, true, "Deselected file(s) elsewhere left, e.g. in: ", "No file(s) elsewhere left found to exclude"},
    {false, true, false, true, "Deselected file(s) elsewhere right, e.g. in: ",
     "No file(s) elsewhere right found to exclude"},
    {true, true, true, false, "Only selected double file(s) left, e.g. in: ",
     "No double file(s) left found to select - NOTHING TO DO"},
    {false, false, true, false, "Only selected double file(s) right, e.g. in: ",
     "No double file(s) right found to select - NOTHING TO DO"},
};

// Every show filter on while it lives (a digest that fails may raise): the rows of every status.
class TAllRowsShown {
 public:
  explicit TAllRowsShown(TShowFlags& Flags)
      : FFlags{&Flags.gbShowNormal, &Flags.gbShowLeftOnly, &Flags.gbShowLeftNewer, &Flags.gbShowRightOnly,
               &Flags.gbShowRightNewer} {
    for (std::size_t i = 0; i < FFlags.size(); ++i) FSaved[i] = std::exchange(*FFlags[i], true);
  }
  ~TAllRowsShown() {
    for (std::size_t i = 0; i < FFlags.size(); ++i) *FFlags[i] = FSaved[i];
  }
  TAllRowsShown(const TAllRowsShown&) = delete;
  TAllRowsShown& operator=(const TAllRowsShown&) = delete;

 private:
  std::array<bool*, 5> FFlags;
  std::array<bool, 5> FSaved{};
};

QString FileNamePart(const QString& Path) { return Path.mid(Path.lastIndexOf(u'/') + 1); }
QString DirectoryPart(const QString& Path) { return Path.left(std::max<qsizetype>(0, Path.lastIndexOf(u'/'))); }

}  // namespace

TSavedListSelection TResultView::SaveListViewSelection() const {
  TSavedListSelection list;
  const int rows = std::min(ListView1.ItemCount(), int(Result.ListViewItems.size()));
  const int first = ListView1.NextSelected();
  if (first >= 0 && first < rows) {
    list.push_back({Result.ListViewItems[std::size_t(first)]->Name, first});
    for (int i = first; i >= 0 && i < rows; i = ListView1.NextSelected(i))
      list.push_back({Result.ListViewItems[std::size_t(i)]->Name, 0});
  }
  if (ListView1.ItemFocused >= 0 && ListView1.ItemFocused < rows)
    list.push_back({Result.ListViewItems[std::size_t(ListView1.ItemFocused)]->Name, -1});
  return list;
}

// Each saved name is looked up among all rows (the first row of that exact name), so a row whose
// place moved up in the new order, or a focused row above the selected ones, is found too.
void TResultView::RestoreListViewSelection(const TSavedListSelection& List) {
  const int rows = std::min(ListView1.ItemCount(), int(Result.ListViewItems.size()));
  if (rows == 0 || List.empty()) return;
  QHash<QString, int> found;
  for (const TSavedListItem& item : List) found.insert(item.Name, -1);
  for (int i = 0; i < rows; ++i) {
    const auto it = found.find(Result.ListViewItems[std::size_t(i)]->Name);
    if (it != found.end() && *it < 0) *it = i;
  }
  bool any = false;
  for (const TSavedListItem& item : List) {
    const int row = found.value(item.Name, -1);
    if (row < 0) continue;
    any = true;
    if (item.Object < 0)
      ListView1.ItemFocused = row;
    else
      ListView1.SetSelected(row, true);
  }
  // All gone (renamed, deleted): the cursor stays near where it was.
  const int first = List.front().Object;
  if (!any && first > 0 && first < rows) {
    ListView1.ItemFocused = first;
    ListView1.SetSelected(first, true);
  }
  ListSelectionChanged();
}

void TResultView::SelectFilesByStatus(DirectoryStatus Mask, std::uint8_t Mode) {
  const int rows = std::min(ListView1.ItemCount(), int(Result.ListViewItems.size()));
  if (rows == 0 || Mode > smOnlyDoubleRight || ListWorkRunning()) return;
  // Digests process messages: neither the tree nor the rows may change meanwhile.
  const TTreeBusyHold busy(FEngine);
  const TListWorkGuard work(*this);
  const TSearchMode& mode = SearchModes[Mode];
  const QString nodePath = NodePath(Result.TreeView1.Selected, u'/');
  const auto takesPart = [&](const CompareData* Row) {
    return Row->ImageIndex >= 0 && Row->ImageIndex <= 31 && (Mask & (DirectoryStatus(1) << Row->ImageIndex));
  };

  // The whole tree's rows whose file name some taking-part row has, in collecting order (the
  // root pair first, then the tree in pre-order), by upper-cased file name.
  TCompareRows collected;
  QHash<QString, std::vector<CompareData*>> byName;
  QString message = QLatin1String(mode.NoMatchText);
  if (Mode != smAddByStatus) {
    for (int i = 0; i < rows; ++i)
      if (takesPart(Result.ListViewItems[std::size_t(i)].get()))
        byName.insert(AsciiUpperCase(Result.ListViewItems[std::size_t(i)]->Name), {});
    const TAllRowsShown allShown(Show);
    const auto collect = [&](const auto& Self, TTreeNode* Node) -> void {
      TCompareRows pairRows;
      FEngine.CompareFilesInDirectory(NodePath(Node, u'/'), Node, false, &pairRows);
      for (std::unique_ptr<CompareData>& row : pairRows) {
        const auto it = byName.find(AsciiUpperCase(FileNamePart(row->Name)));
        if (it == byName.end()) continue;
        it->push_back(row.get());
        collected.push_back(std::move(row));
      }
      for (int c = 0; c < Node->Count(); ++c) Self(Self, Node->Item(c));
    };
    for (TTreeNode* top = Result.TreeView1.Items.GetFirstNode(); top && !byName.isEmpty(); top = top->getNextSibling())
      collect(collect, top);
    StatusTexts.SetStatusText(QStringLiteral("Searching files..."));
    StatusLine.StatusPanelText->Repaint();
  }

  const QString& searchedRoot = Side(mode.SearchLeft).Root;
  const QString& comparedRoot = Side(mode.CompareLeft).Root;
  TFileSpace* searchedSpace = Side(mode.SearchLeft).Space();
  TFileSpace* comparedSpace = Side(mode.CompareLeft).Space();
  const bool ignoreDst = Options.CurrentOptionsRecord->IgnoreDaylightSavingDifferences;
  // A missing digest is made once and kept in the row; a side that gives none is unreadable.
  const auto digest = [&](TRowSide& Side, bool IsLeft, TFileSpace* Space, const QString& Path) {
    if (!Side.ContentsReadable || !Side.MD5.isEmpty()) return;
    if (Space)
      FEngine.FileMD5OnSpace(Side.MD5, Space, Path, {Side.Size, Side.Creation, Side.Time, Side.Attrib}, IsLeft);
    Side.ContentsReadable = !Side.MD5.isEmpty();
  };
  const auto matches = [&](CompareData& Collected, CompareData& Row) {
    TRowSide& e = Collected.Side(mode.SearchLeft);
    TRowSide& r = Row.Side(mode.CompareLeft);
    if (e.Size < 0) return false;
    if (mode.OtherDirectoryOnly && DirectoryPart(Collected.Name) == nodePath) return false;
    if ((Options.gCompareMode & coSize) && e.Size != r.Size) return false;
    if ((Options.gCompareMode & coAttribute) && e.Attrib != r.Attrib) return false;
    if ((Options.gCompareMode & coTimeStamp) && TimeStampsDiffer(e.Time, r.Time, ignoreDst)) return false;
    if (Options.gCompareMode & coContent) {
      if (e.Size != r.Size) return false;
      digest(e, mode.SearchLeft, searchedSpace, SidePath(searchedRoot, Collected.Name));
      digest(r, mode.CompareLeft, comparedSpace, SidePath(comparedRoot, nodePath + u'/' + Row.Name));
      return e.ContentsReadable && r.ContentsReadable && e.MD5.compare(r.MD5, Qt::CaseInsensitive) == 0;
    }
    return true;
  };

  const QString& shownRoot = Side(mode.SearchLeft).TypedRoot;
  for (int i = 0; i < rows; ++i) {
    CompareData* row = Result.ListViewItems[std::size_t(i)].get();
    if (!takesPart(row)) continue;
    ListView1.SetSelected(i, mode.SelectFirst);
    if (Mode == smAddByStatus) continue;
    const auto candidates = byName.constFind(AsciiUpperCase(row->Name));
    if (candidates == byName.cend()) continue;
    for (CompareData* candidate : *candidates) {
      if (!matches(*candidate, *row)) continue;
      ListView1.SetSelected(i, !ListView1.Selected(i));
      message = QLatin1String(mode.MatchText) + SidePath(shownRoot, ToLocalPath(DirectoryPart(candidate->Name)));
      break;
    }
  }
  ListSelectionChanged();
  collected.clear();
  StatusTexts.SetStatusText(message);
}

void TResultView::SelectAll1Click() { SelectFilesByStatus(dsEveryStatus, smAddByStatus); }
void TResultView::SelectLeftOnly1Click() { SelectFilesByStatus(WithMaskedForms(dsLeftOnly), smAddByStatus); }
void TResultView::SelectLeftNewer1Click() { SelectFilesByStatus(WithMaskedForms(dsLeftNewer), smAddByStatus); }
void TResultView::SelectIdentical1Click() { SelectFilesByStatus(WithMaskedForms(dsClean), smAddByStatus); }
void TResultView::SelectRightNewer1Click() { SelectFilesByStatus(WithMaskedForms(dsRightNewer), smAddByStatus); }
void TResultView::SelectRightOnly1Click() { SelectFilesByStatus(WithMaskedForms(dsRightOnly), smAddByStatus); }

// A remote or archive side has no file a drop target could take: its rows hand out nothing.
QStringList TResultView::ListViewDragFiles() const {
  QStringList files;
  const QString path = NodePath(Result.TreeView1.Selected, u'/');
  const int rows = std::min(ListView1.ItemCount(), int(Result.ListViewItems.size()));
  for (int i = ListView1.NextSelected(); i >= 0 && i < rows; i = ListView1.NextSelected(i)) {
    const CompareData* row = Result.ListViewItems[std::size_t(i)].get();
    bool left;
    switch (row->ImageIndex) {
      case csLeftOnly: case csLeftNewer: case csClean: case csSomethingDifferent:
      case csLeftOnlyMasked: case csLeftNewerMasked: case csCleanMasked:
        left = true;
        break;
      case csRightNewer: case csRightOnly: case csRightNewerMasked: case csRightOnlyMasked:
        left = false;
        break;
      default:
        continue;
    }
    if (!Side(left).Abilities().ProgramsOpenPaths) continue;
    files << JoinPath(Side(left).PathOf(path), row->Name);
  }
  return files;
}
