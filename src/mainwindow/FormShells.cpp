#include "mainwindow/FormShells.h"

namespace {

void Name(QDialog* Dialog, const char* ObjectName, const char* Caption = nullptr) {
  Dialog->setObjectName(QLatin1String(ObjectName));
  if (Caption) Dialog->setWindowTitle(QLatin1String(Caption));
}

}  // namespace

TNewDirForm::TNewDirForm() { Name(this, "NewDirForm"); }
TEditProfilesForm::TEditProfilesForm() { Name(this, "EditProfilesForm", "Edit Profiles"); }

TBinaryToAsciiConvertersFrm::TBinaryToAsciiConvertersFrm(QWidget* Owner) : QDialog(Owner) {
  Name(this, "BinaryToAsciiConvertersFrm");
}
TRestartScanDlg::TRestartScanDlg(QWidget* Owner) : QDialog(Owner) { Name(this, "RestartScanDlg", "Start Scan ?"); }
TFtpDetailsDlg::TFtpDetailsDlg(QWidget* Owner) : QDialog(Owner) { Name(this, "FtpDetailsDlg", "Ftp details"); }
TOptionsForm::TOptionsForm(QWidget* Owner) : QDialog(Owner) { Name(this, "OptionsForm", "Options"); }
TRevkeepForm::TRevkeepForm(QWidget* Owner) : QDialog(Owner) { Name(this, "RevkeepForm"); }

TEntryForms CreateEntryForms() {
  TEntryForms forms;
  forms.FileChangeConfirmationFormNew = std::make_unique<TFileChangeConfirmationFormNew>();
  forms.NewDirForm = std::make_unique<TNewDirForm>();
  forms.NotCopiedForm = std::make_unique<TNotCopiedForm>();
  forms.EditProfilesForm = std::make_unique<TEditProfilesForm>();
  return forms;
}

TOwnedForms CreateOwnedForms(QWidget* Owner) {
  TOwnedForms forms{};
  forms.BinaryToAsciiConvertersFrm = new TBinaryToAsciiConvertersFrm(Owner);
  forms.RestartScanDlg = new TRestartScanDlg(Owner);
  forms.FtpDetailsDlg = new TFtpDetailsDlg(Owner);
  forms.OptionsForm = new TOptionsForm(Owner);
  forms.RevkeepForm = new TRevkeepForm(Owner);
  forms.SyncOptionsForm = new TSyncOptionsForm(Owner);
  forms.AboutBox = new TAboutBox(Owner);
  return forms;
}
