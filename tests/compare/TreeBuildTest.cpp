// The tree built from hand-made fetch records: one node per directory pair whatever order and
// however many records the threads handed over, the sides' lists, times and markers.

#include "TestEngine.h"
#include "foundation/EntryList.h"
#include "foundation/NodePaths.h"

#include <algorithm>
#include <random>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// What a record made by Add says of its directory: a Listed one brings a file list, NotListable
// and GivenAway each set their own flag and bring no list, and EmptyRoot brings neither list nor
// flag.
enum TKind { Listed, NotListable, GivenAway, EmptyRoot };

class TreeBuild : public testing::Test {
 protected:
  // A record of Path ("" for the root, else "/a/b") on Side; a listed one holds one file named
  // after Tag, so tests can tell which record's list a node took.
  void Add(TPositionType Side, const QString& Path, TKind Kind, const QString& Tag = QString(), double Seconds = 0) {
    auto record = std::make_unique<TDiskInfo>(Side);
    record->FFullPath = Path;
    // Splitting an empty string would give a list of one empty part, so the root gets an empty
    // list instead; "/a/b" gives the parts "a" and "b".
    record->FFullPathForSorting = Path.isEmpty() ? QStringList() : Path.mid(1).split(u'/');
    record->FDirName = Path.mid(Path.lastIndexOf(u'/') + 1);
    // The parent of "/a/b" is "/a", and that of "/a" is the empty path, which is how the root's
    // record is named.
    record->FParentPath = Path.left(std::max<qsizetype>(Path.lastIndexOf(u'/'), 0));
    if (!Path.isEmpty()) {
      record->FAttr = 0x10;
      record->FFileTime = TestTime(Seconds);
      // One second before the write time, so a build that mixed up the two times would show.
      record->FCreationTime = TestTime(Seconds - 1);
    }
    if (Kind == Listed) {
      // Made even without a Tag: a directory listed as empty has a list with no entries, while a
      // side without a list prints as "absent".
      record->FFileList.reset(NewEntryList());
      if (!Tag.isEmpty()) AddEntry(record->FFileList.get(), MakeEntry(Tag, 1, 0));
    }
    record->FNotListable = Kind == NotListable;
    record->FGivenAway = Kind == GivenAway;
    // Records queue in the order of the Add calls, which lets a test play any order of hand-over.
    E.Side(Side == ptLeft).Collected.push_back(std::move(record));
  }
  void Roots() {
    Add(ptLeft, QString(), Listed);
    Add(ptRight, QString(), Listed);
  }

  static QString SideShape(const TSortStringList* Files, bool NotListable) {
    // The flag is looked at before the list, and a node holding both prints a text that no test
    // expects, so such a mix fails whichever test meets it.
    if (NotListable) return Files ? QStringLiteral("listed+unknown?") : QStringLiteral("unknown");
    if (!Files) return QStringLiteral("absent");
    return Files->Count() ? EntryAt(*Files, 0)->Win32FindData.cFileName : QStringLiteral("listed");
  }
  // One line per node in pre-order: path (top-level nodes other than "Root" in brackets), then
  // each side: the tag of its list, "listed" (no tag), "unknown" or "absent".
  QString Shape() {
    QString out;
    std::function<void(const TTreeNode*)> walk = [&](const TTreeNode* node) {
      // The root's own path is empty and becomes "/" below; a stray top-level node "q" prints as
      // "[q]", so it can't pass for a child of the root.
      const QString path = node->Parent() || node->Text == u"Root" ? NodePath(node, u'/') : u'[' + node->Text + u']';
      out += (path.isEmpty() ? QStringLiteral("/") : path) + u' ' +
             SideShape(node->Data->Left().Files.List(), node->Data->Left().Files.NotListable()) + u' ' +
             SideShape(node->Data->Right().Files.List(), node->Data->Right().Files.NotListable()) + u' ' +
             QString::number(node->ImageIndex) + u'\n';
      for (int i = 0; i < node->Count(); ++i) walk(node->Item(i));
    };
    // Walks the top-level siblings too, since a record without a parent ends up beside the root
    // and not under it.
    for (const TTreeNode* node = E.Result.TreeView1.Items.GetFirstNode(); node; node = node->getNextSibling())
      walk(node);
    return out;
  }
  // Building must use up both sides' queues; a record left behind would leak into the next build
  // of the same test.
  QString Build() {
    E.Scan.AddCollectedNodesToTreeView();
    EXPECT_TRUE(E.Side(true).Collected.empty() && E.Side(false).Collected.empty());
    return Shape();
  }
  TTreeNode* Node(const QString& Path) { return FindNodeByPath(E.Result.TreeView1.Items, Path, false, nullptr); }

