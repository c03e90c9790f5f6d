// The windows of the file commands on the main window: the synchronization dialog, the
// confirmation window, the failure list and the Revkeep note dialog, each shown modally over the
// engine's state; the held Shift key, the tree's selection and the clipboard.

#include "mainwindow/ForvikForm.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/ResultTreeModel.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QTreeView>

// Returns the registered form if there is one, otherwise makes one that this window owns. The
// form's constructor registers it, so the next call finds it through Instance and makes no second
// one.
TFileChangeConfirmationFormNew* TForvikForm::ConfirmationForm() {
  if (TFileChangeConfirmationFormNew* form = TFileChangeConfirmationFormNew::Instance()) return form;
  FOwnConfirmationForm = std::make_unique<TFileChangeConfirmationFormNew>();
  return FOwnConfirmationForm.get();
}

TNotCopiedForm* TForvikForm::FailureListForm() {
  if (TNotCopiedForm* form = TNotCopiedForm::Instance()) return form;
  FOwnFailureListForm = std::make_unique<TNotCopiedForm>();
  return FOwnFailureListForm.get();
}

TModalResult TForvikForm::ShowSyncOptionsForm(bool) {
  // Made on first use when FForms has none yet; the main window, as its parent, frees it.
  if (!FForms.SyncOptionsForm) FForms.SyncOptionsForm = new TSyncOptionsForm(this);
  TSyncOptionsForm* form = FForms.SyncOptionsForm;
  form->Load(FileCommandDialogs.SyncOptionsForm);
  const int result = form->exec();
  // Store runs after Cancel too, so only the result tells the caller whether to go on.
  // ShowRevkeepForm differs: it stores after OK alone.
  form->Store(FileCommandDialogs.SyncOptionsForm);
  return result == QDialog::Accepted ? mrOk : mrCancel;
}

TModalResult TForvikForm::ShowConfirmationForm() {
  TFileChangeConfirmationFormNew* form = ConfirmationForm();
  const TFileChangeConfirmationState& state = FileCommandDialogs.FileChangeConfirmationFormNew;
  // The count is read once here but the texts on each call, so the engine must keep the plan
  // unchanged until exec returns.
  form->SetLines(state.Caption, state.ColumnCaptions, state.ItemCount(), [this](int Row, int Column) -> QString {
    const TFileChangeConfirmationState& s = FileCommandDialogs.FileChangeConfirmationFormNew;
    // A plan made on demand has one text per line, in column 0; the plain items below also fill
    // column 1 from SubItem.
    if (s.OwnerData) return Column == 0 ? FileCommands.ConfirmationLineText(Row) : QString();
    if (Row < 0 || std::size_t(Row) >= s.Items.size()) return {};
    return Column == 0 ? s.Items[std::size_t(Row)].Caption : s.Items[std::size_t(Row)].SubItem;
  });
  form->OnCopyToClipboard = [this](const std::vector<int>& Selected) {
    SetClipboardText(FileCommands.ConfirmationClipboardText(Selected));
  };
  // A wait cursor still in force would otherwise cover the dialog while the user has to answer it.
  SetCursor(TCursor::crDefault);
  const int result = form->exec();
  // The form outlives this call, so its callback is dropped here; a later repaint would otherwise
  // read a plan that the engine may have changed.
  form->SetLines(QStringLiteral("Confirm File Operations"), {}, 0, {});
  return result == QDialog::Accepted ? mrOk : mrCancel;
}

TModalResult TForvikForm::ShowNotCopiedForm() {
  // The list is modal and would block a main window that is still minimised.
  if (isMinimized()) showNormal();
  TNotCopiedForm* form = FailureListForm();
  form->Load(FileCommandDialogs.NotCopiedForm);
  // Set only while exec runs, so that code called from its event loop can tell that the list is
  // open.
  FileCommandDialogs.NotCopiedForm.Visible = true;
  const int result = form->exec();
  FileCommandDialogs.NotCopiedForm.Visible = false;
  form->StoreTicks(FileCommandDialogs.NotCopiedForm);
  return result == QDialog::Accepted ? mrOk : mrCancel;
}

// Qt reports the modifiers as of the last event it handled, not the keyboard's state at this
// instant.
bool TForvikForm::ShiftKeyDown() const { return QApplication::keyboardModifiers() & Qt::ShiftModifier; }

bool TForvikForm::ControlKeyDown() const { return QApplication::keyboardModifiers() & Qt::ControlModifier; }

void TForvikForm::DeselectTreeNode(TTreeNode* Node) {
  const QModelIndex index = FTreeModel->IndexOf(Node);
  // A node that has no row in the model gives an invalid index and is left alone.
  if (index.isValid())
    Ui.TreeView1->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void TForvikForm::SetClipboardText(const QString& Text) { QGuiApplication::clipboard()->setText(Text); }

TModalResult TForvikForm::ShowRevkeepForm() {
  TRevkeepForm* form = FForms.RevkeepForm;
  // Without a form there is nothing to ask, and the command counts as cancelled.
  if (!form) return mrCancel;
  form->Load(FileCommandDialogs.RevkeepForm);
  if (ExecModal(form) != QDialog::Accepted) return mrCancel;
  form->Store(FileCommandDialogs.RevkeepForm);
  return mrOk;
}
