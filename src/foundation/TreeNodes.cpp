/*
 * Keeps an ordered tree whose sibling lists own their nodes, and tells OnChange before and after
 * each change of shape. Each mutator follows the same path: notify, alter the sibling list, bring
 * FIndex and FCount up to date, notify again. Between changes a node's FIndex equals its position
 * in its sibling list, which sibling lookup and removal rely on.
 */
#include "foundation/TreeNodes.h"

#include <QtGlobal>

#include <algorithm>

namespace {

int SubtreeSize(const TTreeNode* node) {
  int size = 1;
  for (int i = 0; i < node->Count(); ++i) size += SubtreeSize(node->Item(i));
  return size;
}

}  // namespace

TTreeNode::TTreeNode(TTreeNodes* owner, TTreeNode* parent, int index, const QString& text)
    : Text(text), FOwner(owner), FParent(parent), FIndex(index) {}

TTreeNode::~TTreeNode() = default;

TTreeNode* TTreeNode::getNextSibling() const {
  const auto& siblings = FOwner->SiblingsOf(FParent);
  // FIndex gives the position directly, so stepping to the next sibling needs no search.
  const std::size_t next = std::size_t(FIndex) + 1;
  return next < siblings.size() ? siblings[next].get() : nullptr;
}

TTreeNodes::TTreeNodes() = default;

TTreeNodes::~TTreeNodes() = default;

std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::SiblingsOf(TTreeNode* parent) {
  return parent ? parent->FChildren : FTopNodes;
}

void TTreeNodes::Notify(TTreeChange change, TTreeNode* parent, int index) const {
  if (OnChange) OnChange(change, parent, index);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* Parent, const QString& Text) {
  auto& siblings = SiblingsOf(Parent);
  const int index = int(siblings.size());
  // The index is taken before the handler runs, so a handler must not change the tree itself.
  Notify(TTreeChange::BeforeInsert, Parent, index);
  siblings.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(this, Parent, index, Text)));
  ++FCount;
  Notify(TTreeChange::AfterInsert, Parent, index);
  return siblings.back().get();
}

void TTreeNodes::Delete(TTreeNode* Node) {
  if (!Node) return;
  Q_ASSERT(Node->FOwner == this);
  // Parent and index are saved because Node no longer exists when AfterDelete is told.
  TTreeNode* parent = Node->FParent;
  const int index = Node->FIndex;
  auto& siblings = SiblingsOf(parent);
  Notify(TTreeChange::BeforeDelete, parent, index);
  // Must be counted before the erase, which destroys Node together with its children.
  FCount -= SubtreeSize(Node);
  siblings.erase(siblings.begin() + index);
  // Only later siblings shift: after removing index 1 of four, the old 2 and 3 become 1 and 2.
  for (std::size_t i = std::size_t(index); i < siblings.size(); ++i) siblings[i]->FIndex = int(i);
  Notify(TTreeChange::AfterDelete, parent, index);
}

void TTreeNodes::MoveTo(TTreeNode* Node, TTreeNode* NewParent) {
  Q_ASSERT(Node && Node->FOwner == this);
  TTreeNode* parent = Node->FParent;
  const int index = Node->FIndex;
  auto& from = SiblingsOf(parent);
  Notify(TTreeChange::BeforeDelete, parent, index);
  // Taking ownership first keeps the node alive while its empty slot is erased. Its address and
  // its subtree stay the same, and FCount needs no change.
  std::unique_ptr<TTreeNode> owned = std::move(from[std::size_t(index)]);
  from.erase(from.begin() + index);
  for (std::size_t i = std::size_t(index); i < from.size(); ++i) from[i]->FIndex = int(i);
  Notify(TTreeChange::AfterDelete, parent, index);
  auto& to = SiblingsOf(NewParent);
  // Measured after the removal, so a move within one parent is right too: node 0 of three siblings
  // lands at index 2.
  const int at = int(to.size());
  Notify(TTreeChange::BeforeInsert, NewParent, at);
  owned->FParent = NewParent;
  owned->FIndex = at;
  to.push_back(std::move(owned));
  Notify(TTreeChange::AfterInsert, NewParent, at);
}

void TTreeNodes::SortChildren(TTreeNode* Parent,
                              const std::function<bool(const TTreeNode*, const TTreeNode*)>& Less) {
  auto& siblings = SiblingsOf(Parent);
  Notify(TTreeChange::BeforeSort, Parent, -1);
  std::stable_sort(siblings.begin(), siblings.end(),
                   [&](const auto& a, const auto& b) { return Less(a.get(), b.get()); });
  // Sorting moves only the owning pointers, so each FIndex has to be rewritten before AfterSort is
  // told.
  for (std::size_t i = 0; i < siblings.size(); ++i) siblings[i]->FIndex = int(i);
  Notify(TTreeChange::AfterSort, Parent, -1);
}

void TTreeNodes::Clear() {
  Notify(TTreeChange::BeforeClear, nullptr, -1);
  FTopNodes.clear();
  FCount = 0;
  Notify(TTreeChange::AfterClear, nullptr, -1);
}
