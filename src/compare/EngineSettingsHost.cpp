// The engine's side of TSettingsHost: each member reaches the engine's own of that name.

#include "compare/ForvikEngine.h"
#include "compare/SettingsHost.h"

class TEngineSettingsHost final : public TSettingsHost {
 public:
  explicit TEngineSettingsHost(TForvikEngine& Engine) : FEngine(Engine) {}

  void AttachSettings(TSettingsHooks* Settings) override { FEngine.FSettings = Settings; }
  TSide& Side(bool IsLeft) override { return FEngine.Side(IsLeft); }
  void CreateFileSpaces(const QString& RootName, bool IsLeft) override { FEngine.CreateFileSpaces(RootName, IsLeft); }
  void ApplyLocationCredentials() override { FEngine.ApplyLocationCredentials(); }
  void UpdateNodeNames() override { FEngine.UpdateNodeNames(); }
  TOptionsRecord& GlobalOptionsRecord() override { return FEngine.GlobalOptionsRecord; }
  TOptionsRecord& ProfileOptionsRecord() override { return FEngine.ProfileOptionsRecord; }
  POptionsRecord& CurrentOptionsRecord() override { return FEngine.CurrentOptionsRecord; }
  bool& GlobalFilterZeroSizeOnDisk() override { return FEngine.GlobalFilterZeroSizeOnDisk; }
  TCompareSet& gCompareMode() override { return FEngine.gCompareMode; }
  void ReadCompareMode(TCompareSet& CompareSet, bool& MultiThreaded) const override {
    FEngine.ReadCompareMode(CompareSet, MultiThreaded);
  }
  QString& GlobalInitials() override { return FEngine.GlobalInitials; }
  bool& gbShowNormal() override { return FEngine.gbShowNormal; }
  bool& gbShowLeftOnly() override { return FEngine.gbShowLeftOnly; }
  bool& gbShowLeftNewer() override { return FEngine.gbShowLeftNewer; }
  bool& gbShowRightOnly() override { return FEngine.gbShowRightOnly; }
  bool& gbShowRightNewer() override { return FEngine.gbShowRightNewer; }
  bool& gbHideOldFiles() override { return FEngine.gbHideOldFiles; }
  TCheckBoxState& CheckBoxHideOldFiles() override { return FEngine.CheckBoxHideOldFiles; }
  int& gSortColumn() override { return FEngine.gSortColumn; }
  bool& gSortAscending() override { return FEngine.gSortAscending; }
  std::vector<int>& gColumnWidths() override { return FEngine.gColumnWidths; }
  int& Panel13Width() override { return FEngine.Panel13Width; }
  TTimerState& RefreshTimer() override { return FEngine.RefreshTimer; }
  TMenuItemState& CompareTreesDefault1() override { return FEngine.CompareTreesDefault1; }
  TMenuItemState& OptionsMonitoringThread1() override { return FEngine.OptionsMonitoringThread1; }
  TMenuItemState& OptionsFileattributes1() override { return FEngine.OptionsFileattributes1; }
  TMenuItemState& OptionsWritelogfile1() override { return FEngine.OptionsWritelogfile1; }
  TMenuItemState& OptionsMinimizetotray1() override { return FEngine.OptionsMinimizetotray1; }
  TRestartScanDlgState& RestartScanDlg() override { return FEngine.RestartScanDlg; }
  TFtpDetailsDlgState& FtpDetailsDlg() override { return FEngine.FtpDetailsDlg; }
  TSelSnapshotFormState& SelSnapshotForm() override { return FEngine.SelSnapshotForm; }
  TBinaryToAsciiConvertersFrmState& BinaryToAsciiConvertersFrm() override { return FEngine.BinaryToAsciiConvertersFrm; }
  TSyncOptionsFormState& SyncOptionsForm() override { return FEngine.SyncOptionsForm; }
  TRevkeepFormState& RevkeepForm() override { return FEngine.RevkeepForm; }
  QString& StatusPanelHint() override { return FEngine.StatusPanelHint; }
  bool& StatusPanelShowHint() override { return FEngine.StatusPanelShowHint; }
  const QStringList& CommandLineParams() const override { return FEngine.CommandLineParams; }
  bool CommandLineSwitch(const QString& Name) const override { return FEngine.CommandLineSwitch(Name); }
  bool& gbSynchronizeLeftToRight() override { return FEngine.gbSynchronizeLeftToRight; }
  bool& gbSynchronizeRightToLeft() override { return FEngine.gbSynchronizeRightToLeft; }
  bool& gbSynchronizeTwoWay() override { return FEngine.gbSynchronizeTwoWay; }
  bool& gbCopyLeftToRight() override { return FEngine.gbCopyLeftToRight; }
  bool& gbCopyRightToLeft() override { return FEngine.gbCopyRightToLeft; }
  bool& gbKeepRecent() override { return FEngine.gbKeepRecent; }
  bool& gbBackup() override { return FEngine.gbBackup; }
  bool& gbCreateStatusLog() override { return FEngine.gbCreateStatusLog; }
  QString& gsStatusLogFileName() override { return FEngine.gsStatusLogFileName; }
  bool StartComparison(bool WarnIfSame) override { return FEngine.StartComparison(WarnIfSame); }
  bool ShowCompareOptionsDialog() override { return FEngine.ShowCompareOptionsDialog(); }
  void RunScanOfCheckedMode() override { FEngine.RunScanOfCheckedMode(); }
  void ClearResults(bool ClearTree) override { FEngine.ClearResults(ClearTree); }
  bool CreateSnapShot(const QString& Dir, const QString& RootName, const QString& SnapShotFileName, bool IncludeMD5,
                      bool SaveSQLfile) override {
    return FEngine.CreateSnapShot(Dir, RootName, SnapShotFileName, IncludeMD5, SaveSQLfile);
  }
  TTreeViewState& TreeView1() override { return FEngine.TreeView1; }
  TSortStringList* NewSubDirList() override { return FEngine.NewSubDirList(); }
  void RefreshNode(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft,
                   TSortStringList* SubDirsRight) override {
    FEngine.RefreshNode(Node, Mode, SubDirsLeft, SubDirsRight);
  }
  void RefreshSubtree(TTreeNode* Node, std::uint8_t Mode) override { FEngine.RefreshSubtree(Node, Mode); }
  void RescanSubtreeWithDirLists(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft,
                                 TSortStringList* SubDirsRight) override {
    FEngine.RescanSubtreeWithDirLists(Node, Mode, SubDirsLeft, SubDirsRight);
  }
  void RebuildFileList(bool KeepView) override { FEngine.RebuildFileList(KeepView); }
  void ShowFolderCountPanel() override { FEngine.ShowFolderCountPanel(); }
  void SetStatusText(const QString& Text) override { FEngine.SetStatusText(Text); }
  void Log(const QString& Message) const override { FEngine.Log(Message); }
  int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) override {
    return FEngine.MessageBox(Text, Caption, Flags);
  }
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
  void ShowOptionsForm(bool bAskForSaveOnExit, bool bRescanWhenNeeded, bool bShowOptionsForProfile) override {
    FEngine.ShowOptionsForm(bAskForSaveOnExit, bRescanWhenNeeded, bShowOptionsForProfile);
  }
  TModalResult ShowRestartScanDlg() override { return FEngine.ShowRestartScanDlg(); }
  bool ShowSelectDirectoriesDialog(bool ProceedWithRestartDialog) override {
    return FEngine.ShowSelectDirectoriesDialog(ProceedWithRestartDialog);
  }
  bool ShowEditProfilesForm(std::vector<TProfileRow>& Rows) override { return FEngine.ShowEditProfilesForm(Rows); }

 private:
  TForvikEngine& FEngine;
};

TSettingsHost& TForvikEngine::SettingsHost() {
  if (!FSettingsHost) FSettingsHost = std::make_unique<TEngineSettingsHost>(*this);
  return *FSettingsHost;
}
