// Sorting a node's children in place.

#include "foundation/TreeNodes.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(TreeNodesSort, ChildrenOnlyStableWithIndexesAndNotification) {
  TTreeNodes nodes;
  TTreeNode* top = nodes.AddChild(nullptr, QStringLiteral("Root"));
  for (const char* text : {"c", "a", "b", "a"}) nodes.AddChild(top, QString::fromLatin1(text));
  TTreeNode* firstA = top->Item(1);
  TTreeNode* c = top->Item(0);
  nodes.AddChild(c, QStringLiteral("z"));
  nodes.AddChild(c, QStringLiteral("y"));
  std::vector<std::pair<TTreeChange, TTreeNode*>> seen;
  nodes.OnChange = [&](TTreeChange Change, TTreeNode* Parent, int Index) {
    EXPECT_EQ(Index, -1);
    seen.emplace_back(Change, Parent);
  };
  nodes.SortChildren(top, [](const TTreeNode* a, const TTreeNode* b) { return a->Text < b->Text; });
  QStringList texts;
  for (int i = 0; i < top->Count(); ++i) {
    texts << top->Item(i)->Text;
    EXPECT_EQ(top->Item(i)->Index(), i);
  }
  EXPECT_EQ(texts, (QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  EXPECT_EQ(top->Item(0), firstA);                       // stable
  EXPECT_EQ(c->Item(0)->Text, QStringLiteral("z"));      // not recursive
  EXPECT_EQ(c->getNextSibling(), nullptr);
  EXPECT_EQ(nodes.Count(), 7);
  const std::vector<std::pair<TTreeChange, TTreeNode*>> expected = {{TTreeChange::BeforeSort, top},
                                                                    {TTreeChange::AfterSort, top}};
  EXPECT_EQ(seen, expected);
}
