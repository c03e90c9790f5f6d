/*
 * Prepares the process for Qt and guards its event loop. The platform is chosen through the
 * environment, which QApplication reads while it is constructed, so that call has to come first.
 * The constructor then installs the message, cursor and screen services. From then on each event
 * passes through notify, which drops paint requests offscreen and turns exceptions into error
 * boxes.
 */
#include "mainwindow/ForvikApplication.h"

#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/MessageBoxes.h"
#include "foundation/TempFolder.h"
#include "mainwindow/MessageBoxView.h"
#include "mainwindow/ReachableDisplay.h"
#include "mainwindow/ScreenFit.h"
#include "settings/SettingsKeys.h"

#include <QCursor>
#include <QStyle>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A variable that is set but empty counts as unset.
bool EnvSet(const char* Name) {
  const char* value = std::getenv(Name);
  return value && *value;
}

void ApplyScreenCursor(TCursor Cursor) {
  if (Cursor == TCursor::crHourGlass) {
    // One override at most is pushed, however often the hourglass is asked for; any other cursor
    // removes all overrides.
    if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::WaitCursor);
    return;
  }
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

}  // namespace

void ChooseOffscreenPlatformWithoutDisplay(bool Hidden) {
  if (EnvSet("QT_QPA_PLATFORM")) return;
  const bool named = EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
  // The display is tried only for a hidden run that names one; a visible run takes the name as
  // enough.
  if (named && (!Hidden || DisplayAnswers())) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt wants a private runtime folder and complains on standard error without one.
  if (EnvSet("XDG_RUNTIME_DIR")) return;
  const QByteArray runtime = EncodeFileName(GetUserTempFolder() + QStringLiteral("runtime"));
  struct stat st{};
  // The folder of an earlier run is used again, but only if it is a real directory of this user
  // without rights for others: mode 0700 passes, 0750 does not. lstat keeps a symbolic link from
  // counting as a directory.
  if ((mkdir(runtime.constData(), 0700) == 0 || errno == EEXIST) && lstat(runtime.constData(), &st) == 0 &&
      S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0)
    setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
}

// PaintsWindows is initialised after the base class, when platformName is already known.
TForvikApplication::TForvikApplication(int& argc, char** argv)
    : QApplication(argc, argv), PaintsWindows(platformName() != u"offscreen") {
  InstallWindowServices();
}

bool TForvikApplication::notify(QObject* Receiver, QEvent* Event) {
  // A window's request to paint what changed in it.
  if (!PaintsWindows && Event->type() == QEvent::UpdateRequest && Receiver->isWidgetType()) return true;
  // Exceptions must not pass through Qt's event loop, so they end here and the event counts as not
  // handled.
  try {
    return QApplication::notify(Receiver, Event);
  } catch (const Exception& e) {
    ShowUnhandledException(e.Message);
  } catch (const std::exception& e) {
    ShowUnhandledException(QString::fromLocal8Bit(e.what()));
  }
  return false;
}

bool WindowsArePainted() {
  const auto* app = dynamic_cast<const TForvikApplication*>(QCoreApplication::instance());
  return !app || app->PaintsWindows;
}

void ShowUnhandledException(const QString& Message) {
  ShowMessageBox(Message, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
}

void InstallWindowServices() {
  InstallMessageBoxLayer();
  SetScreenCursorFunc(ApplyScreenCursor);
  QApplication::setQuitOnLastWindowClosed(false);
  InstallScreenFit();
}

void TerminateApplicationLoop(int Status) {
  // The zero timer fires only from a running event loop; exit called before the loop has started
  // would have no effect.
  QTimer::singleShot(0, QCoreApplication::instance(), [Status] { QCoreApplication::exit(Status); });
}

void ApplyStoredWidgetStyle() {
  if (!StoredAllowThemes()) QApplication::setStyle(QStringLiteral("Fusion"));
}
