/*
 * Turns tree nodes into paths and paths back into nodes. NodePath climbs the parents, while
 * FindNodeByPath descends one component at a time through FindChildNodeByText. The lookups share
 * FindFrom, which scans siblings in order and returns the first match.
 */
#include "foundation/NodePaths.h"

#include "foundation/NameCompare.h"
#include "foundation/UrlPaths.h"

namespace {

bool IsTopNode(const TTreeNode* node) { return !node->Parent() && node->Text == u"Root"; }

// The form in which node texts are matched (see the header).
QString MatchForm(const QString& text, bool bFtp) { return bFtp ? SanitizeFileName(text) : NameKey(text); }

// The caller passes matchForm already converted, so only the node texts are converted in the loop.
TTreeNode* FindFrom(TTreeNode* node, const QString& matchForm, bool bFtp) {
  for (; node; node = node->getNextSibling())
    if (MatchForm(node->Text, bFtp) == matchForm) return node;
  return nullptr;
}

}  // namespace

QString NodePath(const TTreeNode* Node, QChar Sep) {
  if (!Node || IsTopNode(Node)) return {};
  QString path = Node->Text;
  for (const TTreeNode* ancestor = Node->Parent(); ancestor; ancestor = ancestor->Parent()) {
    // The top node adds an empty part, which yields the leading separator: "b" grows to "a/b",
    // then "/a/b".
    const QString part = IsTopNode(ancestor) ? QString() : ancestor->Text;
    path = path.isEmpty() ? part : part + Sep + path;
  }
  return path;
}

TTreeNode* FindChildNodeByText(const TTreeNode* Parent, const QString& Text, bool bFtp) {
  return Parent ? FindFrom(Parent->getFirstChild(), MatchForm(Text, bFtp), bFtp) : nullptr;
}

TTreeNode* FindSiblingNodeByText(const TTreeNode* Parent, TTreeNode* StartNode, const QString& Text, bool bFtp) {
  if (!Parent) return nullptr;
  // StartNode is not checked against Parent; the scan simply follows its siblings.
  return FindFrom(StartNode ? StartNode : Parent->getFirstChild(), MatchForm(Text, bFtp), bFtp);
}

TTreeNode* FindNodeByPath(const TTreeNodes& Nodes, const QString& Path, bool bFtp, TTreeNode* StartNode) {
  if (Path.isEmpty()) return Nodes.GetFirstNode();
  TTreeNode* node = StartNode ? StartNode : Nodes.GetFirstNode();
  const qsizetype firstSlash = Path.indexOf(u'/');
  if (firstSlash < 0) return node;
  const QStringView rest = QStringView(Path).mid(firstSlash + 1);
  // "/a//b/" gives the components "a" and "b".
  for (const QStringView component : rest.split(u'/', Qt::SkipEmptyParts)) {
    if (!node) break;
    node = FindChildNodeByText(node, component.toString(), bFtp);
  }
  return node;
}
