// The directory commands: new directories under several selected nodes on recording in-memory
// sides; renames and moves of a directory on local sides (inside and outside the root, onto a
// sibling of the other side, onto a taken name) with the tree following.

#include "fileops/SyncFixture.h"
#include "foundation/NameFilters.h"
#include "foundation/UrlPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates, renames and moves directories through the tree's commands and checks that the nodes
// follow without a new scan. New directories are made on in-memory sides, where the recorded
// operations show what was attempted. Renames use an engine of their own on two temporary folders,
// so the result on disk can be checked as well. In both, the node is selected and the typed name
// queued before the command runs, since the command reads both. Nodes are looked up again by path
// afterwards, because a move can replace them.
class NewDirectory : public SyncTest {};

// Two local roots in a temporary folder; every directory has a file so that it is listed.
class DirectoryRename : public testing::Test {
 protected:
  DirectoryRename() {
    L = Dir.path() + QStringLiteral("/data/a");
    R = Dir.path() + QStringLiteral("/right");
    QDir().mkpath(L);
    QDir().mkpath(R);
  }
  // Creates the folders above the file first. The assertion leaves this helper alone, so after a
  // failed open the calling test still goes on.
  static void Put(const QString& Path, const QByteArray& Text = "x") {
    QDir().mkpath(Path.left(Path.lastIndexOf(u'/')));
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Text);
  }
  // The typed roots must be in place before UpdateNodeNames and the start of the scan.
  // Confirmation is turned off here, so renames run without a queued answer for that window.
  void Scan() {
    E.Side(true).TypedRoot = L;
    E.Side(false).TypedRoot = R;
    E.ScanStart.UpdateNodeNames();
    E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
    E.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
    E.ScanStart.ButtonStartScanClick();
    ASSERT_EQ(E.gBusyState, bsIdle);
  }
  TTreeNode* Node(const QString& Path) { return FindNodeByPath(E.Result.TreeView1.Items, Path, false, nullptr); }
  // Typed answers the window that asks for the new name. If the path has no node, the assertion
  // ends this helper before the command is called.
  void Rename(const QString& Path, const QString& Typed) {
    E.Result.TreeView1.Selected = Node(Path);
    ASSERT_TRUE(E.Result.TreeView1.Selected) << Path.toStdString();
    E.EntryAnswers = {Typed};
    E.FileCommands.TreeViewRenamedirClick();
  }
  // The children of a node as "text image".
  QStringList Children(const QString& Path) {
    QStringList children;
    TTreeNode* node = Node(Path);
    // A path without a node gives an empty list, the same as a node without children. In the
    // entries, "z 1" is a left-only directory and "e 5" one that is equal on both sides.
    for (int i = 0; node && i < node->Count(); ++i)
      children << node->Item(i)->Text + u' ' + QString::number(node->Item(i)->ImageIndex);
    return children;
  }

  // Declared before the engine and therefore destroyed after it, so the folders outlast the engine
  // that works in them.
  QTemporaryDir Dir;
  QString L, R;
  TSyncEngine E;
};

}  // namespace

