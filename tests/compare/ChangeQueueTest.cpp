// Changes queued by the directory monitors and by drag moves, applied to the tree by the refresh
// command and its timer tick, and held back while a walk of the tree is under way.

#include "TestEngine.h"
#include "foundation/EntryList.h"
#include "foundation/NameFilters.h"
#include "foundation/NodePaths.h"
#include "support/QStringPrint.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Counts the file list's rebuilds.
class TQueueEngine : public TTestEngine {
 public:
  int Rebuilds = 0;
  bool LastKeepView = false;

 protected:
  void RebuildFileList(bool KeepView) override {
    ++Rebuilds;
    LastKeepView = KeepView;
  }
};

class ChangeQueue : public testing::Test {
 protected:
  void SetUp() override {
    E.LeftTree = Left;
    E.RightTree = Right;
    for (TMemoryTree* tree : {Left.get(), Right.get()}) {
      ASSERT_TRUE(tree->AddFile(QStringLiteral("d/a.txt"), "a"));
      ASSERT_TRUE(tree->AddFile(QStringLiteral("d/inner/b.txt"), "b"));
    }
    ASSERT_TRUE(Left->AddFile(QStringLiteral("lonly/sub/c.txt"), "c"));
    ASSERT_TRUE(Right->AddFile(QStringLiteral("unreadable/e.txt"), "e"));
    ASSERT_TRUE(Left->AddDirectory(QStringLiteral("unreadable")));
    ASSERT_TRUE(Right->SetListingFails(QStringLiteral("unreadable")));
    E.Side(true).TypedRoot = Left->Root();
    E.Side(false).TypedRoot = Right->Root();
    E.ScanStart.UpdateNodeNames();
    E.ScanStart.ButtonStartScanClick();
    ASSERT_EQ(E.Result.TreeView1.Items.Count(), 6);
  }

  static TModificationInfo* Record(TTypeOfModification Type, const QString& Name, std::int64_t Size = 1,
                                   double Seconds = 0, bool IsDir = false) {
    auto* info = new TModificationInfo;
    info->TypeOfModification = Type;
    info->IsDir = IsDir;
    if (Type != TOM_Removed) {
      std::unique_ptr<TClWin32FindData> entry(MakeEntry(Name, Size, Seconds, IsDir ? 0x10 : 0x20));
      info->Win32FindData = entry->Win32FindData;
    } else {
      info->Win32FindData.cFileName = Name;
    }
    return info;
  }
  // One monitor batch of one record on a side; Path below the side's root.
  void Queue(bool IsLeft, const QString& Path, TModificationInfo* Info) {
    TSortStringList batch;
    batch.OwnsObjects = true;
    batch.AddObject((IsLeft ? Left : Right)->Root() + Path, Info);
    E.Side(IsLeft).Monitor.OnWatchedTreeChange(nullptr, batch);
  }
  void Tick() { E.Changes.ViewRefresh1Click(&E.ViewSettings.RefreshTimer); }
  TTreeNode* Node(const QString& Path) { return FindNodeByPath(E.Result.TreeView1.Items, Path, false, nullptr); }
  static TClWin32FindData* Entry(const TSortStringList* Files, const QString& Name) {
    int index = 0;
    return Files && Files->Find(Name, index) ? EntryAt(*Files, index) : nullptr;
  }

  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  TQueueEngine E;
};

}  // namespace

// A change whose find data does not name the entry of its path (a file seen while it had no
// name, or gone before it was looked at) makes no entry: the folder's side is listed again.
TEST_F(ChangeQueue, AChangeThatDoesNotNameItsEntryListsTheFolderAgain) {
  TTreeNode* d = Node(QStringLiteral("/d"));
  ASSERT_TRUE(Right->AddFile(QStringLiteral("d/linked.txt"), "12345"));
  for (const TTypeOfModification type : {TOM_Rewritten, TOM_Added}) {
    TModificationInfo* unnamed = Record(type, QStringLiteral("#11297063"));
    unnamed->Win32FindData = WIN32_FIND_DATAW();
    Queue(false, QStringLiteral("/d/#11297063"), unnamed);
  }
  Queue(false, QStringLiteral("/d/other.txt"), Record(TOM_Added, QStringLiteral("elsewhere.txt")));
  Tick();
  const TSortStringList* files = d->Data->Right().Files.List();
  ASSERT_TRUE(files);
  QStringList names;
  for (int i = 0; i < files->Count(); ++i) names << EntryAt(*files, i)->Win32FindData.cFileName;
  EXPECT_EQ(names, (QStringList{"a.txt", "linked.txt"}));
  EXPECT_EQ(Entry(files, QStringLiteral("linked.txt"))->Win32FindData.fileSize(), 5);
}

