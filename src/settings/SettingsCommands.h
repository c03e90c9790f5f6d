#pragma once
// TSettingsCommands: the settings routines of the main window, which see the engine only through
// TSettingsHost (src/compare/SettingsHost.h): loading and saving the settings file, profiles, the
// options and select-directories dialogs' results and the command line. The window owns one over
// its engine; while it lives, it is attached to its host as the engine's TSettingsHooks. GUI
// thread only.
//
// Every setting lives in GetSettingsDir() + "Forvik.ini", read and written through TRegistry.
// Loading never fails: a missing or damaged value keeps its default, and a file that cannot be
// read leaves every default (with a log line). Saving rewrites the whole file at once; a file
// that cannot be read is never written over. Values of the select-directories and snapshot
// dialogs are read and written only once those exist (SelDirs.Exists, SelSnapshotForm.Exists).

#include "compare/SettingsHost.h"
#include "settings/CommandLine.h"
#include "settings/SettingsDialogStates.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TRegistry;
struct TOptionsPage;
struct TOptionsFormResult;
struct TSelectedLocations;

class TSettingsCommands final : public TSettingsHooks {
 public:
  explicit TSettingsCommands(TSettingsHost& Host);
  ~TSettingsCommands();
  TSettingsCommands(const TSettingsCommands&) = delete;
  TSettingsCommands& operator=(const TSettingsCommands&) = delete;

  // The engine the routines work on.
  TSettingsHost& E;
  // The options dialog's filter histories and the select-directories dialog's state.
  TOptionsFormState OptionsForm;
  TSelDirsState SelDirs;
  // The profile in force; empty: the global settings. A profile is the key ProfileKeyOf(name).
  // Profile mode: GlobalProfileName not empty and the engine's CurrentOptionsRecord at
  // ProfileOptionsRecord; global mode: empty, at GlobalOptionsRecord.
  QString GlobalProfileName;
  QString GlobalFtpAscii;
  bool GlobalAllowThemes = false;
  TMenuItemState FileProfilesSaveCurrentSettingsasnewProfile1{
      .Caption = QStringLiteral("Save Current Settings as new &Profile")};
  TMenuItemState FileProfilesEditProfiles1{.Caption = QStringLiteral("Edit &Profiles"), .Enabled = false};
  // The profile items of "Prof&iles" in menu order, above its separator (BuildProfilesMenu).
  QStringList ProfileMenuNames;
  // The program as started (the engine's CommandLineParams hold the parameters).
  QString CommandLineProgram;

  // ---- Settings load and save (SettingsLoad.cpp, SettingsSave.cpp)
  // Reads the root key (empty ProfileName) or the profile's key into Options and the engine's
  // state; for a profile, Options must already hold a copy of the global record. LoadRoots also
  // reads "NameLeft" and "NameRight", makes the sides' file spaces and reloads the recent
  // locations; ApplyView also reads splitter, sort and column widths, then ViewSettingsApplied.
  void LoadSettings(const QString& ProfileName, TOptionsRecord& Options, bool ApplyView, bool LoadRoots);
  // Writes "Profile" := GlobalProfileName, the view, dialog and location state under the key of
  // ProfileName (the root key when empty) and the global lists, then the file. False, after an
  // error box, when the file could not be read or written; it is then left as it was.
  bool SaveSettings(const QString& ProfileName);
  // Writes only what the select-directories dialog chooses under ProfileName's key (the two
  // locations with their per-server FTP values, the smart-select box) and the recent location
  // pairs; every other value of the key stays. False as SaveSettings.
  bool SaveLocations(const QString& ProfileName);
  // Writes only "ScanMode" (gCompareMode and the "Multi-threaded" box) under ProfileName's key;
  // every other value stays. False as SaveSettings.
  bool SaveScanMode(const QString& ProfileName);
  // Writes Global under the root key and, with a name and a Profile record, Profile's values that
  // differ from Global under the profile key (equal ones are deleted there). False as SaveSettings.
  bool SaveOptions(const QString& ProfileName, const TOptionsRecord& Global, const TOptionsRecord* Profile);
  // "SelDirsSyncDirs" of the key in force and, with Reload, the recent location pairs.
  void LoadRecentNames(const QString& ProfileName, bool Reload);
  // The snapshot dialog's history, once the dialog exists.
  void LoadRecentSnapshotNames() override;
  // Deletes "ForvikLog.txt", "ThreadLog0.txt" and "ThreadLog1.txt" in the temporary folder.
  void DeleteOldLogFiles();

