// The main window's side of the options dialog after OK: each page read into its record, the
// questions whether to save and whether to refresh the comparison, the save, the theme marker and
// the refresh of the result tree.

#include "foundation/MessageBoxes.h"
#include "settings/OptionsPages.h"
#include "settings/SettingsCommands.h"

#include <map>
#include <memory>

namespace {

// The page's filter texts go to the top of both pages' histories.
void AddToHistories(TOptionsFormState& Form, const TOptionsPage& Page) {
  for (std::size_t i = 0; i < OptionTable().size(); ++i) {
    const TOptionDef& option = OptionTable()[i];
    if (option.Type != TOptionType::Filter) continue;
    const QString text = Page.Values[i].toString();
    for (std::map<QString, TComboBoxState>& histories : Form.FilterHistories) {
      TComboBoxState& box = histories[QLatin1String(option.Key)];
      box.Text = text;
      // An empty text never enters a history, and a text already listed keeps its place instead of
      // being entered twice.
      if (!text.isEmpty() && !box.Items.contains(text)) box.Items.prepend(text);
    }
  }
}

}  // namespace

// The profile page shows only while a profile name is set; the same flag tells the form whether to
// work with that page.
void TSettingsCommands::FilePreferences1Click() {
  const bool profileMode = !GlobalProfileName.isEmpty();
  OptionsForm.TabSheet2.Visible = profileMode;
  OptionsForm.TabSheet2.Caption = QStringLiteral("Options for Profile \"") + GlobalProfileName + u'"';
  E.Window().ShowOptionsForm(true, true, profileMode);
}

// Compares the page with the record as it was, stores the new values and notes in State what has
// to follow. ApplyOptionsForm may call it twice with one State, first for the global and then for
// the profile record: RescanNeeded and SaveNeeded are only ever set here, so a need found on the
// first page survives the second.
void TSettingsCommands::ReadOptionsFromForm(const TOptionsPage& Page, TOptionsRecord& Options, TOptionsReadState& State,
                                            const TOptionsFormResult& Result) {
  AddToHistories(OptionsForm, Page);
  // The copy must be taken before the loop, since TakePageValue overwrites Options while the old
  // values are still needed for the comparisons below.
  const TOptionsRecord old = Options;
  const TOptionDef& days = OptionOf(&TOptionsRecord::OldFilesAge);
  unsigned changed = 0;  // the flags of the options that changed
  bool filtersChanged = false;
  for (std::size_t i = 0; i < OptionTable().size(); ++i) {
    const TOptionDef& option = OptionTable()[i];
    // Days are left out because their text can be refused; they are checked and stored further
    // down.
    if (&option == &days) continue;
    if (Page.Values[i] != PageValueOf(option, old)) {
      changed |= option.Flags;
      filtersChanged = filtersChanged || option.Type == TOptionType::Filter;
    }
    TakePageValue(option, Page.Values[i], Options);
  }
  if (changed & ofRescan) State.RescanNeeded = true;
  // Themes and initials are not part of the record, so they are compared on their own, and before
  // the assignments below make both sides equal.
  if (changed & ofSave || Result.AllowThemes != GlobalAllowThemes || Result.Initials != E.Options().GlobalInitials)
    State.SaveNeeded = true;
  const auto before = [&](TOptionField Field) { return PageValueOf(OptionOf(Field), old).toString(); };
  const auto after = [&](TOptionField Field) { return Page[Field].toString(); };
  // Unlike the two needs above, this is overwritten on each call, so with a profile the profile
  // page decides.
  State.DirectoriesOnlyNarrowed =
      DirectoriesOnlyNarrowed(before(&TOptionsRecord::DirectoryFilters), after(&TOptionsRecord::DirectoryFilters),
                              before(&TOptionsRecord::DirectoryFiltersIn), after(&TOptionsRecord::DirectoryFiltersIn));
  const QString daysText = after(days.Field);
  // The order matters: when both the days and a filter changed, the filter's mode 1 replaces the 2
  // set here.
  if (daysText != before(days.Field)) State.RefreshMode = 2;
  if (filtersChanged) State.RefreshMode = 1;
  int taken = old.OldFilesAge;
  // With 10 stored, "30" is taken, while "0" or "abc" brings the warning and leaves 10 in the
  // record. A new limit calls for a rescan only while old files are being hidden.
  if (DaysTextTaken(daysText, old.OldFilesAge, taken)) {
    if (taken != old.OldFilesAge && E.ViewSettings().CheckBoxHideOldFiles.Checked) State.RescanNeeded = true;
    Options.OldFilesAge = taken;
  } else {
    E.Window().MessageBox(QStringLiteral("It is not allowed to specify that all files are \"old\": keeping value of ") +
                              QString::number(old.OldFilesAge),
                          QStringLiteral("Forvik"), MB_OK | MB_ICONWARNING);
  }
  // After a second call for the profile this holds the profile's value, not the global one.
  E.Options().GlobalFilterZeroSizeOnDisk = Options.FilterZeroSizeOnDisk;
  GlobalAllowThemes = Result.AllowThemes;
  E.Options().GlobalInitials = Result.Initials;
  // These updates come last so that they run with the new values already stored, each only if a
  // changed option carries its flag.
  if (changed & ofRelist) E.RebuildFileList(true);
  if (changed & ofRecolor) E.Window().ApplyColorScheme();
  if (changed & ofRecaption) E.Window().UpdateWindowCaption();
}

