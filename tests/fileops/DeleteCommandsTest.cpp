// The delete commands of the file list: which files each control deletes for each status, the
// questions before a delete on both sides, the selection a held key makes instead, the failure
// list with its forced retry, read-only local files, and the trash.

#include "fileops/SyncFixture.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/UrlPaths.h"
#include "support/FaultySpace.h"
#include "support/FreshHome.h"
#include "support/PutFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using D = TFileCommands::TDeleteCommand;

// Drives the delete commands without a user, first on two recorded in-memory trees and further
// down on real folders. A test lays out files, scans them, builds the rows of a directory, selects
// some and calls Delete1Click with the control that is meant to have been used. That order
// matters, because the rows come from the scanned tree and the command works on the selected rows.
// Answers to dialogs are queued on the engine before the call. Results are read back from the
// recorded operations, the remaining rows and tree, and the files themselves.
class DeleteCommands : public SyncTest {
 protected:
  // One row of each status: a1 to a6 (1 to 6), m1, m2, m4, m5, m6 masked (11, 12, 14, 15, 16).
  void MakeEveryStatus() {
    // The two stems differ only in their extension, so this filter alone moves a row from the
    // plain statuses to the masked ones: a1.txt gets 1 and m1.bak gets 11.
    SetFilterText(E.Options.CurrentOptionsRecord->FileFilters, QStringLiteral("*.bak"));
    for (const char* stem : {"a", "m"}) {
      const QString ext = *stem == 'a' ? QStringLiteral(".txt") : QStringLiteral(".bak");
      const QString s = QLatin1String(stem);
      File(*Left, s + "1" + ext);
      // Both texts are three bytes long, so size does not tell them apart. The 60 against 0 makes
      // the left file the newer one, which gives status 2; swapping the two below gives status 3.
      File(*Left, s + "2" + ext, "new", 60);
      File(*Right, s + "2" + ext, "old", 0);
      // The newer-on-the-right pair exists for the a files alone, so status 13 is absent and
      // eleven rows result instead of twelve.
      if (*stem == 'a') {
        File(*Left, s + "3" + ext, "old", 0);
        File(*Right, s + "3" + ext, "new", 60);
      }
      File(*Right, s + "4" + ext);
      File(*Left, s + "5" + ext, "same");
      File(*Right, s + "5" + ext, "same");
      // No times are given here, so the pair differs in size alone, one byte against two. That
      // gives status 6, where the equal pair above gives 5.
      File(*Left, s + "6" + ext, "x");
      File(*Right, s + "6" + ext, "yy");
    }
    Scan();
    Show();
  }
  QStringList Rows() const {
    QStringList rows;
    for (const auto& row : E.Result.ListViewItems) rows << row->Name + u':' + QString::number(row->ImageIndex);
    return rows;
  }
  QStringList SelectedNames() const {
    QStringList names;
    // The call without an argument finds the first selected row, and passing a row continues after
    // it. A negative result ends the walk, so an empty selection gives an empty list.
    for (int i = E.View.ListView1.NextSelected(); i >= 0; i = E.View.ListView1.NextSelected(i))
      names << E.Result.ListViewItems[std::size_t(i)]->Name;
    return names;
  }
  // The deletions the sides saw, as "L a1.txt".
  QStringList Deletions() const {
    QStringList out;
    for (const QString& op : *E.Operations)
      if (op.startsWith(QLatin1String("delete mem://left/"))) out << "L " + op.mid(18);
      else if (op.startsWith(QLatin1String("delete mem://right/"))) out << "R " + op.mid(19);
    return out;
  }
};

}  // namespace

