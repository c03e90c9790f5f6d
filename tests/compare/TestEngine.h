#pragma once
// The engine as tests drive it: message boxes answer from a script (an unexpected box fails the
// test, a scripted one that never came fails it too), sides may be in-memory trees, and the
// command-line synchronization is recorded instead of run. Tests reach the engine's rooms and
// value parts under the engine's own names; the engine itself (ScriptedEngine.h) is known only to
// the fixtures' own files. Plus helpers to build entry lists by hand and to dump a result tree.

#include "compare/BusyState.h"
#include "compare/ChangeQueue.h"
#include "compare/CommandLineRun.h"
#include "compare/CommandLineSwitch.h"
#include "compare/CommandStateTable.h"
#include "compare/EngineControls.h"
#include "compare/ExternalProgramState.h"
#include "compare/FileCommandDialogs.h"
#include "compare/FileCommandHost.h"
#include "compare/FileCommandTally.h"
#include "compare/FileSummary.h"
#include "compare/ListingCollector.h"
#include "compare/OptionsInForce.h"
#include "compare/PairClassifier.h"
#include "compare/ResultModel.h"
#include "compare/ResultView.h"
#include "compare/ScanDriver.h"
#include "compare/ScanStart.h"
#include "compare/SettingsHost.h"
#include "compare/SelectionCommandStates.h"
#include "compare/ShowFlags.h"
#include "compare/Side.h"
#include "compare/SideOperations.h"
#include "compare/Snapshots.h"
#include "compare/StatusLine.h"
#include "compare/StatusTexts.h"
#include "compare/StoredDialogStates.h"
#include "compare/ViewSettings.h"
#include "foundation/FileSpace.h"
#include "foundation/Location.h"
#include "foundation/NameCompare.h"
#include "support/FileSpaceMemory.h"
#include "support/QStringPrint.h"

#include <QString>
#include <array>
#include <atomic>
#include <deque>
#include <ostream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TScriptedBox {
  QString TextPart;  // the box's text must contain it
  int Answer;
};

struct TRecordedSync {
  TWhere Side;
  DirectoryStatus DelCritFiles, CopyCritFiles, DelCritDirs, CreateCritDirs;
  bool Backup;
  bool ConfirmationShown;  // ShowConfirmationDialog during the run
  friend bool operator==(const TRecordedSync&, const TRecordedSync&) = default;
};

class TScriptedEngine;

class TTestEngine {
  // Declared first: the engine outlives the references below and the state the fixtures add.
  std::unique_ptr<TScriptedEngine> FEngine;

 public:
  TTestEngine();
  TTestEngine(const TTestEngine&) = delete;
  TTestEngine& operator=(const TTestEngine&) = delete;
  virtual ~TTestEngine();

  // ---- The engine's rooms and value parts
  TResultModel& Result;
  TResultView& View;
  TScanDriver& Scan;
  TScanStart& ScanStart;
  TFileSummary& FileSummary;
  TChangeQueue& Changes;
  TListingCollector& Listings;
  TPairClassifier& Classifier;
  TSideOperations& SideFiles;
  TSnapshots& Snapshots;
  TStatusTexts& StatusTexts;
  TCommandStates& Commands;
  TSelectionCommandStates& SelectionCommands;
  TStatusBarState& StatusBar1;
  TCommandLineRun& CommandLineRun;
  TOptionsInForce& Options;
  TShowFlags& ShowFlags;
  TViewSettings& ViewSettings;
  TStatusLine& StatusLine;
  TCommandLineSwitches& CommandLine;
  TFileCommandDialogs& FileCommandDialogs;
  TFileCommandTally& Tally;
  TExternalProgramState& ExternalPrograms;
  TStoredDialogStates& StoredDialogs;
  std::atomic<TBusyState>& gBusyState;
  TBusyState& gPreviousBusyState;
  std::atomic<bool>& FHaltNow;
  TCompareFunc& gNameCompare;
  bool& FApplicationTerminateRequested;
  TSide& Side(bool IsLeft);
  const TSide& Side(bool IsLeft) const;
  std::array<TSide, 2>& Sides();