  TTestEngine E;
};

}  // namespace

TEST_F(TreeBuild, ADirectoryOnBothSidesIsOneNodeWithBothSidesData) {
  Roots();
  // The right record is queued first and the times differ by side (20 and 10), so data landing on
  // the wrong side is noticed.
  Add(ptRight, QStringLiteral("/a"), Listed, QStringLiteral("r"), 20);
  Add(ptLeft, QStringLiteral("/a"), Listed, QStringLiteral("l"), 10);
  EXPECT_EQ(Build(), QStringLiteral("/ listed listed 28\n/a l r 28\n"));
  const TBothDirInfo* a = Node(QStringLiteral("/a"))->Data;
  EXPECT_EQ(a->Left().Time, TestTime(10));
  EXPECT_EQ(a->Right().Time, TestTime(20));
  // Both creation times, whichever side's record came first.
  EXPECT_EQ(a->Left().Creation, TestTime(9));
  EXPECT_EQ(a->Right().Creation, TestTime(19));
  EXPECT_EQ(a->Left().Attr, 0x10u);
  EXPECT_EQ(a->Right().Attr, 0x10u);
  const TBothDirInfo* root = E.Result.TreeView1.Items.GetFirstNode()->Data;
  // Add gives a root record no attributes or times, so the root node must keep zero and the null
  // time.
  EXPECT_EQ(root->Left().Attr, 0u);
  EXPECT_EQ(root->Left().Time, NullFileTime);
}

TEST_F(TreeBuild, EveryThreadsRootRecordMakesOneRoot) {
  Add(ptLeft, QString(), EmptyRoot);
  Add(ptLeft, QString(), Listed, QStringLiteral("root-file"));
  Add(ptLeft, QString(), EmptyRoot);
  Add(ptRight, QString(), EmptyRoot);
  Add(ptRight, QString(), NotListable);
  // A record that knows something beats the empty ones around it, before or after: the left keeps
  // its list, the right its unknown mark.
  EXPECT_EQ(Build(), QStringLiteral("/ root-file unknown 28\n"));
  EXPECT_EQ(E.Result.TreeView1.Items.Count(), 1);
}

TEST_F(TreeBuild, ADirectoryTakenOverGetsTheTakersListInEitherOrder) {
  for (const bool takerFirst : {false, true}) {
    // Both rounds share one engine, so the first round's tree has to go before the second is
    // built.
    E.ScanStart.ClearResults(true);
    Roots();
    if (takerFirst) Add(ptLeft, QStringLiteral("/a"), Listed, QStringLiteral("taker"));
    Add(ptLeft, QStringLiteral("/a"), GivenAway);
    if (!takerFirst) Add(ptLeft, QStringLiteral("/a"), Listed, QStringLiteral("taker"));
    // The given-away record must leave no trace, neither an unknown mark nor a second node.
    EXPECT_EQ(Build(), QStringLiteral("/ listed listed 28\n/a taker absent 28\n")) << takerFirst;
  }
}

TEST_F(TreeBuild, ParentsAreFoundWhateverTheHandOverOrder) {
  // Names chosen to upset a plain text sort: "." comes before "/", so "/a.x" would fall between
  // "/a" and "/a/b" and split a directory from its subtree. "/B" and "/b" differ in case only and
  // must stay two nodes.
  const QStringList paths = {QStringLiteral("/a"),      QStringLiteral("/a/b"),   QStringLiteral("/a/b/c"),
                             QStringLiteral("/a/d"),    QStringLiteral("/B"),     QStringLiteral("/B/a"),
                             QStringLiteral("/a/b/c/e"), QStringLiteral("/b"),    QStringLiteral("/a.x"),
                             QStringLiteral("/a/b.y")};
  std::vector<std::pair<TPositionType, QString>> records;
  for (const QString& path : paths) {
    records.emplace_back(ptLeft, path);
    records.emplace_back(ptRight, path);
  }
  // A fixed seed, so a failing order comes back on the next run.
  std::mt19937 random(5);
  std::shuffle(records.begin(), records.end(), random);
  Roots();
  for (const auto& [side, path] : records) Add(side, path, Listed);
  Build();
  // The root plus ten paths makes 11 nodes, though 22 records were queued besides the roots'.
  EXPECT_EQ(E.Result.TreeView1.Items.Count(), 1 + paths.size());
  for (const QString& path : paths) {
    const TTreeNode* node = Node(path);
    ASSERT_TRUE(node) << path.toStdString();
    EXPECT_EQ(NodePath(node, u'/'), path);
    EXPECT_TRUE(node->Data->Left().Files && node->Data->Right().Files.List()) << path.toStdString();
  }
  // Siblings in the order of the comparison's name comparer, as the second stage merges them.
  std::function<void(const TTreeNode*)> check = [&](const TTreeNode* node) {
    // Strictly less, so two siblings with equal names fail as well as two in the wrong order.
    for (int i = 1; i < node->Count(); ++i)
      EXPECT_LT(E.gNameCompare(node->Item(i - 1)->Text, node->Item(i)->Text), 0) << NodePath(node, u'/').toStdString();
    for (int i = 0; i < node->Count(); ++i) check(node->Item(i));
  };
  check(E.Result.TreeView1.Items.GetFirstNode());
}

