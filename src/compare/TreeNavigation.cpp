// Moving through the tree of directory pairs. The user's changes of selection, expansion and
// collapse are asked for first and allowed only while the window is idle (a change of selection
// also not while work on the file list is processing messages); the program's own changes (a
// scan, F8, the pop-up menu's re-selection) set TreeView1.Selected without asking and tell the
// window (TreeSelectionChanged), which shows the node as the tree's change event does
// (TreeView1Change).

#include "compare/ForvikEngine.h"

#include <algorithm>

bool TForvikEngine::TreeView1Changing(const TTreeNode*) const { return gBusyState == bsIdle && !ListWorkRunning(); }

bool TForvikEngine::TreeView1Expanding(const TTreeNode*) const { return gBusyState == bsIdle; }

bool TForvikEngine::TreeView1Collapsing(const TTreeNode*) const { return gBusyState == bsIdle; }

void TForvikEngine::TreeView1Change(const void* Sender, TTreeNode* Node) {
  SetCursor(TCursor::crHourGlass);
  ListItemsBeginUpdate();
  BuildViewForDirectory(Sender, Node);
  ListItemsEndUpdate();
  if (ListView1.ItemCount() > 0) {
    ListView1.ItemFocused = 0;
    ListSelectionChanged();
  }
  UpdateTreePopupMenu();
  ShowFolderCountPanel();
  SetStatusText(QStringLiteral("Ready"));
  SetCursor(TCursor::crDefault);
}

void TForvikEngine::TreeView1Expanded(TTreeNode* Node) {
  if (Result.TreeView1.Selected || !Node) return;
  Result.TreeView1.Selected = Node;
  TreeSelectionChanged();
}

void TForvikEngine::TreeView1ContextPopup(TTreeNode* Node) {
  if (gBusyState == bsFileOperation || !Node) return;
  const std::vector<TTreeNode*> selection = TreeViewSelections();
  if (std::find(selection.begin(), selection.end(), Node) != selection.end()) return;
  Result.TreeView1.Selected = Node;
  TreeSelectionChanged();
}
