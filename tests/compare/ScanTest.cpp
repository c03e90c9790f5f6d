// Single-threaded scans over in-memory sides: the tree they build, statuses carried up, sides
// that cannot be listed, missing roots, stops, and what the command line asks of the end.

#include "TestEngine.h"
#include "compare/EngineLog.h"
#include "fileops/FileCommands.h"
#include "foundation/NodePaths.h"
#include "foundation/ScopedEnv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The engine shares both trees with the test, so files and failures added after SetUp, even
// between two scans, are what the next scan lists. Left and Right are declared before E and so
// outlive it.
class Scan : public testing::Test {
 protected:
  void SetUp() override {
    E.LeftTree = Left;
    E.RightTree = Right;
    // Needed after each change of a TypedRoot: the tests that type other roots call it again
    // before they scan.
    E.Side(true).TypedRoot = Left->Root();
    E.Side(false).TypedRoot = Right->Root();
    E.ScanStart.UpdateNodeNames();
    E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
  }

  // It returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper alone,
  // and the test that called it goes on. Seconds is an offset handed to TestTime, so two files
  // made with the default carry the same time.
  static void File(TMemoryTree& Tree, const QString& Path, const QByteArray& Data = "data", double Seconds = 0) {
    TMemoryFileInfo info;
    info.LastWriteTime = TestTime(Seconds);
    ASSERT_TRUE(Tree.AddFile(Path, Data, info)) << Path.toStdString();
  }
  // Same bytes and same time on both sides, which the default comparison shows as Clean.
  void Both(const QString& Path, const QByteArray& Data = "data") {
    File(*Left, Path, Data);
    File(*Right, Path, Data);
  }

  // A scan as the Start button runs it.
  void RunScan() {
    E.ScanStart.ButtonStartScanClick();
    // The click returns only when the scan is over, so this holds after a finished scan, a stopped
    // one and one that a missing root kept from starting.
    EXPECT_EQ(E.gBusyState, bsIdle);
  }

  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  TTestEngine E;
};

// Logging into a private temporary folder for one test.
class WithLog {
 public:
  // FDir is declared before FTmp, so the folder exists by the time its path goes into TMPDIR. The
  // destructor switches logging off whatever it was before, so two of these must not overlap.
  WithLog() : FTmp("TMPDIR", FDir.path().toUtf8()) { gWriteLogFile = true; }
  ~WithLog() { gWriteLogFile = false; }
  QStringList Lines() const { return LogLines(FDir.path()); }
  bool Has(const QString& Part) const {
    // The log is read again at each call, so the answer covers what has been written up to now.
    for (const QString& line : Lines())
      if (line.contains(Part)) return true;
    return false;
  }

 private:
  QTemporaryDir FDir;
  ScopedEnv FTmp;
};

// Paths begin with a slash, and the empty path gives the top node. The result is null when no node
// has the path, so callers assert it before use.
TTreeNode* NodeAt(TTestEngine& E, const QString& Path) {
  return FindNodeByPath(E.Result.TreeView1.Items, Path, false, nullptr);
}

}  // namespace

// The number after a folder is its image: here 1 for a folder on the left only and 6 for a mixed
// one. Folder a is mixed because f.txt is Clean and new.txt exists on the right only; b is purely
// left; the root takes in both and is mixed too.
TEST_F(Scan, OneSidedSubdirectoryMakesTheRootMixed) {
  Both(QStringLiteral("top.txt"));
  Both(QStringLiteral("a/f.txt"));
  File(*Left, QStringLiteral("b/g.txt"));
  File(*Right, QStringLiteral("a/new.txt"), "new", 60);
  RunScan();
  EXPECT_EQ(DumpTree(E), QStringLiteral("Root 6\n"
                                        "  top.txt: Clean\n"
                                        "  a 6\n"
                                        "    f.txt: Clean\n"
                                        "    new.txt: Right Only\n"
                                        "  b 1\n"
                                        "    g.txt: Left Only\n"));
  // The scan must give the view back in a usable state: enabled, its change handlers attached
  // again and the top node selected.
  EXPECT_EQ(E.Result.TreeView1.Selected, E.Result.TreeView1.Items.GetFirstNode());
  EXPECT_TRUE(E.Result.TreeView1.Enabled);
  EXPECT_TRUE(E.Result.TreeView1.ChangeHandlersAttached);
  EXPECT_EQ(E.StatusLine.gLastStatusText, QStringLiteral("Ready"));
}

