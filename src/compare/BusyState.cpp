// The busy state: while a scan or a file operation runs, the Start button is the Stop button and
// the commands that could start other work are off.

#include "compare/ForvikEngine.h"

// Moves the engine between idle and busy by setting gBusyState together with the buttons that
// depend on it. EnterBusyState and LeaveBusyState form a pair, each ending its changes with a hook
// call; StartFileCommand is the gate that refuses a command before it runs.
void TForvikEngine::EnterBusyState(TBusyState State) {
  gBusyState = State;
  DisableToolbarButtons();
  tbFullCollapse.Enabled = false;
  ButtonStartScan.Caption = QStringLiteral("&Stop (Esc)");
  // A scan leaves the pause and play buttons as they were; only a file operation makes pausing
  // available.
  if (State == bsFileOperation) {
    PauseBitBtn.Visible = true;
    PauseBitBtn.Enabled = true;
    PlayBitBtn.Visible = false;
  }
  ButtonStartScan.Enabled = true;
  BusyStateEntered(State);
}

void TForvikEngine::LeaveBusyState() {
  tbFullSyncToRight.Enabled = true;
  tbFullCollapse.Enabled = true;
  tbFullSyncToLeft.Enabled = true;
  gBusyState = bsIdle;
  // A side may have no space, hence the null check.
  for (const TSide& side : Sides())
    if (side.Space()) side.Space()->InterruptHandled();
  ButtonStartScan.Caption = QStringLiteral("&Start Scan");
  ButtonStartScan.Enabled = true;
  PauseBitBtn.Visible = true;
  PauseBitBtn.Enabled = false;
  PlayBitBtn.Visible = false;
  BusyStateLeft();
  SetStatusText(QStringLiteral("Ready"));
  // Comes last, so handlers run from here find gBusyState idle and the buttons already reset.
  ProcessPendingMessages();
}

void TForvikEngine::DisableToolbarButtons() {
  ClearToolbarEnabledFlags();
  ShowToolbarButtons();
}

// Changes the flags only; the buttons follow once ShowToolbarButtons is called.
void TForvikEngine::ClearToolbarEnabledFlags() {
  for (bool* flag : {&gTBCopyNewerLeftToRightEnabled, &gTBCopyLeftToRightEnabled, &gTBCopyRightToLeftEnabled,
                     &gTBCopyNewerRightToLeftEnabled, &gTBDeleteLeftEnabled, &gTBDeleteRightEnabled,
                     &gTBExploreLeftEnabled, &gTBExploreRightEnabled, &gTBShowNormalEnabled, &gTBShowLeftOnlyEnabled,
                     &gTBShowLeftNewerEnabled, &gTBShowRightOnlyEnabled, &gTBShowRightNewerEnabled})
    *flag = false;
}

// True means Command was run, not that it succeeded.
bool TForvikEngine::StartFileCommand(const std::function<void()>& Command) {
  if (!FileCommandsAllowed()) {
    Log(QStringLiteral("Command refused: another one is running"));
    return false;
  }
  Command();
  return true;
}
