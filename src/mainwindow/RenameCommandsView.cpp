// The rename, prefix and directory commands on the main window: their menu items and the one-line
// entry window they share.

#include "mainwindow/ForvikForm.h"
#include "mainwindow/ModalDialogs.h"

#include <QLabel>
#include <QLineEdit>

// Rename and prefix share one method, told apart by the flag; the two new-directory commands do
// the same for left and right. The handlers capture this, so they must not be called once the form
// is gone.
void TForvikForm::AddRenameCommandHandlers(std::map<QString, std::function<void()>>& Handlers) {
  Handlers[QStringLiteral("Rename1")] = [this] { FileCommands.Rename1Click(true); };
  Handlers[QStringLiteral("Prefix1")] = [this] { FileCommands.Rename1Click(false); };
  Handlers[QStringLiteral("TreeViewNewDirLeft")] = [this] { FileCommands.TreeViewNewdirectoryClick(true); };
  Handlers[QStringLiteral("TreeViewNewDirRight")] = [this] { FileCommands.TreeViewNewdirectoryClick(false); };
  Handlers[QStringLiteral("TreeViewRenamedir")] = [this] { FileCommands.TreeViewRenamedirClick(); };
}

// An instance that already exists is used as it is; only without one does the main window make its
// own and keep it. The caller must not delete what it gets.
TNewDirForm* TForvikForm::NewDirEntryForm() {
  if (TNewDirForm* form = TNewDirForm::Instance()) return form;
  FOwnNewDirForm = std::make_unique<TNewDirForm>();
  return FOwnNewDirForm.get();
}

// The state fills the window before it opens, and the typed text goes back only on OK, so Cancel
// leaves the earlier text in the state.
TModalResult TForvikForm::ShowNewDirForm() {
  TNewDirForm* form = NewDirEntryForm();
  form->setWindowTitle(FileCommandDialogs.NewDirForm.Caption);
  form->Label1->setText(FileCommandDialogs.NewDirForm.Label);
  form->ebDirectoryName->setText(FileCommandDialogs.NewDirForm.Text);
  SetCursor(TCursor::crDefault);
  const int result = ExecModal(form);
  if (result != QDialog::Accepted) return mrCancel;
  FileCommandDialogs.NewDirForm.Text = form->ebDirectoryName->text();
  return mrOk;
}
