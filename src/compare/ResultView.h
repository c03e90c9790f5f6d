#pragma once
// TResultView: the file list of the selected pair (its rows, sort, columns and selection), the
// show filters, moving through the tree, and the view, log and help commands. It works on the
// engine's result model, command states (the table and the states that follow the selection,
// SelectionCommands), sides and value parts; it asks the window through its hooks and the window
// services, and the engine through the status texts and its own services. GUI thread only.

#include "compare/CommandLineSwitch.h"
#include "compare/CommandStateTable.h"
#include "compare/OptionsInForce.h"
#include "compare/ResultModel.h"
#include "compare/ResultViewHooks.h"
#include "compare/ResultViewServices.h"
#include "compare/ResultViewState.h"
#include "compare/SelectionCommandStates.h"
#include "compare/ShowFlags.h"
#include "compare/Side.h"
#include "compare/StatusLine.h"
#include "compare/StatusTexts.h"
#include "compare/StoredDialogStates.h"
#include "compare/ViewSettings.h"
#include "compare/WindowServices.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// The engine's parts the result view works on.
struct TResultViewParts {
  TResultModel& Result;
  TCommandStates& Commands;
  TSelectionCommandStates& SelectionCommands;
  std::array<TSide, 2>& Sides;
  TOptionsInForce& Options;
  TShowFlags& ShowFlags;
  TViewSettings& ViewSettings;
  TCommandLineSwitches& Switches;
  const TStoredDialogStates& Dialogs;
  TStatusLine& StatusLine;
  TStatusTexts& StatusTexts;
  TWindowServices& Window;
};

class TResultView {
 public:
  TResultView(const TResultViewParts& Parts, TResultViewHooks& Hooks, TResultViewServices& Services)
      : Result(Parts.Result),
        Commands(Parts.Commands),
        SelectionCommands(Parts.SelectionCommands),
        FSides(Parts.Sides),
        Options(Parts.Options),
        Show(Parts.ShowFlags),
        ViewSettings(Parts.ViewSettings),
        Switches(Parts.Switches),
        Dialogs(Parts.Dialogs),
        StatusLine(Parts.StatusLine),
        StatusTexts(Parts.StatusTexts),
        FWindow(Parts.Window),
        FHooks(Hooks),
        FEngine(Services) {}
  TResultView(const TResultView&) = delete;
  TResultView& operator=(const TResultView&) = delete;

  // ---- Result list rows (ResultListRows.cpp, ResultListSort.cpp, ColumnWidths.cpp)
  // The file list (ListView1) shows ListViewItems, the rows of the selected pair, through the
  // window's model: texts are made per shown cell (ListItemText), nothing is copied per row.
  TListViewState ListView1;
  TCompareDataWidth gMaxColumnWidth;
  // The window's font against the design's Tahoma 8: the sizing margins grow with it.
  double DesignPixelScale = 1.0;
  TControlState BothDirLabel;  // "." + the path of the node shown
  // The items of "Arrange F&iles", in logical column order (byStatus1 ... byAttributeRight1).
  std::array<TMenuItemState, 8> ArrangeIcons1;
  // Rebuilds the rows for Node, sorted (null: no rows, list disabled), and restarts Timer1
  // (Commands.UpdateDue). Sender &Result.TreeView1 (a change of the tree's selection) leaves node
  // images alone; any other Sender brings the node's and its ancestors' images up to date. Does
  // nothing while list work is running (ListWorkRunning).
  void BuildViewForDirectory(const void* Sender, TTreeNode* Node);
  // Item Index's text in a logical column (options in force) and its status image; empty and -1
  // outside the items.
  QString ListItemText(int Index, int LogicalColumn) const;
  int ListItemImage(int Index) const;
  // The rows the list shows: ListView1's items that have a row.
  int ShownRowCount() const { return std::min(ListView1.ItemCount(), int(Result.ListViewItems.size())); }
  // The column-width bookkeeping for a row made for the list (gMaxColumnWidth).
  void TrackWidestRowTexts(const CompareData* Row);
  // Type-ahead: the first row from StartIndex whose name begins with FindString, ASCII case
  // ignored, then with Wrap from row 0; -1 when none.
  int ListView1DataFind(const QString& FindString, int StartIndex, bool Wrap) const;
  // ListView1.ColumnCount after "File attributes" (the attribute columns' widths kept in
  // gColumnWidths when they go), ArrangeIcons1 after the sort column; then ListColumnsChanged.
  void UpdateListColumns();
  // The visual column that shows the sort arrow; -1 for none (also for a hidden sort column).
  int HeaderSortArrowColumn() const;
  // The order of two rows: gSortColumn first, then the name; negated when descending.
  int CompareListRows(const CompareData* Row1, const CompareData* Row2) const;
  // ListViewItems in CompareListRows order; rows equal under it keep their order.
  void SortListViewItems();
  // A click on a column header (visual index) or on item ItemIndex (0 to 7) of ArrangeIcons1:
  // the sort changes, the rows are sorted and the list shows them without a selection.
  void ListView1ColumnClick(int VisualColumn);
  void byStatus1Click(int ItemIndex);
  // ListView1's item count; no item selected or focused afterwards; then ListItemCountChanged.
  void SetListItemCount(int Count);
  // Widths from the widest texts (gMaxColumnWidth, measured by the window) plus 15: of one visual
  // column for a divider double click (other columns: ColWidth + 15), and of every visual column
  // (Ctrl + keypad plus). ListViewEndColumnResize keeps the list's widths (by visual column) in
  // gColumnWidths.
  int ListViewDividerDblClick(int VisualColumn, int ColWidth) const;
  std::vector<int> WidestColumnWidths() const;
  void ListViewEndColumnResize(const std::vector<int>& VisualWidths);

