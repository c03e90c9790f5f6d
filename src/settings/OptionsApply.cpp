// The main window's side of the options dialog after OK: each page read into its record, the
// questions whether to save and whether to refresh the comparison, the save, the theme marker and
// the refresh of the result tree.

#include "compare/ForvikEngine.h"
#include "foundation/MessageBoxes.h"
#include "settings/OptionsPages.h"

#include <memory>

namespace {

// The page's filter texts go to the top of both pages' histories.
void AddToHistories(TOptionsFormState& Form, const TOptionsPage& Page) {
  const std::pair<const QString*, std::pair<TComboBoxState*, TComboBoxState*>> filters[] = {
      {&Page.FileFilters, {&Form.ComboBox1, &Form.profComboBox1}},
      {&Page.DirectoryFilters, {&Form.ComboBox2, &Form.profComboBox2}},
      {&Page.FileFiltersIn, {&Form.ComboBox3, &Form.profComboBox3}},
      {&Page.DirectoryFiltersIn, {&Form.ComboBox4, &Form.profComboBox4}}};
  for (const auto& [text, boxes] : filters) {
    for (TComboBoxState* box : {boxes.first, boxes.second}) {
      box->Text = *text;
      if (!text->isEmpty() && !box->Items.contains(*text)) box->Items.prepend(*text);
    }
  }
}

}  // namespace

void TForvikEngine::FilePreferences1Click() {
  const bool profileMode = !GlobalProfileName.isEmpty();
  OptionsForm.TabSheet2.Visible = profileMode;
  OptionsForm.TabSheet2.Caption = QStringLiteral("Options for Profile \"") + GlobalProfileName + u'"';
  ShowOptionsForm(true, true, profileMode);
}

void TForvikEngine::ReadOptionsFromForm(const TOptionsPage& Page, TOptionsRecord& Options, TOptionsReadState& State,
                                        const TOptionsFormResult& Result) {
  AddToHistories(OptionsForm, Page);
  const QString oldFilters[] = {FilterText(Options.FileFilters.Filter), FilterText(Options.DirectoryFilters.Filter),
                                FilterText(Options.FileFiltersIn.Filter), FilterText(Options.DirectoryFiltersIn.Filter)};
  const QString newFilters[] = {Page.FileFilters, Page.DirectoryFilters, Page.FileFiltersIn, Page.DirectoryFiltersIn};
  bool filtersChanged = false;
  for (int i = 0; i < 4; ++i) filtersChanged = filtersChanged || oldFilters[i] != newFilters[i];
  if (filtersChanged || Page.IgnoreDaylightSavingDifferences != Options.IgnoreDaylightSavingDifferences ||
      Page.FilterZeroSizeOnDisk != Options.FilterZeroSizeOnDisk)
    State.RescanNeeded = true;
  const QString oldTexts[] = {Options.Editor, Options.Windiff, Options.Explorer, Options.ExplorerCommandLineSwitches,
                              Options.ExplorerDualPaneCommandLineSwitches, Options.Proxy, Options.ScratchFolder};
  const QString newTexts[] = {Page.Editor, Page.Windiff, Page.Explorer, Page.ExplorerCommandLineSwitches,
                              Page.ExplorerDualPaneCommandLineSwitches, Page.Proxy, Page.ScratchFolder};
  for (int i = 0; i < 7; ++i) State.SaveNeeded = State.SaveNeeded || oldTexts[i] != newTexts[i];
  if (Page.IgnoreTargetAttributes != Options.IgnoreTargetAttributes ||
      Page.DateFormatYYYYMMDD != Options.DateFormatYYYYMMDD ||
      Page.UseMetricPrefixForFileSizes != Options.UseMetricPrefixForFileSizes ||
      Page.SendDeletedFilesToRecycleBin != Options.SendDeletedFilesToRecycleBin ||
      Page.AdjustLocalTimeStamp != Options.AdjustLocalTimeStamp ||
      Page.ShowConfirmationDialog != Options.ShowConfirmationDialog || Result.AllowThemes != GlobalAllowThemes ||
      Result.Initials != GlobalInitials || Page.ColorScheme != Options.ColorScheme ||
      Page.ShowNetworkDriveBackground != Options.ShowNetworkDriveBackground)
    State.SaveNeeded = true;
  Options.Editor = Page.Editor;
  Options.Windiff = Page.Windiff;
  Options.Explorer = Page.Explorer;
  Options.ExplorerCommandLineSwitches = Page.ExplorerCommandLineSwitches;
  Options.ExplorerDualPaneCommandLineSwitches = Page.ExplorerDualPaneCommandLineSwitches;
  Options.Proxy = Page.Proxy;
  Options.ScratchFolder = Page.ScratchFolder;
  State.DirectoriesOnlyNarrowed =
      DirectoriesOnlyNarrowed(oldFilters[1], Page.DirectoryFilters, oldFilters[3], Page.DirectoryFiltersIn);
  if (Page.OldFilesAge != QString::number(Options.OldFilesAge)) State.RefreshMode = 2;
  if (filtersChanged) State.RefreshMode = 1;
  SetFilterText(Options.FileFilters, Page.FileFilters);
  SetFilterText(Options.DirectoryFilters, Page.DirectoryFilters);
  SetFilterText(Options.FileFiltersIn, Page.FileFiltersIn);
  SetFilterText(Options.DirectoryFiltersIn, Page.DirectoryFiltersIn);
  int days = Options.OldFilesAge;
  if (DaysTextTaken(Page.OldFilesAge, Options.OldFilesAge, days)) {
    if (days != Options.OldFilesAge && CheckBoxHideOldFiles.Checked) State.RescanNeeded = true;
    Options.OldFilesAge = days;
  } else {
    MessageBox(QStringLiteral("It is not allowed to specify that all files are \"old\": keeping value of ") +
                   QString::number(Options.OldFilesAge),
               QStringLiteral("Forvik"), MB_OK | MB_ICONWARNING);
  }
  Options.IgnoreDaylightSavingDifferences = Page.IgnoreDaylightSavingDifferences;
  Options.FilterZeroSizeOnDisk = Page.FilterZeroSizeOnDisk;
  GlobalFilterZeroSizeOnDisk = Page.FilterZeroSizeOnDisk;
  Options.IgnoreTargetAttributes = Page.IgnoreTargetAttributes;
  if (Page.DateFormatYYYYMMDD != Options.DateFormatYYYYMMDD ||
      Page.UseMetricPrefixForFileSizes != Options.UseMetricPrefixForFileSizes) {
    Options.DateFormatYYYYMMDD = Page.DateFormatYYYYMMDD;
    Options.UseMetricPrefixForFileSizes = Page.UseMetricPrefixForFileSizes;
    RebuildFileList(true);
  }
  if (Page.ColorScheme != Options.ColorScheme) {
    Options.ColorScheme = Page.ColorScheme;
    ApplyColorScheme();
  }
  if (Page.ShowNetworkDriveBackground != Options.ShowNetworkDriveBackground) {
    Options.ShowNetworkDriveBackground = Page.ShowNetworkDriveBackground;
    UpdateWindowCaption();
  }
  Options.SendDeletedFilesToRecycleBin = Page.SendDeletedFilesToRecycleBin;
  Options.AdjustLocalTimeStamp = Page.AdjustLocalTimeStamp;
  GlobalAllowThemes = Result.AllowThemes;
  GlobalInitials = Result.Initials;
  Options.ShowConfirmationDialog = Page.ShowConfirmationDialog;
}

