#pragma once
// TSyncOptionsForm, "What should Forvik do ?": the criteria of a synchronization started from the
// tree. The engine rewrites captions, hints and enabling before each showing (state
// TSyncOptionsFormState); the dialog shows that state and stores the user's choice back, also
// when it is cancelled, so the boxes keep their states from one showing to the next. It opens
// large enough for all its controls and reopens where the user left it.

#include "compare/FileCommandStates.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;
class QPushButton;

class TSyncOptionsForm : public QDialog {
 public:
  explicit TSyncOptionsForm(QWidget* Owner);

  void Load(const TSyncOptionsFormState& State);
  void Store(TSyncOptionsFormState& State) const;

  QCheckBox* CheckBoxCopyToOtherDir;
  QCheckBox* CheckBoxCopyMoreRecent;
  QCheckBox* CheckBoxOverwriteMoreRecent;
  QCheckBox* CheckBoxDeleteOnlyOtherSide;
  QCheckBox* CheckBoxOverwriteConflicts;
  QCheckBox* CheckBoxBackup;
  QRadioButton* RadioIncludeMasked;
  QRadioButton* RadioExcludeMasked;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;
};
