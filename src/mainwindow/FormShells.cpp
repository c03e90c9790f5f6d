/*
 * Makes the dialogs under two kinds of ownership: those in TEntryForms belong to the caller
 * through unique_ptr, while those in TOwnedForms are plain pointers to children that Owner frees
 * and that must not be deleted through the struct.
 */
#include "mainwindow/FormShells.h"

#include "compare/ForvikEngine.h"

TEntryForms CreateEntryForms() {
  TEntryForms forms;
  forms.FileChangeConfirmationFormNew = std::make_unique<TFileChangeConfirmationFormNew>();
  forms.NewDirForm = std::make_unique<TNewDirForm>();
  forms.NotCopiedForm = std::make_unique<TNotCopiedForm>();
  return forms;
}

TOwnedForms CreateOwnedForms(QWidget* Owner, TForvikEngine& Engine, TOptionsFormState& OptionsForm) {
  // The braces make every pointer null until its dialog is made.
  TOwnedForms forms{};
  forms.BinaryToAsciiConvertersFrm =
      new TBinaryToAsciiConvertersFrm(Owner, Engine.FileCommandDialogs.BinaryToAsciiConvertersFrm);
  forms.RestartScanDlg = new TRestartScanDlg(Owner, Engine.StoredDialogs.RestartScanDlg);
  forms.FtpDetailsDlg = new TFtpDetailsDlg(Owner, Engine.StoredDialogs.FtpDetailsDlg);
  forms.OptionsForm = new TOptionsForm(Owner, OptionsForm);
  forms.RevkeepForm = new TRevkeepForm(Owner);
  forms.SyncOptionsForm = new TSyncOptionsForm(Owner);
  forms.AboutBox = new TAboutBox(Owner);
  return forms;
}
