#pragma once
// The application object and the process-wide window services:
// - Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) and no platform chosen, Forvik
//   runs on Qt's offscreen platform, so an unattended run (cron) needs no X server; a hidden run
//   ("NOGUI") does so also when the display named does not answer. Nobody sees its windows
//   there: what changes in them is not painted (a widget's grab() still draws it).
// - An exception that leaves an event handler is shown through the message layer (an error box;
//   standard error and the log without a display) and the program goes on.
// - Application.Terminate ends the event loop once the current call returns, without close
//   events: the windows' close queries do not run. Later modal boxes return at once.
// - The last window closing never ends the program (a hidden run lives on its tray icon).
// - Every window, frame included, stays inside its screen's work area (ScreenFit.h).
// - The screen cursor of the engine is the application's override cursor, set and reset (not
//   stacked).
// GUI thread only, except where said.

#include <QApplication>

// Sets QT_QPA_PLATFORM to "offscreen" when it is unset or empty and neither DISPLAY nor
// WAYLAND_DISPLAY is set, or, for a Hidden run, when the display they name does not answer
// (DisplayAnswers). Call before the application is made.
void ChooseOffscreenPlatformWithoutDisplay(bool Hidden);

class TForvikApplication : public QApplication {
 public:
  TForvikApplication(int& argc, char** argv);
  bool notify(QObject* Receiver, QEvent* Event) override;

  // Whether windows are painted as their contents change; false on the offscreen platform.
  bool PaintsWindows;
};

// Whether the running application paints its windows as they change (TForvikApplication's
// PaintsWindows; true for any other application).
bool WindowsArePainted();

// The widget style that "Allow Themes" chose at the last save: the desktop's own (the
// application's default) when allowed, else Qt's Fusion style. Call before the windows are made.
void ApplyStoredWidgetStyle();

// Shows an exception that reached the event loop: an error box with its message.
void ShowUnhandledException(const QString& Message);

// Installs the message layer, the cursor function and last-window behaviour on the running
// application (TForvikApplication does it itself; the tests call it on theirs).
void InstallWindowServices();

// Ends the event loop with Status once the current call returns (a queued exit).
void TerminateApplicationLoop(int Status);
