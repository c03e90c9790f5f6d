// Profiles: selecting and loading one, the "Prof&iles" menu's names, saving the settings as a new
// profile, and the operations of the profile editor that are not widgets.

#include "foundation/MessageBoxes.h"
#include "foundation/NameCompare.h"
#include "foundation/Registry.h"
#include "foundation/UrlPaths.h"
#include "settings/SettingsCommands.h"
#include "settings/SettingsKeys.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

void DeleteProfileKeys(TRegistry& Registry, const QString& Name) {
  Registry.DeleteKey(ProfileKeyOf(Name) + QStringLiteral("\\ListViewColumns"));
  Registry.DeleteKey(ProfileKeyOf(Name));
}

// Moves a profile's key and its "ListViewColumns" to another name; the old ones go.
void MoveProfileKeys(TRegistry& Registry, const QString& From, const QString& To) {
  const QString columns = QStringLiteral("\\ListViewColumns");
  Registry.MoveKey(ProfileKeyOf(From), ProfileKeyOf(To), false);
  Registry.MoveKey(ProfileKeyOf(From) + columns, ProfileKeyOf(To) + columns, false);
  DeleteProfileKeys(Registry, From);
}

// A change of the stored profiles; false, with a log line, when the file could not be changed.
bool StoreChange(const TSettingsWindow& Window, const std::function<void(TRegistry&)>& Change) {
  const QString failure = UpdateSettingsFile(Change);
  if (!failure.isEmpty()) Window.Log(QStringLiteral("Profiles not changed: ") + failure);
  return failure.isEmpty();
}

bool SameProfileName(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// Runs Action on the listed profile S. With B, S's locations and options are in force around it
// while GlobalProfileName still names the profile in force, which is selected again afterwards.
void WithListedProfile(TSettingsCommands& Settings, const QString& S, bool B, const std::function<void()>& Action) {
  TSettingsHost& E = Settings.E;
  const QString inForce = Settings.GlobalProfileName;
  if (B) {
    E.Options().ProfileOptionsRecord = E.Options().GlobalOptionsRecord;
    Settings.LoadSettings(S, E.Options().ProfileOptionsRecord, false, true);
    E.ApplyLocationCredentials();
  }
  Action();
  if (B) Settings.SelectProfile(inForce);
}

}  // namespace

bool IsValidProfileName(const QString& Name) {
  return !Name.trimmed().isEmpty() && !Name.contains(u'\\') && !Name.contains(u'\r') && !Name.contains(u'\n');
}

bool TSettingsCommands::SelectProfile(const QString& Name) {
  const bool selected = !Name.isEmpty();
  GlobalProfileName = Name;
  if (selected) {
    FileProfilesSaveCurrentSettingsasnewProfile1.Enabled = false;
    E.Options().CurrentOptionsRecord = &E.Options().ProfileOptionsRecord;
  } else {
    E.Options().CurrentOptionsRecord = &E.Options().GlobalOptionsRecord;
  }
  LoadProfileOptions(Name);
  E.Window().UpdateDirLabels();
  E.Window().UpdateWindowCaption();
  return selected;
}

void TSettingsCommands::LoadProfileOptions(const QString& Name) {
  TOptionsRecord* target = &E.Options().GlobalOptionsRecord;
  if (!Name.isEmpty()) {
    E.Options().ProfileOptionsRecord = E.Options().GlobalOptionsRecord;
    target = &E.Options().ProfileOptionsRecord;
  }
  LoadSettings(Name, *target, true, true);
  E.Options().CurrentOptionsRecord = target;
  E.ApplyLocationCredentials();
}

bool TSettingsCommands::SaveProfileOptions(const QString& Name) {
  return SaveOptions(Name, E.Options().GlobalOptionsRecord, &E.Options().ProfileOptionsRecord);
}

QStringList TSettingsCommands::StoredProfileNames() {
  QStringList names;
  try {
    TRegistry registry(SettingsFileName());
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.OpenKey(ProfilesKey, true);
    registry.GetKeyNames(names);
  } catch (const EInOutError& e) {
    E.Window().Log(QStringLiteral("Profiles not read: ") + e.Message);
  }
  return names;
}

bool TSettingsCommands::ProfileExists(const QString& Name) {
  const QStringList names = StoredProfileNames();
  return std::any_of(names.begin(), names.end(), [&](const QString& n) { return SameProfileName(n, Name); });
}

void TSettingsCommands::BuildProfilesMenu() {
  QStringList names = StoredProfileNames();
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return CompareNamesCaseInsensitive(a, b) < 0; });
  ProfileMenuNames = names;
  FileProfilesEditProfiles1.Enabled = !names.isEmpty();
  E.Window().ProfilesMenuChanged();
}

void TSettingsCommands::ProfileMenuItemClick(const QString& Name) {
  if (Name != GlobalProfileName) SaveSettings(GlobalProfileName);
  GlobalProfileName = Name;
  SelectProfile(Name);
  E.StartComparison(true);
}

