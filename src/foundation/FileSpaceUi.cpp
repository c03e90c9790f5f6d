/*
 * Passes cursor changes to an installed function and event processing to Qt, doing nothing where
 * there is no receiver, and reads the environment to tell whether windows can be shown.
 */
#include "foundation/FileSpaceUi.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<TSetCursorFunc> gSetCursor{nullptr};

bool EnvSet(const char* name) {
  // A variable set to empty text counts as not set.
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

void SetScreenCursorFunc(TSetCursorFunc Func) { gSetCursor = Func; }

void SetScreenCursor(TCursor Cursor) {
  // One read into a local, so a function withdrawn between test and call is never called as null.
  if (TSetCursorFunc func = gSetCursor) func(Cursor);
}

void ProcessMessages() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) QCoreApplication::processEvents();
}

bool RunWithoutDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::strcmp(platform, "offscreen") == 0) return true;
  return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}
