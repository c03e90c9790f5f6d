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
// - The result tree (TreeView1.Items) owns its nodes; each node's Data (TBothDirInfo) is freed by
//   the engine before the node goes (ClearResults, destruction).
// - A side that exists but cannot be listed is never taken as absent: its pair is marked not
//   listable (dsNotListable, image 28) over the whole subtree, and its names get no status.
// - Item 0 of FLeftFileSpace / FRightFileSpace serves the GUI thread; a side whose location kind
//   has no file space here holds nulls and no scan runs on it.
// GUI thread only, except gBusyState and FHaltNow (atomics, read by worker threads).

#include "compare/EngineControls.h"
#include "compare/ResultTreeData.h"
#include "foundation/DirectoryMonitor.h"
#include "foundation/FileSpace.h"
#include "foundation/NameCompare.h"
#include "foundation/SortStringList.h"
#include "settings/FtpDetailsDlgState.h"
#include "settings/OptionsRecord.h"
#include "settings/RestartScanDlgState.h"
#include "settings/ScanMode.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

enum TBusyState : std::uint8_t {
  bsIdle = 0,
  bsScanning = 1,
  bsFileOperation = 2,
  bsStopRequested = 3,
  bsInterrupting = 4,
  bsPaused = 5
};

// The side a synchronization copies from.
enum TWhere : std::uint8_t { LeftSide, RightSide, BothSides };

// The kind of file space a location needs, by its prefix (case-sensitive, first match).
enum class TFileSpaceKind : std::uint8_t { Ftp, Dav, Sftp, Zip, Rar, Local };
TFileSpaceKind FileSpaceKindOf(const QString& RootName);

// Name comparer of FTP comparisons: SanitizeFileName on both names, then the entry lists' rule.
int CompareNamesFtp(const QString& a, const QString& b);

using TFileSpaceArray = std::array<std::unique_ptr<TFileSpace>, 5>;
using TTreeNodeCompare = int (*)(const TTreeNode* Node1, const TTreeNode* Node2);
int CompareTreeNodes(const TTreeNode* Node1, const TTreeNode* Node2);
int CompareTreeNodesFtp(const TTreeNode* Node1, const TTreeNode* Node2);

class TForvikEngine {
 public:
  TForvikEngine();
  TForvikEngine(const TForvikEngine&) = delete;
  TForvikEngine& operator=(const TForvikEngine&) = delete;
  virtual ~TForvikEngine();

  // ---- Locations and the sides' file spaces
  QString GlobalLeftNodeNameBackslash;  // as typed and shown
  QString GlobalRightNodeNameBackslash;
  QString GlobalLeftNodeName;  // the working root: "/" separators, no credentials
  QString GlobalRightNodeName;
  QString GlobalInetLeftUserName;
  QString GlobalInetLeftPasswd;  // plain text, in memory only
  QString GlobalInetRightUserName;
  QString GlobalInetRightPasswd;
  std::uint16_t GlobalLeftPort = 0;
  std::uint16_t GlobalRightPort = 0;
  int GlobalFtpLeftTimeZoneOffset = 0;  // hours
  int GlobalFtpRightTimeZoneOffset = 0;
  bool GlobalFtpLeftPassiveMode = false;
  bool GlobalFtpRightPassiveMode = false;
  bool GlobalFtpLeftForceUTF8 = false;
  bool GlobalFtpRightForceUTF8 = false;
  QString GlobalFtpLeftServerType;  // "UNIX" or "MS-DOS" for FTP sides, else empty
  QString GlobalFtpRightServerType;
  TFileSpaceArray FLeftFileSpace;
  TFileSpaceArray FRightFileSpace;

  // ---- Options and criteria
  TOptionsRecord GlobalOptionsRecord;
  TOptionsRecord ProfileOptionsRecord;
  POptionsRecord CurrentOptionsRecord = &GlobalOptionsRecord;
  bool GlobalFilterZeroSizeOnDisk = false;
  TCompareSet gCompareMode = DefaultCompareSet;
  bool gbHideOldFiles = false;
  bool gbShowNormal = true;
  bool gbShowLeftOnly = true;
  bool gbShowLeftNewer = true;
  bool gbShowRightOnly = true;
  bool gbShowRightNewer = true;
  TCompareFunc gNameCompare = EntryNameCompare();
  TTreeNodeCompare FTreeNodeCompare = CompareTreeNodes;
  QString gsRevkeepProg;

