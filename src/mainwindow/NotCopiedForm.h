#pragma once
// TNotCopiedForm: the failed operations of a command, each ticked; the force button retries the
// ticked ones (the engine's DoForcedOperations), the other button leaves them. One instance for
// the run. The window shows the engine's TNotCopiedFormState (the list scrolls sideways over its
// horizontal extent) and stores the ticks back; it reopens where the user left it. Each line shows
// the entry's text followed by the cause of its failure (also its tooltip); the item's own text
// stays the entry's text.

#include "compare/FileCommandStates.h"

#include <QDialog>

class QListWidget;
class QPushButton;

class TNotCopiedForm : public QDialog {
 public:
  TNotCopiedForm();
  static TNotCopiedForm* Instance();

  void Load(const TNotCopiedFormState& State);
  void StoreTicks(TNotCopiedFormState& State) const;
  // The line as the list shows it: the entry's text, then ": " and its cause when it has one.
  QString ShownLine(int Row) const;

  QListWidget* CheckListBox1;
  QPushButton* btnForce;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;
};
