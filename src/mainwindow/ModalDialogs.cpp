/*
 * Shows dialogs modally, or answers for them when nobody can, and makes their buttons.
 */
#include "mainwindow/ModalDialogs.h"

#include "foundation/FileSpaceUi.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

TModalDriver& Driver() {
  static TModalDriver driver;
  return driver;
}

}  // namespace

void SetModalDriver(TModalDriver Driver_) { Driver() = std::move(Driver_); }

int ExecModal(QDialog* Dialog) {
  if (Driver()) {
    QPointer<QDialog> dialog = Dialog;
    // Queued before exec, so it fires inside the dialog's own event loop. The driver is looked up
    // again then, since it may have been removed meanwhile, and calling an empty one would throw.
    QTimer::singleShot(0, Dialog, [dialog] {
      if (dialog && Driver()) Driver()(dialog);
    });
    return Dialog->exec();
  }
  if (RunWithoutDisplay()) return QDialog::Rejected;
  return Dialog->exec();
}

QPushButton* NewDialogButton(QWidget* Parent, const char* Name, const QString& Caption, bool Default) {
  auto* button = new QPushButton(Caption, Parent);
  button->setObjectName(QLatin1String(Name));
  button->setDefault(Default);
  button->setAutoDefault(Default);
  return button;
}
