#pragma once
// TRevkeepForm, "Enter Revkeep text": the note "Add to Revkeep..." adds, typed or picked from the
// earlier notes (newest first). It shows and takes back the engine's TRevkeepFormState; its
// position is kept in the settings file. GUI thread only.

#include "compare/FileCommandStates.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TRevkeepForm : public QDialog {
 public:
  explicit TRevkeepForm(QWidget* Owner);

  void Load(const TRevkeepFormState& State);
  // The typed note into State.Text.
  void Store(TRevkeepFormState& State) const;

  QLabel* Label1 = nullptr;
  QComboBox* ComboBoxRevkeepText = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;
};
