// Moving through the tree of directory pairs. The user's changes of selection, expansion and
// collapse are asked for first and allowed only while the window is idle (a change of selection
// also not while work on the file list is processing messages); the program's own changes (a
// scan, F8, the pop-up menu's re-selection) set TreeView1.Selected without asking and tell the
// window (TreeSelectionChanged), which shows the node as the tree's change event does
// (TreeView1Change).

#include "compare/ResultView.h"

#include <algorithm>

bool TResultView::TreeView1Changing(const TTreeNode*) const {
  return FEngine.BusyState() == bsIdle && !ListWorkRunning();
}

bool TResultView::TreeView1Expanding(const TTreeNode*) const { return FEngine.BusyState() == bsIdle; }

bool TResultView::TreeView1Collapsing(const TTreeNode*) const { return FEngine.BusyState() == bsIdle; }

void TResultView::TreeView1Change(const void* Sender, TTreeNode* Node) {
  FWindow.SetCursor(TCursor::crHourGlass);
  FHooks.ListItemsBeginUpdate();
  BuildViewForDirectory(Sender, Node);
  FHooks.ListItemsEndUpdate();
  if (ListView1.ItemCount() > 0) {
    ListView1.ItemFocused = 0;
    ListSelectionChanged();
  }
  SelectionCommands.UpdateTreePopupMenu();
  StatusTexts.ShowFolderCountPanel();
  StatusTexts.SetStatusText(QStringLiteral("Ready"));
  FWindow.SetCursor(TCursor::crDefault);
}

void TResultView::TreeView1Expanded(TTreeNode* Node) {
  if (Result.TreeView1.Selected || !Node) return;
  Result.TreeView1.Selected = Node;
  FWindow.TreeSelectionChanged();
}

void TResultView::TreeView1ContextPopup(TTreeNode* Node) {
  if (FEngine.BusyState() == bsFileOperation || !Node) return;
  const std::vector<TTreeNode*> selection = FHooks.TreeViewSelections();
  if (std::find(selection.begin(), selection.end(), Node) != selection.end()) return;
  Result.TreeView1.Selected = Node;
  FWindow.TreeSelectionChanged();
}
