#pragma once
// The few window services a file space uses: the status panel it writes transfer speeds into, the
// transcript memo of the remote spaces, message processing and the screen cursor. The main window
// implements TPanel and TMemo over its widgets and installs its cursor function; without them
// (tests, runs without a display) there is no panel, cursor changes do nothing, and messages are
// processed only when a QCoreApplication exists and the caller is on its thread. Panels, the
// cursor and message processing belong to the GUI thread.

#include <QString>

class TPanel {
 public:
  virtual ~TPanel() = default;
  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString& Value) = 0;
  virtual void Repaint() = 0;
};

// The transcript memo of a remote side. AddLine may be called from any thread: the memo delivers
// the line to the GUI thread without waiting for it.
class TMemo {
 public:
  virtual ~TMemo() = default;
  virtual void AddLine(const QString& Line) = 0;
};

enum class TCursor { crDefault, crHourGlass };
using TSetCursorFunc = void (*)(TCursor Cursor);

// Installs the window's cursor function (nullptr: cursor changes do nothing).
void SetScreenCursorFunc(TSetCursorFunc Func);
void SetScreenCursor(TCursor Cursor);

// Processes the GUI thread's pending events; does nothing on other threads.
void ProcessMessages();

// True when no window can be shown: neither DISPLAY nor WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM is "offscreen". Such a run must never wait on a person.
bool RunWithoutDisplay();
