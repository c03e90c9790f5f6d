#pragma once
// The engine as the settings routines (src/settings: loading and saving, profiles, the options
// and select-directories dialogs' results, the command line) see it: the sides, the options
// records, the view, dialog and menu state the settings file carries, the command line's fields,
// the scans the routines start and the GUI hooks the window overrides. Members carry the names the
// engine knows them by; a field of the engine is reached by a call of its name. The engine
// implements it (TForvikEngine::SettingsHost); GUI thread only.
//
// The other way, the engine reaches the settings routines only through TSettingsHooks, which
// the routines attach to their host for as long as they live.

#include "compare/EngineControls.h"
#include "compare/FileCommandStates.h"
#include "compare/FtpDetailsDlgState.h"
#include "compare/OptionsRecord.h"
#include "compare/ProfileRow.h"
#include "compare/RestartScanDlgState.h"
#include "compare/ScanMode.h"
#include "compare/Side.h"
#include "compare/SnapshotConverterStates.h"
#include "foundation/ControlState.h"
#include "foundation/SortStringList.h"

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

  // ---- Options, criteria and profiles
  virtual TOptionsRecord& GlobalOptionsRecord() = 0;
  virtual TOptionsRecord& ProfileOptionsRecord() = 0;
  virtual POptionsRecord& CurrentOptionsRecord() = 0;
  virtual bool& GlobalFilterZeroSizeOnDisk() = 0;
  virtual TCompareSet& gCompareMode() = 0;
  virtual void ReadCompareMode(TCompareSet& CompareSet, bool& MultiThreaded) const = 0;
  virtual QString& GlobalInitials() = 0;

  // ---- View state the settings file carries
  virtual bool& gbShowNormal() = 0;
  virtual bool& gbShowLeftOnly() = 0;
  virtual bool& gbShowLeftNewer() = 0;
  virtual bool& gbShowRightOnly() = 0;
  virtual bool& gbShowRightNewer() = 0;
  virtual bool& gbHideOldFiles() = 0;
  virtual TCheckBoxState& CheckBoxHideOldFiles() = 0;
  virtual int& gSortColumn() = 0;
  virtual bool& gSortAscending() = 0;
  virtual std::vector<int>& gColumnWidths() = 0;
  virtual int& Panel13Width() = 0;
  virtual TTimerState& RefreshTimer() = 0;

  // ---- Menu items
  virtual TMenuItemState& CompareTreesDefault1() = 0;
  virtual TMenuItemState& OptionsMonitoringThread1() = 0;
  virtual TMenuItemState& OptionsFileattributes1() = 0;
  virtual TMenuItemState& OptionsWritelogfile1() = 0;
  virtual TMenuItemState& OptionsMinimizetotray1() = 0;

  // ---- Dialog states
  virtual TRestartScanDlgState& RestartScanDlg() = 0;
  virtual TFtpDetailsDlgState& FtpDetailsDlg() = 0;
  virtual TSelSnapshotFormState& SelSnapshotForm() = 0;
  virtual TBinaryToAsciiConvertersFrmState& BinaryToAsciiConvertersFrm() = 0;
  virtual TSyncOptionsFormState& SyncOptionsForm() = 0;
  virtual TRevkeepFormState& RevkeepForm() = 0;
  virtual QString& StatusPanelHint() = 0;
  virtual bool& StatusPanelShowHint() = 0;

  // ---- Command line
  virtual const QStringList& CommandLineParams() const = 0;
  virtual bool CommandLineSwitch(const QString& Name) const = 0;
  virtual bool& gbSynchronizeLeftToRight() = 0;
  virtual bool& gbSynchronizeRightToLeft() = 0;
  virtual bool& gbSynchronizeTwoWay() = 0;
  virtual bool& gbCopyLeftToRight() = 0;
  virtual bool& gbCopyRightToLeft() = 0;
  virtual bool& gbKeepRecent() = 0;
  virtual bool& gbBackup() = 0;
  virtual bool& gbCreateStatusLog() = 0;
  virtual QString& gsStatusLogFileName() = 0;

  // ---- Scans and the result tree (TForvikEngine's, same contracts)
  virtual bool StartComparison(bool WarnIfSame) = 0;
  virtual bool ShowCompareOptionsDialog() = 0;
  virtual void RunScanOfCheckedMode() = 0;
  virtual void ClearResults(bool ClearTree) = 0;
  virtual bool CreateSnapShot(const QString& Dir, const QString& RootName, const QString& SnapShotFileName,
                              bool IncludeMD5, bool SaveSQLfile) = 0;
  virtual TTreeViewState& TreeView1() = 0;
  virtual TSortStringList* NewSubDirList() = 0;
  virtual void RefreshNode(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft,
                           TSortStringList* SubDirsRight) = 0;
  virtual void RefreshSubtree(TTreeNode* Node, std::uint8_t Mode) = 0;
  virtual void RescanSubtreeWithDirLists(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft,
                                         TSortStringList* SubDirsRight) = 0;
  virtual void RebuildFileList(bool KeepView) = 0;
  virtual void ShowFolderCountPanel() = 0;
  virtual void SetStatusText(const QString& Text) = 0;
  virtual void Log(const QString& Message) const = 0;

  // ---- GUI hooks (the window's, else the engine's defaults)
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
};
