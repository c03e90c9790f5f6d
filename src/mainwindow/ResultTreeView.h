#pragma once
// TResultTreeView: the result tree's view. The user's mouse and keys change its selection,
// expansion and collapse only while UserMayChange allows it; otherwise they are swallowed
// (scrolling and the pop-up menu key stay). The program's own changes (setCurrentIndex, expand,
// collapse) are not asked. The copy key is left to the tree's menu. GUI thread only.

#include <QTreeView>
#include <functional>

class TResultTreeView : public QTreeView {
 public:
  explicit TResultTreeView(QWidget* Parent);

  std::function<bool()> UserMayChange;

 protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  // Ctrl+C belongs to "&Copy directory": the view's own copy of the current text does not take it.
  bool event(QEvent* Event) override;

 private:
  bool Allowed() const { return !UserMayChange || UserMayChange(); }
};
