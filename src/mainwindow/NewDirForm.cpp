#include "mainwindow/NewDirForm.h"

#include "foundation/SettingsFolder.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/WindowPlacement.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QPointer<TNewDirForm> gInstance;

QString SettingsFile() { return GetSettingsDir() + QStringLiteral("Forvik.ini"); }

}  // namespace

TNewDirForm* TNewDirForm::Instance() { return gInstance; }

TNewDirForm::TNewDirForm() {
  gInstance = this;
  setObjectName(QStringLiteral("NewDirForm"));
  setWindowTitle(QStringLiteral("Enter name of new directory"));
  Label1 = new QLabel(QStringLiteral("New Directory Name:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  ebDirectoryName = new QLineEdit(this);
  ebDirectoryName->setObjectName(QStringLiteral("ebDirectoryName"));
  Label1->setBuddy(ebDirectoryName);
  BitBtn1 = NewDialogButton(this, "BitBtn1", QStringLiteral("OK"), true);
  BitBtn2 = NewDialogButton(this, "BitBtn2", QStringLiteral("Cancel"));
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(ebDirectoryName);
  layout->addLayout(buttons);
  setFixedSize(QSize(440, sizeHint().height()));
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TNewDirForm::showEvent(QShowEvent* Event) {
  RestoreWindowPos(this, SettingsFile());
  QDialog::showEvent(Event);
  ebDirectoryName->setFocus();
  ebDirectoryName->selectAll();
}

void TNewDirForm::done(int Result) {
  SaveWindowPos(this, SettingsFile());
  QDialog::done(Result);
}
