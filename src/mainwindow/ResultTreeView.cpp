#include "mainwindow/ResultTreeView.h"

#include <QKeyEvent>
#include <QMouseEvent>

TResultTreeView::TResultTreeView(QWidget* Parent) : QTreeView(Parent) {}

void TResultTreeView::mousePressEvent(QMouseEvent* Event) {
  // A right click only opens the pop-up menu, which asks for itself.
  if (Allowed() || Event->button() == Qt::RightButton) QTreeView::mousePressEvent(Event);
}

void TResultTreeView::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Allowed()) QTreeView::mouseDoubleClickEvent(Event);
}

void TResultTreeView::mouseMoveEvent(QMouseEvent* Event) {
  if (Allowed()) QTreeView::mouseMoveEvent(Event);
}

void TResultTreeView::keyPressEvent(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Plus: case Qt::Key_Minus: case Qt::Key_Asterisk: case Qt::Key_Space:
      if (!Allowed()) return;
      break;
    default:
      // Type-ahead moves the selection too.
      if (!Event->text().isEmpty() && Event->text().at(0).isPrint() && !Allowed()) return;
      break;
  }
  QTreeView::keyPressEvent(Event);
}

bool TResultTreeView::event(QEvent* Event) {
  if (Event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy))
    return false;  // not overridden: the shortcut of the menu item acts
  return QTreeView::event(Event);
}
