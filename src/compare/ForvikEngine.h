#pragma once
// TForvikEngine: the comparison state of the main window and the engine methods that work on it,
// without widgets. The window (TForvikForm) derives from it and overrides the protected hooks,
// which do nothing (or show nothing) here, so the engine also runs without a display and in
// tests. Fields carry the names the rest of Forvik knows them by.
//
// What holds:
// - One case rule orders and matches names everywhere in one comparison: gNameCompare (set by
//   ScanStart.ClearResults), the entry and subdirectory lists, the merges, the tree's node order
//   and look-ups. On local roots it is EntryNameCompare() (exact, case-sensitive on Linux); the
//   FTP comparer applies SanitizeFileName first and then the same rule.
// - The result tree and its data belong to Result (ResultModel.h); listing a directory, classifying
//   a pair and the walks that keep the tree up to date belong to Listings, Classifier and Scan
//   (ListingCollector.h, PairClassifier.h, ScanDriver.h).
// - The file list, its selection and the view commands belong to View (ResultView.h); the command
//   states and counts that follow the selection to SelectionCommands (SelectionCommandStates.h);
//   the queued changes and the refresh command to Changes (ChangeQueue.h).
// - A side that exists but cannot be listed is never taken as absent: its pair is marked not
//   listable (dsNotListable, image 28) over the whole subtree, and its names get no status.
// - Item 0 of a side's FileSpace serves the GUI thread; until ScanStart.CreateFileSpaces has made
//   a side's spaces it holds nulls and no scan runs on it.
// GUI thread only, except gBusyState and FHaltNow (atomics, read by worker threads).

#include "compare/ChangeQueue.h"
#include "compare/CommandLineRun.h"
#include "compare/CommandLineSwitch.h"
#include "compare/CommandStateTable.h"
#include "compare/EngineControls.h"
#include "compare/EngineViewServices.h"
#include "compare/ExternalProgramState.h"
#include "compare/FileCommandDialogs.h"
#include "compare/FileCommandHost.h"
#include "compare/FileCommandTally.h"
#include "compare/FileCommandWindowHooks.h"
#include "compare/FileSummary.h"
#include "compare/ListingCollector.h"
#include "compare/NameComparers.h"
#include "compare/OptionsInForce.h"
#include "compare/PairClassifier.h"
#include "compare/RestartScanDlgState.h"
#include "compare/ResultModel.h"
#include "compare/ResultTreeData.h"
#include "compare/ResultView.h"
#include "compare/ScanDriver.h"
#include "compare/ScanHooks.h"
#include "compare/ScanMode.h"
#include "compare/ScanStart.h"
#include "compare/SettingsHost.h"
#include "compare/SettingsWindowHooks.h"
#include "compare/ShowFlags.h"
#include "compare/Side.h"
#include "compare/SideOperations.h"
#include "compare/Snapshots.h"
#include "compare/StatusLine.h"
#include "compare/StatusTexts.h"
#include "compare/StoredDialogStates.h"
#include "compare/ViewSettings.h"
#include "compare/WindowServices.h"
#include "foundation/DirectoryMonitor.h"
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
#include <memory>
#include <vector>

