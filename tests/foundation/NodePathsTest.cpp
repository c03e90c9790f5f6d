/*
 * Tests a tree of named nodes and the paths made from it. A path is built from the texts between
 * the top node and a node, and a search walks such a path down again, so the two are checked
 * against each other over a whole tree. The fixture tree has names that invite mistakes: folders
 * called like the top node, two names that differ in case and one with characters that the FTP
 * form replaces. The tree itself is then tested for child order, counts and change notices.
 */
#include "foundation/NameCompare.h"
#include "foundation/NodePaths.h"
#include "foundation/TreeNodes.h"

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// Root
//   a
//     b
//     Root        (a directory that happens to be named Root)
//       deep
//   Root
//     c
//   A
//   xy:z?         (an FTP name as listed)
class NodePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top = nodes.AddChild(nullptr, "Root");
    a = nodes.AddChild(top, "a");
    b = nodes.AddChild(a, "b");
    innerRoot = nodes.AddChild(a, "Root");
    deep = nodes.AddChild(innerRoot, "deep");
    rootDir = nodes.AddChild(top, "Root");
    c = nodes.AddChild(rootDir, "c");
    // Added after "a", and the search that ignores case depends on that order.
    upperA = nodes.AddChild(top, "A");
    ftpName = nodes.AddChild(top, "xy:z?");
  }

  std::vector<TTreeNode*> AllNodes() const {
    std::vector<TTreeNode*> all, pending{nodes.GetFirstNode()};
    // Walks the tree with a stack. Later siblings come out first, which does not matter here
    // because each node is checked by itself.
    while (!pending.empty()) {
      TTreeNode* n = pending.back();
      pending.pop_back();
      all.push_back(n);
      for (TTreeNode* child = n->getFirstChild(); child; child = child->getNextSibling()) pending.push_back(child);
    }
    return all;
  }

  TTreeNodes nodes;
  TTreeNode *top, *a, *b, *innerRoot, *deep, *rootDir, *c, *upperA, *ftpName;
};

struct CaseRuleGuard {
  bool saved = gbCaseInsensitiveNames;
  ~CaseRuleGuard() { gbCaseInsensitiveNames = saved; }
};

}  // namespace

TEST_F(NodePathsTest, NodePathJoinsTheTextsBelowTheTop) {
  // The text of the top node is never part of a path: the top gives an empty path, and "/Root"
  // means the child of that name.
  const struct { const TTreeNode* node; QChar sep; QString path; } cases[] = {
      {nullptr, u'/', ""},          {top, u'/', ""},
      {a, u'/', "/a"},              {b, u'/', "/a/b"},
      {b, u'\\', "\\a\\b"},         {rootDir, u'/', "/Root"},
      {c, u'/', "/Root/c"},         {innerRoot, u'/', "/a/Root"},
      {deep, u'/', "/a/Root/deep"},
  };
  for (const auto& k : cases) EXPECT_EQ(S(NodePath(k.node, k.sep)), S(k.path)) << S(k.path);
}

TEST_F(NodePathsTest, FindNodeByPathFindsEveryNodeByItsOwnPath) {
  for (TTreeNode* node : AllNodes()) {
    const QString path = NodePath(node, u'/');
    // Holds only while case counts. If it were ignored, "/A" would lead to "a", the earlier
    // sibling.
    EXPECT_EQ(FindNodeByPath(nodes, path, false, nullptr), node) << S(path);
  }
}

TEST_F(NodePathsTest, FindNodeByPathComponents) {
  // The text before the first "/" is dropped and empty components are skipped. From node a, "a/b"
  // therefore looks for "b" alone and finds it, while without a start node the search begins at
  // the top, which has no child "b".
  const struct { QString path; TTreeNode* start; TTreeNode* expected; } cases[] = {
      {"", nullptr, top},
      {"", a, top},  // the empty path is always the top node
      {"/", nullptr, top},
      {"/", a, a},
      {"/a//b", nullptr, b},
      {"/a/b/", nullptr, b},
      {"a/b", a, b},  // the text before the first "/" is never a component
      {"a/b", nullptr, nullptr},
      {"nothing", a, a},
      {"/b", a, b},
      {"/missing", nullptr, nullptr},
      {"/a/missing/b", nullptr, nullptr},
  };
  for (const auto& k : cases)
    EXPECT_EQ(FindNodeByPath(nodes, k.path, false, k.start), k.expected)
        << S(k.path) << " from " << (k.start ? S(k.start->Text) : "null");
}

