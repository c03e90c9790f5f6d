// The folders of the result tree that could not be listed, each named once: a folder beneath one
// that could not be listed on the same side is not named again.

#include "compare/ResultView.h"
#include "foundation/NodePaths.h"

namespace {

bool NotListableOn(const TTreeNode* Node, bool IsLeft) {
  return Node && Node->Data && Node->Data->Side(IsLeft).Files.NotListable();
}

}  // namespace

QStringList TResultView::NotListableFolders() const {
  QStringList folders;
  std::vector<const TTreeNode*> pending;
  for (const TTreeNode* node = Result.TreeView1.Items.GetFirstNode(); node; node = node->getNextSibling())
    pending.push_back(node);
  while (!pending.empty()) {
    const TTreeNode* node = pending.back();
    pending.pop_back();
    for (const bool isLeft : {true, false})
      if (NotListableOn(node, isLeft) && !NotListableOn(node->Parent(), isLeft))
        folders << Side(isLeft).PathOf(NodePath(node, u'/'));
    for (const TTreeNode* child = node->getFirstChild(); child; child = child->getNextSibling()) pending.push_back(child);
  }
  folders.sort();
  return folders;
}
