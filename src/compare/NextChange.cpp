// F8, "&Next Change": the next directory in tree order, after the selected one and round from
// the top, whose own files are not all identical. Each directory's status is computed afresh
// (status only, no rows), so the file list is built only for the directory found.

#include "compare/ResultView.h"
#include "foundation/NodePaths.h"

namespace {

// Tree order: a node, then its first child, else its next sibling, else the next sibling of the
// nearest ancestor that has one; null after the last node.
TTreeNode* NextInTreeOrder(TTreeNode* Node) {
  if (TTreeNode* child = Node->getFirstChild()) return child;
  for (; Node; Node = Node->Parent())
    if (TTreeNode* sibling = Node->getNextSibling()) return sibling;
  return nullptr;
}

bool HasEntries(const TSortStringList* List) { return List && List->Count() > 0; }

}  // namespace

bool TResultView::NodeShowsChange(TTreeNode* Node) {
  if (Node->ImageIndex == csClean) return false;
  const TBothDirInfo* info = Node->Data;
  const bool entries = info && (HasEntries(info->Left().Files.List()) || HasEntries(info->Right().Files.List()));
  if (!entries && Node->Count() > 0) return false;
  return FEngine.CompareFilesInDirectory(NodePath(Node, u'/'), Node, true, nullptr) != dsClean;
}

// Searching each node's subtree depth first before going on in tree order finds what one pass
// in tree order finds (a node's subtree comes right after it), so each node is tested once.
void TResultView::ViewNextChange1Click() {
  TTreeNode* first = Result.TreeView1.Items.GetFirstNode();
  if (!first) return;
  const TTreeBusyHold busy(FEngine);  // content digests process messages
  FWindow.SetCursor(TCursor::crHourGlass);
  TTreeNode* selected = Result.TreeView1.Selected;
  TTreeNode* found = nullptr;
  TTreeNode* node = selected ? NextInTreeOrder(selected) : first;
  for (bool wrapped = !selected;;) {
    if (!node) {
      if (wrapped) break;
      wrapped = true;
      node = first;
    }
    if (NodeShowsChange(node)) {
      found = node;
      break;
    }
    if (node == selected) break;
    node = NextInTreeOrder(node);
  }
  Result.TreeView1.Selected = found ? found : first;
  FWindow.TreeSelectionChanged();
  FWindow.SetCursor(TCursor::crDefault);
}