TEST_F(NodePathsTest, TextMatchingFollowsTheNameRule) {
  CaseRuleGuard guard;
  gbCaseInsensitiveNames = false;
  EXPECT_EQ(FindChildNodeByText(top, "A", false), upperA);
  EXPECT_EQ(FindChildNodeByText(top, "a", false), a);
  gbCaseInsensitiveNames = true;
  EXPECT_EQ(FindChildNodeByText(top, "A", false), a);  // the first in tree order

  // FTP names match in their sanitised form, both ways.
  EXPECT_EQ(FindChildNodeByText(top, "xy_z_", true), ftpName);
  // Both sides are sanitised before they are compared: "xy?z:" and the listed "xy:z?" both become
  // "xy_z_".
  EXPECT_EQ(FindChildNodeByText(top, "xy?z:", true), ftpName);
  EXPECT_EQ(FindChildNodeByText(top, "xy_z_", false), nullptr);
  EXPECT_EQ(FindNodeByPath(nodes, "/xy_z_", true, nullptr), ftpName);
  EXPECT_EQ(FindChildNodeByText(nullptr, "a", false), nullptr);
}

TEST_F(NodePathsTest, FindSiblingNodeByTextStartsAtTheGivenNode) {
  TTreeNode* d1 = nodes.AddChild(c, "d");
  TTreeNode* e = nodes.AddChild(c, "e");
  TTreeNode* d2 = nodes.AddChild(c, "d");
  // Without a start node the search begins at the first child. With one it begins there and goes
  // forward only, so "e" is not found from the second "d".
  EXPECT_EQ(FindSiblingNodeByText(c, nullptr, "d", false), d1);
  EXPECT_EQ(FindSiblingNodeByText(c, e, "d", false), d2);
  EXPECT_EQ(FindSiblingNodeByText(c, d2, "e", false), nullptr);
  EXPECT_EQ(FindSiblingNodeByText(nullptr, d1, "d", false), nullptr);
}

TEST(TreeNodes, ChildrenStayInOrderAcrossDeletes) {
  TTreeNodes nodes;
  EXPECT_EQ(nodes.GetFirstNode(), nullptr);
  TTreeNode* first = nodes.AddChild(nullptr, "first");
  TTreeNode* second = nodes.AddChild(nullptr, "second");
  EXPECT_EQ(first->getNextSibling(), second);
  EXPECT_EQ(second->getNextSibling(), nullptr);

  std::vector<TTreeNode*> kids;
  for (const char* t : {"k0", "k1", "k2", "k3"}) kids.push_back(nodes.AddChild(first, t));
  // Gives k1 a child and a grandchild, so that deleting it has to take a whole branch along.
  nodes.AddChild(nodes.AddChild(kids[1], "g"), "gg");
  // The tree counts nodes at all depths: two at the top, four kids and two below k1. A node's own
  // Count covers its direct children.
  EXPECT_EQ(nodes.Count(), 8);
  EXPECT_EQ(kids[2]->Parent(), first);
  EXPECT_EQ(first->Count(), 4);

  nodes.Delete(kids[1]);  // with its two descendants
  EXPECT_EQ(nodes.Count(), 5);
  ASSERT_EQ(first->Count(), 3);
  EXPECT_EQ(first->getFirstChild(), kids[0]);
  EXPECT_EQ(kids[0]->getNextSibling(), kids[2]);
  // The index closes up after the delete: k3 was at 3 and is now at 2.
  EXPECT_EQ(kids[3]->Index(), 2);
  EXPECT_EQ(first->Item(2), kids[3]);

  nodes.Delete(first);
  EXPECT_EQ(nodes.GetFirstNode(), second);
  EXPECT_EQ(second->Index(), 0);
  // Five nodes were left, and "first" took its three children with it.
  EXPECT_EQ(nodes.Count(), 1);
  nodes.Delete(nullptr);
  nodes.Clear();
  EXPECT_EQ(nodes.Count(), 0);
  EXPECT_EQ(nodes.GetFirstNode(), nullptr);
}

TEST(TreeNodes, OnChangeBracketsEveryChange) {
  TTreeNodes nodes;
  std::vector<std::tuple<TTreeChange, TTreeNode*, int, int>> seen;  // change, parent, index, count then
  nodes.OnChange = [&](TTreeChange change, TTreeNode* parent, int index) {
    // The count is read inside the callback, which shows whether the notice came before or after
    // the change itself.
    seen.emplace_back(change, parent, index, nodes.Count());
  };
  TTreeNode* top = nodes.AddChild(nullptr, "Root");
  nodes.AddChild(top, "x");
  TTreeNode* y = nodes.AddChild(top, "y");
  // Drops the notices from building the tree.
  seen.clear();
  nodes.AddChild(top, "z");
  nodes.Delete(y);
  nodes.Clear();
  using C = TTreeChange;
  // Starts from Root, x and y. Adding z at index 2 takes the count from 3 to 4, and deleting y at
  // index 1 takes it back to 3. Clear sends one pair for the whole tree, with no parent and index
  // -1, not a pair for each node.
  const std::vector<std::tuple<TTreeChange, TTreeNode*, int, int>> expected = {
      {C::BeforeInsert, top, 2, 3}, {C::AfterInsert, top, 2, 4}, {C::BeforeDelete, top, 1, 4},
      {C::AfterDelete, top, 1, 3},  {C::BeforeClear, nullptr, -1, 3}, {C::AfterClear, nullptr, -1, 0},
  };
  EXPECT_EQ(seen, expected);
}
