// The copy and move commands of the file list on recording in-memory sides: what they plan and
// confirm, the order of a move, "Copy to" on one day twice, missing target directories, the
// gauge's scaling, and Shift on a copy button.

#include "fileops/SyncFixture.h"
#include "foundation/UrlPaths.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

using C = TFileCommands::TCopyCommand;
const QString Day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

// Everything comes from SyncTest; the class gives these tests a suite name of their own. They put
// their files in place first, then call Scan and Show, and select rows last, as a selection needs
// the rows to be there.
class CopyCommands : public SyncTest {};

}  // namespace

TEST_F(CopyCommands, CopyToOtherDirectoryConfirmsTheOneSidedRowsOnly) {
  File(*Left, QStringLiteral("a.txt"), "a");
  File(*Left, QStringLiteral("b.txt"), "b");
  File(*Left, QStringLiteral("same.txt"), "s");
  File(*Right, QStringLiteral("same.txt"), "s");
  Scan();
  Show(QString());
  // All three rows are selected, but same.txt exists on both sides and must drop out: two lines
  // are confirmed and two files stored.
  SelectRows({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("same.txt")});
  E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
  // Answers are queued before the click, because the command asks while it runs.
  E.ConfirmationAnswers = {mrOk};
  E.FileCommands.CopyToOtherDirectory1Click(C::CopyToOtherDirectory1);
  EXPECT_EQ(E.FileCommandDialogs.FileChangeConfirmationFormNew.ColumnCaptions,
            QStringList({"Copy the following files...", "As these files?"}));
  EXPECT_EQ(E.ConfirmationLines.size(), 2);
  // The full list of operations is compared, so a deletion on the left or a store of same.txt
  // would fail the test as well.
  EXPECT_EQ(*E.Operations, QStringList({"store mem://right/a.txt", "store mem://right/b.txt"}));
  EXPECT_EQ(E.FileCommandDialogs.FileChangeConfirmationFormNew.Caption,
            QStringLiteral("Confirm File Operations"));  // set back
  EXPECT_EQ(E.gBusyState, bsIdle);
}

// Working from the end keeps the lower indices valid when an entry is removed, so a move cannot
// lose its place among the rows still to come.
TEST_F(CopyCommands, AMoveTakesTheHighestIndexFirst) {
  // Each file holds its own name, which lets the last check tell that no contents were swapped on
  // the way.
  for (const char* name : {"m1.txt", "m2.txt", "m3.txt"}) File(*Left, QString::fromLatin1(name), name);
  File(*Right, QStringLiteral("other.txt"));
  Scan();
  Show(QString());
  SelectRows({QStringLiteral("m1.txt"), QStringLiteral("m2.txt"), QStringLiteral("m3.txt")});
  QStringList order;
  // A move also removes the sources, so the hook picks out the stores. It captures order by
  // reference, which must therefore outlive the command.
  E.OnOperation = [&](const QString& Op, const QString& Path) {
    if (Op == u"store") order << ExtractUrlFileName(Path);
  };
  E.FileCommands.CopyToOtherDirectory1Click(C::MovefromLefttoRight1);
  EXPECT_EQ(order, QStringList({"m3.txt", "m2.txt", "m1.txt"}));
  for (const char* name : {"m1.txt", "m2.txt", "m3.txt"}) {
    EXPECT_EQ(Contents(Left, QString::fromLatin1(name)), "<none>") << name;
    EXPECT_EQ(Contents(Right, QString::fromLatin1(name)), name);
  }
}

TEST_F(CopyCommands, CopyToBacksUpTheOlderFileOncePerDay) {
  // The left file is the older one (0 against 60), so it is the one to be put away, in a dated
  // folder on its own side.
  File(*Left, QStringLiteral("f.txt"), "older left", 0);
  File(*Right, QStringLiteral("f.txt"), "newer right", 60);
  Scan();
  Show(QString());
  SelectRows({QStringLiteral("f.txt")});
  E.FileCommands.CopyToOtherDirectory1Click(C::CopyToToday1);
  EXPECT_EQ(Contents(Left, QStringLiteral("Obsolete/") + Day + "/f.txt"), "older left");
  EXPECT_EQ(Contents(Left, QStringLiteral("f.txt")), "older left");  // left in place
  // The list is filled and the row selected anew, so that the second command starts from the same
  // selection as the first.
  Show(QString());
  SelectRows({QStringLiteral("f.txt")});
  // The backup of the same name already exists in the folder of the day, so this run ends in the
  // failure list, which needs an answer.
  E.FailureListAnswers = {mrCancel};
  E.FileCommands.CopyToOtherDirectory1Click(C::CopyToToday1);
  ASSERT_EQ(E.FailureListSeen.size(), 1u);  // the second one of the day fails and is listed
  EXPECT_EQ(E.FailureListSeen[0].Text, ToLocalPath(QStringLiteral("mem://left/f.txt")));
}

