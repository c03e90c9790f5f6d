#pragma once
// TBenchEngine: the engine without a window, as the bench programs drive it. Its rooms and value
// parts are reached under the engine's names; what stands in for the window (message boxes,
// message processing, the file commands' windows, the sides' file spaces) is set per program
// below. Only BenchEngine.cpp includes the engine's header. GUI thread only.

#include "compare/EngineControls.h"
#include "compare/FileCommandDialogs.h"
#include "compare/FileCommandTally.h"
#include "compare/OptionsInForce.h"
#include "compare/PairClassifier.h"
#include "compare/ResultModel.h"
#include "compare/ResultView.h"
#include "compare/ScanDriver.h"
#include "compare/ScanStart.h"
#include "compare/SelectionCommandStates.h"
#include "compare/ShowFlags.h"
#include "compare/Side.h"
#include "compare/SideOperations.h"
#include "compare/Snapshots.h"
#include "compare/StoredDialogStates.h"
#include "compare/ViewSettings.h"
#include "foundation/ControlState.h"

#include <QString>
#include <functional>
#include <memory>

class TFileCommands;
class TMemoryTree;
class TBenchForvikEngine;

class TBenchEngine {
 public:
  // Whether the file commands (src/fileops) are attached to the engine, as the window attaches them.
  enum TCommands : bool { WithoutFileCommands, WithFileCommands };

  // ---- What stands in for the window; unset, the engine's own answer holds
  // A side whose tree is set has in-memory file spaces on it.
  std::shared_ptr<TMemoryTree> LeftTree, RightTree;
  // A message box's answer, given its text.
  std::function<int(const QString& Text)> OnMessageBox;
  // False: processing pending messages does nothing.
  bool ProcessesMessages = true;
  std::function<TModalResult()> OnConfirmationForm;
  std::function<TModalResult()> OnNewDirForm;

  explicit TBenchEngine(TCommands Commands = WithoutFileCommands);
  TBenchEngine(const TBenchEngine&) = delete;
  TBenchEngine& operator=(const TBenchEngine&) = delete;
  ~TBenchEngine();

 private:
  std::unique_ptr<TBenchForvikEngine> FEngine;

 public:
  // ---- The engine's rooms and value parts
  TResultModel& Result;
  TResultView& View;
  TSelectionCommandStates& SelectionCommands;
  TPairClassifier& Classifier;
  TScanDriver& Scan;
  TScanStart& ScanStart;
  TSideOperations& SideFiles;
  TSnapshots& Snapshots;
  TOptionsInForce& Options;
  TShowFlags& ShowFlags;
  TViewSettings& ViewSettings;
  TStoredDialogStates& StoredDialogs;
  TFileCommandDialogs& FileCommandDialogs;
  TFileCommandTally& Tally;
  TStatusBarState& StatusBar1;

  // ---- The engine's methods the programs call
  TSide& Side(bool IsLeft);
  // The attached file commands (WithFileCommands only).
  TFileCommands& FileCommands();
};