// Runs each control over the same eleven rows and compares the deletions in order. Row order comes
// first and side second: "Delete Both" takes a2 on the left, then a2 on the right, and only then
// goes on to a3.
TEST_F(DeleteCommands, EachControlDeletesTheFilesOfItsStatusesLeftBeforeRight) {
  const struct {
    D Sender;
    QStringList Deleted;
  } cases[] = {
      {D::TBDeleteLeft, {"L a1.txt", "L m1.bak"}},
      {D::TBDeleteRight, {"R a4.txt", "R m4.bak"}},
      {D::Delete1, {"L a1.txt", "R a4.txt", "L m1.bak", "R m4.bak"}},
      // One-sided rows lose their one file; the others the file of the command's side.
      {D::DeleteLeft1,
       {"L a1.txt", "L a2.txt", "L a3.txt", "R a4.txt", "L a5.txt", "L a6.txt", "L m1.bak", "L m2.bak", "R m4.bak",
        "L m5.bak", "L m6.bak"}},
      {D::DeleteRight1,
       {"L a1.txt", "R a2.txt", "R a3.txt", "R a4.txt", "R a5.txt", "R a6.txt", "L m1.bak", "R m2.bak", "R m4.bak",
        "R m5.bak", "R m6.bak"}},
      // Status 16 (m6) is not among "Delete Both"'s statuses.
      {D::DeleteBoth1,
       {"L a2.txt", "R a2.txt", "L a3.txt", "R a3.txt", "L a5.txt", "R a5.txt", "L a6.txt", "R a6.txt", "L m2.bak",
        "R m2.bak", "L m5.bak", "R m5.bak"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Sender));
    // A case deletes files, so the next one needs new trees. The engine must be handed them before
    // the scan, or it would go on reading the used ones.
    Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
    Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
    E.LeftTree = Left;
    E.RightTree = Right;
    MakeEveryStatus();
    // Stops here if a row has another status than planned, because the deletions expected below
    // would then mean nothing.
    ASSERT_EQ(Rows(), QStringList({"a1.txt:1", "a2.txt:2", "a3.txt:3", "a4.txt:4", "a5.txt:5", "a6.txt:6", "m1.bak:11",
                                   "m2.bak:12", "m4.bak:14", "m5.bak:15", "m6.bak:16"}));
    // An empty list selects all the rows. What is deleted then depends on the control's statuses
    // and not on the selection.
    SelectRows({});
    E.FileCommands.Delete1Click(c.Sender);
    EXPECT_EQ(Deletions(), c.Deleted);
    // The tree shows what a new scan of the sides shows.
    const QString after = DumpTree(E);
    // Taken before the new scan, like the dump above. The delete changed the tree and rows in
    // place, and reading them after the scan would compare the scan with itself.
    const QStringList rows = Rows();
    Scan();
    EXPECT_EQ(after, DumpTree(E));
    Show();
    EXPECT_EQ(rows, Rows());
    EXPECT_EQ(E.gBusyState, bsIdle);
    EXPECT_EQ(E.StatusLine.gLastStatusText, QStringLiteral("Ready"));
  }
}