TEST_F(NewDirectory, OneNameMakesADirectoryUnderEverySelectedNode) {
  for (const char* dir : {"a", "b", "c"}) {
    File(*Left, QString::fromLatin1(dir) + "/f.txt");
    File(*Right, QString::fromLatin1(dir) + "/f.txt");
  }
  Scan();
  // Three nodes are selected at once, and the tree's current node is one of them. The command must
  // take the whole selection and not just the current node.
  E.Selection = {Node(QStringLiteral("/a")), Node(QStringLiteral("/b")), Node(QStringLiteral("/c"))};
  E.Result.TreeView1.Selected = E.Selection.front();
  E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
  E.ConfirmationAnswers = {mrOk};
  E.EntryAnswers = {QStringLiteral("new")};
  E.Fails->insert(QStringLiteral("mem://right/b/new"));  // a row that fails does not stop the next
  E.ExpectBox(QStringLiteral("Directory ") + ToLocalPath("mem://right/b/new") + QStringLiteral(" could not be created"));
  // The argument chooses the side: false creates on the right, as the recorded paths show, and
  // true further down creates on the left.
  E.FileCommands.TreeViewNewdirectoryClick(false);
  EXPECT_EQ(E.EntryWindows, QStringList{QStringLiteral("Enter name for the new directory|New Directory Name:|")});
  EXPECT_EQ(E.FileCommandDialogs.FileChangeConfirmationFormNew.ColumnCaptions,
            QStringList{QStringLiteral("Create the following directories?")});
  EXPECT_EQ(E.ConfirmationLines, QStringList({ToLocalPath("mem://right/a/new") + "\t", ToLocalPath("mem://right/b/new") + "\t",
                                              ToLocalPath("mem://right/c/new") + "\t"}));
  // The failed mkdir for b is recorded between the other two, so the run went on after it.
  EXPECT_EQ(*E.Operations,
            QStringList({"mkdir mem://right/a/new", "mkdir mem://right/b/new", "mkdir mem://right/c/new"}));
  EXPECT_TRUE(DirExists(Right, QStringLiteral("a/new")));
  EXPECT_FALSE(DirExists(Right, QStringLiteral("b/new")));
  EXPECT_TRUE(DirExists(Right, QStringLiteral("c/new")));
  for (const char* path : {"/a/new", "/c/new"}) {
    TTreeNode* node = Node(QLatin1String(path));
    ASSERT_TRUE(node) << path;
    // The parents exist on both sides, but the new directory was made on one, so its node must be
    // right-only.
    EXPECT_EQ(node->ImageIndex, csRightOnly) << path;
  }
  EXPECT_FALSE(Node(QStringLiteral("/b/new")));

  // One node: the singular; an empty name and a name with a folder create nothing.
  E.Selection = {Node(QStringLiteral("/a"))};
  E.Operations->clear();
  E.ConfirmationAnswers = {mrOk};
  // One answer for each of the three calls: an empty name, a name with a slash, and no value for
  // Cancel. The single confirmation above is for the second, the one call here that goes on to a
  // box.
  E.EntryAnswers = {QString(), QStringLiteral("x/y"), std::nullopt};
  E.FileCommands.TreeViewNewdirectoryClick(true);
  E.ExpectBox(QStringLiteral("Directory ") + ToLocalPath("mem://left/a/x/y") + QStringLiteral(" could not be created"));
  E.FileCommands.TreeViewNewdirectoryClick(true);
  EXPECT_EQ(E.FileCommandDialogs.FileChangeConfirmationFormNew.ColumnCaptions,
            QStringList{QStringLiteral("Create the following directory?")});
  E.FileCommands.TreeViewNewdirectoryClick(true);  // Cancel
  // A mkdir that fails on the side would still be recorded, as b/new was. An empty record
  // therefore means that "x/y" was refused before the side was asked.
  EXPECT_TRUE(E.Operations->isEmpty());
}

TEST_F(NewDirectory, TheFilterIsGivenTheNameOnly) {
  File(*Left, QStringLiteral("a/f.txt"));
  File(*Right, QStringLiteral("a/f.txt"));
  Scan();
  // Set after the scan, so /a stays in the tree although it does not match "new*". The new name
  // matches, while the path "/a/newdir" would not, and its node would be missing if the path were
  // tested.
  SetFilterText(E.Options.CurrentOptionsRecord->DirectoryFiltersIn, QStringLiteral("new*"));
  E.Result.TreeView1.Selected = Node(QStringLiteral("/a"));
  E.EntryAnswers = {QStringLiteral("newdir")};
  E.FileCommands.TreeViewNewdirectoryClick(true);
  EXPECT_TRUE(Node(QStringLiteral("/a/newdir")));
}

TEST_F(DirectoryRename, AnIdenticalDirectoryIsRenamedOnBothSides) {
  Put(L + "/d/f.txt");
  Put(R + "/d/f.txt");
  Put(L + "/z/g.txt");
  Scan();
  Rename(QStringLiteral("/d"), QStringLiteral("e"));
  EXPECT_EQ(E.EntryWindows, QStringList{QStringLiteral("Enter new name for the directory|New Directory Name:|d")});
  EXPECT_TRUE(QFile::exists(L + "/e/f.txt"));
  EXPECT_TRUE(QFile::exists(R + "/e/f.txt"));
  EXPECT_EQ(Children(QString()), QStringList({"e 5", "z 1"}));
  EXPECT_EQ(E.Result.TreeView1.Selected, Node(QStringLiteral("/e")));
  // Confirmation is off, yet the form is filled with one line for each side. The contents can be
  // checked without the window being shown.
  EXPECT_EQ(E.FileCommandDialogs.FileChangeConfirmationFormNew.Items.size(), 2u);
  EXPECT_EQ(E.FileCommandDialogs.FileChangeConfirmationFormNew.ColumnCaptions,
            QStringList({"Rename the following directory?", "As this directory?"}));
}

TEST_F(DirectoryRename, ARenameIntoAnotherFolderMovesTheNode) {
  Put(L + "/d/f.txt");
  Put(L + "/z/g.txt");
  Put(R + "/z/g.txt");
  Scan();
  // The typed text may contain a folder. With /d directly below the root, "z/d2" leads to z/d2
  // under the left root.
  Rename(QStringLiteral("/d"), QStringLiteral("z/d2"));
  EXPECT_TRUE(QFile::exists(L + "/z/d2/f.txt"));
  // z keeps status 5, although it now holds a directory that exists on the left only.
  EXPECT_EQ(Children(QString()), QStringList({"z 5"}));
  EXPECT_EQ(Children(QStringLiteral("/z")), QStringList({"d2 1"}));
  EXPECT_EQ(E.Result.TreeView1.Selected, Node(QStringLiteral("/z/d2")));
}