// One changed file three levels down must show in every folder above it. In x/y/z, plain.txt is
// Clean and changed.txt is newer on the left, so z is mixed and gets 6; y, x and the root inherit
// that 6, while same, which holds nothing but an equal file, stays at 5.
TEST_F(Scan, StatusBitsCarriedUpTheTree) {
  Both(QStringLiteral("same/s.txt"));
  Both(QStringLiteral("x/y/z/plain.txt"));
  File(*Left, QStringLiteral("x/y/z/changed.txt"), "new", 100);
  File(*Right, QStringLiteral("x/y/z/changed.txt"), "old", 0);
  File(*Right, QStringLiteral("only/deeper/r.txt"));
  // An empty folder has no files to take a status from. It still gets image 4, as its presence on
  // the right alone decides.
  ASSERT_TRUE(Right->AddDirectory(QStringLiteral("only/empty")));
  RunScan();
  const std::pair<const char*, int> images[] = {{"", 6},          {"/same", 5},          {"/x", 6},
                                                {"/x/y", 6},      {"/x/y/z", 6},         {"/only", 4},
                                                {"/only/deeper", 4}, {"/only/empty", 4}};
  for (const auto& [path, image] : images) {
    const TTreeNode* node = NodeAt(E, QString::fromUtf8(path));
    ASSERT_TRUE(node) << path;
    EXPECT_EQ(node->ImageIndex, image) << path;
    EXPECT_EQ(node->SelectedIndex, image) << path;
  }
  // Asked by path with no node given, the classifier ORs the statuses of the files: dsClean from
  // plain.txt and dsLeftNewer from changed.txt.
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QStringLiteral("/x/y/z"), nullptr, true, nullptr),
            dsClean | dsLeftNewer);
  EXPECT_TRUE(E.Commands[TCommand::ViewNextChange1].Enabled);
}

// When one side cannot be listed, nothing is known about what it lacks, so its folders must not
// pass for one-sided: a synchronization that trusted such a status could delete or copy files
// wrongly.
TEST_F(Scan, ASideThatCannotBeListedIsNeverOneSided) {
  const WithLog log;
  Both(QStringLiteral("top.txt"));
  File(*Left, QStringLiteral("sub/f.txt"));
  File(*Right, QStringLiteral("sub/f.txt"));
  File(*Right, QStringLiteral("sub/only-right.txt"));
  File(*Right, QStringLiteral("sub/inner/g.txt"));
  // The failure covers what lies below as well: inner exists on the right and is listed there, yet
  // it gets 28 and not 4, because the left side of its parent could not be read.
  ASSERT_TRUE(Left->SetListingFails(QStringLiteral("sub")));
  File(*Left, QStringLiteral("lonely/h.txt"));  // only on the left, and unreadable there
  ASSERT_TRUE(Left->SetListingFails(QStringLiteral("lonely")));
  RunScan();
  // None of the files below sub and lonely appear, not even only-right.txt, which the right side
  // could list. The root is 6 because the Clean top.txt meets folders of unknown state.
  EXPECT_EQ(DumpTree(E), QStringLiteral("Root 6\n"
                                        "  top.txt: Clean\n"
                                        "  lonely 28\n"
                                        "  sub 28\n"
                                        "    inner 28\n"));
  for (const char* path : {"/sub", "/sub/inner", "/lonely"}) {
    TTreeNode* node = NodeAt(E, QString::fromLatin1(path));
    ASSERT_TRUE(node) << path;
    EXPECT_EQ(NodePresenceStatus(node), dsNotListable) << path;
    EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString::fromLatin1(path), node, true, nullptr), dsNotListable)
        << path;
    EXPECT_TRUE(node->Data->Left().Files.NotListable()) << path;
  }
  // The message gives the parent's path, a space and then the folder's name, hence "/ sub" and
  // "/sub/ inner".
  EXPECT_TRUE(log.Has(QStringLiteral("WARNING : Cannot list the left side of: / sub")));
  EXPECT_TRUE(log.Has(QStringLiteral("WARNING : Cannot list the left side of: /sub/ inner")));
  // No selection by status picks anything beneath it as one-sided.
  std::vector<TTreeNode*> oneSided;
  // The two bits are the one-sided statuses, 0x2 for left only and 0x10 for right only, the same
  // values the synchronization masks below use.
  E.Scan.CollectNodesByStatus(E.Result.TreeView1.Items.GetFirstNode(), 0x2 | 0x10, oneSided);
  EXPECT_TRUE(oneSided.empty());
  TCompareRows rows;
  E.Scan.CollectDescendantCompareData(E.Result.TreeView1.Items.GetFirstNode(), rows);
  EXPECT_TRUE(rows.empty());
}

