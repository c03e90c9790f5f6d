#pragma once
// TForvikEngine: the comparison state of the main window and the engine methods that work on it,
// without widgets. The window (TForvikForm) derives from it and overrides the protected hooks,
// which do nothing (or show nothing) here, so the engine also runs without a display and in
// tests. Fields carry the names the rest of Forvik knows them by.
//
// What holds:
// - One case rule orders and matches names everywhere in one comparison: gNameCompare (set by
//   ClearResults), the entry and subdirectory lists, the merges, the tree's node order and
//   look-ups. On local roots it is EntryNameCompare() (exact, case-sensitive on Linux); the FTP
//   comparer applies SanitizeFileName first and then the same rule.
// - The result tree and its data belong to Result (ResultModel.h); listing a directory, classifying
//   a pair and the walks that keep the tree up to date belong to Listings, Classifier and Scan
//   (ListingCollector.h, PairClassifier.h, ScanDriver.h).
// - A side that exists but cannot be listed is never taken as absent: its pair is marked not
//   listable (dsNotListable, image 28) over the whole subtree, and its names get no status.
// - Item 0 of a side's FileSpace serves the GUI thread; until CreateFileSpaces has made a side's
//   spaces it holds nulls and no scan runs on it.
// GUI thread only, except gBusyState and FHaltNow (atomics, read by worker threads).

#include "compare/CommandLineRun.h"
#include "compare/CommandLineSwitch.h"
#include "compare/CommandStateTable.h"
#include "compare/EngineControls.h"
#include "compare/ExternalProgramState.h"
#include "compare/FileCommandDialogs.h"
#include "compare/FileCommandHost.h"
#include "compare/FileCommandTally.h"
#include "compare/FileCommandWindowHooks.h"
#include "compare/FtpDetailsDlgState.h"
#include "compare/ListingCollector.h"
#include "compare/OptionsInForce.h"
#include "compare/OptionsRecord.h"
#include "compare/PairClassifier.h"
#include "compare/ProfileRow.h"
#include "compare/RestartScanDlgState.h"
#include "compare/ResultModel.h"
#include "compare/ResultTreeData.h"
#include "compare/ResultViewState.h"
#include "compare/ScanDriver.h"
#include "compare/ScanHooks.h"
#include "compare/ScanMode.h"
#include "compare/SettingsHost.h"
#include "compare/SettingsWindowHooks.h"
#include "compare/ShowFlags.h"
#include "compare/Side.h"
#include "compare/SideOperations.h"
#include "compare/Snapshots.h"
#include "compare/SnapshotConverterStates.h"
#include "compare/StatusLine.h"
#include "compare/StatusTexts.h"
#include "compare/StoredDialogStates.h"
#include "compare/ViewSettings.h"
#include "compare/WindowServices.h"
#include "foundation/DirectoryMonitor.h"
#include "foundation/EntryMasks.h"
#include "foundation/FetchThread.h"
#include "foundation/FileSpace.h"
#include "foundation/Location.h"
#include "foundation/NameCompare.h"
#include "foundation/SortStringList.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// What the receiver of a drag out of the file list did with it.
enum TDragResult : std::uint8_t { drDropCopy, drDropMove, drDropLink, drCancel, drOutMemory, drAsync, drUnknown };

// Name comparer of FTP comparisons: SanitizeFileName on both names, then the entry lists' rule.
int CompareNamesFtp(const QString& a, const QString& b);

int CompareTreeNodes(const TTreeNode* Node1, const TTreeNode* Node2);
int CompareTreeNodesFtp(const TTreeNode* Node1, const TTreeNode* Node2);

