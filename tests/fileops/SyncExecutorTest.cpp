// PerformSynchronization carried out on recording in-memory sides: the order of the operations,
// where the directory steps come, pairs that could not be listed, and backups that cannot be
// made.

#include "fileops/SyncFixture.h"
#include "foundation/UrlPaths.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

const QString Day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

// The one-way mirror the command line asks for.
bool MirrorLeftToRight(TSyncEngine& E, bool Backup) {
  return E.FileCommands.PerformSynchronization(LeftSide, false, false, 0x10, 0x4E, 0x10, 0x2, Backup);
}

}  // namespace

TEST_F(SyncTest, MirrorRunsBackupsDeletionsRemovalsCreationsCopiesThenTimes) {
  File(*Left, QStringLiteral("a/changed.txt"), "new", 60);
  File(*Right, QStringLiteral("a/changed.txt"), "old", 0);
  File(*Right, QStringLiteral("a/gone.txt"), "gone");
  File(*Right, QStringLiteral("r/x/y/f.txt"), "f");
  File(*Left, QStringLiteral("n/m/g.txt"), "g");
  Scan();
  Select(QString());
  EXPECT_TRUE(MirrorLeftToRight(E, false));
  EXPECT_EQ(*E.Operations, QStringList({
                               "delete mem://right/a/gone.txt",
                               "delete mem://right/r/x/y/f.txt",
                               "rmdir mem://right/r/x/y",
                               "rmdir mem://right/r/x",
                               "rmdir mem://right/r",
                               "mkdir mem://right/n",
                               "mkdir mem://right/n/m",
                               "store mem://right/a/changed.txt",
                               "store mem://right/n/m/g.txt",
                               "times mem://right/n/m",
                               "times mem://right/n",
                           }));
  EXPECT_EQ(Contents(Right, QStringLiteral("a/changed.txt")), "new");
  EXPECT_EQ(Contents(Right, QStringLiteral("n/m/g.txt")), "g");
  EXPECT_FALSE(DirExists(Right, QStringLiteral("r")));
  EXPECT_EQ(E.Tally.giFilesCopied, 2u);
  EXPECT_EQ(E.Tally.giFilesDeleted, 2u);
  EXPECT_EQ(E.Tally.giDirsDeleted, 3u);
  EXPECT_EQ(E.Tally.giDirsCreated, 2u);
  EXPECT_EQ(E.gBusyState, bsIdle);
  EXPECT_TRUE(E.Problems.isEmpty());
}

TEST_F(SyncTest, WithoutCopiesTheDirectoriesGoBeforeTheLastBackupsMove) {
  File(*Right, QStringLiteral("keep/a.txt"), "a");
  File(*Right, QStringLiteral("keep/b.txt"), "b");
  File(*Right, QStringLiteral("empty/sub/.placeholder"), "p");
  File(*Left, QStringLiteral("keep/other.txt"), "o");
  File(*Right, QStringLiteral("keep/other.txt"), "o");
  Scan();
  ASSERT_TRUE(Right->SetListingFails(QStringLiteral("empty/sub"), false));
  Select(QStringLiteral("/keep"));
  // Deleting the right-only files of /keep with backup: two backups and nothing else.
  EXPECT_TRUE(E.FileCommands.PerformSynchronization(LeftSide, false, false, 0x10, 0, 0x10, 0, true));
  const QString obsolete = QStringLiteral("mem://right/keep/Obsolete");
  EXPECT_EQ(*E.Operations, QStringList({
                               "mkdir " + obsolete,
                               "mkdir " + obsolete + u'/' + Day,
                               "move mem://right/keep/a.txt -> " + obsolete + u'/' + Day + "/a.txt",
                               "move mem://right/keep/b.txt -> " + obsolete + u'/' + Day + "/b.txt",
                           }));
  EXPECT_EQ(E.Tally.giFilesMoved, 2u);
  EXPECT_EQ(Contents(Right, QStringLiteral("keep/Obsolete/") + Day + "/a.txt"), "a");
  EXPECT_EQ(Contents(Right, QStringLiteral("keep/a.txt")), "<none>");
}

