// Rebuilds of the file list while the user works on it (refresh, show filters, hiding old files)
// keep the top row and the selection; and the one-shot Timer1 that turns a selection change into
// command states.

#include "compare/ForvikEngine.h"
#include "foundation/MessageBoxes.h"

#include <algorithm>

void TForvikEngine::RebuildFileList(bool KeepView) {
  if (!KeepView) {
    ListItemsBeginUpdate();
    BuildViewForDirectory(this, Result.TreeView1.Selected);
    ListItemsEndUpdate();
    return;
  }
  RebuildFileListKeepingView(this, false);
}

void TForvikEngine::RebuildFileListKeepingView(const void* Sender, bool FocusFirstItem) {
  const int top = GetListViewTopIndex();
  const TSavedListSelection saved = SaveListViewSelection();
  ListItemsBeginUpdate();
  BuildViewForDirectory(Sender, Result.TreeView1.Selected);
  if (FocusFirstItem && ListView1.ItemCount() > 0) ListView1.ItemFocused = 0;
  ListItemsEndUpdate();
  if (top >= 0 && top < ListView1.ItemCount()) ScrollItemToTop(top);
  RestoreListViewSelection(saved);
}

void TForvikEngine::TBShowNormalClick(bool* ShowFlag) {
  bool* const flags[] = {&gbShowLeftOnly, &gbShowLeftNewer, &gbShowNormal, &gbShowRightNewer, &gbShowRightOnly};
  if (std::find(std::begin(flags), std::end(flags), ShowFlag) == std::end(flags)) return;
  *ShowFlag = !*ShowFlag;
  if (std::none_of(std::begin(flags), std::end(flags), [](const bool* f) { return *f; }))
    MessageBox(QStringLiteral("This will hide all files!"), QStringLiteral("Forvik"), MB_OK | MB_ICONINFORMATION);
  RebuildFileListKeepingView(&Result.TreeView1, true);
  ShowFilterFlagsChanged();
}

void TForvikEngine::CheckBoxHideOldFilesClick() {
  if (CheckBoxHideOldFiles.Checked == gbHideOldFiles) return;
  gbHideOldFiles = CheckBoxHideOldFiles.Checked;
  TTreeNode* root = Result.TreeView1.Items.GetFirstNode();
  if (!root) return;
  if (MessageBox(QStringLiteral("The changed setting affects the directory overview. Restart the scan?"),
                 QStringLiteral("Forvik"), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  SetCursor(TCursor::crHourGlass);
  Scan.RescanSubtree(root, 2, false, nullptr, nullptr);
  RebuildFileListKeepingView(&CheckBoxHideOldFiles, false);
  if (ListView1.ItemCount() > 0 && ListView1.SelCount() == 0) {
    ListView1.ItemFocused = 0;
    ListSelectionChanged();
  }
  ShowFolderCountPanel();
  SetStatusText(QStringLiteral("Ready"));
  ShowProgressInTrayTip(QStringLiteral("Forvik"));
  SetCursor(TCursor::crDefault);
}

void TForvikEngine::ListView1Change() { Commands.UpdateDue = true; }

void TForvikEngine::ListSelectionChanged() {
  ShowListSelection();
  ListView1Change();
}

void TForvikEngine::Timer1Timer() {
  Commands.UpdateDue = false;
  UpdateStatusBar();
}