TEST_F(CopyCommands, AMissingTargetDirectoryIsMadeFromTheTopAndGetsItsTimes) {
  File(*Left, QStringLiteral("x/y/z/f.txt"), "f");
  File(*Right, QStringLiteral("other.txt"));
  Scan();
  Show(QStringLiteral("/x/y/z"));
  SelectRows({QStringLiteral("f.txt")});
  E.FileCommands.CopyToOtherDirectory1Click(C::CopyToOtherDirectory1);
  // A parent must exist before its child, hence the order from x down to z. The times come after
  // the store and from the deepest directory up, since on a file system a new entry changes the
  // time of the directory that holds it; set earlier, they would be lost.
  EXPECT_EQ(*E.Operations, QStringList({"mkdir mem://right/x", "mkdir mem://right/x/y", "mkdir mem://right/x/y/z",
                                        "store mem://right/x/y/z/f.txt", "times mem://right/x/y/z",
                                        "times mem://right/x/y", "times mem://right/x"}));
}

TEST_F(CopyCommands, NewerFilesAreCopiedOverOlderOnes) {
  File(*Left, QStringLiteral("n.txt"), "newer", 60);
  File(*Right, QStringLiteral("n.txt"), "older", 0);
  Scan();
  Show(QString());
  SelectRows({QStringLiteral("n.txt")});
  // The later time decides the direction, here from left to right.
  E.FileCommands.CopyMoreRecent1Click(C::CopyMoreRecent1);
  EXPECT_EQ(Contents(Right, QStringLiteral("n.txt")), "newer");
  Show(QString());
  SelectRows({QStringLiteral("n.txt")});
  // The first copy took over the time along with the contents, so neither side is older any more.
  E.FileCommands.CopyMoreRecent1Click(C::CopyLessRecent1);  // now equal: nothing to copy
  EXPECT_EQ(Contents(Left, QStringLiteral("n.txt")), "newer");
}

TEST_F(CopyCommands, AShiftClickOnACopyButtonOnlySelects) {
  File(*Left, QStringLiteral("a.txt"), "a");
  File(*Right, QStringLiteral("b.txt"), "b");
  Scan();
  Show(QString());
  E.ShiftHeld = true;
  // Of the two rows, a.txt is the one with a file to copy from left to right, which fits the
  // single selected row. The command must return before it plans any operation.
  E.FileCommands.CopyToOtherDirectory1Click(C::TBCopyLeftToRight);
  EXPECT_TRUE(E.Operations->isEmpty());
  EXPECT_EQ(E.View.ListView1.SelCount(), 1);
}

TEST(SetProgressRange, ATotalAboveTheGaugesRangeScalesBothSides) {
  TSyncEngine E;
  auto left = std::make_shared<TMemoryTree>(QStringLiteral("mem://l"));
  auto right = std::make_shared<TMemoryTree>(QStringLiteral("mem://r"));
  E.LeftTree = left;
  E.RightTree = right;
  E.UseRoots(left->Root(), right->Root());
  // The total is exactly twice 2147483647, the largest value the gauge's range can hold. Max is
  // capped there and each side divides by 2.0.
  E.FileCommands.SetProgressRange(4294967294LL);
  EXPECT_EQ(E.StatusLine.hhProgressBar1.Max, 2147483647);
  EXPECT_DOUBLE_EQ(E.Side(true).FileSpace[0]->ProgressBarScaling(), 4294967294.0 / 2147483647.0);
  EXPECT_DOUBLE_EQ(E.Side(false).FileSpace[0]->ProgressBarScaling(), 4294967294.0 / 2147483647.0);
  // A small total after a large one shows that the scaling is set anew on both sides; a factor of
  // 2.0 left over would move the gauge only half way.
  E.FileCommands.SetProgressRange(1000);
  EXPECT_EQ(E.StatusLine.hhProgressBar1.Max, 1000);
  EXPECT_DOUBLE_EQ(E.Side(true).FileSpace[0]->ProgressBarScaling(), 1.0);
  EXPECT_EQ(E.StatusLine.hhProgressBar1.Position, 0);
}
