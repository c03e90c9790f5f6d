// The planner's masks for every box of the synchronization dialog, one side and both, masked
// files included or not, with and without backup; the masks given without the dialog; and the
// messages of planning.

#include "fileops/Synchronization.h"
#include "fileops/SyncFixture.h"
#include "foundation/NameCompare.h"
#include "foundation/UrlPaths.h"

#include <gtest/gtest.h>

namespace {

// Turns a status number into its mask bit: S(1) is 0x2 and S(4) is 0x10, so the mask 0x4E used
// elsewhere is S(1) | S(2) | S(3) | S(6).
constexpr DirectoryStatus S(unsigned Status) { return DirectoryStatus(1) << Status; }

// Powers of two, so that a row of the table can tick several boxes with "|".
enum Box { CopyOther = 1, MoreRecent = 2, Conflicts = 4, OverwriteNewer = 8, DeleteOther = 16 };

// Only the bits in Boxes tick a box; the radio group counts the other way round from a flag, index
// 0 including masked files and 1 leaving them out.
TSyncOptionsFormState Dialog(int Boxes, bool Backup, bool Masked) {
  TSyncOptionsFormState d;
  d.CheckBoxCopyToOtherDir.Checked = Boxes & CopyOther;
  d.CheckBoxCopyMoreRecent.Checked = Boxes & MoreRecent;
  d.CheckBoxOverwriteConflicts.Checked = Boxes & Conflicts;
  d.CheckBoxOverwriteMoreRecent.Checked = Boxes & OverwriteNewer;
  d.CheckBoxDeleteOnlyOtherSide.Checked = Boxes & DeleteOther;
  d.CheckBoxBackup.Checked = Backup;
  d.RadioGroupIncludeMasked = Masked ? 0 : 1;
  return d;
}

}  // namespace

// Left and right passes mirror each other: S(1) swaps with S(4) and S(2) with S(3). Including
// masked files adds the status ten higher to the file masks, as S(4) | S(14), but never to the
// directory masks. With backup, an overwritten status stands in both Copy and Backup, while a
// deleted one moves from Delete to Backup. Conflicts and deletion need a one-sided run and give
// empty masks for both sides.
TEST(SyncPlanner, MasksOfEveryDialogBox) {
  const struct {
    const char* What;
    int Boxes;
    bool FromLeft, OneSide, Backup, Masked;
    // The expected masks: C is compared with Copy, D with Delete and K with Backup.
    DirectoryStatus C, D, K, Create, Remove;
  } cases[] = {
      {"copy to other, left", CopyOther, true, true, false, false, S(1), 0, 0, S(1), 0},
      {"copy to other, right, masked", CopyOther, false, true, false, true, S(4) | S(14), 0, 0, S(4), 0},
      {"more recent, left, backup", MoreRecent, true, true, true, false, S(2), 0, S(2), S(1), 0},
      {"more recent, right, masked backup", MoreRecent, false, true, true, true, S(3) | S(13), 0, S(3) | S(13), S(4), 0},
      {"conflicts, one side, masked", Conflicts, true, true, false, true, S(6) | S(16), 0, 0, S(1), 0},
      {"conflicts, both sides: none", Conflicts, true, false, false, true, 0, 0, 0, S(1), 0},
      {"overwrite newer, left", OverwriteNewer, true, true, false, false, S(3), 0, 0, S(1), 0},
      {"overwrite newer, right, backup", OverwriteNewer, false, true, true, false, S(2), 0, S(2), S(4), 0},
      {"delete, left", DeleteOther, true, true, false, false, 0, S(4), 0, S(1), S(4)},
      {"delete, right, masked", DeleteOther, false, true, false, true, 0, S(1) | S(11), 0, S(4), S(1)},
      {"delete, left, backup", DeleteOther, true, true, true, false, 0, 0, S(4), S(1), S(4)},
      {"delete, left, masked backup", DeleteOther, true, true, true, true, 0, 0, S(4) | S(14), S(1), S(4)},
      {"delete, both sides: none", DeleteOther, true, false, false, false, 0, 0, 0, S(1), 0},
      {"all, left", CopyOther | MoreRecent | Conflicts | OverwriteNewer | DeleteOther, true, true, false, false,
       S(1) | S(2) | S(3) | S(6), S(4), 0, S(1), S(4)},
      {"two-way copies, right pass", CopyOther | MoreRecent, false, false, false, false, S(4) | S(3), 0, 0, S(4), 0},
  };
  for (const auto& c : cases) {
    const TSyncOptionsFormState d = Dialog(c.Boxes, c.Backup, c.Masked);
    // The criteria stay empty here, so the expected masks can only come from the dialog state.
    const auto m = TSynchronization::MasksOfPass(&d, c.FromLeft, c.OneSide, {});
    EXPECT_EQ(m.Copy, c.C) << c.What;
    EXPECT_EQ(m.Delete, c.D) << c.What;
    EXPECT_EQ(m.Backup, c.K) << c.What;
    EXPECT_EQ(m.CreateDirs, c.Create) << c.What;
    EXPECT_EQ(m.RemoveDirs, c.Remove) << c.What;
    // CreateDirs is filled in every row, even where nothing is copied to the other side;
    // CollectCreate is what follows the box, so the mask alone does not mean that directories are
    // to be created.
    EXPECT_EQ(m.CollectCreate, bool(c.Boxes & CopyOther)) << c.What;
  }
}

