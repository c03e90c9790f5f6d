/*
 * Builds a small name-entry dialog and keeps its frame as wide as its title needs. Callers reach
 * it through Instance, and a title change arrives as an event that refits the width about the
 * window's middle. Showing restores the saved position and closing stores it, both in the same
 * settings file.
 */
#include "mainwindow/NewDirForm.h"

#include "foundation/SettingsFolder.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A QPointer turns null when the form is destroyed, so Instance then returns null and no dangling
// pointer.
QPointer<TNewDirForm> gInstance;

QString SettingsFile() { return GetSettingsDir() + QStringLiteral("Forvik.ini"); }

constexpr int DesignWidth = 440;

// The width a frame needs to show Title whole: the text in the title bar's font (the desktop's,
// bold) beside the window manager's icon and three buttons, each about as wide as the bar is high.
int WidthForWholeTitle(const QString& Title) {
  // With a bar font 16 high, the icon and buttons count as 4 * (16 + 8) = 96. A title 300 wide
  // then needs 396 and the form stays at 440, while one 400 wide needs 496.
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(Title) + 4 * (metrics.height() + 8);
}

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
  setFixedSize(QSize(DesignWidth, sizeHint().height()));
  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TNewDirForm::changeEvent(QEvent* Event) {
  QDialog::changeEvent(Event);
  if (Event->type() == QEvent::WindowTitleChange) FitWidthToTitle();
}

void TNewDirForm::FitWidthToTitle() {
  int widest = QWIDGETSIZE_MAX;
  // The frame's borders come off the screen width, because the limit is compared with the width
  // inside the frame.
  if (const QScreen* shown = screen()) widest = shown->availableGeometry().width() - (frameGeometry().width() - width());
  const int fitted = std::min(std::max(DesignWidth, WidthForWholeTitle(windowTitle())), widest);
  // Growing from 440 to 496 moves the left edge 28 to the left, so both sides gain the same.
  if (fitted == width()) return;
  // Grown or shrunk about its middle.
  move(x() - (fitted - width()) / 2, y());
  setFixedWidth(fitted);
}

void TNewDirForm::showEvent(QShowEvent* Event) {
  RestoreWindowPos(this, SettingsFile());
  QDialog::showEvent(Event);
  ebDirectoryName->setFocus();
  ebDirectoryName->selectAll();
}

// OK, Cancel and closing the window all end here, so the position is stored whichever way the form
// is left, and before the base class hides it.
void TNewDirForm::done(int Result) {
  SaveWindowPos(this, SettingsFile());
  QDialog::done(Result);
}