TEST_F(SyncTest, DirectoryRemovalComesBeforeTheMoveOfALastBackup) {
  File(*Right, QStringLiteral("d/a.txt"), "a");
  File(*Left, QStringLiteral("d/lonly/x.txt"), "x");
  File(*Left, QStringLiteral("d/same.txt"), "s");
  File(*Right, QStringLiteral("d/same.txt"), "s");
  Scan();
  Select(QStringLiteral("/d/lonly"));
  E.Selection = {Node(QStringLiteral("/d")), Node(QStringLiteral("/d/lonly"))};
  E.ExpectBox(QStringLiteral("Selected nodes have to be in separate trees.\r\nWiden selection?"), IDYES);
  const auto run = [this] {
    return E.FileCommands.PerformSynchronization(LeftSide, false, false, 0x10, 0, 0x2, 0, true);
  };
  EXPECT_FALSE(run());
  EXPECT_TRUE(E.Operations->isEmpty());
  ASSERT_EQ(E.Selection, std::vector<TTreeNode*>{Node(QStringLiteral("/d"))});
  E.Result.TreeView1.Selected = Node(QStringLiteral("/d"));
  // Backing up the right-only file and removing the left-only directory's counterpart (which
  // does not exist, so its removal fails and is reported).
  EXPECT_TRUE(run());
  const QString day = QStringLiteral("mem://right/d/Obsolete/") + Day;
  // The backup is the last operation and there is no copy: its day folder is made, the
  // directories are removed, and only then is the file moved.
  EXPECT_EQ(*E.Operations, QStringList({
                               "mkdir mem://right/d/Obsolete",
                               "mkdir " + day,
                               "rmdir mem://right/d/lonly",
                               "move mem://right/d/a.txt -> " + day + "/a.txt",
                           }));
  EXPECT_EQ(E.Tally.giFilesMoved, 1u);
  EXPECT_EQ(E.Tally.gSynchronizationProblems, QStringList{QStringLiteral("directory not removed: ") +
                                                          ToLocalPath(QStringLiteral("mem://right/d/lonly"))});
}

