// Multithreaded scans: the tree they give is the single-threaded scan's, whatever the threads'
// timing and whoever listed what; stops, missing roots and archive roots.

#include "TestEngine.h"
#include "compare/EngineLog.h"
#include "foundation/Location.h"
#include "foundation/NodePaths.h"
#include "support/FilePermissions.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every Nth file of the tree below Dir gets another size and a later time, every Mth goes.
void ChangeEveryFew(const std::shared_ptr<TMemoryTree>& Tree, const QString& Dir, int& Counter) {
  TFileSpaceMemory space(Tree);
  WIN32_FIND_DATAW data;
  QString md5;
  std::vector<WIN32_FIND_DATAW> entries;
  const TFindHandle handle = space.FileNameFindFirst(Tree->Root() + Dir + QStringLiteral("/*.*"), Tree->Root(), data, md5, false);
  ASSERT_NE(handle, INVALID_FIND_HANDLE);
  do entries.push_back(data);
  while (space.FileNameFindNext(handle, data, md5));
  space.FileNameFindClose(handle);
  for (const WIN32_FIND_DATAW& entry : entries) {
    if (entry.cFileName == u"." || entry.cFileName == u"..") continue;
    const QString path = Dir + u'/' + entry.cFileName;
    if (entry.isDirectory()) {
      ChangeEveryFew(Tree, path, Counter);
    } else if (++Counter % 7 == 0) {
      TMemoryFileInfo info;
      info.LastWriteTime = FILETIME::fromTicks(entry.ftLastWriteTime.ticks() + 100 * FileTimeTicksPerSecond);
      ASSERT_TRUE(Tree->AddGeneratedFile(path.mid(1), entry.fileSize() + 1, std::uint64_t(Counter), info));
    } else if (Counter % 11 == 0) {
      ASSERT_TRUE(space.DeleteFile(Tree->Root() + path, Tree->Root()));
    }
  }
}

// The first subdirectory of Dir in listing order.
QString FirstSubdirectory(const std::shared_ptr<TMemoryTree>& Tree, const QString& Dir) {
  TFileSpaceMemory space(Tree);
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle handle = space.FileNameFindFirst(Tree->Root() + u'/' + Dir + QStringLiteral("/*.*"), Tree->Root(),
                                                     data, md5, false);
  QString found;
  if (handle == INVALID_FIND_HANDLE) return found;
  do
    if (data.isDirectory() && data.cFileName != u"." && data.cFileName != u"..") found = Dir + u'/' + data.cFileName;
  while (found.isEmpty() && space.FileNameFindNext(handle, data, md5));
  space.FileNameFindClose(handle);
  return found;
}

class MultiThreaded : public testing::Test {
 protected:
  void SetUp() override {
    for (TMemoryTree* tree : {Left.get(), Right.get()}) ASSERT_TRUE(tree->GenerateTree(QStringLiteral("g"), 300, 4000, 7));
    int counter = 0;
    ChangeEveryFew(Right, QStringLiteral("/g"), counter);
    // One-sided subtrees, a listing that fails on one side of a pair, one that fails in a
    // one-sided subtree, a digest as a snapshot delivers it, names that sort differently by case.
    TMemoryFileInfo withDigest;
    withDigest.MD5 = QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
    ASSERT_TRUE(Left->AddFile(QStringLiteral("only-left/a/b/c.txt"), "c"));
    ASSERT_TRUE(Left->AddFile(QStringLiteral("only-left/a/d.txt"), "d", withDigest));
    ASSERT_TRUE(Right->AddFile(QStringLiteral("only-right/x/y.txt"), "y"));
    ASSERT_TRUE(Right->AddFile(QStringLiteral("Only-right/z.txt"), "z"));
    ASSERT_TRUE(Left->AddFile(QStringLiteral("unreadable/below/f.txt"), "f"));
    ASSERT_TRUE(Right->AddFile(QStringLiteral("unreadable/below/f.txt"), "f"));
    ASSERT_TRUE(Right->AddFile(QStringLiteral("unreadable/right-only/g.txt"), "g"));
    ASSERT_TRUE(Right->SetListingFails(QStringLiteral("unreadable")));
    ASSERT_TRUE(Left->SetListingFails(QStringLiteral("only-left/a/b")));
    const QString pairDir = FirstSubdirectory(Right, QStringLiteral("g"));
    ASSERT_FALSE(pairDir.isEmpty());
    ASSERT_TRUE(Left->SetListingFails(pairDir));
  }

  // Engine's sides on the two trees; RightPath is appended to the right root.
  void UseTrees(TTestEngine& Engine, const QString& RightPath = QString()) const {
    Engine.LeftTree = Left;
    Engine.RightTree = Right;
    Engine.Side(true).TypedRoot = Left->Root();
    Engine.Side(false).TypedRoot = Right->Root() + RightPath;
    Engine.ScanStart.UpdateNodeNames();
  }

