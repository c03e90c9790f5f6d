// Parts of the result tree walked again between scans: new and vanished directories, the node's
// own status, the selection, and F5 without monitors.

#include "TestEngine.h"
#include "foundation/NodePaths.h"

#include <gtest/gtest.h>

namespace {

// Scans two memory trees that hold the same seven files, so a test starts from a result tree in
// which both sides agree. A test then changes Left, Right or the node data and refreshes part of
// the tree.
class Rescan : public testing::Test {
 protected:
  void SetUp() override {
    E.LeftTree = Left;
    E.RightTree = Right;
    for (TMemoryTree* tree : {Left.get(), Right.get()})
      for (const char* path : {"d1/a.txt", "d2/b.txt", "d2/sub/c.txt", "d3/d.txt", "d3/keep/e.txt", "d3/keep/gone/f.txt",
                               "d3/inner/g.txt"})
        ASSERT_TRUE(tree->AddFile(QString::fromLatin1(path), "x"));
    E.Side(true).TypedRoot = Left->Root();
    E.Side(false).TypedRoot = Right->Root();
    E.ScanStart.UpdateNodeNames();
    E.ScanStart.ButtonStartScanClick();
    // The root plus d1, d2, d2/sub, d3, d3/keep, d3/keep/gone and d3/inner make eight nodes; the
    // counts in the tests start from this.
    ASSERT_EQ(E.Result.TreeView1.Items.Count(), 8);
  }
  TTreeNode* Node(const QString& Path) { return FindNodeByPath(E.Result.TreeView1.Items, Path, false, nullptr); }
  // Deletes a directory from both memory trees and leaves the result tree as it was. It works
  // depth first, because DeleteEmptyDir can succeed only once the children are gone.
  void Remove(const QString& Path) {
    for (const auto& tree : {Left, Right}) {
      TFileSpaceMemory space(tree);
      std::function<void(const QString&)> remove = [&](const QString& path) {
        WIN32_FIND_DATAW data;
        QString md5;
        const QString full = tree->Root() + u'/' + path;
        std::vector<QString> names;
        // The names are gathered and the find handle closed before deleting starts, so the listing
        // is not walked while its entries disappear.
        const TFindHandle h = space.FileNameFindFirst(full + QStringLiteral("/*.*"), tree->Root(), data, md5, false);
        if (h != INVALID_FIND_HANDLE) {
          do
            if (data.cFileName != u"." && data.cFileName != u"..") names.push_back(data.cFileName);
          while (space.FileNameFindNext(h, data, md5));
          space.FileNameFindClose(h);
        }
        // A name that DeleteFile refuses is taken for a subdirectory and removed by the same
        // lambda, with the path still relative to the root.
        for (const QString& name : names)
          if (!space.DeleteFile(full + u'/' + name, tree->Root())) remove(path + u'/' + name);
        ASSERT_TRUE(space.DeleteEmptyDir(full, tree->Root())) << full.toStdString();
      };
      remove(Path);
    }
  }

  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  TTestEngine E;
};

}  // namespace

TEST_F(Rescan, APairGoneFromBothSidesGoesAndItsSiblingsStay) {
  Remove(QStringLiteral("d2"));
  // The node can still be found here, since Remove touched the memory trees and not the result
  // tree.
  E.Result.TreeView1.Selected = Node(QStringLiteral("/d2"));
  E.Changes.ViewRefresh1Click();  // F5: no monitors, so the selected directory is listed again
  EXPECT_EQ(Node(QStringLiteral("/d2")), nullptr);
  // Eight nodes less d2 and d2/sub.
  EXPECT_EQ(E.Result.TreeView1.Items.Count(), 6);
  EXPECT_EQ(DumpTree(E), QStringLiteral("Root 5\n"
                                        "  d1 5\n"
                                        "    a.txt: Clean\n"
                                        "  d3 5\n"
                                        "    d.txt: Clean\n"
                                        "    inner 5\n"
                                        "      g.txt: Clean\n"
                                        "    keep 5\n"
                                        "      e.txt: Clean\n"
                                        "      gone 5\n"
                                        "        f.txt: Clean\n"));
  EXPECT_EQ(E.Result.TreeView1.Selected, nullptr);  // the selected node went
  EXPECT_EQ(E.StatusLine.gLastStatusText, QStringLiteral("Ready"));
}

