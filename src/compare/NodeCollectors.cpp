// Nodes and rows gathered over a subtree, in tree pre-order, for commands and reports.

#include "compare/PairClassifier.h"
#include "compare/ScanDriver.h"
#include "foundation/NodePaths.h"

void TScanDriver::CollectNodesByStatus(TTreeNode* Node, DirectoryStatus Mask, std::vector<TTreeNode*>& List) {
  if (!Node) return;
  // The range test comes first because the image number is used as a shift count; a node without a
  // valid image is skipped, but its children are still visited.
  if (Node->ImageIndex >= 0 && Node->ImageIndex < 32 && (Mask & (DirectoryStatus(1) << Node->ImageIndex)))
    List.push_back(Node);
  for (int i = 0; i < Node->Count(); ++i) CollectNodesByStatus(Node->Item(i), Mask, List);
}

// Node's own files are not compared, only those of its descendants. Each child's rows go into List
// before those of its subtree, which gives pre-order.
void TScanDriver::CollectDescendantCompareData(TTreeNode* Node, TCompareRows& List) {
  if (!Node) return;
  for (int i = 0; i < Node->Count(); ++i) {
    TTreeNode* child = Node->Item(i);
    FClassifier.CompareFilesInDirectory(NodePath(child, u'/'), child, false, &List);
    CollectDescendantCompareData(child, List);
  }
}