TEST_F(Scan, ARootThatCannotBeListedMarksTheWholeTree) {
  Both(QStringLiteral("a/f.txt"));
  // The empty path stands for the tree's own root. Folder a is known from the left listing alone,
  // so it is marked 28 and its f.txt is not shown, while the root node itself keeps the mixed
  // image 6.
  ASSERT_TRUE(Right->SetListingFails(QString()));
  RunScan();
  EXPECT_EQ(DumpTree(E), QStringLiteral("Root 6\n"
                                        "  a 28\n"));
  EXPECT_TRUE(E.Result.TreeView1.Items.GetFirstNode()->Data->Right().Files.NotListable());
  EXPECT_TRUE(NodeAt(E, QStringLiteral("/a"))->Data->Right().Files.NotListable());
}

TEST_F(Scan, AMissingRootStopsWithABox) {
  // The right tree exists, but this folder is not in it. The left side is good, and still no node
  // may be built from it alone.
  E.Side(false).TypedRoot = QStringLiteral("mem://right/missing");
  E.ScanStart.UpdateNodeNames();
  Both(QStringLiteral("f.txt"));
  // A box has to be announced before the scan, since it comes up while the click is running.
  E.ExpectBox(QStringLiteral("At least one directory tree could not be found!"));
  RunScan();
  EXPECT_EQ(E.Result.TreeView1.Items.Count(), 0);
  EXPECT_EQ(E.StatusLine.gLastStatusText, QStringLiteral("Ready"));
  EXPECT_TRUE(E.Result.TreeView1.ChangeHandlersAttached);
  EXPECT_FALSE(E.Scan.gScanStartTaken);

  // Only one root given: the other side lists nothing, never "/".
  E.Side(true).TypedRoot.clear();
  // The right root is made good again, so the emptied left one is the only cause of the second
  // box.
  E.Side(false).TypedRoot = Right->Root();
  E.ScanStart.UpdateNodeNames();
  E.ExpectBox(QStringLiteral("At least one directory tree could not be found!"));
  RunScan();
  EXPECT_EQ(E.Result.TreeView1.Items.Count(), 0);
}