TEST_F(TreeBuild, ASideNotListedIsUnknownWithItsSubtree) {
  Roots();
  Add(ptLeft, QStringLiteral("/x"), NotListable);
  Add(ptRight, QStringLiteral("/x"), Listed, QStringLiteral("rx"));
  Add(ptRight, QStringLiteral("/x/y"), Listed, QStringLiteral("ry"));
  Add(ptRight, QStringLiteral("/z"), Listed, QStringLiteral("rz"));
  // A directory queued when its thread had to finish: found, never listed.
  Add(ptLeft, QStringLiteral("/q"), NotListable);
  // "/x/y" has no left record, yet its left side is unknown because "/x" could not be listed
  // there; "/z" is absent on the left because its parent, the root, was listed without it.
  EXPECT_EQ(Build(), QStringLiteral("/ listed listed 28\n"
                                    "/q unknown absent 28\n"
                                    "/x unknown rx 28\n"
                                    "/x/y unknown ry 28\n"
                                    "/z absent rz 28\n"));
}

TEST_F(TreeBuild, ARecordWithoutParentIsNotListableBesideTheRoot) {
  Roots();
  Add(ptLeft, QStringLiteral("/p/q"), Listed, QStringLiteral("lost"));
  // There is no record for "/p", so "q" goes to the top level with both sides unknown, and even
  // the list it brought ("lost") is not shown.
  EXPECT_EQ(Build(), QStringLiteral("/ listed listed 28\n[q] unknown unknown 28\n"));
}

TEST_F(TreeBuild, TheSecondStageComparesTheBuiltTree) {
  // These trees stay empty: the names compared below come from the queued records alone.
  auto left = std::make_shared<TMemoryTree>(QStringLiteral("mem://l"));
  auto right = std::make_shared<TMemoryTree>(QStringLiteral("mem://r"));
  E.LeftTree = left;
  E.RightTree = right;
  E.UseRoots(left->Root(), right->Root());
  E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = true;
  Roots();
  // Both entries called "same" have size 1 and the same time, hence Clean; "/b" exists on the
  // right only.
  Add(ptLeft, QStringLiteral("/a"), Listed, QStringLiteral("same"));
  Add(ptRight, QStringLiteral("/a"), Listed, QStringLiteral("same"));
  Add(ptRight, QStringLiteral("/b"), Listed, QStringLiteral("new"));
  E.Scan.AddCollectedNodesToTreeView();
  E.Scan.CompareTreesSingleThreaded();  // "Multi-threaded" is ticked and the tree filled: the second stage
  EXPECT_EQ(DumpTree(E), QStringLiteral("Root 6\n"
                                        "  a 5\n"
                                        "    same: Clean\n"
                                        "  b 4\n"
                                        "    new: Right Only\n"));
}

TEST_F(TreeBuild, RecordsOutOfPathOrderFailTheBuild) {
  Roots();
  Add(ptLeft, QStringLiteral("/b"), Listed);
  Add(ptLeft, QStringLiteral("/a"), Listed);
  // Calls the inner step directly on the raw queue, since the whole build copes with any order, as
  // the shuffled test shows. The macro passes only if this one call reports exactly one nonfatal
  // failure with this text.
  EXPECT_NONFATAL_FAILURE(E.Scan.CollectedListToTreeView(E.Side(true).Collected),
                          "tree build order: \"/b\" does not come before \"/a\"");
}
