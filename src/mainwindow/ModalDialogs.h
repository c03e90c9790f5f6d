#pragma once
// Modal dialogs of the settings: one way to show them, so that a run nobody can answer never
// waits on one. Without a display (RunWithoutDisplay) a dialog is not shown and its answer is
// Rejected, unless a driver is installed: then the dialog is shown and the driver, called once
// the dialog's event loop runs, acts on its controls as a person would (tests). GUI thread only.

#include <functional>

class QDialog;
class QPushButton;
class QString;
class QWidget;

using TModalDriver = std::function<void(QDialog* Dialog)>;

// Installs Driver for the dialogs shown from now on (an empty one removes it).
void SetModalDriver(TModalDriver Driver);

// Shows Dialog modally and returns its result (QDialog::Rejected when it was not shown).
int ExecModal(QDialog* Dialog);

// A push button of a dialog under its component name; Default makes it the button Enter presses,
// any other button is never pressed by Enter.
QPushButton* NewDialogButton(QWidget* Parent, const char* Name, const QString& Caption, bool Default = false);
