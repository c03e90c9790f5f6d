/*
 * Frees the comparison result, node data before the nodes that hold it and the rows last.
 */
#include "compare/ResultModel.h"

TResultModel::~TResultModel() { ClearTree(); }

void TResultModel::DisposeListViewItems() { ListViewItems.clear(); }

void TResultModel::FreeTreeData(TTreeNode* Node) {
  for (int i = Node->Count() - 1; i >= 0; --i) FreeTreeData(Node->Item(i));
  FreeBothDirInfo(Node->Data);
  // Nulled so that a second pass over the node deletes nothing.
  Node->Data = nullptr;
}

void TResultModel::ClearTree() {
  TreeView1.Selected = nullptr;
  for (TTreeNode* node = TreeView1.Items.GetFirstNode(); node; node = node->getNextSibling()) FreeTreeData(node);
  TreeView1.Items.Clear();
  DisposeListViewItems();
}