// The engine's value parts (one base each, reached by their fields' names): the options in force,
// the show flags and the view settings, the status line, the command line's switches, the file
// commands' dialogs, tally and external programs, and the dialogs the settings file carries. The
// hosts hand them to the file commands and the settings routines whole. The protected bases are
// the hooks the window overrides: its services, the file commands' and the settings routines'
// parts of it, and the hooks of the side operations and snapshots.
class TForvikEngine : public TOptionsInForce,
                      public TShowFlags,
                      public TViewSettings,
                      public TStatusLine,
                      public TCommandLineSwitches,
                      public TFileCommandDialogs,
                      public TFileCommandTally,
                      public TExternalProgramState,
                      public TStoredDialogStates,
                      protected TWindowServices,
                      protected TFileCommandWindowHooks,
                      protected TSettingsWindowHooks,
                      protected TSideOperationsHooks,
                      protected TSnapshotHooks,
                      private TCommandLineRunHooks {
  // Declared first, so that the sides outlive everything that works on their spaces.
  std::array<TSide, 2> FSides{TSide(true), TSide(false)};

 public:
  TForvikEngine();
  TForvikEngine(const TForvikEngine&) = delete;
  TForvikEngine& operator=(const TForvikEngine&) = delete;
  virtual ~TForvikEngine();

  // ---- The two sides: locations, credentials, file spaces, monitors, change queues, listings
  TSide& Side(bool IsLeft) { return FSides[SideIndex(IsLeft)]; }
  const TSide& Side(bool IsLeft) const { return FSides[SideIndex(IsLeft)]; }
  // Both sides, the left one first.
  std::array<TSide, 2>& Sides() { return FSides; }
  const std::array<TSide, 2>& Sides() const { return FSides; }

  // ---- Options and criteria
  TCompareFunc gNameCompare = EntryNameCompare();
  TTreeNodeCompare FTreeNodeCompare = CompareTreeNodes;

  // ---- Result: the tree, its pair data, the rows of the shown pair, counts and totals
  TResultModel Result;

  // ---- What an unattended run does after its scan
  TCommandLineRun CommandLineRun{*this, *this, *this};
  bool FApplicationTerminateRequested = false;

  // ---- Busy state and scan progress
  std::atomic<TBusyState> gBusyState{bsIdle};
  TBusyState gPreviousBusyState = bsIdle;
  std::atomic<bool> FHaltNow{false};

  // ---- Status texts and controls
  TStatusBarState StatusBar1;
  // The commands and controls the engine drives, as the window shows them.
  TCommandStates Commands;

  // ---- Status texts and progress (StatusTexts.h), as the engine's own routines call them
  TStatusTexts StatusTexts{*this, FSides, *this, *this, StatusBar1, Result};
  void SetStatusText(const QString& Text) { StatusTexts.SetStatusText(Text); }
  void SetStatusTextThrottled(const QString& Text) { StatusTexts.SetStatusTextThrottled(Text); }
  void SetMainProgress(int Value) { StatusTexts.SetMainProgress(Value); }
  void FileSpaceProgress(int Delta) { StatusTexts.FileSpaceProgress(Delta); }
  void ShowProgressInTrayTip(const QString& Text) { StatusTexts.ShowProgressInTrayTip(Text); }
  void ShowFolderCountPanel() { StatusTexts.ShowFolderCountPanel(); }
  // A line to the main log file, while logging is on.
  void Log(const QString& Message) const override;

  // ---- File operations on the two sides (SideOperations.h) and snapshots (Snapshots.h)
  TSideOperations SideFiles{FSides, Result, *this, *this, *this, StatusTexts, *this, *this};
  TSnapshots Snapshots{FSides, Result, *this, *this, *this, gNameCompare, *this, StatusTexts, *this, *this};

  // ---- Result tree data (ForvikEngine.cpp)
  // Sets both image indexes from Status; enables ViewNextChange1 unless the image is 5. True
  // when the image changed.
  bool SetNodeImageFromStatus(TTreeNode* Node, DirectoryStatus Status);
  void SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status);

  // ---- Directory listings and pair classification (ListingCollector.h, PairClassifier.h)
 private:
  // The engine as the scan's rooms see it (EngineScanHooks.cpp).
  std::unique_ptr<TScanHooks> NewScanHooks();
  const std::unique_ptr<TScanHooks> FScanHooks = NewScanHooks();

 public:
  TListingCollector Listings{FSides, *this, *this, *FScanHooks};
  TPairClassifier Classifier{FSides, Result, *this, *this, gNameCompare, FHaltNow, Scan, Listings, *FScanHooks};

  // ---- Scan start (ScanStart.cpp, FileSpaces.cpp, ForvikEngine.cpp)
  void ButtonStartScanClick();
  void CompareTreesDefault1Click();
  void CompareTreesMoreOptions1Click();
  bool ShowCompareOptionsDialog();
  void ReadCompareMode(TCompareSet& CompareSet, bool& MultiThreaded) const;
  // True when a scan ran (or, multithreaded, started).
  bool StartComparison(bool WarnIfSame);
  // The multithreaded scan when "Multi-threaded" is enabled and ticked, else the single-threaded
  // scan in the busy state.
  void RunScanOfCheckedMode();
  // The status line once a scan has ended: it says so when the scan was stopped or left folders
  // it could not list (shown "?"); otherwise it stays "Ready".
  void ShowScanOutcome();
  void ClearResults(bool ClearTree);
  void CreateFileSpaces(const QString& RootName, bool IsLeft);
  void ApplyLocationCredentials();
  void UpdateNodeNames();
  void SetTreeNodeCompare(bool bFtp);
  // The name and tree-node comparers the sides' spaces call for (ComparesSanitizedNames).
  void ChooseNameComparers();
  void PauseBitBtnClick();
  void PlayBitBtnClick();
  void ResetAfterHalt();
  // PairsSanitizedNames of the two sides: the FTP comparers and look-ups apply.
  bool ComparesSanitizedNames() const;

  // ---- Tree busy guard
  // Held by everything that processes messages while it walks or changes the result tree: scans,
  // rescans, node refreshes, the refresh command and the file commands (FCriticalSectionEntered,
  // counted so that holders nest). While one is held the refresh timer
  // and F5 do nothing and StartComparison starts nothing; queued changes stay queued and the
  // next refresh applies them.
  class TTreeBusyGuard {
   public:
    explicit TTreeBusyGuard(TForvikEngine& Engine) : FEngine(Engine) { ++FEngine.FCriticalSectionEntered; }
    ~TTreeBusyGuard() { --FEngine.FCriticalSectionEntered; }
    TTreeBusyGuard(const TTreeBusyGuard&) = delete;
    TTreeBusyGuard& operator=(const TTreeBusyGuard&) = delete;

   private:
    TForvikEngine& FEngine;
  };
  bool CriticalSectionEntered() const { return FCriticalSectionEntered > 0; }
  // Whether a command that plans or changes files (or fetches them for another program) may
  // start: not from the moment a scan, a command or a synchronization starts until its closing
  // block has run.
  bool FileCommandsAllowed() const { return gBusyState == bsIdle && !CriticalSectionEntered(); }
  // Runs Command, such a command, when FileCommandsAllowed(); else nothing runs (a log line) and
  // the result is false. Every control that reaches such a command goes through here.
  bool StartFileCommand(const std::function<void()>& Command);

  // ---- Change queue and refresh command (ChangeQueue.cpp, RefreshCommand.cpp)
  // Monitor batches and drag moves are queued per side (its Modifications, in arrival
  // order) and applied to the entry lists and the tree by ApplyModifications, which the refresh
  // command and its timer tick run when no tree busy guard is held.
  // Each side's monitor queues its batches on its side and shows its watcher's start.
  void CreateDirectoryMonitors();
  void DirectoryMonitorScanProgress(const QString& RootNode, int ScanCount);
  void OptionsMonitoringThread1Click();
  // Applies and empties both queues; the first touched directory's node when it is still in the
  // tree, else null.
  TTreeNode* ApplyModifications();
  // One queued record; a directory whose pair must be compared again goes into Touched under its
  // path below the root (ordered so that every directory comes after its ancestors).
  void ApplyModification(bool IsLeft, const QString& Path, const TModificationInfo& Info,
                         std::map<QString, TTreeNode*>& Touched);
  // F5 and View > Refresh; with Sender &RefreshTimer, the timer's tick, which never lists.
  void ViewRefresh1Click(const void* Sender = nullptr);
  // After a drag of DraggedFiles (each the side's root + node path + name) out of the file list.
  void DropFileSource1AfterDrop(TDragResult DragResult, const QStringList& DraggedFiles);

  // ---- File summary (FileSummary.cpp)
  void WriteFileSummary();

  // ---- The file commands' state (the commands are TFileCommands, src/fileops, on CommandHost())
  // The engine as the file commands see it, made on first use.
  TFileCommandHost& CommandHost();

  // ---- Busy state (BusyStateSwitch.cpp)
  void EnterBusyState(TBusyState State);
  void LeaveBusyState();
  void DisableToolbarButtons();

  // ---- Settings, profiles and the command line (the routines are TSettingsCommands, src/settings,
  //      on SettingsHost()). Every setting lives in GetSettingsDir() + "Forvik.ini". Values of the
  //      snapshot dialog are read and written only once it exists (SelSnapshotForm.Exists).
  // The engine as the settings routines see it, made on first use.
  TSettingsHost& SettingsHost();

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
    explicit TListWorkGuard(TForvikEngine& Engine) : FEngine(Engine) { ++FEngine.FListWorkDepth; }
    ~TListWorkGuard() { --FEngine.FListWorkDepth; }
    TListWorkGuard(const TListWorkGuard&) = delete;
    TListWorkGuard& operator=(const TListWorkGuard&) = delete;

   private:
    TForvikEngine& FEngine;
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

  // ---- Command states and status counts (CommandStates.cpp, TreePopupMenu.cpp)
  TFileListPopupState PopupMenu1;
  TTreePopupState PopupMenu2;
  TToolButtonHints ToolButtonHints;
  TListBoxState RevkeepLeftFileListBox;
  TListBoxState RevkeepRightFileListBox;
  const CompareData* gLastRevkeepRow = nullptr;  // compared, never followed; null after a rebuild
  TListStatusCounts CountListRows() const;
  // Counts into StatusBar1.Panels[1..3], toolbar flags and hints, PopupMenu1 and the Revkeep
  // boxes; then ShowStatusBarPanels, ShowToolbarButtons and ListCommandsChanged.
  void UpdateStatusBar();
  // A node with children whose other side has no files and whose children are all one-sided
  // to this side.
  bool IsEffectivelyLeftOnly(const TTreeNode* Node) const;
  bool IsEffectivelyRightOnly(const TTreeNode* Node) const;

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

 protected:
  // ---- The hooks the window overrides: its services (WindowServices.h), its parts of the file
  //      commands (FileCommandWindowHooks.h) and of the settings routines (SettingsWindowHooks.h),
  //      and the side operations' and snapshots' (SideOperations.h, Snapshots.h). Here the
  //      message box is the one of MessageBoxes.h, which never waits without a display.
  int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) override;
  // PopupMenu2's states from the selected nodes; then TreePopupMenuChanged.
  virtual void UpdateTreePopupMenu();
  // The file list's column-width bookkeeping for a row made for it, and the measure after a pair.
  virtual void TrackWidestRowTexts(const CompareData* Row);
  // Asks the application to end once the current call returns.
  void TerminateApplication() override { FApplicationTerminateRequested = true; }
  // Writes an unattended run's problem line to standard error and the log.
  void ReportUnattendedProblem(const QString& Line) override;

  // ---- Routines of the file list that the refresh command calls (ShowFilters.cpp, ViewCommands.cpp).
  // The file list of the selected node built anew (node images brought up to date); with
  // KeepView at the same top row and with the same rows selected.
  virtual void RebuildFileList(bool KeepView);
  // The queued changes written to the log (while logging is on).
  virtual void DebugDumpModifications1Click();

  // ---- Hooks of the result view; the window overrides them.
  // A rebuild of the list's rows is bracketed by these (one repaint).
  virtual void ListItemsBeginUpdate() {}
  virtual void ListItemsEndUpdate() {}
  // ListView1's item count was set (Enabled may have changed; nothing is selected or focused).
  virtual void ListItemCountChanged() {}
  // ListView1's selection or focused item is to be shown (ListSelectionChanged).
  virtual void ShowListSelection() {}
  // ListView1.ColumnCount, ArrangeIcons1 or the sort arrow changed. A changed column count
  // means the columns are made anew: the attribute columns at their gColumnWidths, the others at
  // their initial widths (ListColumnSpecs).
  virtual void ListColumnsChanged() {}
  // The current width of a visual column of the list; negative when unknown.
  virtual int ListColumnWidth(int /*VisualColumn*/) const { return -1; }
  // The list's top visible item (0 when none), and scrolling item Index (a valid one) to the top.
  virtual int GetListViewTopIndex() const { return 0; }
  virtual void ScrollItemToTop(int /*Index*/) {}
  // UpdateStatusBar changed PopupMenu1, ToolButtonHints or the Revkeep boxes.
  virtual void ListCommandsChanged() {}
  virtual void TreePopupMenuChanged() {}
  // A show flag changed: the five show-filter buttons are to show it.
  virtual void ShowFilterFlagsChanged() {}
  // The tree's selected nodes in the order they were selected (here the selected node alone).
  virtual std::vector<TTreeNode*> TreeViewSelections() const;
  // The newest note of FileName from the Revkeep tool into Lines, through the attached file
  // commands (none without them). Raises Exception when the tool cannot be started.
  virtual void ShowLastRevkeepLine(const QString& FileName, QStringList& Lines);
  // The Revkeep note dialog, shown modally with the state of RevkeepForm; its result. Without a
  // window: Cancel.
  virtual TModalResult ShowRevkeepForm() { return mrCancel; }
  // The desktop's properties window of Files; false when the desktop offers none.
  virtual bool ShowItemProperties(const QStringList& Files);
  // The desktop's file manager showing Items selected in their folders; false when none answers.
  virtual bool ShowItemsInFileManager(const QStringList& Items);
  // The FTP transcript window, shown without making it modal.
  virtual void ShowFtpDetailsDlg() {}
  // FtpDetailsDlg's sides changed: the window lays itself out again.
  virtual void FtpDetailsDlgChanged() {}

  // ---- File spaces and the command line's synchronization
  // The file space of Location's kind for one side (SpaceFactories.h), with the side's
  // credentials and settings.
  virtual std::unique_ptr<TFileSpace> NewFileSpace(const TLocation& Location, bool IsLeft);
  // The synchronization the command line asked for, run with the first node selected: without
  // dialog, confirmation or messages.
  virtual void RunCommandLineSynchronization(TWhere SourceSide, DirectoryStatus DelCritFiles,
                                             DirectoryStatus CopyCritFiles, DirectoryStatus DelCritDirs,
                                             DirectoryStatus CreateCritDirs, bool Backup);

 private:
  friend class TEngineCommandHost;
  // The command-line run's hooks (CommandLineRunHooks.cpp).
  void SynchronizeWithoutConfirmation(TWhere SourceSide, DirectoryStatus DelCritFiles, DirectoryStatus CopyCritFiles,
                                      DirectoryStatus DelCritDirs, DirectoryStatus CreateCritDirs,
                                      bool Backup) override;
  void DropQueuedChanges() override;
  friend class TEngineSettingsHost;
  friend class TEngineScanHooks;
  void ApplyFtpServerSettings(const QString& Host, bool IsLeft);
  void WriteSummaryDirectories(QByteArray& Out);

  TTextPanel FDefaultStatusPanel;
  std::unique_ptr<TFileCommandHost> FCommandHost;
  TFileCommandHooks* FFileCommands = nullptr;
  std::unique_ptr<TSettingsHost> FSettingsHost;
  TSettingsHooks* FSettings = nullptr;
  int FAppliedColorScheme = -1;

  // What a side's spaces are made with: the options' trash and proxy, the side's FTP server
  // settings, its transcript memo.
  TSpaceSettings SpaceSettings(bool IsLeft);

  // Change queue.
  void ClearSideOfSubtree(TTreeNode* Node, bool IsLeft, std::map<QString, TTreeNode*>& Touched);
  void SortChildrenIfNeeded(TTreeNode* Parent);
  int FCriticalSectionEntered = 0;

  // The side operations' and snapshots' hooks (EngineRoomHooks.cpp).
  void EnterTreeBusy() override;
  void LeaveTreeBusy() override;
  bool NextWalkedSubdir(TFileSpace* FileSpace, TFindHandle hFindFile, WIN32_FIND_DATAW& FindData,
                        QString& MD5) const override;
  bool ScanSnapshotFolder() override;
  void CollectSnapshotRows(TTreeNode* Root, TCompareRows& Rows) override;
  void CollectCleanDirectories(TTreeNode* Root, std::vector<TTreeNode*>& Nodes) override;
  void ClearComparison() override;
  void LoadRecentSnapshotNames() override;

  // Result view.
  int FListWorkDepth = 0;
  void RebuildFileListKeepingView(const void* Sender, bool FocusFirstItem);
  QString UpdateRevkeepLines(const std::array<int, 17>& Sel, bool HasTool, const QString& LeftDir,
                             const QString& RightDir);
  bool NodeShowsChange(TTreeNode* Node);

 public:
  // The scan, its walks and rescans, fetch threads and digest pool; declared last, so that its
  // threads end before anything they may reach goes.
  TScanDriver Scan{FSides,           Result,   *this,      *this,          *this,
                   RestartScanDlg,   Commands, *this,      CommandLineRun, gNameCompare,
                   FTreeNodeCompare, Listings, Classifier, FHaltNow,       *FScanHooks};
};
