// Rebuilds of the file list while the user works on it (refresh, show filters, hiding old files)
// keep the top row and the selection; and the one-shot Timer1 that turns a selection change into
// command states.

#include "compare/ResultView.h"
#include "foundation/MessageBoxes.h"

#include <algorithm>

// Without KeepView the list is built afresh from the selected tree node, and the top row and
// selection are not carried over.
void TResultView::RebuildFileList(bool KeepView) {
  if (!KeepView) {
    FHooks.ListItemsBeginUpdate();
    BuildViewForDirectory(this, Result.TreeView1.Selected);
    FHooks.ListItemsEndUpdate();
    return;
  }
  RebuildFileListKeepingView(this, false);
}

void TResultView::RebuildFileListKeepingView(const void* Sender, bool FocusFirstItem) {
  // The top row and the selection have to be read before BuildViewForDirectory replaces the rows
  // they refer to.
  const int top = FHooks.GetListViewTopIndex();
  const TSavedListSelection saved = SaveListViewSelection();
  FHooks.ListItemsBeginUpdate();
  BuildViewForDirectory(Sender, Result.TreeView1.Selected);
  if (FocusFirstItem && ListView1.ItemCount() > 0) ListView1.ItemFocused = 0;
  FHooks.ListItemsEndUpdate();
  // The new list can be shorter: with top 10 and 8 rows left, the scroll is skipped.
  if (top >= 0 && top < ListView1.ItemCount()) FHooks.ScrollItemToTop(top);
  RestoreListViewSelection(saved);
}

void TResultView::TBShowNormalClick(bool* ShowFlag) {
  bool* const flags[] = {&Show.gbShowLeftOnly, &Show.gbShowLeftNewer, &Show.gbShowNormal, &Show.gbShowRightNewer,
                         &Show.gbShowRightOnly};
  // Only a pointer to one of the five flags is accepted; null or any other address changes
  // nothing.
  if (std::find(std::begin(flags), std::end(flags), ShowFlag) == std::end(flags)) return;
  *ShowFlag = !*ShowFlag;
  // Tested after the toggle, so switching off the last set flag brings the message. It only
  // informs: the flag stays off and the list is rebuilt.
  if (std::none_of(std::begin(flags), std::end(flags), [](const bool* f) { return *f; }))
    FWindow.MessageBox(QStringLiteral("This will hide all files!"), QStringLiteral("Forvik"),
                       MB_OK | MB_ICONINFORMATION);
  RebuildFileListKeepingView(&Result.TreeView1, true);
  FHooks.ShowFilterFlagsChanged();
}

void TResultView::CheckBoxHideOldFilesClick() {
  if (ViewSettings.CheckBoxHideOldFiles.Checked == ViewSettings.gbHideOldFiles) return;
  // Stored before the question, so the new value stays in force even with an empty tree or after
  // the answer No.
  ViewSettings.gbHideOldFiles = ViewSettings.CheckBoxHideOldFiles.Checked;
  TTreeNode* root = Result.TreeView1.Items.GetFirstNode();
  if (!root) return;
  if (FWindow.MessageBox(QStringLiteral("The changed setting affects the directory overview. Restart the scan?"),
                         QStringLiteral("Forvik"), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  FWindow.SetCursor(TCursor::crHourGlass);
  FEngine.RefreshSubtree(root, 2);
  RebuildFileListKeepingView(&ViewSettings.CheckBoxHideOldFiles, false);
  // When no row is selected after the restore, focus falls back to the first row and the command
  // states are marked for an update.
  if (ListView1.ItemCount() > 0 && ListView1.SelCount() == 0) {
    ListView1.ItemFocused = 0;
    ListSelectionChanged();
  }
  StatusTexts.ShowFolderCountPanel();
  StatusTexts.SetStatusText(QStringLiteral("Ready"));
  StatusTexts.ShowProgressInTrayTip(QStringLiteral("Forvik"));
  FWindow.SetCursor(TCursor::crDefault);
}

// Only marks the update as due, so several changes before the next Timer1Timer cost one
// UpdateStatusBar.
void TResultView::ListView1Change() { Commands.UpdateDue = true; }

void TResultView::ListSelectionChanged() {
  FHooks.ShowListSelection();
  ListView1Change();
}

void TResultView::Timer1Timer() {
  // Cleared first, so that a change arising during UpdateStatusBar marks a new update instead of
  // being lost.
  Commands.UpdateDue = false;
  SelectionCommands.UpdateStatusBar();
}