// A null dialog makes the pass take its masks from the criteria, given in the order delete, copy,
// remove directories, create directories, backup. These are the values MirrorLeftToRight passes in
// SyncExecutorTest.cpp.
TEST(SyncPlanner, MasksGivenWithoutTheDialog) {
  const TSynchronization::TCriteria mirror{0x10, 0x4E, 0x10, 0x2, false};
  auto m = TSynchronization::MasksOfPass(nullptr, true, true, mirror);
  EXPECT_EQ(m.Copy, 0x4Eu);
  EXPECT_EQ(m.Delete, 0x10u);
  EXPECT_EQ(m.Backup, 0u);
  EXPECT_TRUE(m.CollectCreate && m.CollectRemove);
  TSynchronization::TCriteria backup = mirror;
  backup.Backup = true;
  m = TSynchronization::MasksOfPass(nullptr, true, true, backup);
  EXPECT_EQ(m.Copy, 0x4Eu);
  EXPECT_EQ(m.Delete, 0u);  // backed up instead
  // Both the overwritten and the deleted files are backed up: 0x4E | 0x10 = 0x5E.
  EXPECT_EQ(m.Backup, 0x5Eu);
}

// The left file is 60 seconds newer, which is status 2, or bit 0x4. Both the delete and the copy
// mask name that bit, so the row is claimed twice; the single store shows that the copy was kept
// and the deletion dropped.
TEST_F(SyncTest, ConflictingMasksAreReportedAndCopyingWins) {
  File(*Left, QStringLiteral("a.txt"), "new", 60);
  File(*Right, QStringLiteral("a.txt"), "old", 0);
  Scan();
  Select(QString());
  E.ExpectBox(QStringLiteral("Conflicting settings passed to PerformSynchronization()"));
  EXPECT_TRUE(E.FileCommands.PerformSynchronization(LeftSide, false, true, 0x4, 0x4, 0, 0, false));
  EXPECT_EQ(*E.Operations, QStringList{"store mem://right/a.txt"});
  // Without errors shown, only overlapping directory masks are reported.
  E.Operations->clear();
  EXPECT_FALSE(E.FileCommands.PerformSynchronization(LeftSide, false, false, 0x4, 0x4, 0, 0, false));
  // The file masks of the next call are zero, so only the shared directory bit 0x2 can bring up
  // this box.
  E.ExpectBox(QStringLiteral("Conflicting settings passed to PerformSynchronization()"));
  E.FileCommands.PerformSynchronization(LeftSide, false, false, 0, 0, 0x2, 0x2, false);
}