TEST_F(ChangeQueue, ATickWithNothingQueuedChangesNothing) {
  const QString before = DumpTreeData(E);
  E.SetStatusText(QStringLiteral("something"));
  Tick();
  EXPECT_EQ(DumpTreeData(E), before);
  EXPECT_EQ(E.StatusLine.gLastStatusText, QStringLiteral("Ready"));
  EXPECT_EQ(E.Rebuilds, 0);
}

TEST_F(ChangeQueue, FileChangesUpdateTheEntryLists) {
  SetFilterText(E.Options.CurrentOptionsRecord->FileFilters, QStringLiteral("*.bak"));
  TTreeNode* d = Node(QStringLiteral("/d"));
  E.Result.TreeView1.Selected = d;
  Queue(true, QStringLiteral("/d/new.bak"), Record(TOM_Added, QStringLiteral("new.bak"), 5, 10));
  Tick();
  const TClWin32FindData* added = Entry(d->Data->Left().Files.List(), QStringLiteral("new.bak"));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->Win32FindData.fileSize(), 5);
  EXPECT_TRUE(added->IsMaskedByName);  // masked as a scan masks it
  EXPECT_TRUE(added->FContentsReadable);
  EXPECT_EQ(E.Rebuilds, 1);  // the shown folder changed
  EXPECT_TRUE(E.LastKeepView);
  EXPECT_EQ(E.Side(true).Modifications.Count(), 0);

  // A rewrite that changes nothing keeps the entry and its digest; one that does clears the digest.
  TClWin32FindData* a = Entry(d->Data->Left().Files.List(), QStringLiteral("a.txt"));
  a->FMD5 = QStringLiteral("digest");
  auto* same = Record(TOM_Rewritten, QStringLiteral("a.txt"));
  same->Win32FindData = a->Win32FindData;
  Queue(true, QStringLiteral("/d/a.txt"), same);
  Tick();
  EXPECT_EQ(Entry(d->Data->Left().Files.List(), QStringLiteral("a.txt"))->FMD5, QStringLiteral("digest"));
  Queue(true, QStringLiteral("/d/a.txt"), Record(TOM_Rewritten, QStringLiteral("a.txt"), 9));
  Tick();
  EXPECT_EQ(Entry(d->Data->Left().Files.List(), QStringLiteral("a.txt"))->FMD5, QString());
  EXPECT_EQ(Entry(d->Data->Left().Files.List(), QStringLiteral("a.txt"))->Win32FindData.fileSize(), 9);

  // Removed, then made again: a new entry.
  Queue(true, QStringLiteral("/d/a.txt"), Record(TOM_Removed, QStringLiteral("a.txt")));
  Tick();
  EXPECT_EQ(Entry(d->Data->Left().Files.List(), QStringLiteral("a.txt")), nullptr);
  Queue(true, QStringLiteral("/d/a.txt"), Record(TOM_Added, QStringLiteral("a.txt"), 3));
  Tick();
  ASSERT_TRUE(Entry(d->Data->Left().Files.List(), QStringLiteral("a.txt")));
  EXPECT_EQ(Entry(d->Data->Left().Files.List(), QStringLiteral("a.txt"))->Win32FindData.fileSize(), 3);
  // A change elsewhere does not rebuild the shown list.
  const int rebuilds = E.Rebuilds;
  Queue(false, QStringLiteral("/d/inner/x.txt"), Record(TOM_Added, QStringLiteral("x.txt")));
  Tick();
  EXPECT_EQ(E.Rebuilds, rebuilds);
  EXPECT_TRUE(Entry(Node(QStringLiteral("/d/inner"))->Data->Right().Files.List(), QStringLiteral("x.txt")));
}

TEST_F(ChangeQueue, AFileChangeGivesItsFolderAndTheFoldersAboveTheirNewImages) {
  TTreeNode* d = Node(QStringLiteral("/d"));
  TTreeNode* inner = Node(QStringLiteral("/d/inner"));
  E.Result.TreeView1.Selected = Node(QString());  // the changed folder is not the one shown
  ASSERT_EQ(inner->ImageIndex, csClean);
  ASSERT_EQ(d->ImageIndex, csClean);
  Queue(true, QStringLiteral("/d/inner/new.txt"), Record(TOM_Added, QStringLiteral("new.txt")));
  Tick();
  EXPECT_EQ(inner->ImageIndex, csSomethingDifferent);
  EXPECT_EQ(d->ImageIndex, csSomethingDifferent);
  Queue(true, QStringLiteral("/d/inner/new.txt"), Record(TOM_Removed, QStringLiteral("new.txt")));
  Tick();
  EXPECT_EQ(inner->ImageIndex, csClean);
  EXPECT_EQ(d->ImageIndex, csClean);
  Queue(false, QStringLiteral("/d/inner/b.txt"), Record(TOM_Removed, QStringLiteral("b.txt")));
  Tick();
  EXPECT_EQ(inner->ImageIndex, csSomethingDifferent);
  EXPECT_EQ(d->ImageIndex, csSomethingDifferent);
}

