// The commands of the tree's pop-up menu, enabled from the selected directory nodes, and the
// tests that let directory commands treat a directory as one-sided.

#include "compare/SelectionCommandStates.h"

namespace {

// A null list counts as empty, so a node without Data passes the file test of the two methods
// below.
bool ListEmpty(const TSortStringList* List) { return !List || List->Count() == 0; }

// Looks at direct children only and is true for a node that has none, which is why both callers
// test Count() > 0 first.
bool EveryChildHasImage(const TTreeNode* Node, int Image) {
  for (int i = 0; i < Node->Count(); ++i)
    if (Node->Item(i)->ImageIndex != Image) return false;
  return true;
}

}  // namespace

// Decides from the contents, not from the node's own image: with an empty right file list and
// three csLeftOnly children the answer is true, with one csClean child among them it is false. A
// directory without subdirectories never qualifies.
bool TSelectionCommandStates::IsEffectivelyLeftOnly(const TTreeNode* Node) const {
  return Node && Node->Count() > 0 && ListEmpty(Node->Data ? Node->Data->Right().Files.List() : nullptr) &&
         EveryChildHasImage(Node, csLeftOnly);
}

bool TSelectionCommandStates::IsEffectivelyRightOnly(const TTreeNode* Node) const {
  return Node && Node->Count() > 0 && ListEmpty(Node->Data ? Node->Data->Left().Files.List() : nullptr) &&
         EveryChildHasImage(Node, csRightOnly);
}

void TSelectionCommandStates::UpdateTreePopupMenu() {
  TTreePopupState& m = PopupMenu2;
  // Everything starts enabled and the loop only switches off, so the most restrictive selected
  // node wins, whatever the order of the selection. With nothing selected all items stay enabled.
  for (auto& [name, item] : m.NamedItems()) item->Enabled = true;
  const bool leftRemote = !Side(true).Abilities().ProgramsOpenPaths;
  const bool rightRemote = !Side(false).Abilities().ProgramsOpenPaths;
  bool leftOnlySelected = false;
  bool rightOnlySelected = false;
  const std::vector<TTreeNode*> selection = FHooks.TreeViewSelections();
  for (std::size_t i = 0; i < selection.size(); ++i) {
    const TTreeNode* node = selection[i];
    const TBothDirInfo* info = node->Data;
    if (leftRemote || !info || !info->Left().Files) {
      m.TreeViewExploreLeft.Enabled = false;
      m.TreeViewExploreBoth.Enabled = false;
      m.TreeViewWindiff.Enabled = false;
    }
    if (rightRemote || !info || !info->Right().Files) {
      m.TreeViewExploreRight.Enabled = false;
      m.TreeViewExploreBoth.Enabled = false;
      m.TreeViewWindiff.Enabled = false;
    }
    const int image = node->ImageIndex;
    const bool effectivelyLeftOnly = IsEffectivelyLeftOnly(node);
    if (image == csLeftOnly || image == csRightOnly || effectivelyLeftOnly || IsEffectivelyRightOnly(node)) {
      // A node that is one-sided only by the effective tests keeps new and delete on both sides.
      if (image == csLeftOnly) {
        m.TreeViewNewDirRight.Enabled = false;
        m.TreeViewDeleteDirRight.Enabled = false;
        // Set from the node's own image only; nodes that are one-sided just by the effective tests
        // do not count towards the mixed-selection test below.
        leftOnlySelected = true;
      } else if (!effectivelyLeftOnly && image == csRightOnly) {
        m.TreeViewNewDirLeft.Enabled = false;
        m.TreeViewDeleteDirLeft.Enabled = false;
        rightOnlySelected = true;
      }
      m.TreeViewWindiff.Enabled = false;
    } else {
      // Nodes present on both sides can be renamed only when csClean or csCleanMasked, and one
      // such node is enough to rule out copying.
      if (image != csClean && image != csCleanMasked) m.TreeViewRenamedir.Enabled = false;
      m.TreeViewCopyDir.Enabled = false;
    }
    if (i > 0) m.TreeViewRenamedir.Enabled = false;
    // The flags outlive each pass: a csLeftOnly node followed by a csRightOnly one turns copying
    // off at the second, as the two would need opposite directions.
    if (leftOnlySelected && rightOnlySelected) m.TreeViewCopyDir.Enabled = false;
  }
  FHooks.TreePopupMenuChanged();
}