void TForvikEngine::ApplyOptionsForm(const TOptionsFormResult& Result, bool bAskForSaveOnExit, bool bRescanWhenNeeded,
                                     bool bShowOptionsForProfile) {
  TOptionsReadState state;
  ReadOptionsFromForm(Result.General, GlobalOptionsRecord, state, Result);
  if (bShowOptionsForProfile) ReadOptionsFromForm(Result.Profile, ProfileOptionsRecord, state, Result);
  const bool haveTree = TreeView1.Items.GetFirstNode() != nullptr;
  TModalResult answer = mrNo;
  if (bAskForSaveOnExit) {
    bool save = false;
    if (state.RescanNeeded && bRescanWhenNeeded && haveTree) {
      RestartScanDlg.PrepareFor(TRestartScanUse::AfterOptionsDialog);
      RestartScanDlg.FOnSaveProfile = [this](TObject*) { SaveSettingsAsNewProfile(); };
      const TOptionsRecord kept = KeepOptionsCopy(GlobalOptionsRecord);
      answer = ShowRestartScanDlg();
      RestoreOptionsCopy(kept, GlobalOptionsRecord);
      save = RestartScanDlg.cbSaveSettings.Checked;
    } else if (state.RescanNeeded || state.SaveNeeded) {
      save = MessageBox(QStringLiteral("Save settings?"), QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    if (save) {
      SaveOptions(QString(), GlobalOptionsRecord, nullptr);
      if (!GlobalProfileName.isEmpty()) SaveOptions(GlobalProfileName, GlobalOptionsRecord, &ProfileOptionsRecord);
    }
  }
  if (!bRescanWhenNeeded || !(answer == mrYes || (state.RescanNeeded && !bAskForSaveOnExit))) return;
  TTreeNode* first = TreeView1.Items.GetFirstNode();
  SetCursor(TCursor::crHourGlass);
  if (first && state.DirectoriesOnlyNarrowed) {
    RefreshSubtree(first, state.RefreshMode);
  } else if (first) {
    const std::unique_ptr<TSortStringList> dirsLeft(NewSubDirList());
    const std::unique_ptr<TSortStringList> dirsRight(NewSubDirList());
    RefreshNode(first, 5, dirsLeft.get(), dirsRight.get());
    RescanSubtreeWithDirLists(first, state.RefreshMode, dirsLeft.get(), dirsRight.get());
  }
  RebuildFileList(true);
  ShowFolderCountPanel();
  SetStatusText(QStringLiteral("Ready"));
  SetCursor(TCursor::crDefault);
}
