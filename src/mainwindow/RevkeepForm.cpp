/*
 * Builds a small dialog around one editable drop-down list and carries its text in and out of a
 * TRevkeepFormState. Load fills the list and the edit, Store reads back the text alone, and the
 * window's position is restored on showing and saved on closing.
 */
#include "mainwindow/RevkeepForm.h"

#include "mainwindow/ModalDialogs.h"
#include "mainwindow/WindowPlacement.h"
#include "settings/SettingsKeys.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TRevkeepForm::TRevkeepForm(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("RevkeepForm"));
  setWindowTitle(QStringLiteral("Enter Revkeep text"));
  setMinimumSize(383, 116);
  Label1 = new QLabel(QStringLiteral("Revkeep text to add:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  ComboBoxRevkeepText = new QComboBox(this);
  ComboBoxRevkeepText->setObjectName(QStringLiteral("ComboBoxRevkeepText"));
  ComboBoxRevkeepText->setEditable(true);
  ComboBoxRevkeepText->setInsertPolicy(QComboBox::NoInsert);
  OKBtn = NewDialogButton(this, "OKBtn", QStringLiteral("OK"), true);
  CancelBtn = NewDialogButton(this, "CancelBtn", QStringLiteral("Cancel"));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(ComboBoxRevkeepText);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(383, 116);
}

void TRevkeepForm::Load(const TRevkeepFormState& State) {
  ComboBoxRevkeepText->clear();
  ComboBoxRevkeepText->addItems(State.ComboBoxRevkeepText);
  // After the items: adding items to an empty box makes the first one current and puts its text
  // into the edit.
  ComboBoxRevkeepText->setEditText(State.Text);
}

void TRevkeepForm::Store(TRevkeepFormState& State) const { State.Text = ComboBoxRevkeepText->currentText(); }

void TRevkeepForm::showEvent(QShowEvent* Event) {
  RestoreWindowPos(this, SettingsFileName());
  QDialog::showEvent(Event);
}

void TRevkeepForm::done(int Result) {
  // accept and reject both end in done, so OK, Cancel and Escape all save the position, while the
  // window is still shown.
  SaveWindowPos(this, SettingsFileName());
  QDialog::done(Result);
}