  // ---- The engine's methods the tests call
  void EnterBusyState(TBusyState State);
  void LeaveBusyState();
  void SetStatusText(const QString& Text);
  void SetStatusTextThrottled(const QString& Text);
  void ShowFolderCountPanel();
  bool SetNodeImageFromStatus(TTreeNode* Node, DirectoryStatus Status);
  void SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status);
  TFileCommandHost& CommandHost();
  TSettingsHost& SettingsHost();
  void Log(const QString& Message) const;
  bool StartFileCommand(const std::function<void()>& Command);
  bool CriticalSectionEntered() const;
  // The file list of the selected node built anew, as the refresh command and the hosts ask for it.
  virtual void RebuildFileList(bool KeepView);

  // Holds the engine's tree busy guard while it lives.
  class TTreeBusyGuard {
   public:
    explicit TTreeBusyGuard(TTestEngine& Engine);
    ~TTreeBusyGuard();
    TTreeBusyGuard(const TTreeBusyGuard&) = delete;
    TTreeBusyGuard& operator=(const TTreeBusyGuard&) = delete;

   private:
    struct THeld;
    std::unique_ptr<THeld> FHeld;
  };

  // ---- The script
  void ExpectBox(const QString& TextPart, int Answer = 1);

  // Sides on in-memory trees (null: the default file spaces, on disk).
  std::shared_ptr<TMemoryTree> LeftTree;
  std::shared_ptr<TMemoryTree> RightTree;
  // Roots and both sides' file spaces and comparers in place, as a scan start makes them.
  void UseRoots(const QString& Left, const QString& Right);

  bool RecordSynchronization = true;
  std::vector<TRecordedSync> Synchronizations;
  std::function<void()> OnProcessMessages;
  std::function<void()> OnFocusTree;
  int ProcessMessagesCalls = 0;

 protected:
  // For fixtures whose engine answers more of the window's hooks: Make builds it on this fixture.
  using TMakeEngine = std::unique_ptr<TScriptedEngine> (*)(TTestEngine& Fixture);
  explicit TTestEngine(TMakeEngine Make);

  // The hooks the engine asks the fixture, with the engine's own answers unless said otherwise.
  // A side on its in-memory tree when it has one and its location is local.
  virtual std::unique_ptr<TFileSpace> NewFileSpace(const TLocation& Location, bool IsLeft);
  virtual TModalResult ShowSelSnapshotForm();
  virtual std::optional<int> UploadClockOffsetOf(const TFileSpace* Space) const;

 private:
  friend class TScriptedEngine;
  // The answer to the next scripted box, which Text must match.
  int AnswerBox(const QString& Text);

  std::deque<TScriptedBox> FBoxes;
};

// An entry as a listing gives it: size, last-write time in seconds after 2020-06-15 12:00:00 UTC,
// attributes.
TClWin32FindData* MakeEntry(const QString& Name, std::int64_t Size, double Seconds, DWORD Attributes = 0x20);
FILETIME TestTime(double Seconds);
// Adds Entry under its name's key.
void AddEntry(TSortStringList* List, TClWin32FindData* Entry);

// One line per node in pre-order, indented by depth: its text and image, then one line per name
// with its status ("  a.txt: Clean"), with all show flags on. Flags are restored.
QString DumpTree(TTestEngine& Engine);

// DumpTree plus everything a scan records: per node its selected image, both sides' presence
// (list, "unknown" when not listable, absent), attributes, times and creation times; per entry its
// size, times, attributes, masks, readable flag and digest.
QString DumpTreeData(TTestEngine& Engine);

// Runs Program with Args and waits for it: its exit status, or -1 when it could not run or was
// killed. Through fork and exec: QProcess starts children in a way that leaves ThreadSanitizer's
// view of later threads wrong, and the threaded tests run under it.
int RunAndWait(const QString& Program, const QStringList& Args);

// A file's whole contents; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& Path);
// The lines of the main log file in Folder (the test's temporary folder).
QStringList LogLines(const QString& Folder);