TEST_F(DirectoryRename, AnAbsoluteTargetOutsideTheRootMakesItsParentsAndTheNodeGoes) {
  Put(L + "/d/f.txt");
  Put(R + "/other.txt");
  Scan();
  const QString target = Dir.path() + QStringLiteral("/elsewhere/deep/d2");
  // Neither "elsewhere" nor "deep" exists yet, so the move has to create them first. The target is
  // outside the scanned root and has no place in the tree.
  Rename(QStringLiteral("/d"), target);
  EXPECT_TRUE(QFile::exists(target + "/f.txt"));
  EXPECT_FALSE(QFile::exists(L + "/d"));
  EXPECT_EQ(Children(QString()), QStringList{});
}

TEST_F(DirectoryRename, ATargetThatOnlyContainsTheRootsPathLiesOutside) {
  Put(L + "/d/f.txt");
  Put(L + "/e/f.txt");
  Put(R + "/other.txt");
  Scan();
  // Both hold the root's text; neither lies inside it.
  const QString backup = Dir.path() + QStringLiteral("/backup") + L + QStringLiteral("/x");
  // This one begins with the root's text but goes on with "b", giving ".../data/ab/x", while the
  // backup path has the text in its middle. Belonging to the root therefore needs a match at the
  // start that ends at a slash.
  const QString sibling = L + QStringLiteral("b/x");
  Rename(QStringLiteral("/d"), backup);
  Rename(QStringLiteral("/e"), sibling);
  EXPECT_TRUE(QFile::exists(backup + "/f.txt"));
  EXPECT_TRUE(QFile::exists(sibling + "/f.txt"));
  EXPECT_EQ(Children(QString()), QStringList{});
  EXPECT_FALSE(QFile::exists(L + "/data"));
}

TEST_F(DirectoryRename, ALeftOnlyDirectoryRenamedToARightOnlySiblingMergesWithIt) {
  Put(L + "/x/f.txt", "same");
  Put(R + "/y/f.txt", "same");
  Scan();
  // The left side has no y, so the rename meets no conflict on disk. In the tree the name is taken
  // by the right-only node, and the two nodes must become one with status 5.
  Rename(QStringLiteral("/x"), QStringLiteral("y"));
  EXPECT_TRUE(QFile::exists(L + "/y/f.txt"));
  EXPECT_EQ(Children(QString()), QStringList({"y 5"}));
  TTreeNode* y = Node(QStringLiteral("/y"));
  ASSERT_TRUE(y);
  EXPECT_EQ(E.Result.TreeView1.Selected, y);
  // The left file list has to move over to the surviving node. Without it the node would look
  // equal on both sides but show no left file.
  ASSERT_TRUE(y->Data->Left().Files.List());
  EXPECT_EQ(y->Data->Left().Files->Count(), 1);
}

TEST_F(DirectoryRename, ACaseOnlyRenameKeepsTheNode) {
  Put(L + "/d/f.txt");
  Put(R + "/other.txt");
  Scan();
  // Kept to compare addresses later: the node is renamed in place and not removed and added again.
  TTreeNode* before = Node(QStringLiteral("/d"));
  Rename(QStringLiteral("/d"), QStringLiteral("D"));
  EXPECT_TRUE(QFile::exists(L + "/D/f.txt"));
  EXPECT_EQ(Node(QStringLiteral("/D")), before);
  EXPECT_EQ(Children(QString()), QStringList({"D 1"}));
}

TEST_F(DirectoryRename, ATakenNameOrAnEmptyNameChangesNothing) {
  Put(L + "/d/f.txt");
  // POSIX rename silently replaces an empty target directory, so the system would accept this
  // move. The "File exists" message depends on a check made before the move.
  QDir().mkpath(L + "/empty");
  Put(R + "/empty/g.txt");
  Scan();
  E.ExpectBox(QStringLiteral("Directory \"") + L + QStringLiteral("/d\" could not be moved.\r\nFile exists"));
  Rename(QStringLiteral("/d"), QStringLiteral("empty"));
  EXPECT_TRUE(QFile::exists(L + "/d/f.txt"));
  EXPECT_TRUE(QDir(L + "/empty").exists());
  E.ExpectBox(QStringLiteral("You entered an empty string"));
  Rename(QStringLiteral("/d"), QString());
  EXPECT_TRUE(Node(QStringLiteral("/d")));
}
