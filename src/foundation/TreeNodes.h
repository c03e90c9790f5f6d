#pragma once
// The result tree as engine data: TTreeNodes owns every TTreeNode, each node owns its children
// in order. Pointers to a node stay valid until that node, an ancestor or the whole tree is
// deleted. The tree does not own a node's Data; whoever fills Data frees it before deleting
// the node. GUI thread only.
//
// OnChange, when set, is told around every change of the tree's shape, so that a view model can
// follow: Parent is the parent of the rows concerned (null for top-level nodes), Index the row
// of the node added or deleted; for BeforeClear/AfterClear both are null/-1; BeforeSort/AfterSort
// bracket a new order of Parent's children (Index -1).

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TBothDirInfo;
class TTreeNodes;

class TTreeNode {
 public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;
  ~TTreeNode();

  QString Text;
  TBothDirInfo* Data = nullptr;
  int ImageIndex = 0;
  int SelectedIndex = 0;
  bool Expanded = false;

  TTreeNode* Parent() const { return FParent; }
  TTreeNodes* Owner() const { return FOwner; }
  int Count() const { return int(FChildren.size()); }  // children
  TTreeNode* Item(int Index) const { return FChildren[std::size_t(Index)].get(); }
  int Index() const { return FIndex; }  // position among its siblings
  TTreeNode* getFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front().get(); }
  TTreeNode* getNextSibling() const;

 private:
  friend class TTreeNodes;
  TTreeNode(TTreeNodes* owner, TTreeNode* parent, int index, const QString& text);

  TTreeNodes* FOwner;
  TTreeNode* FParent;
  int FIndex;
  std::vector<std::unique_ptr<TTreeNode>> FChildren;
};

enum class TTreeChange { BeforeInsert, AfterInsert, BeforeDelete, AfterDelete, BeforeClear, AfterClear, BeforeSort, AfterSort };

class TTreeNodes {
 public:
  TTreeNodes();
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;
  ~TTreeNodes();

  // The first top-level node; null for an empty tree.
  TTreeNode* GetFirstNode() const { return FTopNodes.empty() ? nullptr : FTopNodes.front().get(); }
  // Appends a node with Text as the last child of Parent (a top-level node when Parent is null).
  TTreeNode* AddChild(TTreeNode* Parent, const QString& Text);
  // Removes Node with its subtree; a null Node does nothing.
  void Delete(TTreeNode* Node);
  // Makes Node, with its subtree, the last child of NewParent (a top-level node when null).
  // NewParent must not lie in Node's subtree. Told as a deletion and an insertion.
  void MoveTo(TTreeNode* Node, TTreeNode* NewParent);
  void Clear();
  // Puts Parent's children (the top-level nodes when Parent is null) in the order of Less, a
  // stable sort; not recursive.
  void SortChildren(TTreeNode* Parent, const std::function<bool(const TTreeNode*, const TTreeNode*)>& Less);
  // Every node of the tree.
  int Count() const { return FCount; }

  std::function<void(TTreeChange Change, TTreeNode* Parent, int Index)> OnChange;

 private:
  friend class TTreeNode;
  std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* parent);
  void Notify(TTreeChange change, TTreeNode* parent, int index) const;

  std::vector<std::unique_ptr<TTreeNode>> FTopNodes;
  int FCount = 0;
};