// Works in a fixed order: read the pages, ask, save, then refresh the tree. Saving comes before
// the refresh and does not depend on whether one follows.
void TSettingsCommands::ApplyOptionsForm(const TOptionsFormResult& Result, bool bAskForSaveOnExit,
                                         bool bRescanWhenNeeded, bool bShowOptionsForProfile) {
  TOptionsReadState state;
  ReadOptionsFromForm(Result.General, E.Options().GlobalOptionsRecord, state, Result);
  if (bShowOptionsForProfile) ReadOptionsFromForm(Result.Profile, E.Options().ProfileOptionsRecord, state, Result);
  const bool haveTree = E.ResultTree().TreeView1().Items.GetFirstNode() != nullptr;
  // Stays mrNo when the restart dialog is not shown, so the plain save question can never start a
  // refresh.
  TModalResult answer = mrNo;
  if (bAskForSaveOnExit) {
    bool save = false;
    if (state.RescanNeeded && bRescanWhenNeeded && haveTree) {
      E.StoredDialogs().RestartScanDlg.PrepareFor(TRestartScanUse::AfterOptionsDialog);
      // The copy is put back before saving, so changes the dialog makes to the copied options
      // reach neither the record nor the file.
      const TOptionsRecord kept = KeepOptionsCopy(E.Options().GlobalOptionsRecord);
      answer = E.Window().ShowRestartScanDlg();
      RestoreOptionsCopy(kept, E.Options().GlobalOptionsRecord);
      save = E.StoredDialogs().RestartScanDlg.cbSaveSettings.Checked;
    } else if (state.RescanNeeded || state.SaveNeeded) {
      save = E.Window().MessageBox(QStringLiteral("Save settings?"), QStringLiteral("Confirm"),
                                   MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    if (save) {
      // The global record is saved first without a profile; an active profile then gets its own
      // save, which is handed both records.
      SaveOptions(QString(), E.Options().GlobalOptionsRecord, nullptr);
      if (!GlobalProfileName.isEmpty())
        SaveOptions(GlobalProfileName, E.Options().GlobalOptionsRecord, &E.Options().ProfileOptionsRecord);
    }
  }
  // When questions are asked, a refresh needs mrYes from the restart dialog; when they are not,
  // RescanNeeded alone is enough.
  if (!bRescanWhenNeeded || !(answer == mrYes || (state.RescanNeeded && !bAskForSaveOnExit))) return;
  TTreeNode* first = E.ResultTree().TreeView1().Items.GetFirstNode();
  E.Window().SetCursor(TCursor::crHourGlass);
  // If directories can only disappear, the existing tree already holds the ones that remain and a
  // subtree refresh will do.
  if (first && state.DirectoriesOnlyNarrowed) {
    E.ResultTree().RefreshSubtree(first, state.RefreshMode);
  } else if (first) {
    // Both lists are owned here and must outlive the two calls: RefreshNode receives them first,
    // and RescanSubtreeWithDirLists then works on the same lists.
    const std::unique_ptr<TSortStringList> dirsLeft(E.ResultTree().NewSubDirList());
    const std::unique_ptr<TSortStringList> dirsRight(E.ResultTree().NewSubDirList());
    E.ResultTree().RefreshNode(first, 5, dirsLeft.get(), dirsRight.get());
    E.ResultTree().RescanSubtreeWithDirLists(first, state.RefreshMode, dirsLeft.get(), dirsRight.get());
  }
  E.RebuildFileList(true);
  E.Window().ShowFolderCountPanel();
  E.Window().SetStatusText(QStringLiteral("Ready"));
  E.Window().SetCursor(TCursor::crDefault);
}
