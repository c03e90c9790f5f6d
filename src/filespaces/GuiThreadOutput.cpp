/*
 * Takes status texts and boxes to the GUI thread, acting directly there and otherwise posting a
 * call to the application object's event loop.
 */
#include "filespaces/GuiThreadOutput.h"

#include "foundation/FileSpaceUi.h"
#include "foundation/MessageBoxes.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

bool OnGuiThread() {
  // Without an application there is no loop to post to; this also guarantees the callers below a
  // non-null instance.
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void ShowStatusText(TPanel* Panel, const QString& Text) {
  if (!Panel) return;
  if (OnGuiThread()) {
    Panel->SetCaption(Text);
    Panel->Repaint();
    return;
  }
  // Text is copied into the call, but Panel is a bare pointer and must still exist when it runs.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [Panel, Text] {
        Panel->SetCaption(Text);
        Panel->Repaint();
      },
      Qt::QueuedConnection);
}

void ShowMessageBoxLater(const QString& Text, const QString& Caption, std::uint32_t Flags) {
  if (OnGuiThread()) {
    ShowMessageBox(Text, Caption, Flags);
    return;
  }
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [Text, Caption, Flags] { ShowMessageBox(Text, Caption, Flags); },
      Qt::QueuedConnection);
}