  // A whole scan as the Start button runs it, with every record the tree holds.
  QString ScanDump(bool Multi, bool ForceSharing = true) {
    TTestEngine engine;
    UseTrees(engine);
    engine.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = Multi;
    engine.Scan.ForceFetchWorkSharing = ForceSharing;
    engine.ScanStart.ButtonStartScanClick();
    EXPECT_EQ(engine.gBusyState, bsIdle);
    return DumpTreeData(engine);
  }

  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
};

}  // namespace

TEST(MultiThreadedDefault, TheBoxIsTickedByDefault) {
  const TTestEngine engine;
  EXPECT_TRUE(engine.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked);
  EXPECT_TRUE(engine.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Enabled);
}

TEST_F(MultiThreaded, GivesTheSingleThreadedTreeWhateverTheTiming) {
  const QString single = ScanDump(false);
  // The pair that cannot be listed on the right is marked, with its subtree.
  ASSERT_TRUE(single.contains(QStringLiteral("\n  unreadable image 28/"))) << single.toStdString();
  ASSERT_TRUE(single.contains(QStringLiteral("\n    below image 28/")));
  ASSERT_TRUE(single.contains(QStringLiteral("\n    R unknown")));
  ASSERT_TRUE(single.contains(QStringLiteral("md5 900150983CD24FB0D6963F7D28E17F72")));
  for (int round = 0; round < 4; ++round)
    EXPECT_EQ(ScanDump(true, round != 3), single) << "round " << round;
}

TEST_F(MultiThreaded, StopWhileListingLeavesNothingAndIdlesAfterTheLastThread) {
  ASSERT_TRUE(Left->GenerateTree(QStringLiteral("big"), 3000, 60000, 3));
  TTestEngine engine;
  UseTrees(engine);
  std::vector<TBusyState> afterStop;
  bool stopped = false;
  engine.OnProcessMessages = [&] {
    if (stopped) {
      afterStop.push_back(engine.gBusyState);
    } else if (engine.gBusyState == bsScanning && engine.Scan.gListingsRetrieved > 0) {
      stopped = true;  // threads have reported a tick: they are listing
      engine.ScanStart.ButtonStartScanClick();
      EXPECT_EQ(engine.Commands[TCommand::ButtonStartScan].Caption, QStringLiteral("Interrupting..."));
    }
  };
  engine.ScanStart.ButtonStartScanClick();
  ASSERT_TRUE(stopped);
  EXPECT_EQ(engine.Result.TreeView1.Items.Count(), 0);
  EXPECT_EQ(engine.gBusyState, bsIdle);
  EXPECT_FALSE(engine.FHaltNow);
  EXPECT_TRUE(engine.Side(true).Collected.empty() && engine.Side(false).Collected.empty());
  EXPECT_EQ(engine.Commands[TCommand::ButtonStartScan].Caption, QStringLiteral("&Start Scan"));
  // Idle only once the last thread has reported: the state left busy-stopped until the end.
  ASSERT_FALSE(afterStop.empty());
  EXPECT_EQ(afterStop.back(), bsIdle);
  const auto firstIdle = std::find(afterStop.begin(), afterStop.end(), bsIdle);
  EXPECT_TRUE(std::all_of(afterStop.begin(), firstIdle, [](TBusyState s) { return s == bsStopRequested; }));
  EXPECT_FALSE(engine.Side(true).FileSpace[1]);  // the threads' file spaces are gone
  EXPECT_TRUE(engine.Side(true).FileSpace[0]);

  // The next scan runs whole.
  engine.OnProcessMessages = nullptr;
  engine.ScanStart.ButtonStartScanClick();
  EXPECT_GT(engine.Result.TreeView1.Items.Count(), 3000);
}

// In the window every message loop serves the fetch threads (their calls are posted to it): a scan
// ends from inside the progress tick's own message processing, and a stop followed by a wait for
// the idle state (as closing the window does) comes back.
TEST_F(MultiThreaded, AnyMessageLoopOfTheWindowKeepsTheScanGoing) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  const QString single = ScanDump(false);
  {
    TTestEngine engine;
    UseTrees(engine);
    engine.Scan.ForceFetchWorkSharing = true;
    engine.OnProcessMessages = [] { QCoreApplication::processEvents(); };
    engine.ScanStart.ButtonStartScanClick();
    EXPECT_EQ(engine.gBusyState, bsIdle);
    EXPECT_EQ(DumpTreeData(engine), single);
  }
  TTestEngine engine;
  UseTrees(engine);
  bool waited = false;
  engine.OnProcessMessages = [&] {
    if (waited || engine.gBusyState != bsScanning || engine.Scan.gListingsRetrieved == 0) {
      QCoreApplication::processEvents();
      return;
    }
    waited = true;
    engine.ScanStart.ButtonStartScanClick();
    ServeEventsUntil([&] { return engine.gBusyState == bsIdle; });
    EXPECT_EQ(engine.gBusyState, bsIdle);
  };
  engine.ScanStart.ButtonStartScanClick();
  EXPECT_TRUE(waited);
  EXPECT_EQ(engine.gBusyState, bsIdle);
  EXPECT_EQ(engine.Result.TreeView1.Items.Count(), 0);
}