// One dialog state serves three showings: cancelled for one side, cancelled for both sides, then
// accepted. The masks passed in are all zero, so whatever the last run does comes from the boxes.
TEST_F(SyncTest, TheDialogDecidesAndKeepsItsChoiceForTheNextShowing) {
  File(*Left, QStringLiteral("a.txt"), "new", 60);
  File(*Right, QStringLiteral("a.txt"), "old", 0);
  File(*Right, QStringLiteral("extra.txt"), "x");
  Scan();
  Select(QString());
  // A reference to the engine's own form state, not a copy: the box ticked below is still ticked
  // at the third showing, and the captions set by each run can be read through it.
  TSyncOptionsFormState& d = E.FileCommandDialogs.SyncOptionsForm;
  d = Dialog(MoreRecent, false, false);
  E.SyncDialogAnswers = {mrCancel};
  EXPECT_FALSE(E.FileCommands.PerformSynchronization(LeftSide, true, true, 0, 0, 0, 0, false));
  EXPECT_TRUE(E.Operations->isEmpty());
  EXPECT_EQ(d.CheckBoxCopyMoreRecent.Caption, QStringLiteral("Copy &more recent files from the left side"));
  EXPECT_EQ(d.CheckBoxCopyToOtherDir.Caption, QStringLiteral("&Copy to the right side"));
  EXPECT_EQ(d.CheckBoxDeleteOnlyOtherSide.Caption, QStringLiteral("&Delete files and directories only at the right side"));
  EXPECT_TRUE(d.CheckBoxOverwriteConflicts.Enabled);
  E.SyncDialogAnswers = {mrCancel};
  EXPECT_FALSE(E.FileCommands.PerformSynchronization(BothSides, true, true, 0, 0, 0, 0, false));
  EXPECT_EQ(d.CheckBoxCopyToOtherDir.Caption, QStringLiteral("&Copy to the other side"));
  // These are the boxes that only make sense with one side as the source; MasksOfPass likewise
  // gives no conflict or deletion masks for a run over both sides.
  EXPECT_FALSE(d.CheckBoxOverwriteConflicts.Enabled || d.CheckBoxDeleteOnlyOtherSide.Enabled ||
               d.CheckBoxOverwriteMoreRecent.Enabled);
  // OK: only the newer file is copied; the right-only file stays.
  E.SyncDialogAnswers = {mrOk};
  // SetUp switches the confirmation off, so it has to be switched on for ConfirmationLines to be
  // filled.
  E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
  E.ConfirmationAnswers = {mrOk};
  EXPECT_TRUE(E.FileCommands.PerformSynchronization(LeftSide, true, true, 0, 0, 0, 0, false));
  EXPECT_EQ(E.ConfirmationLines, QStringList{"Copy \"" + ToLocalPath(QStringLiteral("mem://left/a.txt")) + "\" to \"" +
                                             ToLocalPath(QStringLiteral("mem://right/a.txt")) + "\""});
  EXPECT_EQ(E.FileCommandDialogs.FileChangeConfirmationFormNew.Caption,
            QStringLiteral("Confirm File Operations"));  // set back
  EXPECT_EQ(*E.Operations, QStringList{"store mem://right/a.txt"});
  EXPECT_EQ(Contents(Right, QStringLiteral("extra.txt")), "x");
}

