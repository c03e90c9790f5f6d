// What closing the window means in each busy state, File > Exit, the hint line, the resize
// handler, and how a run ends: by the user, by a quit switch (Application.Terminate), or by
// itself once the command-line work of a run that nobody can reach is done.

#include "foundation/FileSpaceUi.h"
#include "foundation/MessageBoxes.h"
#include "foundation/WinTypes.h"
#include "mainwindow/ForvikApplication.h"
#include "mainwindow/ForvikForm.h"
#include "mainwindow/MessageBoxView.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QThread>

namespace {

// The exit status of a comparison that finished while some folders could not be listed.
constexpr int NotListableExitStatus = 3;

// How long a close waits for a stopped scan to wind down before it closes all the same.
constexpr qint64 CloseWaitLimitMs = 30000;

}  // namespace

void TForvikForm::FormCloseQuery(bool& CanClose) {
  switch (gBusyState.load()) {
    case bsIdle:
      CanClose = true;
      break;
    case bsScanning:
      if (!Scan.StopRunningCompare()) WaitUntilIdle();
      CanClose = true;
      break;
    case bsFileOperation:
    case bsPaused:
      for (const TSide& side : Sides())
        if (side.Space()) side.Space()->InterruptCurrentAction();
      gBusyState = bsInterrupting;
      Commands[TCommand::ButtonStartScan].Caption = QStringLiteral("Interrupting...");
      Commands[TCommand::ButtonStartScan].Enabled = false;
      ShowEngineControls();
      // The program ends once the operation has unwound and the event loop runs again.
      TerminateApplicationLoop(CommandLineExitStatus());
      CanClose = false;
      break;
    case bsStopRequested:
    case bsInterrupting:
      CanClose = false;
      break;
  }
}

// Waits, processing messages, until the stopped scan's threads have reported their end. A scan
// whose last thread never reports would keep the window open for ever: after the limit the
// window closes all the same.
void TForvikForm::WaitUntilIdle() {
  QElapsedTimer waited;
  waited.start();
  while (gBusyState != bsIdle) {
    if (waited.elapsed() > CloseWaitLimitMs) {
      Log(QStringLiteral("Closing while the scan has not wound down after 30 s"));
      return;
    }
    QThread::msleep(10);
    ProcessMessages();
  }
}

void TForvikForm::closeEvent(QCloseEvent* Event) {
  bool canClose = false;
  FormCloseQuery(canClose);
  if (!canClose) {
    Event->ignore();
    return;
  }
  Event->accept();
  // The last window closing does not end the program by itself.
  TerminateApplicationLoop(0);
}

void TForvikForm::FileExit1Click() {
  for (TSide& side : Sides()) side.Modifications.Clear();
  QThread::msleep(100);
  FHaltNow = true;
  TerminateApplicationLoop(0);
}

void TForvikForm::TerminateApplication() {
  FApplicationTerminateRequested = true;
  SideFiles.FlushWrittenFileSystems();  // an error box makes the status non-zero
  TerminateApplicationLoop(CommandLineExitStatus());
}

void TForvikForm::DisplayHint(const QString& Hint) {
  const int bar = Hint.indexOf(u'|');
  SetStatusText(bar < 0 ? Hint : Hint.mid(bar + 1));
}

bool TForvikForm::event(QEvent* Event) {
  // Hints go to the status line; QMainWindow would put them into a status bar of its own.
  if (Event->type() == QEvent::StatusTip) {
    DisplayHint(static_cast<QStatusTipEvent*>(Event)->tip());
    return true;
  }
  return QMainWindow::event(Event);
}

void TForvikForm::FormResize() {
  if (!isVisible()) return;
  UpdateDirLabels();
  UpdateWindowCaption();
}

void TForvikForm::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  FormResize();
}

bool TForvikForm::EndsWhenCommandLineWorkIsDone() const {
  return RunWithoutDisplay() || (!ShowMainForm && !QSystemTrayIcon::isSystemTrayAvailable());
}

// A synchronization that left anything undone says so before anything else.
int TForvikForm::CommandLineExitStatus() const {
  if (WorkLeftUndone()) return SynchronizationFailedStatus;
  if (ErrorBoxShown()) return 1;
  const QStringList folders = View.NotListableFolders();
  if (folders.isEmpty()) return 0;
  for (const QString& folder : folders) SayOnStandardError(QStringLiteral("could not list ") + folder);
  return NotListableExitStatus;
}

void TForvikForm::FinishUnattendedRun() {
  if (!EndsWhenCommandLineWorkIsDone() || !FStartupFinished || FUnattendedRunFinished) return;
  if (gBusyState != bsIdle) return;  // a scan still runs; its end comes back here
  FUnattendedRunFinished = true;
  if (FApplicationTerminateRequested) return;  // a quit switch has ended the run already
  SideFiles.FlushWrittenFileSystems();
  TerminateApplicationLoop(UnattendedExitStatus());
}

// An error box has said what went wrong; otherwise a run that compared nothing says so here.
int TForvikForm::UnattendedExitStatus() const {
  if (WorkLeftUndone()) return SynchronizationFailedStatus;
  if (ErrorBoxShown() || FCommandLineOutcome == TCommandLineOutcome::Invalid ||
      FCommandLineOutcome == TCommandLineOutcome::SnapshotFailed)
    return 1;
  switch (FCommandLineOutcome) {
    case TCommandLineOutcome::NoParameters:
      SayOnStandardError(QStringLiteral("no comparison was started: give two locations or a profile"));
      return 2;
    case TCommandLineOutcome::NoScan:
      SayOnStandardError(QStringLiteral("no comparison was started: two locations are needed"));
      return 2;
    default:
      return CommandLineExitStatus();
  }
}

// Said at once: a scan that stops leaves no synchronization to report it.
void TForvikForm::StopBySignal() {
  if (!CommandLineRun.gbStoppedBySignal) {
    CommandLineRun.gbStoppedBySignal = true;
    const QString text = QStringLiteral("Stopped by a signal");
    Log(text);
    SayOnStandardError(text);
  }
  if (gBusyState == bsIdle) {
    TerminateApplicationLoop(SynchronizationFailedStatus);
    return;
  }
  RunCommand([this] { ScanStart.ButtonStartScanClick(); });
}