TEST_F(MultiThreaded, AMissingRootStartsNoThread) {
  TTestEngine engine;
  UseTrees(engine, QStringLiteral("/missing"));
  engine.ExpectBox(QStringLiteral("One of the trees is not found!"));
  engine.ScanStart.ButtonStartScanClick();
  EXPECT_EQ(engine.Result.TreeView1.Items.Count(), 0);
  EXPECT_EQ(engine.gBusyState, bsIdle);
  EXPECT_FALSE(engine.Scan.gScanStartTaken);
  EXPECT_EQ(engine.StatusLine.gLastStatusText, QStringLiteral("Ready"));
}

namespace {

// Sides on memory trees whatever their kind, counting the listings each file-space item opens.
class TCountingEngine : public TTestEngine {
 public:
  std::array<std::shared_ptr<std::atomic<int>>, 5> Listings;
  TCountingEngine() {
    for (auto& count : Listings) count = std::make_shared<std::atomic<int>>(0);
  }

 protected:
  std::unique_ptr<TFileSpace> NewFileSpace(const TLocation& Location, bool IsLeft) override {
    class TCounting : public TFileSpaceMemory {
     public:
      TCounting(std::shared_ptr<TMemoryTree> Tree, std::shared_ptr<std::atomic<int>> Count)
          : TFileSpaceMemory(std::move(Tree)), FCount(std::move(Count)) {}
      TFindHandle FileNameFindFirst(const QString& Name, const QString& Root, WIN32_FIND_DATAW& Data, QString& MD5,
                                    bool Cache) override {
        ++*FCount;
        return TFileSpaceMemory::FileNameFindFirst(Name, Root, Data, MD5, Cache);
      }

     private:
      std::shared_ptr<std::atomic<int>> FCount;
    };
    const std::size_t item = FMade++ % 5;
    auto space = std::make_unique<TCounting>(IsLeft ? LeftTree : RightTree, Listings[item]);
    // A tree under an archive root ("zip://a.zip") poses as an archive, which one fetch thread lists.
    if (IsArchiveKind(Location.Kind)) space->DeclareAbilities({.Kind = Location.Kind, .OneFetchThread = true});
    return space;
  }

 private:
  std::size_t FMade = 0;
};

}  // namespace

TEST(MultiThreadedArchive, AZipRootListsWithOneThreadPerSide) {
  auto left = std::make_shared<TMemoryTree>(QStringLiteral("zip://left.zip"));
  auto right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  for (TMemoryTree* tree : {left.get(), right.get()}) ASSERT_TRUE(tree->GenerateTree(QString(), 50, 200, 1));
  TCountingEngine engine;
  engine.LeftTree = left;
  engine.RightTree = right;
  engine.Side(true).TypedRoot = left->Root();
  engine.Side(false).TypedRoot = right->Root();
  engine.ScanStart.UpdateNodeNames();
  engine.ScanStart.ButtonStartScanClick();
  EXPECT_EQ(engine.Scan.FNumThreads, 1);
  EXPECT_EQ(engine.Listings[1]->load(), 2 * 51);  // every directory of both sides, by the first threads
  for (std::size_t item : {2u, 3u, 4u}) EXPECT_EQ(engine.Listings[item]->load(), 0) << item;
  EXPECT_EQ(DumpTree(engine).count(QStringLiteral(": Clean\n")), 200);
}

TEST(MultiThreadedOnDisk, GivesTheSingleThreadedTreeWithWorkSharedAcrossSides) {
  if (!PermissionsBind()) return;
  QTemporaryDir dir;
  const QString script =
      QStringLiteral(FORVIK_SOURCE_DIR "/bench/trees/mktrees.sh");
  ASSERT_EQ(RunAndWait(QStringLiteral("/bin/sh"), {script, dir.path(), QStringLiteral("3000")}), 0);
  // A directory that cannot be read on the right.
  const QString locked = dir.filePath(QStringLiteral("R/locked"));
  ASSERT_TRUE(QDir().mkpath(locked + QStringLiteral("/inner")));
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("L/locked/inner"))));
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));

  const auto scan = [&](bool Multi, bool ForceSharing) {
    TTestEngine engine;
    engine.Side(true).TypedRoot = dir.filePath(QStringLiteral("L"));
    engine.Side(false).TypedRoot = dir.filePath(QStringLiteral("R"));
    engine.ScanStart.UpdateNodeNames();
    engine.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = Multi;
    engine.Scan.ForceFetchWorkSharing = ForceSharing;
    engine.ScanStart.ButtonStartScanClick();
    return DumpTreeData(engine);
  };
  const QString single = scan(false, false);
  EXPECT_TRUE(single.contains(QStringLiteral("\n  locked image 28/"))) << "the unreadable side is marked";
  for (int round = 0; round < 3; ++round) EXPECT_EQ(scan(true, round != 2), single) << "round " << round;
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