TEST_F(DeleteCommands, DeleteBothAsksTwiceAndOnlyYesAndOkDelete) {
  for (const char* name : {"x.txt", "y.txt"}) {
    File(*Left, QLatin1String(name), "same");
    File(*Right, QLatin1String(name), "same");
  }
  Scan();
  Show();
  E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
  const QString question = QStringLiteral("Are you REALLY sure that you want to delete on both sides?");
  // Window holds the answers for the confirmation window that follows the question box. It is
  // empty where the box already ends the command, so its size is also the number of windows
  // expected. The last case deletes two rows on two sides, four files.
  const struct {
    int Answer;
    std::deque<TModalResult> Window;
    int Deleted;
  } cases[] = {{IDNO, {}, 0}, {IDCANCEL, {}, 0}, {IDYES, {mrCancel}, 0}, {IDYES, {mrOk}, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    SelectRows({});
    // The counter adds up over commands, so it starts again for each case.
    E.ConfirmationShown = 0;
    E.ExpectBox(question, c.Answer);
    E.ConfirmationAnswers = c.Window;
    E.FileCommands.Delete1Click(D::DeleteBoth1);
    EXPECT_EQ(E.ConfirmationShown, int(c.Window.size()));
    // The record of operations runs on from case to case. This comparison still works because no
    // case before the last one deletes anything.
    EXPECT_EQ(Deletions().size(), c.Deleted);
  }
  // The window showed the four files, left before right for each row.
  QStringList lines;
  for (const char* path : {"mem://left/x.txt", "mem://right/x.txt", "mem://left/y.txt", "mem://right/y.txt"})
    lines << ToLocalPath(QLatin1String(path)) + u'\t';
  // A line has two columns separated by a tab. A deletion has no second path, so its line ends
  // with the tab.
  EXPECT_EQ(E.ConfirmationLines, lines);
  EXPECT_EQ(E.FileCommandDialogs.FileChangeConfirmationFormNew.ColumnCaptions,
            QStringList({"Delete the following files?"}));
  EXPECT_EQ(E.FileCommandDialogs.FileChangeConfirmationFormNew.Caption, QStringLiteral("Confirm File Operations"));
  EXPECT_TRUE(E.Result.ListViewItems.empty());
}

// The selected a5 has status 5, while Delete1 acts on 1, 4, 11 and 14. With nothing to delete in
// the selection, the command marks the rows it could delete and leaves the files alone, so a
// second click would be needed.
TEST_F(DeleteCommands, WithoutARowOfItsStatusesACommandSelectsThemInstead) {
  MakeEveryStatus();
  SelectRows({QStringLiteral("a5.txt")});
  E.FileCommands.Delete1Click(D::Delete1);
  EXPECT_TRUE(Deletions().isEmpty());
  // The new rows are added to the selection: a5 stays selected although the command cannot delete
  // it.
  EXPECT_EQ(SelectedNames(), QStringList({"a1.txt", "a4.txt", "a5.txt", "m1.bak", "m4.bak"}));
}

TEST_F(DeleteCommands, AHeldKeyOnADeleteButtonSelectsRowsInstead) {
  // r.txt is right-only here and twice on the right; l.txt is left-only and also on the right.
  File(*Right, QStringLiteral("r.txt"), "r");
  File(*Right, QStringLiteral("sub/r.txt"), "r");
  File(*Left, QStringLiteral("sub/other.txt"), "o");
  File(*Left, QStringLiteral("l.txt"), "l");
  File(*Right, QStringLiteral("sub/l.txt"), "l");
  // The counterexample: it is right-only like r.txt but has no second copy, so it must stay
  // unselected.
  File(*Right, QStringLiteral("lone.txt"), "lone");
  Scan();
  // With Ctrl the right button picks right-only rows whose name occurs again on the right. With
  // Shift the left button picks left-only rows whose name occurs on the other side. The second
  // case can tell which key wins, because r.txt is nowhere on the left.
  const struct {
    D Sender;
    bool Shift, Ctrl;
    QStringList Selected;
  } cases[] = {{D::TBDeleteRight, false, true, {"r.txt"}},
               {D::TBDeleteRight, true, true, {"r.txt"}},  // Ctrl wins
               {D::TBDeleteLeft, true, false, {"l.txt"}}};
  for (const auto& c : cases) {
    // Builds the rows again so that a selection does not carry over: the third case expects l.txt
    // alone, without the r.txt of the second.
    Show();
    E.ShiftHeld = c.Shift;
    E.CtrlHeld = c.Ctrl;
    E.FileCommands.Delete1Click(c.Sender);
    EXPECT_TRUE(Deletions().isEmpty());
    EXPECT_EQ(SelectedNames(), c.Selected);
  }
}

TEST_F(DeleteCommands, AFailedDeleteIsListedAndRetriedOnOk) {
  File(*Left, QStringLiteral("stuck.txt"));
  File(*Left, QStringLiteral("free.txt"));
  Scan();
  Show();
  // A path in this set makes the operation on it fail, although the attempt is still recorded.
  E.Fails->insert(QStringLiteral("mem://left/stuck.txt"));
  SelectRows({});
  // One answer for each of the next two commands: the first list is cancelled, so nothing is
  // retried, and the second is confirmed.
  E.FailureListAnswers = {mrCancel, mrOk};
  E.FileCommands.Delete1Click(D::Delete1);
  EXPECT_EQ(E.FileCommandDialogs.NotCopiedForm.Caption, QStringLiteral("The following files are not deleted:"));
  EXPECT_EQ(E.FileCommandDialogs.NotCopiedForm.btnForceCaption, QStringLiteral("&Force removal of checked files"));
  EXPECT_EQ(E.FileCommandDialogs.NotCopiedForm.btnCancelCaption, QStringLiteral("Do &not remove"));
  ASSERT_EQ(E.FailureListSeen.size(), 1u);
  EXPECT_EQ(E.FailureListSeen[0].Text, ToLocalPath(QStringLiteral("mem://left/stuck.txt")));
  // The row of the file that did go is removed even though another delete in the same command
  // failed.
  EXPECT_EQ(Rows(), QStringList({"stuck.txt:1"}));
  // OK retries; the file still fails and is reported.
  SelectRows({});
  E.ExpectBox(QStringLiteral("Still not deleted:\r\n") + ToLocalPath(QStringLiteral("mem://left/stuck.txt")));
  E.FileCommands.Delete1Click(D::Delete1);
  // Both commands are in the record. The first tried free.txt and stuck.txt; the second tried
  // stuck.txt once normally and once more as the forced retry.
  EXPECT_EQ(Deletions(), QStringList({"L free.txt", "L stuck.txt", "L stuck.txt", "L stuck.txt"}));
  EXPECT_EQ(Contents(Left, QStringLiteral("stuck.txt")), "data");
  // With the failure lifted the delete must succeed at once, so no answer is queued for a failure
  // list.
  E.Fails->clear();
  SelectRows({});
  E.FailureListAnswers = {};
  E.FileCommands.Delete1Click(D::Delete1);
  EXPECT_TRUE(E.Result.ListViewItems.empty());
}

TEST_F(DeleteCommands, ASecondCommandDuringADeleteChangesNothing) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) File(*Left, QLatin1String(name));
  Scan();
  Show();
  SelectRows({});
  // A remote side processes messages while it deletes: the user's second delete comes then,
  // through the guard every control goes through, and is refused.
  bool nested = false, refused = false;
  E.OnOperation = [&](const QString&, const QString&) {
    // The callback runs for each operation, but one nested attempt is enough.
    if (nested) return;
    nested = true;
    // Gives the second delete rows to work on, so that if nothing comes of it, the refusal is the
    // reason and not an empty selection.
    E.View.ListView1.SelectAll();
    refused = !E.StartFileCommand([&] { E.FileCommands.Delete1Click(D::Delete1); });
    // A refresh also arrives in the middle of the delete. The rows still waiting must be deleted
    // all the same.
    E.Changes.ViewRefresh1Click();
  };
  // Called directly and not through StartFileCommand, so the refusal above shows that the delete
  // itself holds the guard while it runs.
  E.FileCommands.Delete1Click(D::Delete1);
  EXPECT_TRUE(nested);
  EXPECT_TRUE(refused);
  EXPECT_EQ(Deletions(), QStringList({"L a.txt", "L b.txt", "L c.txt"}));
  EXPECT_TRUE(E.Result.ListViewItems.empty());
  // The guard must be released at the end, or later commands would be refused as well.
  EXPECT_FALSE(E.CriticalSectionEntered());
}

