#include "mainwindow/ResultTreeView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOption>

TResultTreeView::TResultTreeView(QWidget* Parent) : QTreeView(Parent) {}

bool TResultTreeView::Expandable(const QModelIndex& Index) const {
  return Index.isValid() && itemsExpandable() && model()->hasChildren(Index);
}

QModelIndex TResultTreeView::BranchAt(const QPoint& Pos) const {
  const QModelIndex index = indexAt(Pos);
  if (!Expandable(index) || (!rootIsDecorated() && !index.parent().isValid())) return {};
  // The arrow's place as the view finds it: the indentation step just before the node's text.
  const QRect item = visualRect(index);
  QStyleOption option;
  option.initFrom(this);
  option.rect = QRect(isRightToLeft() ? item.right() + 1 : item.left() - indentation(), item.top(), indentation(),
                      item.height());
  return style()->subElementRect(QStyle::SE_TreeViewDisclosureItem, &option, this).contains(Pos) ? index
                                                                                                : QModelIndex();
}

void TResultTreeView::mousePressEvent(QMouseEvent* Event) {
  // Any button on an arrow toggles its node; elsewhere a right click only opens the pop-up
  // menu, which asks for itself.
  const QModelIndex branch = BranchAt(Event->position().toPoint());
  const bool allowed = branch.isValid() ? MayToggle(branch) : Event->button() == Qt::RightButton || MayChange();
  if (allowed) QTreeView::mousePressEvent(Event);
}

void TResultTreeView::mouseReleaseEvent(QMouseEvent* Event) {
  // Some styles toggle a node when the button comes up on its arrow.
  const QModelIndex branch = BranchAt(Event->position().toPoint());
  if (!branch.isValid() || MayToggle(branch)) QTreeView::mouseReleaseEvent(Event);
}

void TResultTreeView::mouseDoubleClickEvent(QMouseEvent* Event) {
  const QPoint pos = Event->position().toPoint();
  const QModelIndex branch = BranchAt(pos);
  bool allowed = branch.isValid() ? MayToggle(branch) : MayChange();
  // A double click on a node's text toggles it too.
  const QModelIndex index = indexAt(pos);
  if (allowed && !branch.isValid() && expandsOnDoubleClick() && Expandable(index)) allowed = MayToggle(index);
  if (allowed) QTreeView::mouseDoubleClickEvent(Event);
}

void TResultTreeView::mouseMoveEvent(QMouseEvent* Event) {
  if (MayChange()) QTreeView::mouseMoveEvent(Event);
}

bool TResultTreeView::KeyAllowed(const QKeyEvent* Event) const {
  const QModelIndex current = currentIndex();
  // Type-ahead moves the selection.
  const bool typed = !Event->text().isEmpty() && Event->text().at(0).isPrint();
  switch (Event->key()) {
    case Qt::Key_Plus: case Qt::Key_Asterisk:
      return (!Expandable(current) || MayExpand(current)) && (!typed || MayChange());
    case Qt::Key_Minus:
      return (!Expandable(current) || MayCollapse(current)) && (!typed || MayChange());
    case Qt::Key_Left: case Qt::Key_Right: {
      // Towards the parent an expanded node collapses, the other way a collapsed one expands;
      // otherwise the key moves the selection.
      const bool towardsParent = (Event->key() == Qt::Key_Left) != isRightToLeft();
      return Expandable(current) && isExpanded(current) == towardsParent ? MayToggle(current) : MayChange();
    }
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Space:
      return MayChange();
    default:
      return !typed || MayChange();
  }
}

void TResultTreeView::keyPressEvent(QKeyEvent* Event) {
  if (KeyAllowed(Event)) QTreeView::keyPressEvent(Event);
}

bool TResultTreeView::event(QEvent* Event) {
  if (Event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy))
    return false;  // not overridden: the shortcut of the menu item acts
  return QTreeView::event(Event);
}

void TResultTreeView::paintEvent(QPaintEvent* Event) {
  QTreeView::paintEvent(Event);
  FShownRows.clear();
  const int bottom = viewport()->height();
  for (QModelIndex row = indexAt(QPoint(0, 0)); row.isValid() && visualRect(row).top() < bottom;
       row = indexBelow(row))
    FShownRows.append(row);
}

bool TResultTreeView::LaidOut(const QModelIndex& Index) const {
  for (QModelIndex parent = Index.parent(); parent.isValid(); parent = parent.parent())
    if (!isExpanded(parent)) return false;
  return true;
}

void TResultTreeView::dataChanged(const QModelIndex& TopLeft, const QModelIndex& BottomRight, const QList<int>& Roles) {
  if (isVisible() && TopLeft == BottomRight && !FShownRows.contains(TopLeft) && LaidOut(TopLeft))
    scheduleDelayedItemsLayout();
  QTreeView::dataChanged(TopLeft, BottomRight, Roles);
}