TEST_F(ChangeQueue, DirectoriesComeAndGoWithTheirNodes) {
  // Made on the right inside a directory that has a node: a new child, compared on the tick.
  ASSERT_TRUE(Right->AddDirectory(QStringLiteral("d/fresh")));
  Queue(false, QStringLiteral("/d/fresh"), Record(TOM_Added, QStringLiteral("fresh"), 0, 0, true));
  Tick();
  const TTreeNode* fresh = Node(QStringLiteral("/d/fresh"));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->ImageIndex, csRightOnly);
  EXPECT_TRUE(fresh->Data->Right().Files && !fresh->Data->Left().Files.List());
  EXPECT_EQ(Node(QStringLiteral("/d"))->Item(0), fresh);  // in order among its siblings ("fresh" < "inner")
  EXPECT_EQ(Node(QStringLiteral("/d"))->ImageIndex, csSomethingDifferent);

  // A directory that only the left has, removed there: its node goes, the icons follow.
  Queue(true, QStringLiteral("/lonly"), Record(TOM_Removed, QStringLiteral("lonly")));
  Tick();
  EXPECT_EQ(Node(QStringLiteral("/lonly")), nullptr);
  EXPECT_EQ(Node(QStringLiteral("/lonly/sub")), nullptr);

  // A directory gone from the right takes the right side of its whole subtree with it.
  Queue(false, QStringLiteral("/d"), Record(TOM_Removed, QStringLiteral("d")));
  Tick();
  const TTreeNode* inner = Node(QStringLiteral("/d/inner"));
  ASSERT_TRUE(inner);
  EXPECT_FALSE(inner->Data->Right().Files.List());
  EXPECT_EQ(inner->ImageIndex, csLeftOnly);
  EXPECT_EQ(Node(QStringLiteral("/d/fresh")), nullptr);  // it was on the right only
  EXPECT_EQ(Node(QStringLiteral("/d"))->ImageIndex, csLeftOnly);
}

// A directory that comes to a side, made, renamed or moved there, is listed there with its whole
// subtree: the change names the directory only.
TEST_F(ChangeQueue, ADirectoryThatComesToASideBringsItsWholeSubtree) {
  for (const char* file : {"moved/x.txt", "moved/y.txt", "moved/sub/deep/z.txt", "lonly/r.txt", "lonly/sub/c.txt",
                           "lonly/new/n.txt"})
    ASSERT_TRUE(Right->AddFile(QString::fromLatin1(file), "c"));
  Queue(false, QStringLiteral("/moved"), Record(TOM_Added, QStringLiteral("moved"), 0, 0, true));
  // A directory the left has: its right side comes with the right's subdirectories.
  Queue(false, QStringLiteral("/lonly"), Record(TOM_Added, QStringLiteral("lonly"), 0, 0, true));
  Tick();
  const auto names = [this](const QString& Path, bool IsLeft) {
    const TTreeNode* node = Node(Path);
    const TSortStringList* files = node ? node->Data->Side(IsLeft).Files.List() : nullptr;
    QStringList found;
    for (int i = 0; files && i < files->Count(); ++i) found << EntryAt(*files, i)->Win32FindData.cFileName;
    return found;
  };
  EXPECT_EQ(names(QStringLiteral("/moved"), false), (QStringList{"x.txt", "y.txt"}));
  EXPECT_EQ(names(QStringLiteral("/moved/sub"), false), QStringList());
  EXPECT_EQ(names(QStringLiteral("/moved/sub/deep"), false), QStringList{"z.txt"});
  ASSERT_TRUE(Node(QStringLiteral("/moved/sub/deep")));
  EXPECT_EQ(Node(QStringLiteral("/moved/sub/deep"))->ImageIndex, csRightOnly);
  EXPECT_EQ(Node(QStringLiteral("/moved"))->ImageIndex, csRightOnly);
  EXPECT_FALSE(Node(QStringLiteral("/moved/sub"))->Data->Left().Files.Holds());

  EXPECT_EQ(names(QStringLiteral("/lonly"), false), QStringList{"r.txt"});
  EXPECT_EQ(names(QStringLiteral("/lonly/sub"), false), QStringList{"c.txt"});
  EXPECT_EQ(Node(QStringLiteral("/lonly/sub"))->ImageIndex, csClean);
  EXPECT_EQ(names(QStringLiteral("/lonly/new"), false), QStringList{"n.txt"});
  EXPECT_FALSE(Node(QStringLiteral("/lonly/new"))->Data->Left().Files.Holds());
}