// README and readme each pair with their own namesake, but Docs and docs are two folders, each on
// one side. Folders called Root are included because the top node carries that text too.
TEST_F(Scan, NamesDifferingInCaseAndTheNameRootStayApart) {
  Both(QStringLiteral("README"));
  Both(QStringLiteral("readme"));
  File(*Left, QStringLiteral("Docs/a.txt"));
  File(*Right, QStringLiteral("docs/a.txt"));
  Both(QStringLiteral("Root/Root/r.txt"));
  RunScan();
  // The order of names follows the locale; what is paired with what does not.
  const QString dump = DumpTree(E);
  // Each piece starts with a line break so that its indentation counts: a folder at the wrong
  // depth would not match.
  for (const char* line : {"\n  README: Clean\n", "\n  readme: Clean\n", "\n  Docs 1\n    a.txt: Left Only\n",
                           "\n  docs 4\n    a.txt: Right Only\n", "\n  Root 5\n    Root 5\n      r.txt: Clean\n"})
    EXPECT_TRUE(dump.contains(QString::fromLatin1(line))) << line << "\nin\n" << dump.toStdString();
  // The path goes to a node and back. A lookup that took the top node for the first "Root" would
  // end one level too high, and NodePath would then give "/Root".
  const TTreeNode* inner = NodeAt(E, QStringLiteral("/Root/Root"));
  ASSERT_TRUE(inner);
  EXPECT_EQ(NodePath(inner, u'/'), QStringLiteral("/Root/Root"));
}

TEST_F(Scan, TimesAtTheEndsOfTheRange) {
  TMemoryFileInfo info;
  info.LastWriteTime = NullFileTime;
  ASSERT_TRUE(Left->AddFile(QStringLiteral("t"), "x", info));
  // All bits set, shifted right by one, gives the largest value whose top bit is clear. Size and
  // bytes are equal, so the time alone has to make the right side newer.
  info.LastWriteTime = FILETIME::fromTicks(~std::uint64_t(0) >> 1);
  ASSERT_TRUE(Right->AddFile(QStringLiteral("t"), "x", info));
  RunScan();
  EXPECT_EQ(DumpTree(E), QStringLiteral("Root 6\n  t: Right Newer\n"));
}

// Twenty folder pairs give the scan enough rounds of message processing for a stop to fall between
// two pairs.
TEST_F(Scan, StopBetweenPairsClearsTheResults) {
  for (int i = 0; i < 20; ++i) Both(QStringLiteral("d%1/f.txt").arg(i));
  E.OnProcessMessages = [this] {
    // The same button starts and stops. The test for bsScanning matters because a click while idle
    // would start another scan, and comparing with exactly 8 makes the hook click once.
    if (E.ProcessMessagesCalls == 8 && E.gBusyState == bsScanning) E.ScanStart.ButtonStartScanClick();  // Stop
  };
  QTemporaryDir dir;
  E.CommandLine.gbCreateStatusLog = true;
  E.CommandLine.gsStatusLogFileName = dir.filePath(QStringLiteral("summary.txt"));
  RunScan();
  EXPECT_EQ(E.Result.TreeView1.Items.Count(), 0);
  EXPECT_FALSE(E.FHaltNow);
  EXPECT_EQ(E.Commands[TCommand::ButtonStartScan].Caption, QStringLiteral("&Start Scan"));
  // The end of the scan still runs: the summary of the empty result.
  EXPECT_TRUE(ReadFileBytes(E.CommandLine.gsStatusLogFileName)
                  .startsWith("File summary for \"mem://left\" vs. \"mem://right\"\r\n\r\nOverview"));
}

// The clock stands still except where the focus hook moves it. The start is read at 0 and the end
// after the tree has been focused at 2.5 seconds, so the label must say 2.500 s however long the
// run really takes.
TEST_F(Scan, ScanTimeAndStartLabel) {
  Both(QStringLiteral("f.txt"));
  const FILETIME t0 = TestTime(0);
  SetClockOverrideForTests(t0);
  E.OnFocusTree = [&] { SetClockOverrideForTests(TestTime(2.5)); };
  RunScan();
  // The override is global, so it is taken off here before it can reach other tests.
  SetClockOverrideForTests(0);
  EXPECT_TRUE(E.Commands[TCommand::Label1].Caption.startsWith(QStringLiteral("Scan started: \r\n")));
  EXPECT_EQ(E.Commands[TCommand::Label2].Caption, QStringLiteral("Scan time:\r\n2.500 s"));
  EXPECT_FALSE(E.Scan.gScanStartTaken);
}

