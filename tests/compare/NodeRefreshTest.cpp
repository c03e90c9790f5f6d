// A node listed anew or masked anew, and a walk over the existing tree as rescans use it.

#include "TestEngine.h"
#include "foundation/EntryList.h"
#include "foundation/NodePaths.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Both trees start out identical and are scanned once, so each test begins with the nodes Root, d
// and inner and changes the trees or options afterwards. What a node still shows from that first
// scan is then distinguishable from what a refresh brought in.
class Refresh : public testing::Test {
 protected:
  void SetUp() override {
    E.LeftTree = Left;
    E.RightTree = Right;
    for (TMemoryTree* tree : {Left.get(), Right.get()}) {
      ASSERT_TRUE(tree->AddFile(QStringLiteral("d/a.txt"), "a"));
      ASSERT_TRUE(tree->AddFile(QStringLiteral("d/b.bak"), "b"));
      ASSERT_TRUE(tree->AddDirectory(QStringLiteral("d/inner")));
    }
    E.Side(true).TypedRoot = Left->Root();
    E.Side(false).TypedRoot = Right->Root();
    E.ScanStart.UpdateNodeNames();
    E.ScanStart.ButtonStartScanClick();
    // The node exists only after the scan has built the tree, so it is looked up last.
    D = FindNodeByPath(E.Result.TreeView1.Items, QStringLiteral("/d"), false, nullptr);
    ASSERT_TRUE(D);
  }
  // Null when the left side has no list or the name is not in it. Tests call it again after each
  // refresh instead of keeping the pointer, since listing anew can replace the entries.
  const TClWin32FindData* LeftEntry(const QString& Name) {
    int index = 0;
    return D->Data->Left().Files && D->Data->Left().Files->Find(Name, index) ? EntryAt(*D->Data->Left().Files, index) : nullptr;
  }

  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  TTestEngine E;
  TTreeNode* D = nullptr;
};

}  // namespace

TEST_F(Refresh, WithoutANodeAskForOne) {
  // The expected message is registered before the call that raises it.
  E.ExpectBox(QStringLiteral("Select a node to refresh"));
  E.Scan.RefreshNode(nullptr, 5, nullptr, nullptr);
}

TEST_F(Refresh, ModeZeroChangesNothingAndModeOneOnlyNames) {
  // Added after the scan, so it can turn up in the node only if a refresh lists the directory
  // again.
  ASSERT_TRUE(Left->AddFile(QStringLiteral("d/new.txt"), "n"));
  SetFilterText(E.Options.CurrentOptionsRecord->FileFilters, QStringLiteral("*.bak"));
  E.ViewSettings.gbHideOldFiles = true;  // an age mask would now apply, but mode 1 leaves it alone
  E.Options.CurrentOptionsRecord->OldFilesAge = 1;
  E.Scan.RefreshNode(D, 0, nullptr, nullptr);
  // The filter was set after the scan, so the flag is still the scan's and mode 0 has not applied
  // the new filter.
  EXPECT_FALSE(LeftEntry(QStringLiteral("b.bak"))->IsMaskedByName);
  E.Scan.RefreshNode(D, 1, nullptr, nullptr);
  EXPECT_TRUE(LeftEntry(QStringLiteral("b.bak"))->IsMaskedByName);
  EXPECT_FALSE(LeftEntry(QStringLiteral("a.txt"))->IsMaskedByName);
  EXPECT_FALSE(LeftEntry(QStringLiteral("a.txt"))->IsMaskedByAge);
  EXPECT_EQ(LeftEntry(QStringLiteral("new.txt")), nullptr);  // nothing was listed
  // Mode 2 applies the age mask to the entries already held; with a limit of one day a.txt is far
  // too old.
  E.Scan.RefreshNode(D, 2, nullptr, nullptr);
  EXPECT_TRUE(LeftEntry(QStringLiteral("a.txt"))->IsMaskedByAge);  // the generated times lie in 1601
}

TEST_F(Refresh, ModeFiveListsAnewAndKnowsGoneFromUnreadable) {
  std::unique_ptr<TSortStringList> dirsLeft(TListingCollector::NewSubDirList());
  std::unique_ptr<TSortStringList> dirsRight(TListingCollector::NewSubDirList());
  // Set only now, so that the scan in SetUp could still fill the right side's list, which the
  // refresh then has to drop.
  ASSERT_TRUE(Right->SetListingFails(QStringLiteral("d")));
  TFileSpaceMemory left(Left);
  // The contents go first, because the directory itself is removed by a call for empty
  // directories.
  ASSERT_TRUE(left.DeleteFile(QStringLiteral("mem://left/d/a.txt"), Left->Root()));
  ASSERT_TRUE(left.DeleteFile(QStringLiteral("mem://left/d/b.bak"), Left->Root()));
  ASSERT_TRUE(left.DeleteEmptyDir(QStringLiteral("mem://left/d/inner"), Left->Root()));
  ASSERT_TRUE(left.DeleteEmptyDir(QStringLiteral("mem://left/d"), Left->Root()));
  E.Scan.RefreshNode(D, 5, dirsLeft.get(), dirsRight.get());
  EXPECT_EQ(D->Data->Left().Files.List(), nullptr);  // gone on the left
  // List() is null on both sides, so this flag alone tells a directory that is gone from one that
  // could not be read.
  EXPECT_FALSE(D->Data->Left().Files.NotListable());
  EXPECT_EQ(dirsLeft->Count(), 0);
  EXPECT_EQ(D->Data->Right().Files.List(), nullptr);  // there on the right, but unknown
  EXPECT_TRUE(D->Data->Right().Files.NotListable());
  // The unknown side decides: the node counts as not listable, not as present on the right only.
  EXPECT_EQ(NodePresenceStatus(D), dsNotListable);
}