  // ---- Profiles (Profiles.cpp)
  // Makes Name the profile in force (empty: global mode) and loads it; true for a non-empty Name,
  // stored or not (a name without a key has no values of its own).
  bool SelectProfile(const QString& Name);
  void LoadProfileOptions(const QString& Name);
  bool SaveProfileOptions(const QString& Name);
  // ProfileMenuNames := the stored profiles, sorted ignoring case; then ProfilesMenuChanged.
  void BuildProfilesMenu();
  // A profile item chosen, or a row double-clicked in the editor: switch to it and compare.
  void ProfileMenuItemClick(const QString& Name);
  // Asks for a name and stores the current settings as that profile.
  void SaveSettingsAsNewProfile();
  void FileProfilesSaveCurrentSettingsasnewProfile1Click() { SaveSettingsAsNewProfile(); }
  // The profile editor around ShowEditProfilesForm: rows in, deletions and mode out.
  void EditProfiles();
  void FileProfilesEditProfiles1Click() { EditProfiles(); }
  // The stored profiles' names, in file order; whether Name (any case) is one of them.
  QStringList StoredProfileNames();
  bool ProfileExists(const QString& Name);
  TProfileRow ReadProfileRow(const QString& Name);
  // The editor's delete and rename, written to the file at once. A rename to another case of the
  // same name keeps every value; false when the file could not be written.
  bool DeleteStoredProfile(const QString& Name);
  bool RenameStoredProfile(const QString& OldName, const QString& NewName);
  // The editor's actions on the listed profile S; with B, S's settings are in force around the
  // action and the profile in force before comes back afterwards.
  void ShowProfileOptions(const QString& S, bool B);
  // True for OK; Row's scan mode and locations are read back from the store.
  bool ChangeProfileScanMode(TProfileRow& Row, bool B);
  bool SelectProfileDirectories(TProfileRow& Row, bool B);

  // ---- The options dialog's result (OptionsApply.cpp)
  // What one read of a page found, over both pages of one OK.
  struct TOptionsReadState {
    bool RescanNeeded = false;  // masks or comparisons change
    bool SaveNeeded = false;    // another stored option changed
    bool DirectoriesOnlyNarrowed = false;
    std::uint8_t RefreshMode = 0;  // 0 none, 1 name masks, 2 age masks
  };
  // "&Preferences": the profile page only in profile mode.
  void FilePreferences1Click();
  // After OK in the options dialog: the pages into their records, then the save and start-scan
  // questions (with bAskForSaveOnExit), the save with the theme marker, and the refresh of the
  // result tree (only with bRescanWhenNeeded).
  void ApplyOptionsForm(const TOptionsFormResult& Result, bool bAskForSaveOnExit, bool bRescanWhenNeeded,
                        bool bShowOptionsForProfile);
  void ReadOptionsFromForm(const TOptionsPage& Page, TOptionsRecord& Options, TOptionsReadState& State,
                           const TOptionsFormResult& Result);

  // ---- The select-directories dialog's result (SelectedLocations.cpp)
  // After OK or "Scan Immediately": a profile in force is saved with its old locations and left;
  // the sides' locations and connection values and the transcript window's sides are taken from
  // Selected; the global options come back; then, with ProceedWithRestartDialog, a scan (at once
  // with ScanImmediately, else after "Start Scan ?") or an empty view; without it an empty view.
  void TakeSelectedLocations(const TSelectedLocations& Selected, bool ProceedWithRestartDialog, bool ScanImmediately);

  // ---- Command line (CommandLine.cpp)
  // The location step of start-up: the left root from parameter 1 or the profile it names, the
  // right root from parameter 2 unless a profile is in force, one trailing "/" cut (the root "/"
  // stays), then UpdateNodeNames. A file named like an archive that is none is refused with an
  // error box and leaves its side empty. Raises for a shortcut parameter, as ResolveIfShortcut
  // does.
  void ReadLocationParameters();
  // The last step of start-up: a snapshot, or the scan the parameters ask for, or the message
  // that they are invalid.
  TCommandLineOutcome StartFromCommandLine();
  void ParseSummarySwitch();
  // Reads the seven synchronization switches into their flags; contradicting pairs are reported
  // and cleared.
  void ParseSynchronizationSwitches();

 private:
  // A location parameter was refused with its own error box.
  bool FLocationRefused = false;
  // The two locations under Key (which Registry has open); the recent location pairs.
  void WriteLocations(TRegistry& Registry, const QString& Key);
  void WriteRecentNames(TRegistry& Registry);
  // True for an empty Failure; else logs it, says so in an error box and gives false.
  bool ReportSaveFailure(const QString& Failure);
};
