#pragma once
// TNewDirForm, the one-line entry window of the rename, prefix and directory commands: a label,
// the edit ebDirectoryName, OK and Cancel. Fixed border, centred on the screen; it keeps its
// position in the settings file (restored when shown, saved when closed). One instance for the
// run; every command sets its caption, label and text before showing it. It is 440 wide, or as
// wide as its frame needs to show the caption whole, as far as the screen allows.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TNewDirForm : public QDialog {
 public:
  TNewDirForm();
  // The one instance of the run (the newest made).
  static TNewDirForm* Instance();

  QLabel* Label1;
  QLineEdit* ebDirectoryName;
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // Cancel

 protected:
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  void FitWidthToTitle();
};
