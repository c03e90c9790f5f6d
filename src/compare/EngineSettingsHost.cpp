// The engine's side of TSettingsHost and of its window: each member reaches the engine's own of
// that name or its scan start's; a value part is the engine's member of that type, and the result
// tree is the command host's.

#include "compare/ForvikEngine.h"
#include "compare/SettingsHost.h"

// One object answers both interfaces: the settings code gets it as a TSettingsHost and reaches the
// window half through Window(). The members up to Window() serve the data, the scan start and the
// snapshots; those after it serve the display and the dialogs.
class TEngineSettingsHost final : public TSettingsHost, public TSettingsWindow {
 public:
  explicit TEngineSettingsHost(TForvikEngine& Engine) : FEngine(Engine) {}

  // The engine keeps the bare pointer and does not own it. LoadRecentSnapshotNames tests it first,
  // so null means there are no settings to ask. The hooks object has to be detached with null
  // before it is destroyed if the engine lives on.
  void AttachSettings(TSettingsHooks* Settings) override { FEngine.FSettings = Settings; }
  TSide& Side(bool IsLeft) override { return FEngine.Side(IsLeft); }
  void CreateFileSpaces(const QString& RootName, bool IsLeft) override {
    FEngine.ScanStart.CreateFileSpaces(RootName, IsLeft);
  }
  void ApplyLocationCredentials() override { FEngine.ScanStart.ApplyLocationCredentials(); }
  void UpdateNodeNames() override { FEngine.ScanStart.UpdateNodeNames(); }
  // This and the value parts below are handed out as references to the engine's own members, so a
  // change made through them is in force at once and needs no writing back.
  TOptionsInForce& Options() override { return FEngine.Options; }
  TShowFlags& ShowFlags() override { return FEngine.ShowFlags; }
  TViewSettings& ViewSettings() override { return FEngine.ViewSettings; }
  TStatusLine& StatusLine() override { return FEngine.StatusLine; }
  TCommandLineSwitches& CommandLine() override { return FEngine.CommandLine; }
  TFileCommandDialogs& FileCommandDialogs() override { return FEngine.FileCommandDialogs; }
  TStoredDialogStates& StoredDialogs() override { return FEngine.StoredDialogs; }
  // Both answers come back through the reference parameters, as there is no return value.
  void ReadCompareMode(TCompareSet& CompareSet, bool& MultiThreaded) const override {
    FEngine.ScanStart.ReadCompareMode(CompareSet, MultiThreaded);
  }
  // The engine's own scan of a snapshot folder makes the same call with WarnIfSame false.
  bool StartComparison(bool WarnIfSame) override { return FEngine.ScanStart.StartComparison(WarnIfSame); }
  bool ShowCompareOptionsDialog() override { return FEngine.ScanStart.ShowCompareOptionsDialog(); }
  void RunScanOfCheckedMode() override { FEngine.ScanStart.RunScanOfCheckedMode(); }
  void ClearResults(bool ClearTree) override { FEngine.ScanStart.ClearResults(ClearTree); }
  bool CreateSnapShot(const QString& Dir, const QString& RootName, const QString& SnapShotFileName, bool IncludeMD5,
                      bool SaveSQLfile) override {
    return FEngine.Snapshots.CreateSnapShot(Dir, RootName, SnapShotFileName, IncludeMD5, SaveSQLfile);
  }
  void RebuildFileList(bool KeepView) override { FEngine.RebuildFileList(KeepView); }
  // Taken from the command host, so that the settings and the file commands work through the same
  // result tree interface.
  TResultTree& ResultTree() override { return FEngine.CommandHost().ResultTree(); }
  // The object is its own window, so the returned reference is valid for as long as the host
  // itself.
  TSettingsWindow& Window() override { return *this; }

  void SetStatusText(const QString& Text) override { FEngine.SetStatusText(Text); }
  void ShowFolderCountPanel() override { FEngine.ShowFolderCountPanel(); }
  void Log(const QString& Message) const override { FEngine.Log(Message); }
  int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) override {
    return FEngine.MessageBox(Text, Caption, Flags);
  }
  // Value is passed on by reference, so text the engine puts into it reaches the caller.
  bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) override {
    return FEngine.InputQuery(Caption, Prompt, Value);
  }
  void ProcessPendingMessages() override { FEngine.ProcessPendingMessages(); }
  void SetCursor(TCursor Cursor) override { FEngine.SetCursor(Cursor); }
  bool MainFormShowing() const override { return FEngine.MainFormShowing(); }
  void BringToFront() override { FEngine.BringToFront(); }
  void ViewSettingsApplied() override { FEngine.ViewSettingsApplied(); }
  void CollectViewSettings() override { FEngine.CollectViewSettings(); }
  void ProfilesMenuChanged() override { FEngine.ProfilesMenuChanged(); }
  void UpdateDirLabels() override { FEngine.UpdateDirLabels(); }
  void UpdateWindowCaption() override { FEngine.UpdateWindowCaption(); }
  void ApplyColorScheme() override { FEngine.ApplyColorScheme(); }
  void FtpDetailsDlgChanged() override { FEngine.FtpDetailsDlgChanged(); }
  // All three flags are plain bools, so a swapped pair would still compile; keep their order the
  // same in the interface, here and in the engine.
  void ShowOptionsForm(bool bAskForSaveOnExit, bool bRescanWhenNeeded, bool bShowOptionsForProfile) override {
    FEngine.ShowOptionsForm(bAskForSaveOnExit, bRescanWhenNeeded, bShowOptionsForProfile);
  }
  TModalResult ShowRestartScanDlg() override { return FEngine.ShowRestartScanDlg(); }
  bool ShowSelectDirectoriesDialog(bool ProceedWithRestartDialog) override {
    return FEngine.ShowSelectDirectoriesDialog(ProceedWithRestartDialog);
  }
  // The caller's own vector goes to the form, so changes to the rows are made in place.
  bool ShowEditProfilesForm(std::vector<TProfileRow>& Rows) override { return FEngine.ShowEditProfilesForm(Rows); }

 private:
  TForvikEngine& FEngine;
};

// Made on the first call and kept in FSettingsHost, so later calls return the same object and
// references to it stay valid while the engine keeps it. The test takes no lock, so calls belong
// on one thread.
TSettingsHost& TForvikEngine::SettingsHost() {
  if (!FSettingsHost) FSettingsHost = std::make_unique<TEngineSettingsHost>(*this);
  return *FSettingsHost;
}
