// The directory steps on recording in-memory sides: removal children first, directories that
// must stay (backups, excluded subdirectories) kept with their ancestors and without a failure.

#include "fileops/SyncFixture.h"
#include "foundation/NameFilters.h"

#include <gtest/gtest.h>

// Works on lists of directory nodes gathered by status and checks the order in which directories
// are removed or created. A scan comes first, then CollectNodesByStatus fills the list through a
// bit mask, and RemoveDirectories works through it and returns the failures as text.
// ExtractRemainingDirs has to run before the removal, since its set tells the removal what to
// leave.
TEST_F(SyncTest, RemovalTakesChildrenBeforeParents) {
  ASSERT_TRUE(Right->AddDirectory(QStringLiteral("a/b/c")));
  File(*Left, QStringLiteral("x.txt"));
  Scan();
  std::vector<TTreeNode*> list;
  // Bit n of the mask stands for status n, so 0x10 is status 4, right-only. It finds a, a/b and
  // a/b/c.
  E.Scan.CollectNodesByStatus(Node(QString()), 0x10, list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(E.FileCommands.RemoveDirectories(list, {}, ptRight), QString());
  EXPECT_EQ(*E.Operations, QStringList({"rmdir mem://right/a/b/c", "rmdir mem://right/a/b", "rmdir mem://right/a"}));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(E.Tally.giDirsDeleted, 3u);
  EXPECT_FALSE(Node(QStringLiteral("/a")));  // gone from both sides: gone from the tree
}

TEST_F(SyncTest, DirectoriesThatMustStayAreKeptWithTheirAncestors) {
  File(*Right, QStringLiteral("old/backed-up.txt"));
  ASSERT_TRUE(Right->AddDirectory(QStringLiteral("old/plain")));
  ASSERT_TRUE(Right->AddDirectory(QStringLiteral("excl/inner/tmp")));
  File(*Left, QStringLiteral("x.txt"));
  SetFilterText(E.Options.CurrentOptionsRecord->DirectoryFilters, QStringLiteral("tmp"));
  Scan();
  std::vector<TTreeNode*> list;
  E.Scan.CollectNodesByStatus(Node(QString()), 0x10, list);
  QSet<QString> remaining;
  // Right-only files are backed up (status 4 in the backup mask).
  E.FileCommands.ExtractRemainingDirs(list, remaining, ptRight, 0x10);
  // Paths in the set are in upper case, so a lookup has to use the same form. One kept directory
  // also keeps those above it: the excluded tmp holds inner, excl and the root.
  EXPECT_TRUE(remaining.contains(QStringLiteral("MEM://RIGHT/OLD")));
  EXPECT_TRUE(remaining.contains(QStringLiteral("MEM://RIGHT/EXCL/INNER")));
  EXPECT_TRUE(remaining.contains(QStringLiteral("MEM://RIGHT/EXCL")));
  EXPECT_TRUE(remaining.contains(QStringLiteral("MEM://RIGHT")));
  EXPECT_EQ(E.FileCommands.RemoveDirectories(list, remaining, ptRight), QString());  // kept: no failure line
  for (const QString& op : *E.Operations) {
    // Tests the end of the path only, because old/plain may be removed while old itself stays.
    EXPECT_FALSE(op.endsWith(QLatin1String("/old"))) << op.toStdString();
    EXPECT_FALSE(op.contains(QLatin1String("/excl"))) << op.toStdString();
  }
}

TEST_F(SyncTest, MissingParentsAreCreatedFromTheTopBeforeTheSubtree) {
  File(*Left, QStringLiteral("p/q/r/deep.txt"), "deep");
  File(*Left, QStringLiteral("p/q/r/s/deeper.txt"), "deeper");
  File(*Right, QStringLiteral("other.txt"));
  Scan();
  Select(QStringLiteral("/p/q/r"));
  // The mask 0x2 is bit 1, so left-only files and directories are taken.
  EXPECT_TRUE(E.FileCommands.PerformSynchronization(LeftSide, false, false, 0, 0x2, 0, 0x2, false));
  EXPECT_EQ(E.Operations->mid(0, 4), QStringList({"mkdir mem://right/p", "mkdir mem://right/p/q", "mkdir mem://right/p/q/r",
                                                  "mkdir mem://right/p/q/r/s"}));
  EXPECT_EQ(Contents(Right, QStringLiteral("p/q/r/s/deeper.txt")), "deeper");
}