TEST_F(Scan, ComparingATreeWithItselfWarnsAndRuns) {
  // Both sides now serve one tree under one root. The box is a warning only: the scan goes on and
  // finds the file equal to itself by content.
  E.RightTree = Left;
  E.Side(false).TypedRoot = E.Side(true).TypedRoot;
  E.ScanStart.UpdateNodeNames();
  File(*Left, QStringLiteral("f.txt"));
  E.Options.gCompareMode = coContent;
  E.ExpectBox(QStringLiteral("You are comparing \r\nmem://left with itself!"));
  RunScan();
  EXPECT_EQ(DumpTree(E), QStringLiteral("Root 5\n  f.txt: Clean\n"));
}

// The scans are called directly here, past the Start button, so the spaces are still null. Both
// kinds must return with an empty tree and an idle engine instead of using them.
TEST_F(Scan, AScanCalledBeforeTheSidesHaveFileSpacesListsNothing) {
  Both(QStringLiteral("f.txt"));
  ASSERT_FALSE(E.Side(false).FileSpace[0]);
  for (const bool multiThreaded : {false, true}) {
    E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = multiThreaded;
    if (multiThreaded) {
      E.Scan.CompareTreesMultiThreaded();
    } else {
      E.Scan.CompareTreesSingleThreaded();
    }
    EXPECT_EQ(E.Result.TreeView1.Items.Count(), 0) << multiThreaded;
    EXPECT_EQ(E.gBusyState, bsIdle);
  }
}

// A row lists the source side, then the masks for files to delete, files to copy, folders to
// delete and folders to create, then the backup flag. With the left as source 0x10 is deleted and
// 0x2 created; with the right as source the two change places. Keeping recent files takes one bit
// out of the copy mask: 0x4E becomes 0x46 from the left, 0x5C becomes 0x58 from the right. A plain
// copy deletes nothing, so its delete masks are 0.
TEST_F(Scan, CommandLineSynchronizationMasks) {
  struct Case {
    const char* What;
    // Pointers to members let a row name the switches it sets, and one loop can then clear and set
    // them.
    std::vector<bool TCommandLineSwitches::*> Flags;
    std::vector<TRecordedSync> Calls;
  };
  using E_ = TCommandLineSwitches;
  const Case cases[] = {
      {"left to right", {&E_::gbSynchronizeLeftToRight}, {{LeftSide, 0x10, 0x4E, 0x10, 0x2, false, false}}},
      {"left to right, keep recent", {&E_::gbSynchronizeLeftToRight, &E_::gbKeepRecent},
       {{LeftSide, 0x10, 0x46, 0x10, 0x2, false, false}}},
      {"copy left to right, backup", {&E_::gbCopyLeftToRight, &E_::gbBackup}, {{LeftSide, 0, 0x6, 0, 0x2, true, false}}},
      {"right to left", {&E_::gbSynchronizeRightToLeft}, {{RightSide, 0x2, 0x5C, 0x2, 0x10, false, false}}},
      {"right to left, keep recent", {&E_::gbSynchronizeRightToLeft, &E_::gbKeepRecent},
       {{RightSide, 0x2, 0x58, 0x2, 0x10, false, false}}},
      {"copy right to left", {&E_::gbCopyRightToLeft}, {{RightSide, 0, 0x18, 0, 0x10, false, false}}},
      {"two way", {&E_::gbSynchronizeTwoWay},
       {{LeftSide, 0, 0x6, 0, 0x2, false, false}, {RightSide, 0, 0x18, 0, 0x10, false, false}}},
      {"left to right wins over copy right to left", {&E_::gbSynchronizeLeftToRight, &E_::gbCopyRightToLeft},
       {{LeftSide, 0x10, 0x4E, 0x10, 0x2, false, false}}},
      {"nothing asked", {}, {}},
  };
  Both(QStringLiteral("f.txt"));
  for (const Case& c : cases) {
    // The fixture records the requested calls here and does not carry them out; the next test
    // turns the recording off.
    E.Synchronizations.clear();
    // One engine serves all rows, so a switch left over from the row before, such as gbBackup,
    // would change the masks or flags of the next.
    for (bool E_::*flag : {&E_::gbSynchronizeLeftToRight, &E_::gbSynchronizeRightToLeft, &E_::gbSynchronizeTwoWay,
                           &E_::gbCopyLeftToRight, &E_::gbCopyRightToLeft, &E_::gbKeepRecent, &E_::gbBackup})
      E.CommandLine.*flag = false;
    for (bool E_::*flag : c.Flags) E.CommandLine.*flag = true;
    // The run may do without the confirmation, but the user's own setting has to be unchanged
    // afterwards.
    E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
    RunScan();
    EXPECT_EQ(E.Synchronizations, c.Calls) << c.What;
    EXPECT_TRUE(E.Options.CurrentOptionsRecord->ShowConfirmationDialog) << c.What;
    // The synchronize switches are used up by the scan that obeys them, so a later scan does not
    // synchronize again.
    EXPECT_FALSE(E.CommandLine.gbSynchronizeLeftToRight || E.CommandLine.gbSynchronizeRightToLeft ||
                 E.CommandLine.gbSynchronizeTwoWay)
        << c.What;
  }
}

