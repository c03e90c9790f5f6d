#include "mainwindow/ClickThroughPopup.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

TClickThroughPopup::TClickThroughPopup(QWidget* Popup, QWidget* Owner) : QObject(Owner), FPopup(Popup), FOwner(Owner) {
  // The toolkit's own replay of the press (on some platforms, later) would come a second time.
  Popup->setAttribute(Qt::WA_NoMouseReplay);
  Popup->installEventFilter(this);
}

bool TClickThroughPopup::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != FPopup || Event->type() != QEvent::MouseButtonPress) return false;
  const auto* press = static_cast<QMouseEvent*>(Event);
  const QPointF global = press->globalPosition();
  if (FPopup->rect().contains(FPopup->mapFromGlobal(global).toPoint())) return false;
  FPopup->hide();
  // Sent at once, so that the release that follows finds the press already delivered.
  QWidget* window = FOwner->window();
  QWidget* target = QApplication::widgetAt(global.toPoint());
  if (QWindow* handle = window->windowHandle(); handle && target && target->window() == window) {
    const QPointF local = handle->mapFromGlobal(global);
    QMouseEvent replayed(QEvent::MouseButtonPress, local, local, global, press->button(), press->buttons(),
                         press->modifiers(), press->pointingDevice());
    QCoreApplication::sendEvent(handle, &replayed);
  }
  return true;
}
