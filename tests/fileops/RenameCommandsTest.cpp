// The rename and prefix commands on recording in-memory sides (and one local side): the new paths
// they plan, both sides of an identical file, a new folder in the name, a name that is taken, the
// entry window's refusals, and the entries moving inside the tree.

#include "fileops/SyncFixture.h"
#include "foundation/EntryList.h"
#include "foundation/UrlPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives the tests two views of a rename: the paths it plans, read from the confirmation form, and
// the entries that the tree's nodes hold once it has run.
class RenameCommands : public SyncTest {
 protected:
  // The names of a node's list on a side (none: "-").
  QStringList Names(const QString& Path, bool Left) {
    // A folder without a node, a node without data and a side without a list all give "-", so a
    // test can tell them from a list that exists but has become empty, which gives {}.
    TTreeNode* node = Node(Path);
    TSortStringList* list = node && node->Data ? node->Data->Side(Left).Files.List() : nullptr;
    if (!list) return {QStringLiteral("-")};
    QStringList names;
    for (int i = 0; i < list->Count(); ++i) names << EntryAt(*list, i)->Win32FindData.cFileName;
    return names;
  }
  // The SubItem of a confirmation row is the new path, so this is the plan in row order, without
  // the old paths.
  QStringList SubItems() const {
    QStringList items;
    for (const TConfirmationItem& item : E.FileCommandDialogs.FileChangeConfirmationFormNew.Items)
      items << item.SubItem;
    return items;
  }
  // Paths as the confirmation window and the boxes show them.
  static QStringList Shown(const QStringList& Paths) {
    QStringList shown;
    for (const QString& path : Paths) shown << ToLocalPath(path);
    return shown;
  }
};

}  // namespace

TEST_F(RenameCommands, TheNewPathsOfAMemorySide) {
  File(*Left, QStringLiteral("d/a.txt"));
  File(*Left, QStringLiteral("d/b.txt"));
  File(*Left, QStringLiteral("d/c.txt"));
  Scan();
  const struct {
    const char* Typed;
    bool IsRename;
    QStringList Rows;
    QStringList Expected;
  } cases[] = {
      {"x.txt", true, {"a.txt"}, {"mem://left/d/x.txt"}},
      {"sub/x.txt", true, {"a.txt"}, {"mem://left/d/sub/x.txt"}},
      {"/x", true, {"a.txt"}, {"mem://left/x"}},
      {"\\x", true, {"a.txt"}, {"mem://left/x"}},  // "\" separates here
      {"../../../x", true, {"a.txt"}, {"mem://left/x"}},  // ".." never leaves the location
      {"old_", false, {"a.txt", "b.txt", "c.txt"}, {"mem://left/d/old_a.txt", "mem://left/d/old_b.txt", "mem://left/d/old_c.txt"}},
      {"sub/", false, {"b.txt"}, {"mem://left/d/sub/b.txt"}},
  };
  for (const auto& c : cases) {
    Show(QStringLiteral("/d"));
    SelectRows(c.Rows);
    // The checks below compare the whole list and the whole count, so nothing of the case before
    // may remain in either.
    E.FileCommands.ResetConfirmationList(2);
    E.FileCommandDialogs.RenameInfos.clear();
    E.FileCommandDialogs.NewDirForm.Text = QLatin1String(c.Typed);
    std::int64_t total = 0;
    EXPECT_TRUE(E.FileCommands.FillRenameConfirmationList(QStringLiteral("/d"), false, c.IsRename, total)) << c.Typed;
    EXPECT_EQ(SubItems(), Shown(c.Expected)) << c.Typed;
    // One record is planned for each selected row here, because the files exist on the left side
    // only.
    EXPECT_EQ(E.FileCommandDialogs.RenameInfos.size(), std::size_t(c.Expected.size()));
  }
  // The same name again: nothing to do.
  E.FileCommands.ResetConfirmationList(2);
  SelectRows({QStringLiteral("a.txt")});
  E.FileCommandDialogs.NewDirForm.Text = QStringLiteral("./a.txt");
  std::int64_t total = 0;
  // "./a.txt" comes down to the path the file already has, so no row is left to confirm and the
  // result is false.
  EXPECT_FALSE(E.FileCommands.FillRenameConfirmationList(QStringLiteral("/d"), false, true, total));
}

