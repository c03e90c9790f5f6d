// The commands that start a synchronization: the tree's synchronize items and buttons, deleting
// or copying a directory tree, and the end of a scan under the command line's switches.

#include "fileops/FileCommands.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NameFilters.h"
#include "foundation/NodePaths.h"

namespace {

// Whether the filters in force leave files out (the "masked files" questions are asked then).
bool FiltersMaskFiles(const TOptionsRecord& Options) {
  return FilterText(Options.FileFiltersIn.Filter) != u"*" || !FilterText(Options.FileFilters.Filter).isEmpty();
}

}  // namespace

void TFileCommands::TreeViewAdvancedSynchronizeLeftToRight1Click(TWhere SourceSide) {
  PerformSynchronization(SourceSide, true, true, 0, 0, 0, 0, false);
}

void TFileCommands::TreeViewAdvancedTwowaysynchronization1Click() {
  PerformSynchronization(BothSides, true, true, 0, 0, 0, 0, false);
}

void TFileCommands::TreeViewDeleteDirClick(bool DeleteLeft) {
  if (CheckSelectionInSeparateTrees()) return;
  TTreeNode* node = E.ResultTree().TreeView1().Selected;
  if (!node) return;
  const QString path = NodePath(node, u'/');
  TFileSpace* space = E.Side(DeleteLeft).FileSpace[0].get();
  const QString& root = E.Side(DeleteLeft).Root;
  if (!space || !space->DirectoryExists(root + path, root)) return;
  bool masked = false;
  if (FiltersMaskFiles(*E.Options().CurrentOptionsRecord)) {
    const int answer = E.Window().MessageBox(QStringLiteral("Delete masked files too ?"), QStringLiteral("Confirm"),
                                             MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer != IDYES && answer != IDNO) return;
    masked = answer == IDYES;
  }
  // The node stays selected when it stays in the tree; a one-sided node vanishes, and its next
  // sibling, else its previous one, else its parent takes the selection.
  TTreeNode* next = node;
  if (node->ImageIndex == csLeftOnly || node->ImageIndex == csRightOnly) {
    next = node->getNextSibling();
    if (!next && node->Parent() && node->Index() > 0) next = node->Parent()->Item(node->Index() - 1);
    if (!next) next = node->Parent();
  }
  const QString nextPath = next ? NodePath(next, u'/') : QString();
  const bool hadNext = next;
  const TSideStatusSets& deleted = StatusSetsOf(DeleteLeft);
  const DirectoryStatus files = deleted.On | (masked ? MaskedForms(deleted.On) : 0);
  const bool done = PerformSynchronization(DeleteLeft ? RightSide : LeftSide, false, true, files, 0,
                                           deleted.DirectoryOn, 0, false);
  if (!done) return;
  // Nodes may have gone meanwhile: the node to select is found again by its path.
  TTreeNode* select =
      hadNext ? FindNodeByPath(E.ResultTree().TreeView1().Items, nextPath, PairsSanitizedNames(E), nullptr) : nullptr;
  if (!select) select = E.ResultTree().TreeView1().Items.GetFirstNode();
  if (select) SelectTreeNode(select);
}

void TFileCommands::TreeViewCopyDirClick() {
  if (CheckSelectionInSeparateTrees()) return;
  const std::vector<TTreeNode*> selection = E.ShownPair().TreeViewSelections();
  if (selection.empty()) return;
  TTreeNode* node = selection.front();
  const QString path = NodePath(node, u'/');
  const bool leftExists = E.Side(true).FileSpace[0] &&
                          E.Side(true).FileSpace[0]->DirectoryExists(E.Side(true).Root + path, E.Side(true).Root);
  const bool rightExists = E.Side(false).FileSpace[0] &&
                           E.Side(false).FileSpace[0]->DirectoryExists(E.Side(false).Root + path, E.Side(false).Root);
  TWhere source;
  if (leftExists && (!rightExists || E.ShownPair().IsEffectivelyLeftOnly(node)))
    source = LeftSide;
  else if (rightExists && (!leftExists || E.ShownPair().IsEffectivelyRightOnly(node)))
    source = RightSide;
  else return;
  bool masked = false;
  if (FiltersMaskFiles(*E.Options().CurrentOptionsRecord)) {
    const int answer = E.Window().MessageBox(QStringLiteral("Copy masked files too ?"), QStringLiteral("Confirm"),
                                             MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer != IDYES && answer != IDNO) return;
    masked = answer == IDYES;
  }
  const TSideStatusSets& sets = StatusSetsOf(source == LeftSide);
  const DirectoryStatus files = sets.Differs | (masked ? MaskedForms(sets.Differs) : 0);
  PerformSynchronization(source, false, true, 0, files, 0, sets.Only, false);
}