TEST_F(ChangeQueue, ASideThatCouldNotBeListedStaysUnknown) {
  const TTreeNode* unreadable = Node(QStringLiteral("/unreadable"));
  ASSERT_TRUE(unreadable->Data->Right().Files.NotListable());
  ASSERT_TRUE(Right->AddDirectory(QStringLiteral("unreadable/sub")));
  Queue(false, QStringLiteral("/unreadable/new.txt"), Record(TOM_Added, QStringLiteral("new.txt")));
  Queue(false, QStringLiteral("/unreadable/sub"), Record(TOM_Added, QStringLiteral("sub"), 0, 0, true));
  Tick();
  EXPECT_FALSE(unreadable->Data->Right().Files.List());  // one file is not the directory's contents
  EXPECT_TRUE(unreadable->Data->Right().Files.NotListable());
  const TTreeNode* sub = Node(QStringLiteral("/unreadable/sub"));
  ASSERT_TRUE(sub);
  EXPECT_TRUE(sub->Data->Right().Files.List());
  EXPECT_TRUE(sub->Data->Left().Files.NotListable() == false && !sub->Data->Left().Files.List());
  // Gone from the right after all: now it is known to be absent there.
  Queue(false, QStringLiteral("/unreadable"), Record(TOM_Removed, QStringLiteral("unreadable")));
  Tick();
  EXPECT_FALSE(Node(QStringLiteral("/unreadable"))->Data->Right().Files.NotListable());
  EXPECT_EQ(Node(QStringLiteral("/unreadable"))->ImageIndex, csLeftOnly);
}

TEST_F(ChangeQueue, PathsOutsideTheRootsAndExcludedDirectoriesChangeNothing) {
  SetFilterText(E.Options.CurrentOptionsRecord->DirectoryFilters, QStringLiteral("tmp*"));
  const QString before = DumpTreeData(E);
  Queue(true, QStringLiteral("/d/tmpdir"), Record(TOM_Added, QStringLiteral("tmpdir"), 0, 0, true));
  TSortStringList batch;
  batch.OwnsObjects = true;
  batch.AddObject(QStringLiteral("mem://leftover/d/x.txt"), Record(TOM_Added, QStringLiteral("x.txt")));
  batch.AddObject(QStringLiteral("mem://left\\d/y.txt"), Record(TOM_Added, QStringLiteral("y.txt")));
  E.Side(true).Monitor.OnWatchedTreeChange(nullptr, batch);
  Tick();
  EXPECT_EQ(DumpTreeData(E), before);
  EXPECT_EQ(E.Side(true).Modifications.Count(), 0);  // dropped with the queue
}

TEST_F(ChangeQueue, DragMovesRemoveTheRowsAndCopiesQueueNothing) {
  TTreeNode* d = Node(QStringLiteral("/d"));
  E.Result.TreeView1.Selected = d;
  ASSERT_TRUE(Left->AddFile(QStringLiteral("d/b.txt"), "b"));
  E.Scan.RefreshNode(d, 5, nullptr, nullptr);
  const QStringList dragged = {QStringLiteral("mem://left/d/a.txt"), QStringLiteral("mem://left/d/b.txt")};
  E.Changes.DropFileSource1AfterDrop(drDropCopy, dragged);
  EXPECT_TRUE(Entry(d->Data->Left().Files.List(), QStringLiteral("a.txt")));
  EXPECT_EQ(E.Rebuilds, 0);
  E.Changes.DropFileSource1AfterDrop(drDropMove, dragged);
  EXPECT_FALSE(Entry(d->Data->Left().Files.List(), QStringLiteral("a.txt")));
  EXPECT_FALSE(Entry(d->Data->Left().Files.List(), QStringLiteral("b.txt")));
  EXPECT_TRUE(Entry(d->Data->Right().Files.List(), QStringLiteral("a.txt")));  // the right side was not dragged
  EXPECT_EQ(E.Rebuilds, 1);
  EXPECT_FALSE(E.LastKeepView);
}