  // ---- Result
  TTreeViewState TreeView1;
  std::vector<CompareData*> ListViewItems;
  // Rows hidden by the show flags, counted while the file list is built.
  int giSameCount = 0;
  int giMaskedCount = 0;
  int giLeftOnlyCount = 0;
  int giLeftNewerCount = 0;
  int giRightOnlyCount = 0;
  int giRightNewerCount = 0;
  // Totals of the file summary, counted by WriteFileSummary over the names of the finished scan.
  std::uint64_t giTotalsLeftOnly = 0;
  std::uint64_t giTotalsLeftNewer = 0;
  std::uint64_t giTotalsSame = 0;
  std::uint64_t giTotalsRightNewer = 0;
  std::uint64_t giTotalsRightOnly = 0;
  std::uint64_t giTotalsDirsLeftOnly = 0;
  std::uint64_t giTotalsDirsSame = 0;
  std::uint64_t giTotalsDirsRightOnly = 0;
  // Queued monitor changes (TModificationInfo records, owned).
  TSortStringList FModificationsLeft;
  TSortStringList FModificationsRight;

  // ---- Command line
  QStringList CommandLineParams;  // without the program name
  bool gbCreateStatusLog = false;
  QString gsStatusLogFileName;
  bool gbSynchronizeLeftToRight = false;
  bool gbSynchronizeRightToLeft = false;
  bool gbSynchronizeTwoWay = false;
  bool gbCopyLeftToRight = false;
  bool gbCopyRightToLeft = false;
  bool gbKeepRecent = false;
  bool gbBackup = false;
  std::uint32_t giFilesCopied = 0;
  std::uint32_t giFilesDeleted = 0;
  std::uint32_t giFilesMoved = 0;
  std::uint32_t giFilesFailed = 0;
  bool FApplicationTerminateRequested = false;

  // ---- Busy state and scan progress
  std::atomic<TBusyState> gBusyState{bsIdle};
  TBusyState gPreviousBusyState = bsIdle;
  std::atomic<bool> FHaltNow{false};
  bool gTBCopyNewerLeftToRightEnabled = false;
  bool gTBCopyLeftToRightEnabled = false;
  bool gTBCopyRightToLeftEnabled = false;
  bool gTBCopyNewerRightToLeftEnabled = false;
  bool gTBDeleteLeftEnabled = false;
  bool gTBDeleteRightEnabled = false;
  bool gTBExploreLeftEnabled = false;
  bool gTBExploreRightEnabled = false;
  bool gTBShowNormalEnabled = false;
  bool gTBShowLeftOnlyEnabled = false;
  bool gTBShowLeftNewerEnabled = false;
  bool gTBShowRightOnlyEnabled = false;
  bool gTBShowRightNewerEnabled = false;
  TDateTime gScanStartTime = 0;
  bool gScanStartTaken = false;
  int gListingsRetrieved = 0;

  // ---- Status texts and controls
  QString gLastStatusText;
  TDateTime gLastStatusTime = 0;
  TPanel* StatusPanelText;  // the status line; the window may put its own panel here
  QString StatusPanelHint;  // shown on the status line while StatusPanelShowHint
  bool StatusPanelShowHint = false;
  TStatusBarState StatusBar1;
  TGaugeState hhProgressBar1;
  TControlState Label1;
  TControlState Label2;
  TControlState ButtonStartScan{.Caption = QStringLiteral("&Start Scan")};
  TControlState PauseBitBtn{.Enabled = false};
  TControlState PlayBitBtn{.Visible = false};
  TControlState tbFullSyncToRight;
  TControlState tbFullCollapse;
  TControlState tbFullSyncToLeft;
  TMenuItemState CompareTrees1{.Caption = QStringLiteral("&Compare Trees")};
  TMenuItemState CompareTreesDefault1;
  TMenuItemState CompareTreesMoreOptions1;
  TMenuItemState OptionsMonitoringThread1;
  TMenuItemState OptionsFileattributes1;
  TMenuItemState OptionsMinimizetotray1;
  TMenuItemState ViewNextChange1;
  TTimerState Timer1;
  TRestartScanDlgState RestartScanDlg;
  TFtpDetailsDlgState FtpDetailsDlg;
  TDirectoryMonitor DirectoryMonitorLeft;
  TDirectoryMonitor DirectoryMonitorRight;