void TSettingsCommands::SaveSettingsAsNewProfile() {
  QString name = ExtractUrlFileName(E.Side(true).Root).replace(u'\\', u'/');
  do {
    if (!E.Window().InputQuery(QStringLiteral("Please enter a name for the profile"),
                               QStringLiteral("Profile name (without '\\'):"), name))
      return;
  } while (!IsValidProfileName(name));
  if (ProfileExists(name) &&
      E.Window().MessageBox(QStringLiteral("Overwrite existing profile?"), QStringLiteral("Confirm"),
                            MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;
  bool multiThreaded = false;
  E.ReadCompareMode(E.Options().gCompareMode, multiThreaded);
  E.Options().ProfileOptionsRecord = E.Options().GlobalOptionsRecord;
  ShowProfileOptions(name, false);
  GlobalProfileName = name;
  SaveSettings(name);
  FileProfilesSaveCurrentSettingsasnewProfile1.Enabled = false;
  E.Options().CurrentOptionsRecord = &E.Options().ProfileOptionsRecord;
  BuildProfilesMenu();
}

TProfileRow TSettingsCommands::ReadProfileRow(const QString& Name) {
  TProfileRow row{Name, {}, {}, ScanModeTextDisplay(QString(), false)};
  try {
    TRegistry registry(SettingsFileName());
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.OpenKey(ProfileKeyOf(Name), false);
    row.NameLeft = registry.ReadString(QStringLiteral("NameLeft"));
    row.NameRight = registry.ReadString(QStringLiteral("NameRight"));
    row.ScanMode = ScanModeTextDisplay(registry.ReadString(QStringLiteral("ScanMode")), false);
  } catch (const EInOutError& e) {
    E.Window().Log(QStringLiteral("Profile ") + Name + QStringLiteral(" not read: ") + e.Message);
  }
  return row;
}

bool TSettingsCommands::DeleteStoredProfile(const QString& Name) {
  return StoreChange(E.Window(), [&](TRegistry& reg) { DeleteProfileKeys(reg, Name); });
}

bool TSettingsCommands::RenameStoredProfile(const QString& OldName, const QString& NewName) {
  if (OldName == NewName) return true;
  return StoreChange(E.Window(), [&](TRegistry& reg) {
    if (!SameProfileName(OldName, NewName)) {
      MoveProfileKeys(reg, OldName, NewName);
      return;
    }
    // The store takes both spellings for one key: the key goes through a name of another parent
    // (never written) so that it takes the new spelling and keeps every value.
    const QString transit = QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\Renaming\\") + NewName;
    const QString columns = QStringLiteral("\\ListViewColumns");
    reg.MoveKey(ProfileKeyOf(OldName), transit, true);
    reg.MoveKey(ProfileKeyOf(OldName) + columns, transit + columns, true);
    reg.MoveKey(transit, ProfileKeyOf(NewName), true);
    reg.MoveKey(transit + columns, ProfileKeyOf(NewName) + columns, true);
  });
}

void TSettingsCommands::EditProfiles() {
  SaveSettings(GlobalProfileName);
  const QStringList listed = StoredProfileNames();
  std::vector<TProfileRow> rows;
  for (const QString& name : listed) rows.push_back(ReadProfileRow(name));
  const bool ok = E.Window().ShowEditProfilesForm(rows);
  if (ok) {
    for (const QString& name : listed) {
      const bool kept = std::any_of(rows.begin(), rows.end(),
                                    [&](const TProfileRow& row) { return SameProfileName(row.Caption, name); });
      if (!kept) DeleteStoredProfile(name);
    }
  }
  // After OK or Cancel, a profile in force that is no longer stored (deleted or renamed with the
  // buttons, which store at once) ends profile mode; else the exit's save would bring it back.
  if (!GlobalProfileName.isEmpty() && !ProfileExists(GlobalProfileName)) {
    GlobalProfileName.clear();
    FileProfilesSaveCurrentSettingsasnewProfile1.Enabled = true;
    E.Options().CurrentOptionsRecord = &E.Options().GlobalOptionsRecord;
    E.Window().UpdateWindowCaption();
  }
  BuildProfilesMenu();
}

void TSettingsCommands::ShowProfileOptions(const QString& S, bool B) {
  // Options of a listed profile that is not in force must not rescan the tree of the one that is.
  const bool rescanAllowed = !B || SameProfileName(S, GlobalProfileName);
  WithListedProfile(*this, S, B, [&] {
    OptionsForm.TabSheet2.Visible = true;
    OptionsForm.PageIndex = 1;
    OptionsForm.TabSheet2.Caption = QStringLiteral("Options for Profile \"") + S + u'"';
    E.Window().ShowOptionsForm(false, rescanAllowed, true);
    SaveProfileOptions(S);
    OptionsForm.Caption = QStringLiteral("Options");
  });
}

bool TSettingsCommands::ChangeProfileScanMode(TProfileRow& Row, bool B) {
  bool ok = false;
  WithListedProfile(*this, Row.Caption, B, [&] {
    E.StoredDialogs().RestartScanDlg.PrepareFor(TRestartScanUse::SpecifyScanMode);
    ok = E.Window().ShowRestartScanDlg() == mrOk;
    if (!ok) return;
    bool multiThreaded = false;
    E.ReadCompareMode(E.Options().gCompareMode, multiThreaded);
    SaveScanMode(Row.Caption);
    Row.ScanMode = ReadProfileRow(Row.Caption).ScanMode;
  });
  return ok;
}

bool TSettingsCommands::SelectProfileDirectories(TProfileRow& Row, bool B) {
  bool ok = false;
  WithListedProfile(*this, Row.Caption, B, [&] {
    ok = E.Window().ShowSelectDirectoriesDialog(false);
    if (ok) SaveLocations(Row.Caption);
    const TProfileRow stored = ReadProfileRow(Row.Caption);
    Row.NameLeft = stored.NameLeft;
    Row.NameRight = stored.NameRight;
  });
  return ok;
}