namespace {

class LocalDelete : public LocalSidesTest {
 protected:
  // The rows are built from the selected tree node, here the first one, so the node has to be
  // chosen before the view is built and the view built before its rows are selected.
  void ScanAndSelectAll() {
    Scan();
    E.Result.TreeView1.Selected = E.Result.TreeView1.Items.GetFirstNode();
    E.View.BuildViewForDirectory(this, E.Result.TreeView1.Selected);
    E.View.ListView1.SelectAll();
  }
};

}  // namespace

TEST_F(LocalDelete, ReadOnlyFilesAreRefusedUntilTargetAttributesAreIgnored) {
  const QStringList names{"r1.txt", "r2.txt", "r3.txt"};
  for (const QString& name : names) {
    PutFile(L + u'/' + name, "ro");
    // On POSIX systems deleting a file depends on the permissions of its folder, so mode 0444 on
    // the file would not stop the system call. The refusal has to come from the program's own
    // check.
    ASSERT_EQ(chmod(QFile::encodeName(L + u'/' + name).constData(), 0444), 0);
  }
  ScanAndSelectAll();
  E.FailureListAnswers = {mrCancel};
  E.FileCommands.Delete1Click(D::Delete1);
  ASSERT_EQ(E.FailureListSeen.size(), 3u);
  for (const QString& name : names) EXPECT_TRUE(QFile::exists(L + u'/' + name)) << name.toStdString();
  EXPECT_EQ(E.Result.ListViewItems.size(), 3u);
  // The same rows are deleted again without a new scan. No answer is queued this time, as the
  // option should let the deletes through without a failure list.
  E.Options.CurrentOptionsRecord->IgnoreTargetAttributes = true;
  E.View.ListView1.SelectAll();
  E.FileCommands.Delete1Click(D::Delete1);
  for (const QString& name : names) EXPECT_FALSE(QFile::exists(L + u'/' + name)) << name.toStdString();
  EXPECT_TRUE(E.Result.ListViewItems.empty());
}