  // ---- Result tree data (ForvikEngine.cpp)
  // Sets both image indexes from Status; enables ViewNextChange1 unless the image is 5. True
  // when the image changed.
  bool SetNodeImageFromStatus(TTreeNode* Node, DirectoryStatus Status);
  void SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status);
  void DisposeListViewItems();

  // ---- Listing collector (ListingCollector.cpp)
  // Lists Path (the side's root + the tree path) into FileList: created when null, freed to null
  // when the directory cannot be listed; subdirectories passing the directory filters go to
  // SubDirList. False only when the directory exists but cannot be listed (FileList is null then).
  bool CollectFilesAtDirectory(TFileSpace* FileSpace, const QString& Path, TSortStringList*& FileList,
                               TSortStringList* SubDirList, bool IsLeft);
  bool DirectoryPassesFilters(const QString& Name) const;
  bool FindNextIncludedSubdir(TFileSpace* FileSpace, TFindHandle hFindFile, WIN32_FIND_DATAW& FindData,
                              QString& MD5) const;
  // A new subdirectory list: sorted by the entry lists' rule, duplicates ignored, owning.
  static TSortStringList* NewSubDirList();

  // ---- Time and content rules (TimeRules.cpp, FileDigest.cpp)
  bool FindDataTimesDiffer(const WIN32_FIND_DATAW& LeftFindData, const WIN32_FIND_DATAW& RightFindData) const;
  bool EntryTimesDiffer(const TClWin32FindData* LeftEntry, const TClWin32FindData* RightEntry) const;
  QString FileMD5(const QString& FileName, std::int64_t Size);
  QString FileMD5Local(const QString& LocalName, std::int64_t Size);
  void FileMD5OnSpace(QString& MD5, TFileSpace* FileSpace, const QString& Path, std::int64_t Size,
                      const FILETIME& CreationTime, const FILETIME& FileTime, DWORD Attributes, bool IsLeft);

  // ---- Classification (Classification.cpp)
  DirectoryStatus CompareFilesInDirectory(const QString& Path, TTreeNode* Node, bool StatusOnly,
                                          std::vector<CompareData*>* OutList);

  // ---- Single-threaded scan (ScanSingleThreaded.cpp, ScanWalk.cpp, IconsBottomUp.cpp)
  void CompareTreesSingleThreaded();
  DirectoryStatus ProcessMemDir(const QString& Path, TTreeNode* Node, bool UseDirLists, TSortStringList* SubDirsLeft,
                                TSortStringList* SubDirsRight, std::uint8_t Mode);
  void AdjustIconsBottomUp(const QString& Path, TTreeNode* Node);
  // One listing done: counter, gauge and message processing.
  void ShowProgress();

  // ---- Scan start (ScanStart.cpp, FileSpaces.cpp, ForvikEngine.cpp)
  void ButtonStartScanClick();
  void CompareTreesDefault1Click();
  void CompareTreesMoreOptions1Click();
  bool ShowCompareOptionsDialog();
  void ReadCompareMode(TCompareSet& CompareSet, bool& MultiThreaded) const;
  // True when a scan ran (or, multithreaded, started).
  bool StartComparison(bool WarnIfSame);
  void ClearResults(bool ClearTree);
  void CreateFileSpaces(const QString& RootName, bool IsLeft);
  void ApplyLocationCredentials();
  void UpdateNodeNames();
  void SetTreeNodeCompare(bool bFtp);
  void PauseBitBtnClick();
  void PlayBitBtnClick();
  void ResetAfterHalt();
  // The stop request of a running scan; true when no thread had to be told to end.
  bool StopRunningCompare();
  // True when either working root begins with "ftp" (the FTP comparers and look-ups apply).
  bool FtpComparison() const;

  // ---- Node refresh (NodeRefresh.cpp)
  void RefreshNode(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft, TSortStringList* SubDirsRight);

  // ---- Collections of nodes and rows (NodeCollectors.cpp)
  void CollectNodesByStatus(TTreeNode* Node, DirectoryStatus Mask, std::vector<TTreeNode*>& List);
  void CollectDescendantCompareData(TTreeNode* Node, std::vector<CompareData*>& List);

  // ---- File summary (FileSummary.cpp)
  void WriteFileSummary();

  // ---- Busy state (BusyState.cpp)
  void EnterBusyState(TBusyState State);
  void LeaveBusyState();
  void DisableToolbarButtons();
  void ClearToolbarEnabledFlags();

  // ---- Status texts and progress (StatusTexts.cpp)
  void SetStatusText(const QString& Text);
  void SetStatusTextThrottled(const QString& Text);
  QString FreeSpaceText();
  QString FileSystemText();
  void SetMainProgress(int Value);
  void FileSpaceProgress(int Delta);
  // The tray tip rule: the first 63 characters of Text while the window is in the tray or hidden.
  void ShowProgressInTrayTip(const QString& Text);
  // The node count, " Folder(s) ", free space and file systems into status panel 0.
  void ShowFolderCountPanel();
  // A line to the main log file, while logging is on.
  void Log(const QString& Message) const;

 protected:
  // ---- GUI services; the window overrides them.
  // A modal box (text, caption, MB_* flags) and its answer; here the box of MessageBoxes.h,
  // which never waits without a display.
  virtual int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags);
  virtual void ProcessPendingMessages();
  virtual void SetCursor(TCursor Cursor);
  // Whether the main window is shown (not hidden, not in the tray).
  virtual bool MainFormShowing() const { return false; }
  virtual void SetTrayTip(const QString&) {}
  virtual void ShowLabels() {}
  virtual void ShowStatusBarPanels() {}
  virtual void ShowMainProgress() {}
  // The widget parts of entering and leaving the busy state (focus, bounds, pop-up menus, panels,
  // menus, the Escape key) beyond the controls held here.
  virtual void BusyStateEntered(TBusyState) {}
  virtual void BusyStateLeft() {}
  virtual void ShowToolbarButtons() {}
  virtual void TreeBeginUpdate() {}
  virtual void TreeEndUpdate() {}
  virtual void TreeNodeImageChanged(TTreeNode*) {}
  virtual void TreeSelectionChanged() {}
  // Gives the tree the focus when the application is active and the window showing.
  virtual void FocusTreeView() {}
  virtual void UpdateTreePopupMenu() {}
  // The file list's column-width bookkeeping for a row made for it, and the measure after a pair.
  virtual void TrackWidestRowTexts(const CompareData*) {}
  virtual void MeasureWidestTexts() {}
  virtual void ApplyColorScheme() {}
  virtual void ShowRevkeepInitials(bool) {}
  // The select-directories dialog, opened when no root is set.
  virtual void FileSelectDirectories1Click() {}
  // The compare-options dialog, shown modally with the state of RestartScanDlg; its result.
  virtual TModalResult ShowRestartScanDlg() { return mrNo; }
  // Asks the application to end once the current call returns.
  virtual void TerminateApplication() { FApplicationTerminateRequested = true; }

  // ---- Seams of later work
  // The file space of one kind for one side. Local gives TFileSpaceWin; the remote and archive
  // kinds have no file space yet and give null, which CreateFileSpaces reports.
  virtual std::unique_ptr<TFileSpace> NewFileSpace(TFileSpaceKind Kind, bool IsLeft);
  // The synchronization the command line asked for, run with the first node selected. The
  // synchronization itself does not exist yet: this reports that and changes nothing.
  virtual void RunCommandLineSynchronization(TWhere SourceSide, DirectoryStatus DelCritFiles,
                                             DirectoryStatus CopyCritFiles, DirectoryStatus DelCritDirs,
                                             DirectoryStatus CreateCritDirs, bool Backup);
  // The multithreaded scan. It does not exist yet: this says so and runs the single-threaded
  // scan with "Multi-threaded" unticked for the run.
  virtual void CompareTreesMultiThreaded();

 private:
  struct TPairMerge;
  void PrepareContentOfPairs(const QString& Path, const TSortStringList* Left, const TSortStringList* Right);
  void ClassifyOneSided(TPairMerge& Merge, const TClWin32FindData* Entry, int Index, const QString& Key, bool IsLeft);
  bool EntriesDiffer(const QString& Path, TClWin32FindData* A, TClWin32FindData* B);
  void ClassifyPair(TPairMerge& Merge, int LeftIndex, int RightIndex, const QString& LeftKey, const QString& RightKey,
                    TClWin32FindData* A, TClWin32FindData* B);
  void ScanDriverSteps();
  void ScanEndSteps();
  void CommandLineSynchronization();
  void CommandLineQuit();
  bool ListRootPair(TBothDirInfo* Pair, TSortStringList* DirsLeft, TSortStringList* DirsRight);
  void ApplyFtpServerSettings(const QString& Host, bool IsLeft);
  DirectoryStatus HandleChild(const QString& Path, TTreeNode* Node, TTreeNode*& LastChild,
                              TClWin32FindData* LeftEntry, TClWin32FindData* RightEntry, bool UseDirLists,
                              TSortStringList* ChildDirsLeft, TSortStringList* ChildDirsRight, std::uint8_t Mode);
  void SortChildNodes(TTreeNode* Node);
  bool FileSpacesReady() const;
  void FreeTreeData(TTreeNode* Node);
  void WriteSummaryDirectories(QByteArray& Out);
  void CountSummaryRow(const CompareData& Row);
  void CountSummaryDirectory(const TTreeNode* Node);

  TTextPanel FDefaultStatusPanel;
  int FAppliedColorScheme = -1;
};
