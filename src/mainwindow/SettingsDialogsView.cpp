// The main window's side of the settings dialogs: showing them over the engine's dialog states,
// and the controls of the main window that open them.

#include "mainwindow/ForvikForm.h"

#include "mainwindow/EditProfilesForm.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/OptionsForm.h"
#include "mainwindow/SelDirs.h"
#include "mainwindow/SelSnapshotForm.h"
#include "settings/OptionsPages.h"
#include "settings/SelectedLocations.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QFrame>
#include <QLabel>

namespace {

// Runs Action on a double click of the watched widgets.
class TDoubleClickFilter : public QObject {
 public:
  // Parent owns the filter. Whatever Action captures must stay valid as long as the filter lives.
  TDoubleClickFilter(QObject* Parent, std::function<void()> Action) : QObject(Parent), FAction(std::move(Action)) {}
  // The watched object is ignored, so one filter can serve several widgets. Returning true keeps
  // the double click from the widget itself; every other event passes on unchanged.
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() != QEvent::MouseButtonDblClick) return false;
    FAction();
    return true;
  }

 private:
  std::function<void()> FAction;
};

}  // namespace

// Both widgets are watched because Qt delivers a double click to the widget under the pointer, be
// it the panel or its text.
void TForvikForm::ConnectSettingsDialogs() {
  auto* filter = new TDoubleClickFilter(this, [this] { RunCommand([this] { View.StatusPanelDblClick(); }); });
  Ui.StatusPanel->installEventFilter(filter);
  Ui.StatusPanelText->installEventFilter(filter);
}

// Needs the dialogs in FForms, which StartupSteps creates; the pointer is not tested here.
TModalResult TForvikForm::ShowRestartScanDlg() { return FForms.RestartScanDlg->ShowModalOfState(); }

// The dialog is shown without waiting for it to close. A call while it is already open brings it
// to the front through raise().
void TForvikForm::ShowFtpDetailsDlg() {
  FForms.FtpDetailsDlg->FormResize();
  FForms.FtpDetailsDlg->show();
  FForms.FtpDetailsDlg->raise();
}

TRestartScanDlg* TForvikForm::RestartScanDlgWindow() const { return FForms.RestartScanDlg; }
TFtpDetailsDlg* TForvikForm::FtpDetailsDlgWindow() const { return FForms.FtpDetailsDlg; }

void TForvikForm::FtpDetailsDlgChanged() {
  // The test lets this be called before StartupSteps has created the dialogs.
  if (FForms.FtpDetailsDlg) FForms.FtpDetailsDlg->FormResize();
}

// Creates the dialog on the first call and returns the same one afterwards. The services, the
// recent names and the proxy are set up in that first call only, so the dialog is complete before
// any caller sees it.
TSelDirs* TForvikForm::SelDirsWindow() {
  if (!FSelDirs) {
    FSelDirs = new TSelDirs(this, Settings.SelDirs);
    FSelDirs->InputQuery = [this](const QString& Caption, const QString& Prompt, QString& Value) {
      return InputQuery(Caption, Prompt, Value);
    };
    FSelDirs->FileSpaceFor = [this](const QString& Location) { return NewFileSpace(ParseLocation(Location), true); };
    Settings.SelDirs.Exists = true;
    Settings.LoadRecentNames(Settings.GlobalProfileName, true);
    FSelDirs->Proxy = Options.GlobalOptionsRecord.Proxy;
  }
  return FSelDirs;
}

namespace {

// The text a side's combo box starts with: a remote location with its credentials put back.
QString ComboTextOfLocation(const QString& Working, const QString& Backslash, const QString& User,
                            const QString& Password, std::uint16_t Port) {
  const QString scheme = RemoteSchemeOf(Working);
  // No scheme means a location that is not remote, which is shown as it was typed.
  if (scheme.isEmpty()) return Backslash;
  const TRemoteFields parts = SpreadRemoteLocation(Working);
  // Only the host and the directory come from Working; user, password and port are the side's own
  // values. The order of the five fields is fixed: host, user, password, directory, port.
  return ComposeRemoteLocation(scheme, {parts.Host, User, Password, parts.Directory, QString::number(Port)});
}

TSelectedSide SelectedSideOf(TSelDirs& Dialog, int SideIndex) {
  TSelectedSide side;
  side.ComboText = Dialog.ComboText(SideIndex);
  // The combo text decides whose fields are read, not the tab that is active. For a local location
  // Fields stays at its defaults, while the time zone and the two check boxes are read for every
  // kind.
  const QString scheme = RemoteSchemeOf(side.ComboText);
  if (!scheme.isEmpty()) side.Fields = Dialog.FieldsOfKind(SideIndex, scheme);
  side.TimeZone = Dialog.Side[SideIndex].TimeZoneEdit->text();
  side.Passive = Dialog.Side[SideIndex].PassiveCheckBox->isChecked();
  side.ForceUtf8 = Dialog.Side[SideIndex].ForceUTF8CheckBox->isChecked();
  return side;
}

}  // namespace