TEST_F(Scan, TheEndOfTheScanSynchronizesAsTheSwitchesAsk) {
  File(*Left, QStringLiteral("f.txt"));
  File(*Right, QStringLiteral("only-right.txt"));
  const TFileCommands commands(E.CommandHost());
  // With recording off, the scan's end really changes the right tree: f.txt is copied over and
  // only-right.txt is deleted, one of each in the tally.
  E.RecordSynchronization = false;
  E.CommandLine.gbSynchronizeLeftToRight = true;
  RunScan();
  // A new space looks into the right tree itself, so the result does not rest on what the engine
  // believes it did.
  TFileSpaceMemory right(Right);
  WIN32_FIND_DATAW data;
  QString md5;
  EXPECT_NE(right.FileNameFindFirst(QStringLiteral("mem://right/f.txt"), Right->Root(), data, md5, false),
            INVALID_FIND_HANDLE);
  EXPECT_EQ(right.FileNameFindFirst(QStringLiteral("mem://right/only-right.txt"), Right->Root(), data, md5, false),
            INVALID_FIND_HANDLE);
  EXPECT_EQ(E.Tally.giFilesCopied, 1u);
  EXPECT_EQ(E.Tally.giFilesDeleted, 1u);
}

// The switch follows the two roots and is accepted with "-" or "/" and in either case of letters.
TEST_F(Scan, QuitSwitchesEndTheRunAfterTheScan) {
  Both(QStringLiteral("f.txt"));
  E.CommandLine.CommandLineParams = {Left->Root(), Right->Root(), QStringLiteral("-quit_when_clean")};
  RunScan();
  EXPECT_TRUE(E.FApplicationTerminateRequested);

  // Cleared because the first run has set it; otherwise the second expectation would hold without
  // any quit.
  E.FApplicationTerminateRequested = false;
  E.CommandLine.CommandLineParams = {Left->Root(), Right->Root(), QStringLiteral("/QUIT_WITH_CONFIRMATION")};
  // Set before the scan to show that the scan does not reset the tally: the box must still report
  // 3 copied files.
  E.Tally.giFilesCopied = 3;
  E.ExpectBox(QStringLiteral("synchronization completed:\r\n\r\nFiles copied: 3\r\nFiles deleted: 0\r\n"
                             "Files moved: 0\r\nFailed: 0\r\n"));
  RunScan();
  EXPECT_TRUE(E.FApplicationTerminateRequested);
}