TEST_F(RenameCommands, TheNewPathsOfAnFtpSideKeepHostAndBackslash) {
  auto ftp = std::make_shared<TMemoryTree>(QStringLiteral("ftp://host/a/b"));
  // The tree and the typed root must name the same place, and UpdateNodeNames has to follow the
  // change before Scan reads the sides.
  E.LeftTree = ftp;
  E.Side(true).TypedRoot = ftp->Root();
  E.ScanStart.UpdateNodeNames();
  File(*ftp, QStringLiteral("f.txt"));
  File(*Right, QStringLiteral("other.txt"));
  Scan();
  // The paths expected below hold for the FTP rules only, so the test stops here if the side is
  // taken for another kind.
  ASSERT_EQ(E.Side(true).FileSpace[0]->Abilities().Kind, TFileSpaceKind::Ftp);
  for (const auto& [typed, expected] : {std::pair{"../x.txt", "ftp://host/a/x.txt"}, std::pair{"\\x", "ftp://host/a/b/\\x"},
                                        std::pair{"/x", "ftp://host/a/b/x"}}) {
    Show(QString());
    SelectRows({QStringLiteral("f.txt")});
    E.FileCommands.ResetConfirmationList(2);
    E.FileCommandDialogs.NewDirForm.Text = QLatin1String(typed);
    std::int64_t total = 0;
    E.FileCommands.FillRenameConfirmationList(QString(), false, true, total);
    EXPECT_EQ(SubItems(), QStringList{QLatin1String(expected)}) << typed;
  }
}