// Prepares the reused dialog from both sides of the window, runs it, and either puts the
// remembered fields back or hands both sides to Settings. Returns false only when the dialog was
// cancelled.
bool TForvikForm::ShowSelectDirectoriesDialog(bool ProceedWithRestartDialog) {
  TSelDirs& dialog = *SelDirsWindow();
  dialog.CheckBox1->setChecked(Settings.SelDirs.CheckBox1.Checked);
  const QString timeZone = QString::number(SystemTimeZoneHours());
  // Entry 0 belongs to Side(true), the left side, and entry 1 to Side(false), matching the
  // dialog's side indexes.
  const bool passive[] = {Side(true).Ftp.PassiveMode, Side(false).Ftp.PassiveMode};
  const bool forceUtf8[] = {Side(true).Ftp.ForceUTF8, Side(false).Ftp.ForceUTF8};
  for (int i : {0, 1}) {
    TSelDirsSide& side = dialog.Side[i];
    // Only empty fields get a default, so what was entered in an earlier run survives. Index 4 is
    // the port: 21 is the standard one for FTP, 80 for HTTP.
    if (side.Ftp[4]->text().isEmpty()) side.Ftp[4]->setText(QStringLiteral("21"));
    if (side.Dav[4]->text().isEmpty()) side.Dav[4]->setText(QStringLiteral("80"));
    if (side.TimeZoneEdit->text().isEmpty()) side.TimeZoneEdit->setText(timeZone);
    side.PassiveCheckBox->setChecked(passive[i]);
    side.ForceUTF8CheckBox->setChecked(forceUtf8[i]);
  }
  // Taken after the defaults are filled in and before the locations are set, so a cancelled run
  // returns to usable fields without traces of this run.
  const TSelDirsRemembered remembered = dialog.Remember();
  dialog.SetComboText(0, ComboTextOfLocation(Side(true).Root, Side(true).TypedRoot, Side(true).UserName,
                                             Side(true).Password, Side(true).Port));
  dialog.SetComboText(1, ComboTextOfLocation(Side(false).Root, Side(false).TypedRoot,
                                             Side(false).UserName, Side(false).Password, Side(false).Port));
  const int result = ExecModal(&dialog);
  // Two other results get past this test: Accepted and mrScanImmediately. Both take the locations
  // over, and the second also passes true as the last argument below.
  if (result == QDialog::Rejected) {
    dialog.PutBack(remembered);
    return false;
  }
  // The left side must come first in the list.
  Settings.TakeSelectedLocations({SelectedSideOf(dialog, 0), SelectedSideOf(dialog, 1)}, ProceedWithRestartDialog,
                                 result == TSelDirs::mrScanImmediately);
  // Comes last, so that the window shows the state as Settings has left it.
  ShowEngineControls();
  return true;
}

// The form reaches the settings only through these callbacks, which are set once, when it is first
// created.
TEditProfilesForm* TForvikForm::EditProfilesFormWindow() {
  if (!FEditProfilesForm) {
    FEditProfilesForm = new TEditProfilesForm(this);
    FEditProfilesForm->InputQuery = [this](const QString& Caption, const QString& Prompt, QString& Value) {
      return InputQuery(Caption, Prompt, Value);
    };
    FEditProfilesForm->OnDblClick = [this](const QString& Name) {
      RunCommand([&] { Settings.ProfileMenuItemClick(Name); });
    };
    FEditProfilesForm->OnShowOptions = [this](const QString& Name, bool B) { Settings.ShowProfileOptions(Name, B); };
    // Row is handed on by reference, so what Settings changes in it is there for the form when the
    // call returns.
    FEditProfilesForm->OnChangeScanMode = [this](TProfileRow& Row, bool B) {
      return Settings.ChangeProfileScanMode(Row, B);
    };
    FEditProfilesForm->OnSelectDirectories = [this](TProfileRow& Row, bool B) {
      return Settings.SelectProfileDirectories(Row, B);
    };
    FEditProfilesForm->DeleteProfile = [this](const QString& Name) { return Settings.DeleteStoredProfile(Name); };
    FEditProfilesForm->RenameProfile = [this](const QString& OldName, const QString& NewName) {
      return Settings.RenameStoredProfile(OldName, NewName);
    };
  }
  return FEditProfilesForm;
}

bool TForvikForm::ShowEditProfilesForm(std::vector<TProfileRow>& Rows) { return EditProfilesFormWindow()->EditRows(Rows); }

TModalResult TForvikForm::ShowSelSnapshotForm() {
  // The form keeps a reference to this stored state, so one form serves every call and loads the
  // current values each time it is shown.
  if (!FSelSnapshotForm) FSelSnapshotForm = new TSelSnapshotForm(this, StoredDialogs.SelSnapshotForm);
  return FSelSnapshotForm->ShowModalOfState();
}

// Null until ShowSelSnapshotForm has run once; unlike SelDirsWindow, this does not create the
// form.
TSelSnapshotForm* TForvikForm::SelSnapshotFormWindow() const { return FSelSnapshotForm; }

void TForvikForm::ShowOptionsForm(bool bAskForSaveOnExit, bool bRescanWhenNeeded, bool bShowOptionsForProfile) {
  TOptionsForm* form = FForms.OptionsForm;
  // Before StartupSteps has created the dialogs there is no form, and the call does nothing.
  if (!form) return;
  form->OnAdvanced = [this] { ExecModal(FForms.BinaryToAsciiConvertersFrm); };
  // Edit gets a pointer to this local copy, so it has to live until Edit returns. A null pointer
  // is passed instead when the profile's options are not to be shown.
  const TOptionsPage profile = OptionsPageOf(Options.ProfileOptionsRecord);
  TOptionsFormResult result;
  // When Edit returns false, result is dropped and no option changes.
  if (!form->Edit(OptionsPageOf(Options.GlobalOptionsRecord), bShowOptionsForProfile ? &profile : nullptr,
                  Settings.GlobalAllowThemes, Options.GlobalInitials, result))
    return;
  Settings.ApplyOptionsForm(result, bAskForSaveOnExit, bRescanWhenNeeded, bShowOptionsForProfile);
  ShowEngineControls();
}

TOptionsForm* TForvikForm::OptionsFormWindow() const { return FForms.OptionsForm; }

void TForvikForm::ShowRevkeepInitials(bool Visible) {
  // Does nothing while the options form does not exist yet.
  if (TOptionsForm* form = FForms.OptionsForm) form->EditInitials->setVisible(Visible);
}