TEST_F(Rescan, FreshListsAddNewDirectoriesAndDropVanishedOnesAtAnyDepth) {
  // The file exists on the right alone, so d3/new must appear as a one-sided directory. The two
  // removals take a child of d3 and a grandchild, to cover both depths.
  ASSERT_TRUE(Right->AddFile(QStringLiteral("d3/new/n.txt"), "n"));
  Remove(QStringLiteral("d3/inner"));
  Remove(QStringLiteral("d3/keep/gone"));
  TTreeNode* d3 = Node(QStringLiteral("/d3"));
  E.Result.TreeView1.Selected = d3;
  E.Changes.ViewRefresh1Click();
  // d3 is the last directory under the root, so the text from its line to the end is its whole
  // subtree.
  EXPECT_EQ(DumpTree(E).mid(DumpTree(E).indexOf(QStringLiteral("  d3"))), QStringLiteral("  d3 6\n"
                                                                                       "    d.txt: Clean\n"
                                                                                       "    keep 5\n"
                                                                                       "      e.txt: Clean\n"
                                                                                       "    new 4\n"
                                                                                       "      n.txt: Right Only\n"));
  EXPECT_EQ(E.Result.TreeView1.Selected, d3);
  EXPECT_EQ(E.Result.TreeView1.Items.GetFirstNode()->ImageIndex, csSomethingDifferent);  // carried up
  for (int i = 0; i < d3->Count(); ++i) EXPECT_FALSE(d3->Item(i)->Data->Present);  // marks cleared for the next rescan
}

TEST_F(Rescan, ARefreshedSubtreeShowsTheNodesOwnFreshStatus) {
  TTreeNode* d1 = Node(QStringLiteral("/d1"));
  ASSERT_EQ(d1->ImageIndex, csClean);
  ASSERT_TRUE(Right->AddFile(QStringLiteral("d1/later.txt"), "l"));
  // d1 has no subdirectories, so its new image has to come from its own file lists.
  E.Scan.RefreshSubtree(d1, 5);
  EXPECT_EQ(d1->ImageIndex, csSomethingDifferent);
  EXPECT_EQ(E.Result.TreeView1.Items.GetFirstNode()->ImageIndex, csSomethingDifferent);
}

TEST_F(Rescan, ARescanWithoutListsKeepsWhatIsThereAndDropsWhatIsNot) {
  // A file operation's view of a directory both sides have lost (its lists emptied by hand).
  TTreeNode* sub = Node(QStringLiteral("/d2/sub"));
  // The memory trees still hold d2/sub. A rescan that listed directories again would find sub and
  // keep it, so the node's disappearance shows that the lists in the nodes decided.
  sub->Data->Left().Files.MakeAbsent();
  sub->Data->Right().Files.MakeAbsent();
  E.Scan.RescanSubtree(Node(QStringLiteral("/d2")), 0, false, nullptr, nullptr);
  EXPECT_EQ(Node(QStringLiteral("/d2/sub")), nullptr);
  EXPECT_NE(Node(QStringLiteral("/d2")), nullptr);
  EXPECT_EQ(E.Result.TreeView1.Items.Count(), 7);
}

TEST_F(Rescan, HasSelectedAncestor) {
  E.Result.TreeView1.Selected = Node(QStringLiteral("/d3"));
  EXPECT_FALSE(E.Scan.HasSelectedAncestor(E.Result.TreeView1.Items.GetFirstNode()));  // no parent
  EXPECT_FALSE(E.Scan.HasSelectedAncestor(Node(QStringLiteral("/d3"))));
  // gone lies two levels below the selected d3, so the search has to climb past the direct parent.
  EXPECT_TRUE(E.Scan.HasSelectedAncestor(Node(QStringLiteral("/d3/keep/gone"))));
  EXPECT_FALSE(E.Scan.HasSelectedAncestor(Node(QStringLiteral("/d2/sub"))));
}
