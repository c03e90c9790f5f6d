#pragma once
// A pop-up list under an edit (a completion list) that does not swallow the click that closes it:
// a mouse press outside the pop-up hides it and goes on to the control under the pointer in the
// edit's window, which then acts on it as on any click (takes the focus, picks a row, presses a
// button). Presses inside the pop-up and keys reach it as before. GUI thread only.

#include <QObject>

class QWidget;

class TClickThroughPopup : public QObject {
 public:
  // Watches Popup for as long as Owner (the edit the pop-up belongs to, also this object's parent)
  // lives.
  TClickThroughPopup(QWidget* Popup, QWidget* Owner);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QWidget* FPopup;
  QWidget* FOwner;
};