TEST_F(Refresh, AWalkOverTheExistingTreeListsOnlyWhenAsked) {
  TTreeNode* root = E.Result.TreeView1.Items.GetFirstNode();
  // The lists in memory do not know this file. Mode 0 therefore still finds everything clean,
  // while mode 5 adds dsRightOnly to the dsClean of the files that match.
  ASSERT_TRUE(Right->AddFile(QStringLiteral("d/inner/late.txt"), "late"));
  // Mode 0: the existing lists are compared again, nothing is listed.
  EXPECT_EQ(E.Scan.ProcessMemDir(QString(), root, false, nullptr, nullptr, 0), dsClean);
  // Mode 5: each existing child is listed anew on the way.
  EXPECT_EQ(E.Scan.ProcessMemDir(QString(), root, false, nullptr, nullptr, 5), dsClean | dsRightOnly);
  EXPECT_EQ(E.Result.TreeView1.Items.Count(), 3);  // Root, d, inner: no new nodes
  // late.txt is the only file in inner, so this directory yields dsRightOnly without dsClean.
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QStringLiteral("/d/inner"), nullptr, true, nullptr), dsRightOnly);
}

TEST_F(Refresh, AWalkWithFreshListsAddsNewDirectoriesInOrder) {
  TTreeNode* root = E.Result.TreeView1.Items.GetFirstNode();
  ASSERT_TRUE(Right->AddFile(QStringLiteral("a-new/x"), "x"));  // sorts before "d" under any rule
  ASSERT_TRUE(Left->AddFile(QStringLiteral("z-new/y"), "y"));
  std::unique_ptr<TSortStringList> dirsLeft(TListingCollector::NewSubDirList());
  std::unique_ptr<TSortStringList> dirsRight(TListingCollector::NewSubDirList());
  // Fills both lists with the root's current subdirectories, which the walk below merges with the
  // existing nodes. It has to run first, as the walk itself uses mode 0 and does not list the root
  // again.
  E.Scan.RefreshNode(root, 5, dirsLeft.get(), dirsRight.get());
  EXPECT_EQ(E.Scan.ProcessMemDir(QString(), root, true, dirsLeft.get(), dirsRight.get(), 0),
            dsClean | dsLeftOnly | dsRightOnly);
  QStringList children;
  for (int i = 0; i < root->Count(); ++i) {
    children << root->Item(i)->Text;
    // Each node's own index has to agree with its position, also for "d", which moves from 0 to 1
    // when "a-new" is inserted before it.
    EXPECT_EQ(root->Item(i)->Index(), i);
  }
  EXPECT_EQ(children, (QStringList{QStringLiteral("a-new"), QStringLiteral("d"), QStringLiteral("z-new")}));
  EXPECT_EQ(FindNodeByPath(E.Result.TreeView1.Items, QStringLiteral("/a-new"), false, nullptr)->ImageIndex,
            csRightOnly);
}

TEST_F(Refresh, SubdirectoryListsOutOfOrderFailTheWalk) {
  TTreeNode* root = E.Result.TreeView1.Items.GetFirstNode();
  ASSERT_TRUE(Left->AddFile(QStringLiteral("a-new/x"), "x"));
  // As a list sorted under another rule than the comparison's would hold them: "d" before "a-new".
  TSortStringList dirsLeft;
  // This list is built directly and not by NewSubDirList, so it is told here to free the entries
  // added to it.
  dirsLeft.OwnsObjects = true;
  for (const char* name : {"d", "a-new"})
    AddEntry(&dirsLeft, MakeEntry(QString::fromLatin1(name), 0, 0, FILE_ATTRIBUTE_DIRECTORY));
  std::unique_ptr<TSortStringList> dirsRight(TListingCollector::NewSubDirList());
  AddEntry(dirsRight.get(), MakeEntry(QStringLiteral("d"), 0, 0, FILE_ATTRIBUTE_DIRECTORY));
  // The macro passes only if the walk reports exactly one non-fatal failure containing this text.
  // "d" is merged first, and "a-new" after it breaks the ascending order that the merge of the two
  // sides relies on.
  EXPECT_NONFATAL_FAILURE(E.Scan.ProcessMemDir(QString(), root, true, &dirsLeft, dirsRight.get(), 0),
                          "merge order: \"d\" does not come before \"a-new\"");
}