// The protected bases are the hooks the window overrides: its services, the file commands' and
// the settings routines' parts of it, and the hooks of the side operations, snapshots, change
// queue and scan start.
class TForvikEngine : protected TWindowServices,
                      protected TFileCommandWindowHooks,
                      protected TSettingsWindowHooks,
                      protected TSideOperationsHooks,
                      protected TSnapshotHooks,
                      protected TChangeQueueHooks,
                      protected TResultViewHooks,
                      protected TScanStartHooks,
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

  // ---- Value parts, which the hosts hand whole to the file commands and the settings routines
  TOptionsInForce Options;
  TShowFlags ShowFlags;
  TViewSettings ViewSettings;
  TStatusLine StatusLine;
  TCommandLineSwitches CommandLine;
  TFileCommandDialogs FileCommandDialogs;
  TFileCommandTally Tally;
  TExternalProgramState ExternalPrograms;
  TStoredDialogStates StoredDialogs;

  // ---- Options and criteria
  TCompareFunc gNameCompare = EntryNameCompare();
  TTreeNodeCompare FTreeNodeCompare = CompareTreeNodes;

  // ---- Result: the tree, its pair data, the rows of the shown pair, counts and totals
  TResultModel Result;

  // ---- What an unattended run does after its scan
  TCommandLineRun CommandLineRun{*this, CommandLine, Tally};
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
  TStatusTexts StatusTexts{*this, FSides, StatusLine, ViewSettings, StatusBar1, Result};
  void SetStatusText(const QString& Text) { StatusTexts.SetStatusText(Text); }
  void SetStatusTextThrottled(const QString& Text) { StatusTexts.SetStatusTextThrottled(Text); }
  void SetMainProgress(int Value) { StatusTexts.SetMainProgress(Value); }
  void FileSpaceProgress(int Delta) { StatusTexts.FileSpaceProgress(Delta); }
  void ShowProgressInTrayTip(const QString& Text) { StatusTexts.ShowProgressInTrayTip(Text); }
  void ShowFolderCountPanel() { StatusTexts.ShowFolderCountPanel(); }
  // A line to the main log file, while logging is on.
  void Log(const QString& Message) const override;

  // ---- File operations on the two sides (SideOperations.h) and snapshots (Snapshots.h)
  TSideOperations SideFiles{FSides, Result, Options, Tally, StatusLine, StatusTexts, *this, *this};
  TSnapshots Snapshots{FSides,       Result,     Options,     ShowFlags, StoredDialogs,
                       gNameCompare, StatusLine, StatusTexts, *this,     *this};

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
  TListingCollector Listings{FSides, Options, ViewSettings, *FScanHooks};
  TPairClassifier Classifier{FSides, Result, Options, ShowFlags, gNameCompare, FHaltNow, Scan, Listings, *FScanHooks};

  // ---- Tree busy guard
  // Held by everything that processes messages while it walks or changes the result tree: scans,
  // rescans, node refreshes, the refresh command and the file commands (FCriticalSectionEntered,
  // counted so that holders nest). While one is held the refresh timer
  // and F5 do nothing and StartComparison starts nothing; queued changes stay queued and the
  // next refresh applies them.
  class TTreeBusyGuard {
   public:
    explicit TTreeBusyGuard(TForvikEngine& Engine) : FEngine(Engine) { FEngine.EnterTreeBusy(); }
    ~TTreeBusyGuard() { FEngine.LeaveTreeBusy(); }
    TTreeBusyGuard(const TTreeBusyGuard&) = delete;
    TTreeBusyGuard& operator=(const TTreeBusyGuard&) = delete;

   private:
    TForvikEngine& FEngine;
  };
  bool CriticalSectionEntered() const override { return FCriticalSectionEntered > 0; }
  // Whether a command that plans or changes files (or fetches them for another program) may
  // start: not from the moment a scan, a command or a synchronization starts until its closing
  // block has run.
  bool FileCommandsAllowed() const { return gBusyState == bsIdle && !CriticalSectionEntered(); }
  // Runs Command, such a command, when FileCommandsAllowed(); else nothing runs (a log line) and
  // the result is false. Every control that reaches such a command goes through here.
  bool StartFileCommand(const std::function<void()>& Command);


  // ---- The file commands' state (the commands are TFileCommands, src/fileops, on CommandHost())
  // The engine as the file commands see it, made on first use.
  TFileCommandHost& CommandHost();

  // ---- Busy state (BusyStateSwitch.cpp)
  void EnterBusyState(TBusyState State) override;
  void LeaveBusyState() override;
  void DisableToolbarButtons();

  // ---- Settings, profiles and the command line (the routines are TSettingsCommands, src/settings,
  //      on SettingsHost()). Every setting lives in GetSettingsDir() + "Forvik.ini". Values of the
  //      snapshot dialog are read and written only once it exists (SelSnapshotForm.Exists).
  // The engine as the settings routines see it, made on first use.
  TSettingsHost& SettingsHost();

  // ---- The result view: the file list's rows, sort, columns and selection, the show filters,
  //      tree navigation, the view, log and help commands; and the command states and counts
  //      that follow the list's selection and the tree's
  TResultView View{{Result, Commands, SelectionCommands, FSides, Options, ShowFlags, ViewSettings, CommandLine,
                    StoredDialogs, StatusLine, StatusTexts, *this},
                   *this,
                   FViewServices};
  TSelectionCommandStates SelectionCommands{
      {View.ListView1, Result, Commands, StatusBar1, FSides, ShowFlags, ExternalPrograms}, *this, *this};

  // ---- Scan start: the Start, Pause and Play buttons, Compare Trees, the reset of the comparison,
  //      the sides' file spaces and root names, the name comparers (ScanStart.h); and the file
  //      summary of a finished scan (FileSummary.h)
  TScanStart ScanStart{{FSides, Result, Scan, View, Commands, CommandLineRun, Options, ViewSettings, StatusLine,
                        StatusBar1, StatusTexts, StoredDialogs, ExternalPrograms, gNameCompare, FTreeNodeCompare,
                        FHaltNow, gBusyState, gPreviousBusyState, *this},
                       *this};
  TFileSummary FileSummary{FSides, Result, CommandLine, Scan, Classifier};

  // ---- The queued changes of the monitors and drag moves, and the refresh command
  TChangeQueue Changes{FSides,       Result,           Listings,    Classifier, Scan, View,
                       ViewSettings, FTreeNodeCompare, StatusTexts, *this,      *this};

 protected:
  // ---- The hooks the window overrides: its services (WindowServices.h), its parts of the file
  //      commands (FileCommandWindowHooks.h) and of the settings routines (SettingsWindowHooks.h),
  //      and the side operations', snapshots' and scan start's (SideOperations.h, Snapshots.h,
  //      ScanStart.h). Here the message box is the one of MessageBoxes.h, which never waits
  //      without a display.
  int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) override;
  // Asks the application to end once the current call returns.
  void TerminateApplication() override { FApplicationTerminateRequested = true; }
  // Writes an unattended run's problem line to standard error and the log.
  void ReportUnattendedProblem(const QString& Line) override;
  QString LinksLeftOutLine() const override;

  // The file list of the selected node built anew (TResultView::RebuildFileList), as the refresh
  // command and the hosts ask for it.
  void RebuildFileList(bool KeepView) override { View.RebuildFileList(KeepView); }

  // ---- The result view's hooks with the engine's own answers (the window overrides them): the
  // selected node alone; the Revkeep note through the attached file commands (none without
  // them); the desktop's properties window.
  std::vector<TTreeNode*> TreeViewSelections() const override;
  void ShowLastRevkeepLine(const QString& FileName, QStringList& Lines) override;
  bool ShowItemProperties(const QStringList& Files) override;
  // The Revkeep note dialog, shown modally with the state of RevkeepForm; its result. Without a
  // window: Cancel.
  virtual TModalResult ShowRevkeepForm() { return mrCancel; }
  // The desktop's file manager showing Items selected in their folders; false when none answers.
  virtual bool ShowItemsInFileManager(const QStringList& Items);
  // FtpDetailsDlg's sides changed: the window lays itself out again.
  virtual void FtpDetailsDlgChanged() {}

  // ---- File spaces and the command line's synchronization
  // The file space of Location's kind for one side (SpaceFactories.h), with the side's
  // credentials and settings.
  std::unique_ptr<TFileSpace> NewFileSpace(const TLocation& Location, bool IsLeft) override;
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
  friend class TEngineViewServices;

  TTextPanel FDefaultStatusPanel;
  std::unique_ptr<TFileCommandHost> FCommandHost;
  TFileCommandHooks* FFileCommands = nullptr;
  std::unique_ptr<TSettingsHost> FSettingsHost;
  TSettingsHooks* FSettings = nullptr;
  TEngineViewServices FViewServices{*this};

  int FCriticalSectionEntered = 0;

  // The side operations', snapshots' and change queue's hooks (EngineRoomHooks.cpp).
  void EnterTreeBusy() override;
  void LeaveTreeBusy() override;
  bool TreeBusyHeld() const override { return CriticalSectionEntered(); }
  bool NextWalkedSubdir(TFileSpace* FileSpace, TFindHandle hFindFile, WIN32_FIND_DATAW& FindData,
                        QString& MD5) const override;
  bool ScanSnapshotFolder() override;
  void CollectSnapshotRows(TTreeNode* Root, TCompareRows& Rows) override;
  void CollectCleanDirectories(TTreeNode* Root, std::vector<TTreeNode*>& Nodes) override;
  void ClearComparison() override;
  void LoadRecentSnapshotNames() override;

 public:
  // The scan, its walks and rescans, fetch threads and digest pool; declared last, so that its
  // threads end before anything they may reach goes.
  TScanDriver Scan{
      FSides,     Result,      Options,        ViewSettings, StatusLine,       StoredDialogs.RestartScanDlg,
      Commands,   CommandLine, CommandLineRun, gNameCompare, FTreeNodeCompare, Listings,
      Classifier, FHaltNow,    *FScanHooks};
};
