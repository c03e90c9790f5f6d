// The busy state: while a scan or a file operation runs, the Start button is the Stop button and
// the commands that could start other work are off.

#include "compare/ForvikEngine.h"

// State is stored before the buttons change, and BusyStateEntered runs last, when the captions and
// buttons already match it.
void TForvikEngine::EnterBusyState(TBusyState State) {
  gBusyState = State;
  DisableToolbarButtons();
  Commands[TCommand::tbFullCollapse].Enabled = false;
  Commands[TCommand::ButtonStartScan].Caption = QStringLiteral("&Stop (Esc)");
  // Only a file operation offers Pause here; for bsScanning the Pause and Play buttons stay as
  // they were.
  if (State == bsFileOperation) {
    Commands[TCommand::PauseBitBtn].Visible = true;
    Commands[TCommand::PauseBitBtn].Enabled = true;
    Commands[TCommand::PlayBitBtn].Visible = false;
  }
  // Must follow DisableToolbarButtons, so that the Stop button works whatever that call switched
  // off.
  Commands[TCommand::ButtonStartScan].Enabled = true;
  BusyStateEntered(State);
}

void TForvikEngine::LeaveBusyState() {
  Commands[TCommand::tbFullSyncToRight].Enabled = true;
  Commands[TCommand::tbFullCollapse].Enabled = true;
  Commands[TCommand::tbFullSyncToLeft].Enabled = true;
  gBusyState = bsIdle;
  // A side may have no file space and is then skipped.
  for (const TSide& side : Sides())
    if (side.Space()) side.Space()->InterruptHandled();
  Commands[TCommand::ButtonStartScan].Caption = QStringLiteral("&Start Scan");
  Commands[TCommand::ButtonStartScan].Enabled = true;
  Commands[TCommand::PauseBitBtn].Visible = true;
  Commands[TCommand::PauseBitBtn].Enabled = false;
  Commands[TCommand::PlayBitBtn].Visible = false;
  BusyStateLeft();
  SetStatusText(QStringLiteral("Ready"));
  // Comes last, so handlers run from here find bsIdle and the Start button restored.
  ProcessPendingMessages();
}

void TForvikEngine::DisableToolbarButtons() {
  Commands.DisableToolbarButtons();
  ShowToolbarButtons();
}

// True means that Command ran to its return, not that it succeeded; a refused one is logged and
// dropped, not queued.
bool TForvikEngine::StartFileCommand(const std::function<void()>& Command) {
  if (!FileCommandsAllowed()) {
    Log(QStringLiteral("Command refused: another one is running"));
    return false;
  }
  Command();
  return true;
}