// While a scan walks the tree (and processes messages), neither the timer, nor F5, nor a second
// scan touches it; what the monitors queue meanwhile is applied by the first tick afterwards.
TEST_F(ChangeQueue, NothingIsAppliedWhileAWalkRunsAndNothingIsDropped) {
  // Enough directories that the fetch threads' progress ticks (and messages) come while they list.
  for (TMemoryTree* tree : {Left.get(), Right.get()}) ASSERT_TRUE(tree->GenerateTree(QStringLiteral("big"), 300, 600, 2));
  for (const bool multi : {false, true}) {
    E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = multi;
    E.Commands[TCommand::Label1].Caption.clear();
    int queued = 0;
    bool refused = true;
    E.OnProcessMessages = [&] {
      // From the scan's own reset on (the label is set after it), every change is to be kept.
      if (E.gBusyState != bsScanning || E.Commands[TCommand::Label1].Caption.isEmpty()) return;
      const QString name = QStringLiteral("q%1.txt").arg(++queued);
      Queue(true, QStringLiteral("/d/") + name, Record(TOM_Added, name));
      // What an applied change or a new scan would alter: the nodes, and d's left list.
      const auto state = [&] {
        const TTreeNode* d = Node(QStringLiteral("/d"));
        const TSortStringList* files = d && d->Data ? d->Data->Left().Files.List() : nullptr;
        return std::tuple(E.Result.TreeView1.Items.Count(), files ? files->Count() : -1,
                          E.Side(true).Modifications.Count());
      };
      const auto before = state();
      E.Changes.ViewRefresh1Click(&E.ViewSettings.RefreshTimer);
      E.Changes.ViewRefresh1Click();
      refused = refused && !E.ScanStart.StartComparison(false);
      EXPECT_EQ(state(), before);
    };
    E.ScanStart.ButtonStartScanClick();
    E.OnProcessMessages = nullptr;
    ASSERT_GT(queued, 0) << multi;
    EXPECT_TRUE(refused);
    EXPECT_EQ(E.Side(true).Modifications.Count(), queued) << multi;
    Tick();
    const TTreeNode* d = Node(QStringLiteral("/d"));
    for (int i = 1; i <= queued; ++i)
      EXPECT_TRUE(Entry(d->Data->Left().Files.List(), QStringLiteral("q%1.txt").arg(i))) << multi << " q" << i;
  }
}

TEST_F(ChangeQueue, F5WithoutMonitorsListsTheSelectedDirectoryAgain) {
  TTreeNode* d = Node(QStringLiteral("/d"));
  E.Result.TreeView1.Selected = d;
  ASSERT_TRUE(Right->AddFile(QStringLiteral("d/later.txt"), "l"));
  Tick();  // a tick never lists
  EXPECT_FALSE(Entry(d->Data->Right().Files.List(), QStringLiteral("later.txt")));
  E.Changes.ViewRefresh1Click();
  EXPECT_TRUE(Entry(d->Data->Right().Files.List(), QStringLiteral("later.txt")));
  EXPECT_EQ(E.Rebuilds, 1);
  EXPECT_FALSE(E.ViewSettings.RefreshTimer.Enabled);  // "Monitoring Thread" is not ticked
  E.Changes.OptionsMonitoringThread1Click();
  EXPECT_TRUE(E.ViewSettings.RefreshTimer.Enabled);
}

TEST(ChangeQueueOnDisk, AFileMadeInAWatchedTreeShowsUpOnTheNextTick) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  QTemporaryDir dir;
  for (const char* side : {"L/sub", "R/sub"}) ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(side)));
  TTestEngine engine;
  engine.Side(true).TypedRoot = dir.filePath(QStringLiteral("L"));
  engine.Side(false).TypedRoot = dir.filePath(QStringLiteral("R"));
  engine.ScanStart.UpdateNodeNames();
  engine.ViewSettings.OptionsMonitoringThread1.Checked = true;
  engine.ScanStart.ButtonStartScanClick();  // multithreaded, with the wake-ups posted to the event loop
  ASSERT_TRUE(engine.Side(true).Monitor.Enabled());
  QFile file(dir.filePath(QStringLiteral("L/sub/new.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("new");
  file.close();
  ServeEventsUntil([&] { return engine.Side(true).Modifications.Count() > 0; });
  ASSERT_GT(engine.Side(true).Modifications.Count(), 0);
  engine.Changes.ViewRefresh1Click(&engine.ViewSettings.RefreshTimer);
  const TTreeNode* sub = FindNodeByPath(engine.Result.TreeView1.Items, QStringLiteral("/sub"), false, nullptr);
  ASSERT_TRUE(sub && sub->Data->Left().Files.List());
  int index = 0;
  EXPECT_TRUE(sub->Data->Left().Files->Find(QStringLiteral("new.txt"), index));
  EXPECT_EQ(engine.Side(true).Modifications.Count(), 0);
}
