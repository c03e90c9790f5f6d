// A subtree of the result tree walked again between scans: new directories get nodes, nodes of
// directories that are gone go with their data, statuses and icons follow.

#include "compare/ListingCollector.h"
#include "compare/ScanDriver.h"
#include "foundation/NodePaths.h"

void MarkNodeAbsent(TTreeNode* Node) {
  if (Node && Node->Data) Node->Data->Present = false;
}

void MarkSubtreeAbsent(TTreeNode* Node) {
  if (!Node) return;
  for (int i = 0; i < Node->Count(); ++i) MarkSubtreeAbsent(Node->Item(i));
  MarkNodeAbsent(Node);
}

namespace {

// Whether Ancestor lies above Node.
bool IsBelow(const TTreeNode* Node, const TTreeNode* Ancestor) {
  for (const TTreeNode* parent = Node ? Node->Parent() : nullptr; parent; parent = parent->Parent())
    if (parent == Ancestor) return true;
  return false;
}

}  // namespace

bool TScanDriver::HasSelectedAncestor(const TTreeNode* Node) const {
  return FResult.TreeView1.Selected && IsBelow(Node, FResult.TreeView1.Selected);
}

void TScanDriver::RescanSubtree(TTreeNode* Node, std::uint8_t Mode, bool UseDirLists, TSortStringList* SubDirsLeft,
                                TSortStringList* SubDirsRight) {
  if (!Node || !Node->Data) return;
  const TTreeBusyHold busy(FHooks);
  const QString path = NodePath(Node, u'/');
  MarkSubtreeAbsent(Node);
  const std::unique_ptr<TSortStringList> newLeft(TListingCollector::NewSubDirList());
  const std::unique_ptr<TSortStringList> newRight(TListingCollector::NewSubDirList());
  // The node's own lists first, so that the status the walk gives it comes from them.
  if (!UseDirLists) RefreshNode(Node, Mode, newLeft.get(), newRight.get());
  const DirectoryStatus status = ProcessMemDir(path, Node, UseDirLists, SubDirsLeft, SubDirsRight, Mode);
  if (FHaltNow) return;  // a stopped walk met only part of the subtree: nothing is taken as gone

  const bool present = !UseDirLists || Side(true).HasDirectory(path) || Side(false).HasDirectory(path);
  if (present) MarkNodePresent(Node);
  SortChildNodes(Node);

  if (status & dsNotFound) {
    // Gone from both sides: the parent is walked again, from a fresh listing of its own when the
    // walk works from listings, so that its other children stay.
    if (TTreeNode* parent = Node->Parent()) {
      newLeft->Clear();
      newRight->Clear();
      if (UseDirLists) RefreshNode(parent, 5, newLeft.get(), newRight.get());
      RescanSubtree(parent, Mode, UseDirLists, newLeft.get(), newRight.get());
    }
    return;
  }

  FHooks.TreeBeginUpdate();
  for (int i = Node->Count() - 1; i >= 0; --i) RemoveUnmarkedNodes(Node->Item(i));
  if (Node->Data->Present) {
    FHooks.SetNodeSelectedImageFromStatus(Node, status);
    AdjustIconsBottomUp(path, Node);
  } else {
    TTreeNode* parent = Node->Parent();
    RemoveNode(Node);
    if (parent) AdjustIconsBottomUp(NodePath(parent, u'/'), parent);
  }
  FHooks.TreeEndUpdate();
  FHooks.SetMainProgress(0);
}

// Removes Node when the walk did not meet it, else clears its mark and looks below it.
void TScanDriver::RemoveUnmarkedNodes(TTreeNode* Node) {
  if (!Node->Data || !Node->Data->Present) {
    RemoveNode(Node);
    return;
  }
  MarkNodeAbsent(Node);
  for (int i = Node->Count() - 1; i >= 0; --i) RemoveUnmarkedNodes(Node->Item(i));
}

// Deletes Node with its subtree and their data; a selection inside it is cleared.
void TScanDriver::RemoveNode(TTreeNode* Node) {
  if (FResult.TreeView1.Selected == Node || IsBelow(FResult.TreeView1.Selected, Node)) {
    FResult.TreeView1.Selected = nullptr;
    FHooks.TreeSelectionChanged();
  }
  FResult.FreeTreeData(Node);
  FResult.TreeView1.Items.Delete(Node);
}
