#pragma once
// TResultTreeView: the result tree's view. The user's mouse and keys change its selection only
// while UserMayChange allows it, expand a node only while UserMayExpand allows it and collapse
// one only while UserMayCollapse does; otherwise they are swallowed (scrolling and the pop-up
// menu key stay). Each event asks for what it would do: a click on a branch arrow, a double
// click on a node with children, Left, Right, "+", "-" and "*" expand or collapse. The program's
// own changes (setCurrentIndex, expand, collapse, expandAll) are not asked. The copy key is left
// to the tree's menu.
// A changed node that the viewport does not show costs no row measuring: QTreeView would measure
// every row between the top of the viewport and that node to find where it lies. Its row is laid
// out again with the next layout instead, which repaints the viewport. GUI thread only.

#include <QTreeView>
#include <functional>

class TResultTreeView : public QTreeView {
 public:
  explicit TResultTreeView(QWidget* Parent);

  std::function<bool()> UserMayChange;
  std::function<bool(const QModelIndex&)> UserMayExpand;
  std::function<bool(const QModelIndex&)> UserMayCollapse;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  // Ctrl+C belongs to "&Copy directory": the view's own copy of the current text does not take it.
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void dataChanged(const QModelIndex& TopLeft, const QModelIndex& BottomRight, const QList<int>& Roles) override;

 private:
  bool MayChange() const { return !UserMayChange || UserMayChange(); }
  bool MayExpand(const QModelIndex& Index) const { return !UserMayExpand || UserMayExpand(Index); }
  bool MayCollapse(const QModelIndex& Index) const { return !UserMayCollapse || UserMayCollapse(Index); }
  // Asks for the expansion or the collapse that toggling Index would be.
  bool MayToggle(const QModelIndex& Index) const { return isExpanded(Index) ? MayCollapse(Index) : MayExpand(Index); }
  bool Expandable(const QModelIndex& Index) const;
  // The node whose branch arrow is at Pos (in the viewport), or none.
  QModelIndex BranchAt(const QPoint& Pos) const;
  bool KeyAllowed(const QKeyEvent* Event) const;
  // Whether Index has a row in the view's layout: every ancestor expanded.
  bool LaidOut(const QModelIndex& Index) const;

  // The rows the whole viewport showed at its last paint. Any later change of what it shows
  // (a scroll, a layout, a resize) repaints it, and a repaint shows every row's current data.
  QList<QModelIndex> FShownRows;
};
