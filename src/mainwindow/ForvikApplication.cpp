#include "mainwindow/ForvikApplication.h"

#include "foundation/Exceptions.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/MessageBoxes.h"
#include "mainwindow/MessageBoxView.h"

#include <QCursor>
#include <QTimer>
#include <cstdlib>

namespace {

bool EnvSet(const char* Name) {
  const char* value = std::getenv(Name);
  return value && *value;
}

void ApplyScreenCursor(TCursor Cursor) {
  if (Cursor == TCursor::crHourGlass) {
    if (!QApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::WaitCursor);
    return;
  }
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

}  // namespace

void ChooseOffscreenPlatformWithoutDisplay() {
  if (!EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY") && !EnvSet("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

TForvikApplication::TForvikApplication(int& argc, char** argv) : QApplication(argc, argv) { InstallWindowServices(); }

bool TForvikApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (const Exception& e) {
    ShowUnhandledException(e.Message);
  } catch (const std::exception& e) {
    ShowUnhandledException(QString::fromLocal8Bit(e.what()));
  }
  return false;
}

void ShowUnhandledException(const QString& Message) {
  ShowMessageBox(Message, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
}

void InstallWindowServices() {
  InstallMessageBoxLayer();
  SetScreenCursorFunc(ApplyScreenCursor);
  QApplication::setQuitOnLastWindowClosed(false);
}

void TerminateApplicationLoop(int Status) {
  QTimer::singleShot(0, QCoreApplication::instance(), [Status] { QCoreApplication::exit(Status); });
}
