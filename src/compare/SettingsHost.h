#pragma once
// The engine as the settings routines (src/settings: loading and saving, profiles, the options
// and select-directories dialogs' results, the command line) see it: the sides; the value parts
// they read and write back whole (options in force, show flags and view settings, status line
// hint, command-line switches, the dialogs' states the settings file carries); the scans they
// start, the result tree they refresh, and the window, an interface of its own. Members carry the
// names the engine knows them by. The engine implements it (TForvikEngine::SettingsHost); GUI
// thread only.
//
// The other way, the engine reaches the settings routines only through TSettingsHooks, which
// the routines attach to their host for as long as they live.

#include "compare/CommandLineSwitch.h"
#include "compare/EngineControls.h"
#include "compare/FileCommandDialogs.h"
#include "compare/OptionsInForce.h"
#include "compare/ProfileRow.h"
#include "compare/ResultTree.h"
#include "compare/ScanMode.h"
#include "compare/ShowFlags.h"
#include "compare/Side.h"
#include "compare/StatusLine.h"
#include "compare/StoredDialogStates.h"
#include "compare/ViewSettings.h"
#include "foundation/ControlState.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// What the engine asks of the settings routines: the snapshot dialog's history, read from the
// settings file when the dialog is first used.
class TSettingsHooks {
 public:
  virtual void LoadRecentSnapshotNames() = 0;

 protected:
  ~TSettingsHooks() = default;
};

// The window as the settings routines use it: status line and log, and the GUI hooks (the
// window's, else the engine's defaults).
class TSettingsWindow {
 public:
  virtual void SetStatusText(const QString& Text) = 0;
  virtual void ShowFolderCountPanel() = 0;
  virtual void Log(const QString& Message) const = 0;
  virtual int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) = 0;
  virtual bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) = 0;
  virtual void ProcessPendingMessages() = 0;
  virtual void SetCursor(TCursor Cursor) = 0;
  virtual bool MainFormShowing() const = 0;
  virtual void BringToFront() = 0;
  virtual void ViewSettingsApplied() = 0;
  virtual void CollectViewSettings() = 0;
  virtual void ProfilesMenuChanged() = 0;
  virtual void UpdateDirLabels() = 0;
  virtual void UpdateWindowCaption() = 0;
  virtual void ApplyColorScheme() = 0;
  virtual void FtpDetailsDlgChanged() = 0;
  virtual void ShowOptionsForm(bool bAskForSaveOnExit, bool bRescanWhenNeeded, bool bShowOptionsForProfile) = 0;
  virtual TModalResult ShowRestartScanDlg() = 0;
  virtual bool ShowSelectDirectoriesDialog(bool ProceedWithRestartDialog) = 0;
  virtual bool ShowEditProfilesForm(std::vector<TProfileRow>& Rows) = 0;

 protected:
  ~TSettingsWindow() = default;
};

class TSettingsHost {
 public:
  virtual ~TSettingsHost() = default;

  // The engine calls Settings (null: none) for what only they do.
  virtual void AttachSettings(TSettingsHooks* Settings) = 0;

  // ---- The sides
  virtual TSide& Side(bool IsLeft) = 0;
  virtual void CreateFileSpaces(const QString& RootName, bool IsLeft) = 0;
  virtual void ApplyLocationCredentials() = 0;
  virtual void UpdateNodeNames() = 0;

  // ---- What the settings file carries and the command line sets, read and written back whole
  virtual TOptionsInForce& Options() = 0;
  virtual TShowFlags& ShowFlags() = 0;
  virtual TViewSettings& ViewSettings() = 0;
  virtual TStatusLine& StatusLine() = 0;
  virtual TCommandLineSwitches& CommandLine() = 0;
  virtual TFileCommandDialogs& FileCommandDialogs() = 0;
  virtual TStoredDialogStates& StoredDialogs() = 0;
  virtual void ReadCompareMode(TCompareSet& CompareSet, bool& MultiThreaded) const = 0;

  // ---- Scans and the result (TForvikEngine's, same contracts)
  virtual bool StartComparison(bool WarnIfSame) = 0;
  virtual bool ShowCompareOptionsDialog() = 0;
  virtual void RunScanOfCheckedMode() = 0;
  virtual void ClearResults(bool ClearTree) = 0;
  virtual bool CreateSnapShot(const QString& Dir, const QString& RootName, const QString& SnapShotFileName,
                              bool IncludeMD5, bool SaveSQLfile) = 0;
  virtual void RebuildFileList(bool KeepView) = 0;
  virtual TResultTree& ResultTree() = 0;

  // ---- The window
  virtual TSettingsWindow& Window() = 0;
};
