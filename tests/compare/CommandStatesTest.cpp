// The Timer1 work (status-bar counts, toolbar flags and hints, the file list's pop-up commands,
// Revkeep lines) and the tree's pop-up commands.

#include "ResultViewFixture.h"

#include <QDate>

namespace {

// Builds small result lists by hand and checks what one update run writes into the status panels,
// command flags, hints and pop-up items. A test adds rows under a folder node, lists that node
// with Show, may Select rows by name, then calls UpdateStatusBar and reads the results from E.
// Rows or filter flags changed after Show need another Show before the counts can reflect them.
// The table cases share that path through CommandTable, while TreeCommands sets the selected nodes
// directly and runs UpdateTreePopupMenu instead.
class CommandStates : public ResultView {
 protected:
  void SetUp() override {
    ResultView::SetUp();
    // Both sides start as local folders, so a test that needs a remote side declares that side
    // again and leaves the other local.
    Declare(true, LocalFolder);
    Declare(false, LocalFolder);
    E.ViewSettings.gSortColumn = lcName;
    E.ViewSettings.gSortAscending = true;
  }
  // Panel 0 is left out, so the lists compared in the tests start with the left counts.
  QStringList Panels() const {
    return {E.StatusBar1.Panels[1].Text, E.StatusBar1.Panels[2].Text, E.StatusBar1.Panels[3].Text};
  }
  // The list's menu is searched before the tree's, so a name present in both would give the list's
  // item. An unknown name fails the test but does not end it, and the caller still gets a usable
  // reference.
  const TMenuItemState& Item(const QString& Name) {
    for (const auto& [name, item] : E.SelectionCommands.PopupMenu1.NamedItems())
      if (name == Name) return *item;
    for (const auto& [name, item] : E.SelectionCommands.PopupMenu2.NamedItems())
      if (name == Name) return *item;
    ADD_FAILURE() << "no item " << Name.toStdString();
    // Static because the function returns a reference, which must outlive the call.
    static const TMenuItemState none;
    return none;
  }
  // "Name" enabled, "-Name" disabled; a trailing "!" hidden, "^" visible.
  void ExpectItems(const QStringList& Expected, const char* What) {
    // Each entry is copied because the markers are cut off to leave the bare item name.
    // "-Delete1!" loses the minus and sets disabled, then loses the "!" and sets visible to false,
    // and "Delete1" is looked up.
    for (QString item : Expected) {
      const bool disabled = item.startsWith(u'-');
      if (disabled) item.remove(0, 1);
      // Stays empty when the entry has no trailing marker; then only the enabled state is checked
      // and the item may be shown or hidden.
      std::optional<bool> visible;
      if (item.endsWith(u'!') || item.endsWith(u'^')) {
        visible = item.endsWith(u'^');
        item.chop(1);
      }
      EXPECT_EQ(Item(item).Enabled, !disabled) << What << ": " << item.toStdString();
      if (visible) {
        EXPECT_EQ(Item(item).Visible, *visible) << What << ": " << item.toStdString() << " visible";
      }
    }
  }
};

TEST_F(CommandStates, StatusBarCountsExactlyAsWritten) {
  for (const char* name : {"l1", "l2", "l3"}) File(Root, true, QLatin1String(name), 1);
  Same(Root, QStringLiteral("s1"));
  Same(Root, QStringLiteral("s2"));
  Show(Root);
  E.SelectionCommands.UpdateStatusBar();
  // The text is compared literally, spacing and punctuation included. The three files without a
  // right partner give Left Only 3, and the two identical pairs give Same/Filtered 2.
  EXPECT_EQ(Panels(), QStringList({"Left Only: 3, Left Newer: 0", "Same/Filtered: 2", "Right Only: 0, Right Newer 0"}));
  // With a selection only the selected rows count.
  Select({"l2", "s1"});
  E.SelectionCommands.UpdateStatusBar();
  EXPECT_EQ(Panels(), QStringList({"Left Only: 1, Left Newer: 0", "Same/Filtered: 1", "Right Only: 0, Right Newer 0"}));
}

TEST_F(CommandStates, HiddenMaskedAndDifferentRowsInTheCounts) {
  File(Root, true, QStringLiteral("lo1"), 1);
  File(Root, true, QStringLiteral("lo2"), 1);
  File(Root, false, QStringLiteral("ro"), 1);
  LeftNewer(Root, QStringLiteral("ln"));
  RightNewer(Root, QStringLiteral("rn"));
  Different(Root, QStringLiteral("d1"));
  Same(Root, QStringLiteral("s"));
  // This file exists only on the left, but the mask moves it out of that count: Left Only is 2 for
  // lo1 and lo2, not 3.
  TClWin32FindData* masked = File(Root, true, QStringLiteral("m"), 1);
  masked->IsMaskedByName = true;
  E.ShowFlags.gbShowLeftOnly = E.ShowFlags.gbShowLeftNewer = E.ShowFlags.gbShowRightOnly =
      E.ShowFlags.gbShowRightNewer = false;
  Show(Root);
  Select({"d1"});  // hidden counts stand whatever is selected
  E.SelectionCommands.UpdateStatusBar();
  // Only d1 is selected, so s and the masked m are not counted and Same/Filtered is 0 with one
  // different row. The four hidden kinds still report all their rows.
  EXPECT_EQ(Panels(), QStringList({"Left Only (Hidden): 2, Left Newer (Hidden): 1", "Same/Filtered: 0 (Diff: 1)",
                                   "Right Only (Hidden): 1, Right Newer (Hidden) 1"}));
  // Without identical rows shown, the identical and masked rows the filter keeps out count as unselected.
  E.ShowFlags.gbShowLeftOnly = E.ShowFlags.gbShowLeftNewer = E.ShowFlags.gbShowRightOnly =
      E.ShowFlags.gbShowRightNewer = true;
  E.ShowFlags.gbShowNormal = false;
  // The list is rebuilt because the flags above decide which rows enter it. The rebuild also
  // leaves nothing selected, so the expected 2 under Same/Filtered is s plus m.
  Show(Root);
  E.SelectionCommands.UpdateStatusBar();
  EXPECT_EQ(Panels(), QStringList({"Left Only: 2, Left Newer: 1", "Same/Filtered: 2 (Diff: 1)", "Right Only: 1, Right Newer 1"}));
}

// One table entry: Rows fills the root folder before it is listed, Selected names the rows to pick
// (empty for none), and Expected uses the markers that ExpectItems reads. What appears in failure
// messages, since the test parameter is only an index.
struct TCommandCase {
  const char* What;
  std::function<void(CommandStates&)> Rows;
  QStringList Selected;
  QStringList Expected;
};

class CommandTable : public CommandStates, public testing::WithParamInterface<int> {};

// The table is built on first use and kept for the whole run, so the reference a running test
// holds stays valid and the count used for the registration matches the entries.
const std::vector<TCommandCase>& CommandCases() {
  static const std::vector<TCommandCase> cases = {
      {"a left-newer and a right-only row",
       [](CommandStates& t) {
         // The two rows have no file situation in common: n has a file on both sides, r only on
         // the right. Compare, copy and delete are all expected off for the pair.
         t.LeftNewer(t.Root, QStringLiteral("n"));
         t.File(t.Root, false, QStringLiteral("r"), 1);
       },
       {"n", "r"},
       {"-Windiff1", "-EditLeftFile1!", "-EditRightFile1!", "-OpenLeftFile1!", "-OpenRightFile1!", "-Edit1", "-Delete1!",
        "-DeleteLeft1!", "-DeleteBoth1", "-CopyToOtherDirectory1", "-CopyMoreRecent1", "-Rename1"}},
      {"left-only rows alone",
       [](CommandStates& t) {
         // The identical row s is listed but not selected. It must not turn on Windiff1 or
         // DeleteBoth1, which the next case gets by selecting such a row.
         t.File(t.Root, true, QStringLiteral("a"), 1);
         t.File(t.Root, true, QStringLiteral("b"), 1);
         t.Same(t.Root, QStringLiteral("s"));
       },
       {"a", "b"},
       {"Delete1^", "Edit1", "Open1", "MovefromLefttoRight1", "-MovefromRighttoLeft1", "-DeleteRight1!", "DeleteLeft1!",
        "CopyToOtherDirectory1", "Prefix1", "-Rename1", "-Windiff1", "-DeleteBoth1"}},
      {"exactly one identical row",
       [](CommandStates& t) {
         // The second row keeps the list longer than the selection, so Rename1 has to follow from
         // one selected row, not from one listed row.
         t.Same(t.Root, QStringLiteral("s"));
         t.Same(t.Root, QStringLiteral("t"));
       },
       {"s"},
       {"Rename1", "-Prefix1", "Windiff1", "EditLeftFile1^", "DeleteBoth1", "-Delete1!", "DeleteLeft1^", "DeleteRight1^",
        "-MovefromLefttoRight1"}},
      {"a left-only and a left-newer row",
       [](CommandStates& t) {
         // Each row alone would allow a copy command: left-only rows turn on
         // CopyToOtherDirectory1, left-newer rows CopyMoreRecent1. Mixed, neither applies to both
         // rows, so both are off; Prefix1 needs only more than one row here.
         t.File(t.Root, true, QStringLiteral("a"), 1);
         t.LeftNewer(t.Root, QStringLiteral("n"));
       },
       {"a", "n"},
       {"Prefix1", "-Rename1", "-MovefromLefttoRight1", "-CopyToOtherDirectory1", "-CopyMoreRecent1"}},
      {"two left-newer rows",
       [](CommandStates& t) {
         // Two rows of one kind keep compare and copy on, but the explore items go off; the next
         // case, with a single such row, has them on.
         t.LeftNewer(t.Root, QStringLiteral("n1"));
         t.LeftNewer(t.Root, QStringLiteral("n2"));
       },
       {"n1", "n2"},
       {"-ListViewExploreLeft1", "-ListViewExploreRight1", "-ListViewExploreBoth1", "Windiff1", "CopyMoreRecent1",
        "CopyLessRecent1", "CopyToToday1^", "-AddToRevkeep1!"}},
      {"one left-newer row",
       [](CommandStates& t) { t.LeftNewer(t.Root, QStringLiteral("n")); },
       {"n"},
       {"ListViewExploreLeft1", "ListViewExploreRight1", "ListViewExploreBoth1", "-Rename1", "-Prefix1"}},
      {"nothing selected, rows of every kind",
       [](CommandStates& t) {
         // With no selection the listed rows decide. There is no left-newer and no identical row,
         // so those two select commands are off while the other kinds can be selected.
         t.File(t.Root, true, QStringLiteral("a"), 1);
         t.File(t.Root, false, QStringLiteral("b"), 1);
         t.RightNewer(t.Root, QStringLiteral("n"));
         t.Different(t.Root, QStringLiteral("d"));
       },
       {},
       {"CopyToOtherDirectory1", "CopyMoreRecent1", "CopytoLeft1^", "CopytoRight1^", "DeleteLeft1^", "DeleteRight1^",
        "-Delete1!", "-Rename1", "-Prefix1", "-MovefromLefttoRight1", "SelectLeftOnly1", "-SelectLeftNewer1",
        "-SelectIdentical1", "SelectRightNewer1", "SelectRightOnly1", "SelectAll1"}},
      {"a different row selected beside an identical one",
       [](CommandStates& t) {
         // Both rows have a file on each side, so Windiff1 stays on, but the different row hides
         // the copy commands in both directions.
         t.Different(t.Root, QStringLiteral("d"));
         t.Same(t.Root, QStringLiteral("s"));
       },
       {"d", "s"},
       {"-CopytoLeft1!", "-CopytoRight1!", "-Rename1", "Windiff1"}},
  };
  return cases;
}

TEST_P(CommandTable, PopupCommands) {
  const TCommandCase& c = CommandCases()[std::size_t(GetParam())];
  c.Rows(*this);
  Show(Root);
  Select(c.Selected);
  // The same call that writes the counts also sets the pop-up items, so no separate menu update is
  // needed.
  E.SelectionCommands.UpdateStatusBar();
  ExpectItems(c.Expected, c.What);
}

// The range excludes its end: eight entries give the indexes 0 to 7. A new table entry is picked
// up without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, CommandTable, testing::Range(0, int(CommandCases().size())));

TEST_F(CommandStates, ToolbarFlagsStickUntilTheNextRebuild) {
  TTreeNode* sub = AddPair(Root, QStringLiteral("sub"));
  File(Root, true, QStringLiteral("a"), 1);
  LeftNewer(Root, QStringLiteral("n"));
  Same(sub, QStringLiteral("s"));
  Show(Root);
  E.SelectionCommands.UpdateStatusBar();
  EXPECT_TRUE(E.Commands[TCommand::TBCopyLeftToRight].Enabled);
  EXPECT_TRUE(E.Commands[TCommand::TBDeleteLeft].Enabled);
  EXPECT_TRUE(E.Commands[TCommand::TBCopyNewerLeftToRight].Enabled);
  // Neither a nor n is a right-only row, so nothing can be copied as new from right to left.
  EXPECT_FALSE(E.Commands[TCommand::TBCopyRightToLeft].Enabled);
  EXPECT_TRUE(E.Commands[TCommand::TBShowLeftOnly].Enabled);
  EXPECT_EQ(E.SelectionCommands.ToolButtonHints.TBCopyLeftToRight, u"Copy new files from /L to /R");
  EXPECT_EQ(E.SelectionCommands.ToolButtonHints.TBDeleteLeft, u"Delete files only in /L");
  EXPECT_EQ(E.SelectionCommands.ToolButtonHints.TBCopyNewerLeftToRight, u"Copy more recent files from /L to /R");
  EXPECT_EQ(E.SelectionCommands.ToolButtonHints.TBExploreLeft, u"/L");
  Select({"n"});  // a selection does not clear what the rows allow
  E.SelectionCommands.UpdateStatusBar();
  EXPECT_TRUE(E.Commands[TCommand::TBCopyLeftToRight].Enabled);
  // Listing the subfolder, which holds one identical pair, is what clears the flags. The delete
  // hint is emptied along with its command, while the explore hint moves on to the new folder.
  Show(sub);
  E.SelectionCommands.UpdateStatusBar();
  EXPECT_FALSE(E.Commands[TCommand::TBCopyLeftToRight].Enabled);
  EXPECT_FALSE(E.Commands[TCommand::TBDeleteLeft].Enabled);
  EXPECT_FALSE(E.Commands[TCommand::TBCopyNewerLeftToRight].Enabled);
  EXPECT_TRUE(E.SelectionCommands.ToolButtonHints.TBDeleteLeft.isEmpty());
  EXPECT_EQ(E.SelectionCommands.ToolButtonHints.TBExploreRight, u"/R/sub");
}

TEST_F(CommandStates, ExploreButtonsFollowTheirCommands) {
  Same(Root, QStringLiteral("s"));
  Show(Root);
  // The tree's menu is updated first because the explore buttons take its result during
  // UpdateStatusBar.
  E.SelectionCommands.UpdateTreePopupMenu();
  E.SelectionCommands.UpdateStatusBar();
  EXPECT_TRUE(E.Commands[TCommand::TBExploreLeft].Enabled);  // the tree's explore command is on
  Declare(true, {.Kind = TFileSpaceKind::Ftp});
  E.SelectionCommands.UpdateTreePopupMenu();
  E.SelectionCommands.UpdateStatusBar();  // the list's command as the previous run left it: off, nothing selected
  EXPECT_FALSE(E.Commands[TCommand::TBExploreLeft].Enabled);
  EXPECT_TRUE(E.Commands[TCommand::TBExploreRight].Enabled);
}

TEST_F(CommandStates, TheTimerTurnsASelectionChangeIntoStates) {
  File(Root, true, QStringLiteral("a"), 1);
  Show(Root);
  // Cleared first so that the next check proves ListView1Change set it. The change only marks the
  // work as due; the timer does the work and clears the mark.
  E.Commands.UpdateDue = false;
  E.View.ListView1Change();
  EXPECT_TRUE(E.Commands.UpdateDue);
  E.View.Timer1Timer();
  EXPECT_FALSE(E.Commands.UpdateDue);
  EXPECT_EQ(E.StatusBar1.Panels[1].Text, u"Left Only: 1, Left Newer: 0");
}

TEST_F(CommandStates, CopyOldestCaptionNamesToday) {
  // Noon UTC gives the same calendar date in every zone from twelve hours behind to just under
  // twelve hours ahead, so the caption does not depend on the machine's zone there.
  SetClockOverrideForTests(std::int64_t(1592222400));  // 2020-06-15 12:00 UTC
  Show(Root);
  E.SelectionCommands.UpdateStatusBar();
  // The override belongs to no fixture object, so it is set back here or it would carry over into
  // later tests.
  SetClockOverrideForTests(std::int64_t(0));
  EXPECT_EQ(E.SelectionCommands.PopupMenu1.CopyToToday1.Caption, u"Copy olde&st to ./Obsolete/2020-06-15");
}

TEST_F(CommandStates, RevkeepLinesOncePerRowAndOnlyForLocalSources) {
  E.ExternalPrograms.gsRevkeepProg = QStringLiteral("/usr/bin/revkeep");
  RightNewer(Root, QStringLiteral("x.cpp"));
  RightNewer(Root, QStringLiteral("y.txt"));
  // Only the right file gets lines, so both files are looked up but just the right box is shown.
  E.RevkeepLines[QStringLiteral("/R/x.cpp")] = QStringList({"r 1.2 last"});
  Show(Root);
  Select({"x.cpp"});
  E.SelectionCommands.UpdateStatusBar();
  EXPECT_EQ(E.RevkeepLookups, QStringList({"/R/x.cpp", "/L/x.cpp"}));
  EXPECT_TRUE(E.SelectionCommands.RevkeepRightFileListBox.Visible);
  EXPECT_FALSE(E.SelectionCommands.RevkeepLeftFileListBox.Visible);  // no lines for the left file
  EXPECT_TRUE(E.SelectionCommands.PopupMenu1.AddToRevkeep1.Visible);
  E.SelectionCommands.UpdateStatusBar();  // the same row again: not looked up again
  EXPECT_EQ(E.RevkeepLookups.size(), 2);
  E.View.ListView1.ClearSelection();
  Select({"y.txt"});  // not a source file: the boxes are emptied
  E.SelectionCommands.UpdateStatusBar();
  EXPECT_EQ(E.RevkeepLookups.size(), 2);
  EXPECT_FALSE(E.SelectionCommands.RevkeepRightFileListBox.Visible);
  // A rebuild forgets the row looked up last.
  Show(Root);
  Select({"x.cpp"});
  // The right side turns remote after the rebuild, so only /L/x.cpp is looked up and the total
  // goes from 2 to 3.
  Declare(false, {.Kind = TFileSpaceKind::Sftp});
  E.SelectionCommands.UpdateStatusBar();
  EXPECT_EQ(E.RevkeepLookups.size(), 3);  // the left file only
}

// The tree's pop-up menu.
class TreeCommands : public CommandStates {
 protected:
  // Replaces the whole selection and runs the update, so the items can be checked on return. An
  // empty list stands for no selected node.
  void Selected(const std::vector<TTreeNode*>& Nodes) {
    E.UseSelections = true;
    E.Selections = Nodes;
    E.SelectionCommands.UpdateTreePopupMenu();
  }
};

TEST_F(TreeCommands, ByTheSelectedNodes) {
  TTreeNode* left = AddPair(Root, QStringLiteral("left"), true, false);
  TTreeNode* right = AddPair(Root, QStringLiteral("right"), false, true);
  TTreeNode* same1 = AddPair(Root, QStringLiteral("same1"));
  TTreeNode* same2 = AddPair(Root, QStringLiteral("same2"));
  TTreeNode* mixed = AddPair(Root, QStringLiteral("mixed"));
  // The status is set by hand, since a plain two-sided pair is treated as identical in this test.
  mixed->ImageIndex = csSomethingDifferent;
  Selected({left});
  ExpectItems({"-TreeViewNewDirRight", "-TreeViewDeleteDirRight", "-TreeViewWindiff", "TreeViewCopyDir",
               "TreeViewNewDirLeft", "TreeViewRenamedir", "-TreeViewExploreRight", "-TreeViewExploreBoth", "TreeViewExploreLeft"},
              "left only");
  Selected({left, right});
  ExpectItems({"-TreeViewCopyDir", "-TreeViewNewDirLeft", "-TreeViewNewDirRight", "-TreeViewRenamedir"}, "left and right only");
  Selected({same1});
  ExpectItems({"TreeViewRenamedir", "-TreeViewCopyDir", "TreeViewWindiff", "TreeViewExploreBoth"}, "one identical");
  Selected({same1, same2});
  ExpectItems({"-TreeViewRenamedir"}, "two identical");
  Selected({mixed});
  ExpectItems({"-TreeViewRenamedir", "-TreeViewCopyDir", "TreeViewWindiff"}, "different");
  // The node before this left rename and copy disabled, so an empty selection has to switch items
  // back on and not keep the earlier states.
  Selected({});
  for (const auto& [name, item] : E.SelectionCommands.PopupMenu2.NamedItems())
    EXPECT_TRUE(item->Enabled) << name.toStdString();
}

TEST_F(TreeCommands, ARemoteRootTurnsExploreAndCompareOff) {
  TTreeNode* same = AddPair(Root, QStringLiteral("same"));
  Declare(false, {.Kind = TFileSpaceKind::Ftp});
  // The root and a folder below it are both tried, because the remote side is declared for the
  // whole tree and must affect any node. Exploring the left stays on, as that side is still local.
  for (TTreeNode* node : {Root, same}) {
    Selected({node});
    ExpectItems({"-TreeViewExploreRight", "-TreeViewExploreBoth", "-TreeViewWindiff", "TreeViewExploreLeft"}, "ftp");
  }
}

TEST_F(TreeCommands, EffectivelyOneSidedDirectories) {
  // No right files, and only left-only subdirectories: one-sided for the directory commands.
  TTreeNode* parent = AddPair(Root, QStringLiteral("parent"));
  parent->ImageIndex = csSomethingDifferent;
  AddPair(parent, QStringLiteral("a"), true, false);
  AddPair(parent, QStringLiteral("b"), true, false);
  EXPECT_TRUE(E.SelectionCommands.IsEffectivelyLeftOnly(parent));
  EXPECT_FALSE(E.SelectionCommands.IsEffectivelyRightOnly(parent));
  // The mixed folder in ByTheSelectedNodes has the same status but no children, and there compare
  // is on and copy off. Here the left-only subfolders turn both results round.
  Selected({parent});
  // It keeps new and delete on both sides; compare is off, copy stays on.
  ExpectItems({"TreeViewNewDirLeft", "TreeViewNewDirRight", "TreeViewDeleteDirLeft", "TreeViewDeleteDirRight",
               "-TreeViewWindiff", "TreeViewCopyDir"},
              "effectively left only");
  // A single right file is enough to end the one-sided state, even though both subfolders are
  // still left-only.
  File(parent, false, QStringLiteral("f"), 1);
  EXPECT_FALSE(E.SelectionCommands.IsEffectivelyLeftOnly(parent));
  EXPECT_FALSE(
      E.SelectionCommands.IsEffectivelyLeftOnly(AddPair(Root, QStringLiteral("leaf"), true, false)));  // no children
}

}  // namespace