// On local folders a backslash belongs to the name, a leading "/" is the side's root and not that
// of the file system, and ".." may leave the side: from L/d, "../../x.txt" ends beside L.
TEST_F(RenameCommands, TheNewPathsOfALocalSideKeepBackslashAsANameCharacter) {
  QTemporaryDir dir;
  const QString left = dir.path() + QStringLiteral("/L");
  const QString right = dir.path() + QStringLiteral("/R");
  ASSERT_TRUE(QDir().mkpath(left + "/d") && QDir().mkpath(right));
  // The second name is one file called a\b.txt directly in d; the doubled backslash is only C++
  // escaping.
  for (const QString& name : {QStringLiteral("/d/a.txt"), QStringLiteral("/d/a\\b.txt")}) {
    QFile f(left + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Without the in-memory trees the sides are read from the typed roots, which are real folders
  // here.
  E.LeftTree = nullptr;
  E.RightTree = nullptr;
  E.Side(true).TypedRoot = left;
  E.Side(false).TypedRoot = right;
  E.ScanStart.UpdateNodeNames();
  Scan();
  const struct {
    const char* Row;
    const char* Typed;
    bool IsRename;
    QString Expected;
  } cases[] = {
      {"a.txt", "\\x", true, left + "/d/\\x"},
      {"a.txt", "/x", true, left + "/x"},
      {"a.txt", "../x.txt", true, left + "/x.txt"},
      {"a.txt", "../../x.txt", true, dir.path() + "/x.txt"},
      {"a\\b.txt", "old_", false, left + "/d/old_a\\b.txt"},
  };
  for (const auto& c : cases) {
    Show(QStringLiteral("/d"));
    SelectRows({QLatin1String(c.Row)});
    E.FileCommands.ResetConfirmationList(2);
    E.FileCommandDialogs.NewDirForm.Text = QLatin1String(c.Typed);
    std::int64_t total = 0;
    E.FileCommands.FillRenameConfirmationList(QStringLiteral("/d"), false, c.IsRename, total);
    EXPECT_EQ(SubItems(), QStringList{c.Expected}) << c.Typed;
  }
  // A prefix never moves a\b.txt into a folder "a".
  Show(QStringLiteral("/d"));
  SelectRows({QStringLiteral("a\\b.txt")});
  // From here on the command really runs, so the checks below look at the disk and not at the
  // plan.
  E.EntryAnswers = {QStringLiteral("old_")};
  E.FileCommands.Rename1Click(false);
  EXPECT_TRUE(QFile::exists(left + "/d/old_a\\b.txt"));
  EXPECT_FALSE(QFile::exists(left + "/d/a\\b.txt"));
  // old_a is the folder that would appear if the new name old_a\b.txt were split at its backslash.
  EXPECT_FALSE(QDir(left + "/d/old_a").exists());
}

// The single rename does nothing at all with two rows selected, not even ask, while the prefix
// command takes three rows in one run.
TEST_F(RenameCommands, F2NeedsExactlyOneRowAndThePrefixRenamesThemAll) {
  // Each file holds its own name as content, so the check after the renames also shows that no two
  // files were mixed up.
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) File(*Left, QLatin1String(name), name);
  File(*Right, QStringLiteral("other.txt"));
  Scan();
  Show(QString());
  SelectRows({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
  E.FileCommands.Rename1Click(true);  // no entry window
  EXPECT_TRUE(E.EntryWindows.isEmpty());
  SelectRows({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
  E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
  E.ConfirmationAnswers = {mrOk};
  E.EntryAnswers = {QStringLiteral("old_")};
  E.FileCommands.Rename1Click(false);
  // An entry window is recorded as title, prompt and preset text, parted by "|". The prefix starts
  // empty; a single rename presets the current name.
  EXPECT_EQ(E.EntryWindows,
            QStringList{QStringLiteral("Add prefix to the file(s) (prefix may include new path)|Prefix:|")});
  EXPECT_EQ(E.FileCommandDialogs.FileChangeConfirmationFormNew.ColumnCaptions,
            QStringList({"Rename the following files?", "As these files?"}));
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    EXPECT_EQ(Contents(Left, QStringLiteral("old_") + name), name);
    EXPECT_EQ(Contents(Left, QLatin1String(name)), "<none>");
  }
  // No second Scan has run: the command itself has to bring the node's list and the visible rows
  // up to date, in sorted order.
  EXPECT_EQ(Names(QString(), true), QStringList({"old_a.txt", "old_b.txt", "old_c.txt"}));
  QStringList rows;
  for (const auto& row : E.Result.ListViewItems) rows << row->Name;
  EXPECT_EQ(rows, QStringList({"old_a.txt", "old_b.txt", "old_c.txt", "other.txt"}));
  EXPECT_EQ(E.StatusLine.gLastStatusText, QStringLiteral("Ready"));
}

// A row whose files are identical is renamed on both sides, left before right, so the pair stays a
// pair and its row still shows csClean.
TEST_F(RenameCommands, AnIdenticalFileIsRenamedOnBothSides) {
  File(*Left, QStringLiteral("same.txt"), "s");
  File(*Right, QStringLiteral("same.txt"), "s");
  File(*Left, QStringLiteral("z_lonely.txt"), "l");
  Scan();
  Show(QString());
  SelectRows({QStringLiteral("same.txt")});
  E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
  E.ConfirmationAnswers = {mrOk};
  E.EntryAnswers = {QStringLiteral("new.txt")};
  E.FileCommands.Rename1Click(true);
  EXPECT_EQ(E.EntryWindows.value(0), QStringLiteral("Enter new name for the file (name may include new path)|New Filename:|same.txt"));
  EXPECT_EQ(E.ConfirmationLines, QStringList({ToLocalPath("mem://left/same.txt") + "\t" + ToLocalPath("mem://left/new.txt"),
                                              ToLocalPath("mem://right/same.txt") + "\t" + ToLocalPath("mem://right/new.txt")}));
  EXPECT_EQ(*E.Operations, QStringList({"move mem://left/same.txt -> mem://left/new.txt",
                                        "move mem://right/same.txt -> mem://right/new.txt"}));
  EXPECT_EQ(Names(QString(), true), QStringList({"new.txt", "z_lonely.txt"}));
  EXPECT_EQ(Names(QString(), false), QStringList({"new.txt"}));
  ASSERT_EQ(E.Result.ListViewItems.size(), 2u);
  EXPECT_EQ(E.Result.ListViewItems[0]->Name, QStringLiteral("new.txt"));
  EXPECT_EQ(E.Result.ListViewItems[0]->ImageIndex, csClean);

  // An identical first row makes every row a both-sides rename: the left-only row fails on the
  // right and says so, the left rename stays done.
  Show(QString());
  SelectRows({QStringLiteral("new.txt"), QStringLiteral("z_lonely.txt")});
  E.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  E.EntryAnswers = {QStringLiteral("p_")};
  // z_lonely.txt exists on the left only, so the move on the right has no source and this box must
  // appear; it has to be announced before the command runs.
  E.ExpectBox(QStringLiteral("The file \r\n\r\n") + ToLocalPath("mem://right/z_lonely.txt") +
              QStringLiteral("\r\n\r\ncould not be moved to\r\n\r\n") + ToLocalPath("mem://right/p_z_lonely.txt"));
  E.FileCommands.Rename1Click(false);
  EXPECT_EQ(Contents(Left, QStringLiteral("p_z_lonely.txt")), "l");
  EXPECT_EQ(Contents(Right, QStringLiteral("p_new.txt")), "s");
}

// The folder must be made before the move into it, and the tree gets a node for it without a new
// scan. The entry leaves the root's list, which stays as an empty list, and the new node is
// csLeftOnly since the right side has no such folder.
TEST_F(RenameCommands, ANameWithAFolderMakesTheFolderWithItsNodeAndMovesTheEntry) {
  File(*Left, QStringLiteral("f.txt"), "f");
  File(*Right, QStringLiteral("other.txt"));
  Scan();
  Show(QString());
  SelectRows({QStringLiteral("f.txt")});
  E.EntryAnswers = {QStringLiteral("sub/x.txt")};
  E.FileCommands.Rename1Click(true);
  EXPECT_EQ(*E.Operations, QStringList({"mkdir mem://left/sub", "move mem://left/f.txt -> mem://left/sub/x.txt"}));
  EXPECT_EQ(Contents(Left, QStringLiteral("sub/x.txt")), "f");
  ASSERT_TRUE(Node(QStringLiteral("/sub")));
  EXPECT_EQ(Names(QStringLiteral("/sub"), true), QStringList{QStringLiteral("x.txt")});
  EXPECT_EQ(Names(QString(), true), QStringList{});
  EXPECT_EQ(Node(QStringLiteral("/sub"))->ImageIndex, csLeftOnly);
}

// A rename never replaces an existing file: the move fails, the box names both paths, and the
// node's list keeps both entries because it follows only moves that succeeded.
TEST_F(RenameCommands, ANameThatIsTakenIsRefusedAndBothFilesStay) {
  File(*Left, QStringLiteral("a.txt"), "a");
  File(*Left, QStringLiteral("b.txt"), "b");
  File(*Right, QStringLiteral("other.txt"));
  Scan();
  Show(QString());
  SelectRows({QStringLiteral("a.txt")});
  E.EntryAnswers = {QStringLiteral("b.txt")};
  E.ExpectBox(QStringLiteral("The file \r\n\r\n") + ToLocalPath("mem://left/a.txt") +
              QStringLiteral("\r\n\r\ncould not be moved to\r\n\r\n") + ToLocalPath("mem://left/b.txt"));
  E.FileCommands.Rename1Click(true);
  EXPECT_EQ(Contents(Left, QStringLiteral("a.txt")), "a");
  EXPECT_EQ(Contents(Left, QStringLiteral("b.txt")), "b");
  EXPECT_EQ(Names(QString(), true), QStringList({"a.txt", "b.txt"}));
}

TEST_F(RenameCommands, EmptyEntriesAndCancelChangeNothing) {
  File(*Left, QStringLiteral("a.txt"), "a");
  File(*Right, QStringLiteral("other.txt"));
  Scan();
  Show(QString());
  SelectRows({QStringLiteral("a.txt")});
  // The answers are used in order by the three calls below: an empty prefix, an empty name, and
  // nullopt for Cancel. The two empty ones each bring a box of their own.
  E.EntryAnswers = {QString(), QString(), std::nullopt};
  E.ExpectBox(QStringLiteral("An empty prefix is not allowed."));
  E.FileCommands.Rename1Click(false);
  E.ExpectBox(QStringLiteral("The length of the file name should be at least one."));
  E.FileCommands.Rename1Click(true);
  E.FileCommands.Rename1Click(true);  // Cancel
  // Cancel in the confirmation window.
  E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
  E.EntryAnswers = {QStringLiteral("z.txt")};
  E.ConfirmationAnswers = {mrCancel};
  E.FileCommands.Rename1Click(true);
  EXPECT_TRUE(E.Operations->isEmpty());
  EXPECT_EQ(Contents(Left, QStringLiteral("a.txt")), "a");
  // Cancelling the confirmation also drops the planned renames, so a later command can't carry
  // them out.
  EXPECT_TRUE(E.FileCommandDialogs.RenameInfos.empty());
}

TEST_F(RenameCommands, AFileRenamedOutOfTheTreeLeavesItsList) {
  auto outer = std::make_shared<TMemoryTree>(QStringLiteral("mem://outer"));
  File(*outer, QStringLiteral("in/f.txt"), "f");
  File(*outer, QStringLiteral("in/g.txt"), "g");
  File(*Right, QStringLiteral("other.txt"));
  E.LeftTree = outer;
  E.Side(true).TypedRoot = QStringLiteral("mem://outer/in");
  E.ScanStart.UpdateNodeNames();
  Scan();
  Show(QString());
  SelectRows({QStringLiteral("f.txt")});
  E.EntryAnswers = {QStringLiteral("../f.txt")};
  E.FileCommands.Rename1Click(true);
  EXPECT_EQ(Contents(outer, QStringLiteral("f.txt")), "f");
  EXPECT_EQ(Names(QString(), true), QStringList{QStringLiteral("g.txt")});
}