// A backup that cannot be made at first is retried silently, and never over an earlier backup:
// a taken name gives way to a free one beside it, the row's copy (or the removal the backup
// stands for) then follows, and the backup keeps the file's time. A backup that fails again
// leaves its file as it was and is reported.
TEST_F(SyncTest, AFailedBackupIsRetriedBesideTheEarlierOneAndItsRowFollows) {
  const QString day = QStringLiteral("Obsolete/") + Day;
  const struct {
    const char* What;
    DirectoryStatus Copy, Delete;
    bool BackupAlwaysFails;
    const char* Target;      // f.txt on the right afterwards
    const char* SecondName;  // where the backup of "current" went
    QStringList Problems;
  } cases[] = {
      {"an overwrite, the name taken", 0x4, 0, false, "newest", "/f (2).txt", {}},
      {"a removal, the name taken", 0, 0x10, false, "<none>", "/f (2).txt", {}},
      {"an overwrite, the day folder refusing", 0x4, 0, true, "current", nullptr,
       {QStringLiteral("Still not backed up:"), ToLocalPath(QStringLiteral("mem://right/f.txt"))}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
    Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
    SetUp();
    if (c.Delete == 0) File(*Left, QStringLiteral("f.txt"), "newest", 120);
    File(*Right, QStringLiteral("f.txt"), "current", 60);
    // The same on the left: a backup folder both sides share takes no part.
    File(*Left, day + "/f.txt", "earlier backup", 0);
    File(*Right, day + "/f.txt", "earlier backup", 0);
    E.Fails->clear();
    if (c.BackupAlwaysFails)
      for (const char* name : {"/f.txt", "/f (2).txt"}) {
        const QString backup = QStringLiteral("mem://right/") + day + QLatin1String(name);
        E.Fails->insert(backup);
        E.Fails->insert(QStringLiteral("mem://right/f.txt -> ") + backup);
      }
    Scan();
    Select(QString());
    E.Tally.gSynchronizationProblems.clear();
    E.FileCommands.PerformSynchronization(LeftSide, false, false, c.Delete, c.Copy, 0, 0, true);
    EXPECT_EQ(Contents(Right, day + "/f.txt"), "earlier backup");
    EXPECT_EQ(Contents(Right, QStringLiteral("f.txt")), c.Target);
    EXPECT_EQ(E.Tally.giFilesMoved, 0u);  // the first attempt failed
    if (c.SecondName) {
      EXPECT_EQ(Contents(Right, day + QLatin1String(c.SecondName)), "current");
      TFileSpaceMemory space(Right);
      WIN32_FIND_DATAW data;
      QString md5;
      const TFindHandle found =
          space.FileNameFindFirstSingleFileOnly(Right->Root() + u'/' + day + QLatin1String(c.SecondName), Right->Root(), data, md5, false);
      ASSERT_NE(found, INVALID_FIND_HANDLE);
      space.FileNameFindClose(found);
      EXPECT_EQ(data.ftLastWriteTime.ticks(), TestTime(60).ticks());
    }
    EXPECT_EQ(E.Tally.giFilesFailed, c.Problems.isEmpty() ? 0u : 1u);
    EXPECT_EQ(E.Tally.giFilesCopied, c.Copy && c.Problems.isEmpty() ? 1u : 0u);
    EXPECT_EQ(E.Tally.gSynchronizationProblems, c.Problems);
    EXPECT_EQ(E.FileCommandDialogs.NotCopiedForm.Entries.size(), 0u);  // the records are gone with the run
  }
}

// A run whose every backup fails takes the backup folders it made for them away again, with their
// nodes, by rmdir alone: a folder that was there before stays, and so does one that something
// else put a file into meanwhile.
TEST_F(SyncTest, BackupFoldersThatTookNoBackupGoAgain) {
  const QString obsolete = QStringLiteral("Obsolete");
  const QString day = obsolete + u'/' + Day;
  const struct {
    const char* What;
    QString SharedBefore;  // an empty folder on both sides, there before the run
    bool FilledMeanwhile;  // a file put into the day folder as the backup is tried
    QStringList Removed;
  } cases[] = {
      {"nothing there before", QString(), false, {"rmdir mem://right/" + day, "rmdir mem://right/" + obsolete}},
      {"Obsolete there before", obsolete, false, {"rmdir mem://right/" + day}},
      {"the day folder there before", day, false, {}},
      {"the day folder filled meanwhile", QString(), true, {"rmdir mem://right/" + day}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
    Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
    SetUp();
    File(*Right, QStringLiteral("g.txt"), "right only");
    for (TMemoryTree* side : {Left.get(), Right.get()})
      EXPECT_TRUE(c.SharedBefore.isEmpty() || side->AddDirectory(c.SharedBefore));
    const QString backup = QStringLiteral("mem://right/") + day + "/g.txt";
    E.Fails->clear();
    E.Fails->insert(backup);
    E.Fails->insert(QStringLiteral("mem://right/g.txt -> ") + backup);
    E.OnOperation = [&](const QString& Op, const QString&) {
      if (c.FilledMeanwhile && Op == u"move") File(*Right, day + "/other.txt", "other");
    };
    Scan();
    Select(QString());
    E.FileCommands.PerformSynchronization(LeftSide, false, false, 0x10, 0, 0, 0, true);
    E.OnOperation = nullptr;
    QStringList removed = *E.Operations;
    removed.removeIf([](const QString& Line) { return !Line.startsWith(u"rmdir "); });
    EXPECT_EQ(removed, c.Removed);
    EXPECT_EQ(Contents(Right, QStringLiteral("g.txt")), "right only");
    const bool dayStays = c.SharedBefore == day || c.FilledMeanwhile;
    EXPECT_EQ(DirExists(Right, day), dayStays);
    EXPECT_EQ(DirExists(Right, obsolete), dayStays || !c.SharedBefore.isEmpty());
    EXPECT_EQ(Node(u'/' + day) != nullptr, dayStays);
    EXPECT_EQ(Node(u'/' + obsolete) != nullptr, dayStays || !c.SharedBefore.isEmpty());
    EXPECT_EQ(E.Tally.giFilesFailed, 1u);
    EXPECT_EQ(E.Tally.giDirsDeleted, 0u);
  }
}

TEST_F(SyncTest, ASecondBackupShownInTheFailureListIsListedTicked) {
  File(*Left, QStringLiteral("f.txt"), "newest", 120);
  File(*Right, QStringLiteral("f.txt"), "current", 60);
  File(*Right, QStringLiteral("Obsolete/") + Day + "/f.txt", "earlier backup", 0);
  Scan();
  Select(QString());
  E.FailureListAnswers = {mrCancel};
  EXPECT_FALSE(E.FileCommands.PerformSynchronization(LeftSide, false, true, 0, 0x4, 0, 0, true));
  ASSERT_EQ(E.FailureListSeen.size(), 1u);
  EXPECT_EQ(E.FailureListSeen[0].Text, ToLocalPath(QStringLiteral("mem://right/f.txt")));
  EXPECT_TRUE(E.FailureListSeen[0].Checked);
  EXPECT_EQ(Contents(Right, QStringLiteral("f.txt")), "current");
  EXPECT_EQ(Contents(Right, QStringLiteral("Obsolete/") + Day + "/f.txt"), "earlier backup");
}

TEST_F(SyncTest, PairsThatCouldNotBeListedTakeNoPart) {
  for (const bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with backup" : "without backup");
    Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
    Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
    E.LeftTree = Left;
    E.RightTree = Right;
    File(*Left, QStringLiteral("locked/seen.txt"), "left");
    File(*Left, QStringLiteral("locked/deeper/d.txt"), "left");
    File(*Right, QStringLiteral("locked/only-right.txt"), "right");
    File(*Right, QStringLiteral("locked/seen.txt"), "old right", -60);
    File(*Right, QStringLiteral("locked/rdir/r.txt"), "right");
    File(*Left, QStringLiteral("open/new.txt"), "new");
    File(*Right, QStringLiteral("open/extra.txt"), "extra");
    ASSERT_TRUE(Left->SetListingFails(QStringLiteral("locked")));
    Scan();
    Select(QString());
    E.Problems.clear();
    EXPECT_TRUE(MirrorLeftToRight(E, backup));
    for (const QString& op : *E.Operations) EXPECT_FALSE(op.contains(QLatin1String("/locked"))) << op.toStdString();
    EXPECT_EQ(Contents(Right, QStringLiteral("locked/only-right.txt")), "right");
    EXPECT_EQ(Contents(Right, QStringLiteral("locked/seen.txt")), "old right");
    EXPECT_EQ(Contents(Right, QStringLiteral("locked/rdir/r.txt")), "right");
    EXPECT_EQ(Contents(Right, QStringLiteral("open/new.txt")), "new");
    EXPECT_EQ(Contents(Right, QStringLiteral("open/extra.txt")), backup ? "<none>" : "<none>");
    ASSERT_EQ(E.Tally.gSynchronizationProblems.size(), 1);
    EXPECT_EQ(E.Tally.gSynchronizationProblems[0], QStringLiteral("left out (not listable): /locked"));
    E.Tally.gSynchronizationProblems.clear();
  }
}

TEST_F(SyncTest, NothingToSynchronizeIsSaidOnlyWhenErrorsAreShown) {
  File(*Left, QStringLiteral("a.txt"), "a");
  File(*Right, QStringLiteral("a.txt"), "a");
  Scan();
  Select(QString());
  EXPECT_FALSE(MirrorLeftToRight(E, false));
  E.ExpectBox(QStringLiteral("Nothing to synchronize!"));
  EXPECT_FALSE(E.FileCommands.PerformSynchronization(LeftSide, false, true, 0x10, 0x4E, 0x10, 0x2, false));
  E.Result.TreeView1.Selected = nullptr;
  EXPECT_FALSE(MirrorLeftToRight(E, false));  // no node selected: nothing
  EXPECT_TRUE(E.Operations->isEmpty());
}

// Someone else removes a right-only folder while the mirror deletes: its file and folder fail
// and are listed, the folder above it is removed, and no step meets a freed tree node.
TEST_F(SyncTest, AFolderRemovedByAnotherDuringTheRunIsAListedFailure) {
  File(*Left, QStringLiteral("x.txt"), "x");
  for (const char* name : {"aaa/r1.txt", "aaa/r2.txt", "aaa/r3.txt", "zz_gone/sub/f.txt"})
    File(*Right, QLatin1String(name), "right only");
  Scan();
  Select(QString());
  const QString root = Right->Root();
  bool removed = false;
  E.OnOperation = [&](const QString& Op, const QString&) {
    if (removed || Op != u"delete") return;
    removed = true;
    TFileSpaceMemory other(Right);
    ASSERT_TRUE(other.DeleteFile(root + QStringLiteral("/zz_gone/sub/f.txt"), root));
    ASSERT_TRUE(other.DeleteEmptyDir(root + QStringLiteral("/zz_gone/sub"), root));
  };
  MirrorLeftToRight(E, false);
  EXPECT_TRUE(removed);
  EXPECT_FALSE(DirExists(Right, QStringLiteral("aaa")));
  EXPECT_FALSE(DirExists(Right, QStringLiteral("zz_gone")));
  EXPECT_EQ(Contents(Right, QStringLiteral("x.txt")), "x");
  const QString problems = E.Tally.gSynchronizationProblems.join(u'\n');
  EXPECT_TRUE(problems.contains(QStringLiteral("Still not deleted:\n") +
                                ToLocalPath(root + QStringLiteral("/zz_gone/sub/f.txt"))))
      << problems.toStdString();
  EXPECT_TRUE(problems.contains(QStringLiteral("directory not removed: ") + ToLocalPath(root + QStringLiteral("/zz_gone/sub"))))
      << problems.toStdString();
}