  // ---- List selection and show filters (ListSelection.cpp, ShowFilters.cpp)
  // Held while the rows are rebuilt or selected by a search, which may process messages: a
  // rebuild or search asked for meanwhile does nothing, and the tree refuses the user's changes.
  class TListWorkGuard {
   public:
    explicit TListWorkGuard(TResultView& View) : FView(View) { ++FView.FListWorkDepth; }
    ~TListWorkGuard() { --FView.FListWorkDepth; }
    TListWorkGuard(const TListWorkGuard&) = delete;
    TListWorkGuard& operator=(const TListWorkGuard&) = delete;

   private:
    TResultView& FView;
  };
  bool ListWorkRunning() const { return FListWorkDepth > 0; }
  // The selected rows' names and the focused row's, and their selection again after a rebuild
  // (by exact name; when none is left, the first selected row's old index if above 0).
  TSavedListSelection SaveListViewSelection() const;
  void RestoreListViewSelection(const TSavedListSelection& List);
  // smAddByStatus adds the rows of Mask's statuses to the selection. The other TSelectionMode
  // values search the whole tree for the same file elsewhere (name, and the criteria of
  // gCompareMode) and select (smOnly...) or deselect (smDeselect...) the rows of Mask's statuses
  // that have one; the status text names an example or says that none was found. Nothing for an
  // empty list.
  void SelectFilesByStatus(DirectoryStatus Mask, std::uint8_t Mode);
  void SelectAll1Click();
  void SelectLeftOnly1Click();
  void SelectLeftNewer1Click();
  void SelectIdentical1Click();
  void SelectRightNewer1Click();
  void SelectRightOnly1Click();
  // The files a drag of the selected rows hands out, in row order (none for rows of status 16
  // and for remote or archive sides).
  QStringList ListViewDragFiles() const;
  // The file list of the selected node built anew (node images brought up to date); with
  // KeepView at the same top row and with the same rows selected.
  void RebuildFileList(bool KeepView);
  void RebuildFileListKeepingView(const void* Sender, bool FocusFirstItem);
  // A show-filter button: ShowFlag is one of gbShowLeftOnly, gbShowLeftNewer, gbShowNormal,
  // gbShowRightNewer, gbShowRightOnly (others are ignored); the list is rebuilt keeping its view.
  void TBShowNormalClick(bool* ShowFlag);
  // "H&ide Old Files" after CheckBoxHideOldFiles.Checked changed.
  void CheckBoxHideOldFilesClick();
  // The list's selection changed (Timer1 restarts); Timer1's tick.
  void ListView1Change();
  // The engine changed ListView1's selection or focused item: the list shows it, and the counts
  // and command states follow as after the user's own change.
  void ListSelectionChanged();
  void Timer1Timer();

  // ---- Tree navigation (TreeNavigation.cpp)
  // Whether the user may change the selection, expand or collapse: only while idle (and, for
  // the selection, while no list work runs). The program's own changes do not ask.
  bool TreeView1Changing(const TTreeNode* Node) const;
  bool TreeView1Expanding(const TTreeNode* Node) const;
  bool TreeView1Collapsing(const TTreeNode* Node) const;
  // Shows Node's files (after the tree's selection changed, Sender &Result.TreeView1).
  void TreeView1Change(const void* Sender, TTreeNode* Node);
  // After Node was expanded or collapsed: it becomes selected when nothing is.
  void TreeView1Expanded(TTreeNode* Node);
  // Before the tree's pop-up menu opens on Node: an unselected node becomes TreeView1.Selected
  // (not during a file operation).
  void TreeView1ContextPopup(TTreeNode* Node);

  // The local paths of the folders the last scan could not list, topmost only, sorted.
  QStringList NotListableFolders() const;

  // ---- View, log and help commands (NextChange.cpp, ViewCommands.cpp)
  // The help page: the first existing "Forvik.html" of the places LocateHelpFile looked in (the
  // current folder's "Help" folder, the current folder, the same two of the program's folder),
  // else the bare name.
  QString HelpFile = QStringLiteral("Forvik.html");
  QStringList HelpFileSearched;
  void LocateHelpFile(const QString& CurrentDir, const QString& ProgramDir);
  // F8: selects the next directory in tree order (round from the top) whose own files are not all
  // identical, or the first node.
  void ViewNextChange1Click();
  void OptionsViewsettingsfile1Click();
  // Opens the help page; says where it looked when there is none.
  void HelpTopics1Click();
  void StatusPanelDblClick();
  // The file manager's properties of the first selected row's left and right files.
  void Properties1Click();
  // The queued changes written to the log (while logging is on).
  void DebugDumpModifications1Click();

 private:
  TResultModel& Result;
  TCommandStates& Commands;
  TSelectionCommandStates& SelectionCommands;
  std::array<TSide, 2>& FSides;
  TOptionsInForce& Options;
  TShowFlags& Show;
  TViewSettings& ViewSettings;
  TCommandLineSwitches& Switches;
  const TStoredDialogStates& Dialogs;
  TStatusLine& StatusLine;
  TStatusTexts& StatusTexts;
  TWindowServices& FWindow;
  TResultViewHooks& FHooks;
  TResultViewServices& FEngine;
  int FListWorkDepth = 0;

  TSide& Side(bool IsLeft) { return FSides[SideIndex(IsLeft)]; }
  const TSide& Side(bool IsLeft) const { return FSides[SideIndex(IsLeft)]; }
  bool NodeShowsChange(TTreeNode* Node);
};