TEST_F(LocalDelete, ATrashThatFailsGivesAListedFailureAndKeepsTheFile) {
  // A local side whose deletes go to the trash, with the trash failing.
  class TFailingTrashEngine : public TSyncEngine {
   public:
    // Borrowed pointers: the engine owns the spaces, and the test keeps these to arm the fault
    // later.
    std::vector<TFaultySpace*> LeftSpaces;

   protected:
    std::unique_ptr<TFileSpace> NewFileSpace(const TLocation&, bool IsLeft) override {
      auto local = std::make_unique<TFileSpaceWin>();
      // Set before the move below, after which local is null.
      local->FSendDeletedFilesToRecycleBin = true;
      auto space = std::make_unique<TFaultySpace>(std::move(local));
      if (IsLeft) LeftSpaces.push_back(space.get());
      return space;
    }
  } engine;
  engine.UseRoots(L, R);
  engine.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
  PutFile(L + "/keep.txt", "keep");
  engine.ScanStart.ButtonStartScanClick();
  engine.Result.TreeView1.Selected = engine.Result.TreeView1.Items.GetFirstNode();
  engine.View.BuildViewForDirectory(this, engine.Result.TreeView1.Selected);
  engine.View.ListView1.SelectAll();
  // The spaces exist only once the engine has asked for them, so the fault is armed after the
  // scan. It covers deletes alone, and it is set on each left space because the engine may have
  // asked for more than one.
  for (TFaultySpace* space : engine.LeftSpaces) space->Arm(TFaultOp::Delete);
  engine.FailureListAnswers = {mrCancel};
  engine.FileCommands.Delete1Click(D::Delete1);
  ASSERT_EQ(engine.FailureListSeen.size(), 1u);
  EXPECT_EQ(engine.FailureListSeen[0].Text, L + "/keep.txt");
  // A failing trash must not fall back to a permanent delete, so the contents are compared and not
  // just the failure entry.
  EXPECT_EQ(ReadFileBytes(L + "/keep.txt"), "keep");
  EXPECT_EQ(engine.Result.ListViewItems.size(), 1u);
}

TEST(DeleteToTrash, TheFileGoesIntoTheTrashOrIsListedWhenNoTrashTakesIt) {
  // In this style the child process starts the test binary again instead of going on from a bare
  // fork, which matters in a program that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body runs in the child, so ordinary expectations would not reach the parent. Results go
  // through Check, and the parent sees only the exit code.
  EXPECT_EXIT(InFreshHome([](const QString& Home, TChecks& Check) {
                const QString l = Home + "/L", r = Home + "/R";
                QDir().mkpath(l);
                QDir().mkpath(r);
                PutFile(l + "/gone for now.txt", "trash me");
                PutFile(l + "/kept.txt", "kept");
                TSyncEngine E;
                E.UseRoots(l, r);
                E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
                E.ScanStart.ButtonStartScanClick();
                E.Result.TreeView1.Selected = E.Result.TreeView1.Items.GetFirstNode();
                // Called before each attempt, since it rebuilds the rows and then selects by name.
                // The row number is also the index in ListViewItems, and kept.txt is explicitly
                // deselected.
                const auto selectDoomed = [&E] {
                  E.View.BuildViewForDirectory(&E, E.Result.TreeView1.Selected);
                  for (std::size_t i = 0; i < E.Result.ListViewItems.size(); ++i)
                    E.View.ListView1.SetSelected(int(i), E.Result.ListViewItems[i]->Name == u"gone for now.txt");
                };
                // Turned on after the scan made the sides' spaces.
                E.Options.CurrentOptionsRecord->SendDeletedFilesToRecycleBin = true;
                // No trash can be made where a plain file stands: listed, never deleted for good.
                QDir().mkpath(Home + "/data");
                // The trash needs a folder at this path, and a folder cannot be created where a
                // file of the same name stands.
                PutFile(Home + "/data/Trash", "in the way");
                selectDoomed();
                E.FailureListAnswers = {mrCancel};
                E.FileCommands.Delete1Click(D::Delete1);
                Check(E.FailureListSeen.size() == 1, "listed");
                Check(ReadFileBytes(l + "/gone for now.txt") == "trash me", "kept while there is no trash");
                QFile::remove(Home + "/data/Trash");
                selectDoomed();
                E.FileCommands.Delete1Click(D::Delete1);
                Check(!QFile::exists(l + "/gone for now.txt"), "gone from its folder");
                // The freedesktop.org trash layout keeps the file under files and a description
                // under info, with the same name plus ".trashinfo".
                Check(ReadFileBytes(Home + "/data/Trash/files/gone for now.txt") == "trash me", "in the trash");
                Check(ReadFileBytes(Home + "/data/Trash/info/gone for now.txt.trashinfo").startsWith("[Trash Info]"),
                      "with its info");
                Check(E.Result.ListViewItems.size() == 1 && E.Result.ListViewItems[0]->Name == u"kept.txt",
                      "the row gone");
                // The count is still 1 from the blocked attempt, so the second delete opened no
                // failure list.
                Check(E.FailureListShown == 1, "no second failure");
              }),
              testing::ExitedWithCode(0), "");
}