// Rows that name no file (an entry without a name stands for its folder) or name a folder, and
// statuses that call a folder on both sides one-sided: the plan still never deletes, removes or
// backs up a side's root or a folder that stands on both sides, and takes the steps the trees
// call for.
TEST_F(SyncTest, APlanNeverTakesAwayARootOrAFolderOnBothSidesWhateverTheRowsSay) {
  // Each folder is spelled with and without a trailing slash, since joining a folder with an empty
  // entry name can leave one.
  const QStringList kept = {"mem://right", "mem://right/", "mem://right/sub", "mem://right/sub/"};
  File(*Left, QStringLiteral("sub/a.txt"));
  File(*Right, QStringLiteral("sub/a.txt"));
  for (const bool backup : {false, true}) {
    // Added again in each turn, because the run before has taken both files away; sub/a.txt stays
    // and is added once.
    File(*Right, QStringLiteral("stale.txt"));
    File(*Right, QStringLiteral("onlyright/x.txt"));
    Scan();
    // Puts an entry straight into the scanned right-side listing, so the plan meets a row that the
    // memory tree knows nothing of. Key and Name are separate so that an entry without a name can
    // still have a key of its own.
    const auto addRightEntry = [this](const QString& Folder, const QString& Key, const QString& Name) {
      TClWin32FindData* entry = MakeEntry(Name, 0, 0);
      Node(Folder)->Data->Right().Files->AddObject(NameKey(Key), entry);
    };
    addRightEntry(QString(), QStringLiteral("#11297063"), QString());
    addRightEntry(QStringLiteral("/sub"), QStringLiteral("#11297064"), QString());
    // This one has a name, but it is that of a folder standing on both sides, listed as if it were
    // a file.
    addRightEntry(QString(), QStringLiteral("sub"), QStringLiteral("sub"));
    // Both folders exist on both sides, yet this status makes the directory removal mask
    // dsRightOnly pick them.
    for (const QString& folder : {QString(), QStringLiteral("/sub")}) Node(folder)->ImageIndex = csRightOnly;
    Select(QString());
    E.Tally.gSynchronizationProblems.clear();
    std::vector<TNotCopiedEntry> listed;
    E.OnOperation = [&](const QString&, const QString&) {
      // The failure list is emptied when the run ends, so it is captured during an operation. The
      // check keeps the first capture that is not empty, which holds the steps left out in
      // planning before failures of the run could join them.
      if (listed.empty()) listed = E.FileCommandDialogs.NotCopiedForm.Entries;
    };
    E.FileCommands.PerformSynchronization(LeftSide, false, false, dsRightOnly, dsLeftOnly, dsRightOnly, dsLeftOnly,
                                          backup);
    // The callback holds a reference to this turn's "listed" and must not outlive it.
    E.OnOperation = nullptr;
    // Each step left out is named once, as a failure of the run, and listed unticked for no
    // retry can take it.
    const QString root = ToLocalPath(QStringLiteral("mem://right"));
    const QString sub = ToLocalPath(QStringLiteral("mem://right/sub"));
    for (const QString& line : {QStringLiteral("not removed: ") + root + QStringLiteral(": a side's root is never removed"),
                                QStringLiteral("not removed: ") + sub + QStringLiteral(": the folder stands on both sides")})
      EXPECT_EQ(E.Tally.gSynchronizationProblems.count(line), 1) << line.toStdString() << (backup ? " with backup" : "");
    ASSERT_GE(listed.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(listed[i].Text, i == 0 ? root : sub);
      // No copy record stands behind these entries, so there is nothing a retry could carry out.
      EXPECT_EQ(listed[i].Info, nullptr);
      EXPECT_FALSE(listed[i].Checked);
    }
    for (const QString& op : *E.Operations) {
      const QString path = op.section(u' ', 1, 1);
      EXPECT_FALSE(kept.contains(path)) << op.toStdString() << (backup ? " with backup" : "");
    }
    EXPECT_EQ(Contents(Right, QStringLiteral("sub/a.txt")), "data");
    // The file is gone from its place in both turns, deleted in the first and moved to the backup
    // folder in the second, so the guards have not stopped the legitimate steps.
    EXPECT_EQ(Contents(Right, QStringLiteral("stale.txt")), "<none>") << (backup ? "with backup" : "");
    EXPECT_EQ(Contents(Right, QStringLiteral("onlyright/x.txt")), "<none>") << (backup ? "with backup" : "");
  }
}
