#pragma once
// TScanStart: turning a request into a scan: the Start button by busy state, the compare-options
// dialog, the reset of the comparison state (ClearResults), the sides' file spaces made anew for
// each scan, the working root names with the credentials of remote locations taken off them, the
// name comparers the sides call for, and the stop, pause and play buttons. It works on the
// engine's sides, result, scan driver, command states and value parts; it asks the window through
// the window services and the engine through its hooks. GUI thread only.
//
// What holds: one case rule orders and matches names in one comparison; ChooseNameComparers sets
// it (NameCompare, TreeNodeCompare) from the sides' spaces each time they are made and at each
// reset.

#include "compare/BusyState.h"
#include "compare/CommandStateTable.h"
#include "compare/EngineControls.h"
#include "compare/ExternalProgramState.h"
#include "compare/NameComparers.h"
#include "compare/OptionsInForce.h"
#include "compare/ResultModel.h"
#include "compare/ScanMode.h"
#include "compare/Side.h"
#include "compare/StatusLine.h"
#include "compare/StoredDialogStates.h"
#include "compare/ViewSettings.h"
#include "compare/WindowServices.h"
#include "foundation/FileSpace.h"
#include "foundation/Location.h"
#include "foundation/NameCompare.h"

#include <QString>
#include <array>
#include <atomic>
#include <memory>

class TCommandLineRun;
class TResultView;
class TScanDriver;
class TStatusTexts;

// What the scan start asks of the engine besides the window.
class TScanStartHooks {
 public:
  // The file space of Location's kind for one side (SpaceFactories.h), with the side's
  // credentials and settings (TScanStart::SpaceSettings).
  virtual std::unique_ptr<TFileSpace> NewFileSpace(const TLocation& Location, bool IsLeft) = 0;
  virtual void EnterBusyState(TBusyState State) = 0;
  virtual void LeaveBusyState() = 0;
  // Whether a tree busy guard is held.
  virtual bool CriticalSectionEntered() const = 0;

 protected:
  ~TScanStartHooks() = default;
};

// The engine's parts the scan start works on.
struct TScanStartParts {
  std::array<TSide, 2>& Sides;
  TResultModel& Result;
  TScanDriver& Scan;
  const TResultView& View;
  TCommandStates& Commands;
  TCommandLineRun& CommandLineRun;
  TOptionsInForce& Options;
  TViewSettings& ViewSettings;
  TStatusLine& StatusLine;
  TStatusBarState& StatusBar;
  TStatusTexts& StatusTexts;
  TStoredDialogStates& StoredDialogs;
  TExternalProgramState& ExternalPrograms;
  TCompareFunc& NameCompare;
  TTreeNodeCompare& TreeNodeCompare;
  std::atomic<bool>& HaltNow;
  std::atomic<TBusyState>& BusyState;
  TBusyState& PreviousBusyState;
  TWindowServices& Window;
};

class TScanStart {
 public:
  TScanStart(const TScanStartParts& Parts, TScanStartHooks& Hooks)
      : FSides(Parts.Sides),
        FResult(Parts.Result),
        FScan(Parts.Scan),
        FView(Parts.View),
        Commands(Parts.Commands),
        FCommandLineRun(Parts.CommandLineRun),
        Options(Parts.Options),
        ViewSettings(Parts.ViewSettings),
        StatusLine(Parts.StatusLine),
        StatusBar1(Parts.StatusBar),
        FStatus(Parts.StatusTexts),
        StoredDialogs(Parts.StoredDialogs),
        ExternalPrograms(Parts.ExternalPrograms),
        gNameCompare(Parts.NameCompare),
        FTreeNodeCompare(Parts.TreeNodeCompare),
        FHaltNow(Parts.HaltNow),
        gBusyState(Parts.BusyState),
        gPreviousBusyState(Parts.PreviousBusyState),
        FWindow(Parts.Window),
        FHooks(Hooks) {}
  TScanStart(const TScanStart&) = delete;
  TScanStart& operator=(const TScanStart&) = delete;

  // ---- Requests (ScanStart.cpp)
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
  // With ClearTree the tree goes and each side's rules are worked out for the comparison to come.
  void ClearResults(bool ClearTree);
  void PauseBitBtnClick();
  void PlayBitBtnClick();
  void ResetAfterHalt();

  // ---- The sides' file spaces and root names (FileSpaces.cpp)
  void CreateFileSpaces(const QString& RootName, bool IsLeft);
  // What a side's spaces are made with: the options' trash and proxy, the side's FTP server
  // settings, its transcript memo.
  TSpaceSettings SpaceSettings(bool IsLeft);
  void ApplyLocationCredentials();
  void UpdateNodeNames();

  // ---- Name comparers (ScanStart.cpp)
  void SetTreeNodeCompare(bool bFtp);
  // The name and tree-node comparers the sides' spaces call for (ComparesSanitizedNames).
  void ChooseNameComparers();
  // PairsSanitizedNames of the two sides: the FTP comparers and look-ups apply.
  bool ComparesSanitizedNames() const { return PairsSanitizedNames(Side(true), Side(false)); }

 private:
  TSide& Side(bool IsLeft) { return FSides[SideIndex(IsLeft)]; }
  const TSide& Side(bool IsLeft) const { return FSides[SideIndex(IsLeft)]; }
  void Log(const QString& Message) const { FWindow.Log(Message); }
  void ApplyFtpServerSettings(const QString& Host, bool IsLeft);

  std::array<TSide, 2>& FSides;
  TResultModel& FResult;
  TScanDriver& FScan;
  const TResultView& FView;
  TCommandStates& Commands;
  TCommandLineRun& FCommandLineRun;
  TOptionsInForce& Options;
  TViewSettings& ViewSettings;
  TStatusLine& StatusLine;
  TStatusBarState& StatusBar1;
  TStatusTexts& FStatus;
  TStoredDialogStates& StoredDialogs;
  TExternalProgramState& ExternalPrograms;
  TCompareFunc& gNameCompare;
  TTreeNodeCompare& FTreeNodeCompare;
  std::atomic<bool>& FHaltNow;
  std::atomic<TBusyState>& gBusyState;
  TBusyState& gPreviousBusyState;
  TWindowServices& FWindow;
  TScanStartHooks& FHooks;
  // The options' colour scheme the window was last given.
  int FAppliedColorScheme = -1;
};
