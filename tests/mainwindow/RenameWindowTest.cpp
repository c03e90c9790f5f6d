// The rename, prefix and directory commands through the window's keys and menu items on a real
// comparison: the entry window is typed into and confirmed, and each result is checked on disk,
// in the file list and in the tree the window shows.

#include "ScriptedDialogs.h"
#include "WindowFixture.h"
#include "compare/OptionsRecord.h"
#include "foundation/NodePaths.h"
#include "mainwindow/FileChangeConfirmationForm.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/NewDirForm.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

namespace {

// Each test works on two small folder trees that the fixture has written to disk and scanned in a
// shown window. A test picks a tree node or list rows, queues a step that will answer the entry
// window, and only then sends the key or triggers the menu item, because the command opens that
// window and finishes before the call returns. The checks then follow at once, on the disk, on the
// engine's nodes and rows in Form.Result, and on the models of the Qt views. SelectNode and
// SelectRows act on the engine's side, ClickNode on the view's.
constexpr std::int64_t T0 = 1600000000;

class RenameWindowTest : public TWindowTest {
 protected:
  // Builds the starting state of every test: same.txt and dir/f.txt equal on both sides, a.txt and
  // b.txt on the left alone. The files have to exist before Scan, and the typed roots before
  // UpdateNodeNames.
  RenameWindowTest() {
    ShowStarted(Form);
    // Folder's path ends in a separator; it is cut off because the paths below add their own.
    L = Folder(QStringLiteral("L")).chopped(1);
    R = Folder(QStringLiteral("R")).chopped(1);
    WriteFile(L + "/same.txt", "same", T0);
    WriteFile(R + "/same.txt", "same", T0);
    WriteFile(L + "/a.txt", "a", T0);
    WriteFile(L + "/b.txt", "b", T0);
    Folder(QStringLiteral("L/dir"));
    WriteFile(L + "/dir/f.txt", "f", T0);
    Folder(QStringLiteral("R/dir"));
    WriteFile(R + "/dir/f.txt", "f", T0);
    Form.Side(true).TypedRoot = L;
    Form.Side(false).TypedRoot = R;
    Form.ScanStart.UpdateNodeNames();
    // Tests look for same.txt, which is equal on both sides, so equal files have to be listed too.
    Form.ShowFlags.gbShowNormal = true;
    // The tests queue a step for the entry window alone; a confirmation window after it would find
    // no step to answer it.
    Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
    Scan();
    // A widget gets the keyboard focus only in the active window, and the tests press their keys
    // on focused views.
    ShowActive(&Form);
  }
  // Starts the comparison and serves events until the window is idle again; the last round of
  // events lets updates still queued reach the views. The filter test calls it again to set a
  // fresh scan against rows changed in place.
  void Scan() {
    Form.RunCommand([this] { Form.ScanStart.CompareTreesDefault1Click(); });
    EXPECT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; })) << "the window stays busy";
    QApplication::processEvents();
  }
  // Looks the engine's node up anew on each call, so a test can ask for a path before and after a
  // command changed the tree.
  TTreeNode* Node(const QString& Path) { return FindNodeByPath(Form.Result.TreeView1.Items, Path, false, nullptr); }
  // Selects on the engine's side without the view, then runs the command that goes with a
  // selection, which fills the file list. An empty path stands for the top node.
  void SelectNode(const QString& Path) {
    Form.Result.TreeView1.Selected = Node(Path);
    Form.RunCommand([this] { Form.FileCommands.SelectTreeNode(Form.Result.TreeView1.Selected); });
  }
  // As a mouse press on the node in the tree view: the node becomes current, then selected.
  void ClickNode(const QString& Path) {
    QItemSelectionModel* selection = Form.Ui.TreeView1->selectionModel();
    const QModelIndex index = FindIndex(Path);
    // ASSERT leaves only this helper: a missing node is recorded as a failure, but the calling
    // test goes on.
    ASSERT_TRUE(index.isValid()) << Path.toStdString();
    // NoUpdate moves the current index and leaves the selection alone, so the two changes arrive
    // one after the other.
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
  }
  // Walks the view's model down by the shown texts, starting at the top row: "/dir" splits into
  // "dir" alone, which is sought among the top node's children. An empty path gives the top node
  // itself.
  QModelIndex FindIndex(const QString& Path) {
    const QAbstractItemModel* model = Form.Ui.TreeView1->model();
    QModelIndex index = model->index(0, 0);
    for (const QString& name : Path.split(u'/', Qt::SkipEmptyParts)) {
      const QModelIndex parent = index;
      // Cleared before the search, so that a last name without a match ends as an invalid index.
      index = {};
      for (int row = 0; row < model->rowCount(parent); ++row)
        if (model->index(row, 0, parent).data().toString() == name) index = model->index(row, 0, parent);
    }
    return index;
  }
  // Replaces the list's selection by the rows with these names. A name that is not listed is
  // passed over silently and shows only in the checks that follow.
  void SelectRows(const QStringList& Names) {
    Form.View.ListView1.ClearSelection();
    for (std::size_t i = 0; i < Form.Result.ListViewItems.size(); ++i)
      if (Names.contains(Form.Result.ListViewItems[i]->Name)) Form.View.ListView1.SetSelected(int(i), true);
    Form.RunCommand([this] { Form.SelectionCommands.UpdateStatusBar(); });
  }
  // Each row of the file list as "name status", the status being the one whose picture its
  // status cell shows (0 for none).
  QStringList ShownRows() {
    const QAbstractItemModel* model = Form.Ui.ListView1->model();
    const QStringList names = ListedNames(Form);
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
      // The icon is drawn at 16 x 16 so that it can be compared pixel by pixel with the pictures
      // of the image list.
      const QImage shown = model->index(row, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
      TCompareStatus status = csUndefined;
      // The first number whose picture matches wins, since status is zero only until then. The
      // conversion is needed because images of different formats do not compare equal.
      for (const TCompareStatus s : {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16})
        if (!status && Form.Ui.ImageList1.value(s) == shown.convertToFormat(QImage::Format_ARGB32)) status = s;
      rows << names.value(row) + u' ' + QString::number(status);
    }
    return rows;
  }
  // The texts the tree view shows below its top node.
  QStringList TreeTexts() {
    const QAbstractItemModel* model = Form.Ui.TreeView1->model();
    const QModelIndex top = model->index(0, 0);
    QStringList texts;
    for (int row = 0; row < model->rowCount(top); ++row) texts << model->index(row, 0, top).data().toString();
    return texts;
  }
  // A step for the entry window: checks its caption and label, types Text, presses OK.
  static TScriptedDialogs::TStep Type(const QString& Caption, const QString& Label, const QString& Text) {
    // Captures copies, because the step runs later, when the strings passed to Type may be gone.
    return [=](QDialog* Dialog) {
      // Any other kind of dialog gives null here, and the ASSERT ends the step before the pointer
      // is used.
      auto* form = dynamic_cast<TNewDirForm*>(Dialog);
      ASSERT_TRUE(form);
      EXPECT_EQ(form->windowTitle(), Caption);
      EXPECT_EQ(form->Label1->text(), Label);
      Retype(form->ebDirectoryName, Text);
      form->BitBtn1->click();
    };
  }

  // The left and right root folders, without a separator at the end.
  QString L, R;
  TInteractiveForm Form{{}, true};
};

}  // namespace

TEST_F(RenameWindowTest, F2RenamesTheSelectedFile) {
  SelectNode(QString());
  SelectRows({QStringLiteral("a.txt")});
  TScriptedDialogs dialogs;
  dialogs.Expect(Type(QStringLiteral("Enter new name for the file (name may include new path)"),
                      QStringLiteral("New Filename:"), QStringLiteral("renamed.txt")));
  // F2 renames a file from the list and a directory from the tree, so the key has to go to the
  // right view.
  Form.Ui.ListView1->setFocus();
  PressKey(Form.Ui.ListView1, Qt::Key_F2);
  // Exactly one window: the name was asked for and no confirmation followed.
  EXPECT_EQ(dialogs.Shown, 1);
  EXPECT_FALSE(QFile::exists(L + "/a.txt"));
  EXPECT_TRUE(QFile::exists(L + "/renamed.txt"));
  EXPECT_TRUE(ListedNames(Form).contains(QStringLiteral("renamed.txt")));
  EXPECT_FALSE(ListedNames(Form).contains(QStringLiteral("a.txt")));
}

// The entry window shows its longest title whole: the title in the title bar's font (the
// desktop's, bold) beside the window manager's icon and three buttons, each about as wide as the
// bar is high; and the window stays within a screen of 1280x800.
TEST_F(RenameWindowTest, TheEntryWindowShowsItsWholeTitle) {
  SelectNode(QString());
  SelectRows({QStringLiteral("a.txt")});
  TScriptedDialogs dialogs;
  dialogs.Expect([](QDialog* Dialog) {
    auto* form = dynamic_cast<TNewDirForm*>(Dialog);
    ASSERT_TRUE(form);
    // Qt can hold a font of its own for this widget class; without one the call gives the
    // application's font.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Four squares for the icon and the three buttons, the bar taken as the font's height plus 8:
    // a height of 17 gives 4 * 25 = 100 pixels.
    const int decorations = 4 * (metrics.height() + 8);
    EXPECT_GE(form->width(), metrics.horizontalAdvance(form->windowTitle()) + decorations)
        << "title \"" << form->windowTitle().toStdString() << "\" cut";
    EXPECT_LE(form->frameGeometry().width(), 1280);
    EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry()));
    // Leaves by the other button, so that nothing is renamed; a.txt is checked to be still there.
    form->BitBtn2->click();
  });
  Form.Ui.ListView1->setFocus();
  PressKey(Form.Ui.ListView1, Qt::Key_F2);
  EXPECT_EQ(dialogs.Shown, 1);
  EXPECT_TRUE(QFile::exists(L + "/a.txt"));
}

TEST_F(RenameWindowTest, F4PrefixesTheSelectedFilesIntoANewFolder) {
  SelectNode(QString());
  SelectRows({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
  TScriptedDialogs dialogs;
  // The prefix is put before the name as it stands, so "old/" and "a.txt" make "old/a.txt", and
  // the folder is created on the way.
  dialogs.Expect(Type(QStringLiteral("Add prefix to the file(s) (prefix may include new path)"), QStringLiteral("Prefix:"),
                      QStringLiteral("old/")));
  Form.Ui.ListView1->setFocus();
  PressKey(Form.Ui.ListView1, Qt::Key_F4);
  EXPECT_TRUE(QFile::exists(L + "/old/a.txt"));
  EXPECT_TRUE(QFile::exists(L + "/old/b.txt"));
  // Both files have left the top folder, so its list keeps same.txt alone.
  EXPECT_EQ(ListedNames(Form), QStringList{QStringLiteral("same.txt")});
  EXPECT_TRUE(TreeTexts().contains(QStringLiteral("old")));
  // Listing the new folder shows that the engine's tree took the moved files in without another
  // scan. The order is checked as well.
  SelectNode(QStringLiteral("/old"));
  EXPECT_EQ(ListedNames(Form), QStringList({"b.txt", "a.txt"}));
}

TEST_F(RenameWindowTest, TheTreeRenamesDirectoriesAndMakesNewOnes) {
  // F2 on the tree renames the directory on both sides (the node chosen in the view).
  ClickNode(QStringLiteral("/dir"));
  TScriptedDialogs dialogs;
  dialogs.Expect(Type(QStringLiteral("Enter new name for the directory"), QStringLiteral("New Directory Name:"),
                      QStringLiteral("folder")));
  Form.Ui.TreeView1->setFocus();
  PressKey(Form.Ui.TreeView1, Qt::Key_F2);
  EXPECT_TRUE(QFile::exists(L + "/folder/f.txt"));
  EXPECT_TRUE(QFile::exists(R + "/folder/f.txt"));
  EXPECT_FALSE(QFile::exists(L + "/dir"));
  EXPECT_EQ(TreeTexts(), QStringList{QStringLiteral("folder")});
  // The renamed node must stay selected, because the next command makes its directory beneath the
  // selection.
  EXPECT_EQ(Form.Result.TreeView1.Selected, Node(QStringLiteral("/folder")));

  // "New directory &Right" from the tree's menu.
  dialogs.Expect(Type(QStringLiteral("Enter name for the new directory"), QStringLiteral("New Directory Name:"),
                      QStringLiteral("made")));
  Form.findChild<TMenuItem*>(QStringLiteral("TreeViewNewDirRight"))->Action()->trigger();
  EXPECT_TRUE(QDir(R + "/folder/made").exists());
  ASSERT_TRUE(Node(QStringLiteral("/folder/made")));
  // The directory was made on the right alone, and its node has to carry that status.
  EXPECT_EQ(Node(QStringLiteral("/folder/made"))->ImageIndex, csRightOnly);
  const QAbstractItemModel* model = Form.Ui.TreeView1->model();
  // The first child of the top row is "folder", the only directory there, as the check of the tree
  // texts has shown.
  const QModelIndex folder = model->index(0, 0, model->index(0, 0));
  ASSERT_EQ(model->rowCount(folder), 1);
  EXPECT_EQ(model->index(0, 0, folder).data().toString(), QStringLiteral("made"));
}

TEST_F(RenameWindowTest, CtrlLMakesADirectoryOnTheLeft) {
  // With the top node selected, the new directory lands directly in L.
  SelectNode(QString());
  TScriptedDialogs dialogs;
  dialogs.Expect(Type(QStringLiteral("Enter name for the new directory"), QStringLiteral("New Directory Name:"),
                      QStringLiteral("fresh")));
  Form.Ui.TreeView1->setFocus();
  PressKey(Form.Ui.TreeView1, Qt::Key_L, Qt::ControlModifier);
  EXPECT_TRUE(QDir(L + "/fresh").exists());
  EXPECT_TRUE(TreeTexts().contains(QStringLiteral("fresh")));
}

TEST_F(RenameWindowTest, TheMenuItemsOfTheFileListRenameAndPrefix) {
  SelectNode(QString());
  SelectRows({QStringLiteral("same.txt")});
  TScriptedDialogs dialogs;
  dialogs.Expect(Type(QStringLiteral("Enter new name for the file (name may include new path)"),
                      QStringLiteral("New Filename:"), QStringLiteral("twin.txt")));
  Form.findChild<TMenuItem*>(QStringLiteral("Rename1"))->Action()->trigger();
  // One row stands for the file of both sides, so a single rename has to change both.
  EXPECT_TRUE(QFile::exists(L + "/twin.txt"));
  EXPECT_TRUE(QFile::exists(R + "/twin.txt"));
  SelectRows({QStringLiteral("b.txt")});
  // Without a slash the prefix only lengthens the name: "x_" and "b.txt" give "x_b.txt" in the
  // same folder.
  dialogs.Expect(Type(QStringLiteral("Add prefix to the file(s) (prefix may include new path)"), QStringLiteral("Prefix:"),
                      QStringLiteral("x_")));
  Form.findChild<TMenuItem*>(QStringLiteral("Prefix1"))->Action()->trigger();
  EXPECT_TRUE(QFile::exists(L + "/x_b.txt"));
  EXPECT_EQ(ListedNames(Form), QStringList({"x_b.txt", "twin.txt", "a.txt"}));
}

// The name filters judge a renamed file by its new name, as a refresh does: a rename into a
// masked name, one out of it, and a file renamed on both sides.
TEST_F(RenameWindowTest, ARenamedFileIsMaskedByItsNewName) {
  SetFilterText(Form.Options.CurrentOptionsRecord->FileFilters, QStringLiteral("*.bak"));
  WriteFile(L + "/c.bak", "c", T0);
  // The constructor's scan ran without the filter and without c.bak, so both need a second scan to
  // enter the result.
  Scan();
  SelectNode(QString());
  const struct {
    QString Old, New;
    TCompareStatus Shown;
  } renames[] = {
      {QStringLiteral("a.txt"), QStringLiteral("a.bak"), csLeftOnlyMasked},
      {QStringLiteral("c.bak"), QStringLiteral("c.txt"), csLeftOnly},
      {QStringLiteral("same.txt"), QStringLiteral("same.bak"), csCleanMasked},
  };
  TScriptedDialogs dialogs;
  for (const auto& rename : renames) {
    SelectRows({rename.Old});
    dialogs.Expect(Type(QStringLiteral("Enter new name for the file (name may include new path)"),
                        QStringLiteral("New Filename:"), rename.New));
    // The window is made active again each time, since the entry window of the round before has
    // taken its place.
    ShowActive(&Form);
    Form.Ui.ListView1->setFocus();
    PressKey(Form.Ui.ListView1, Qt::Key_F2);
    const QString shown = ShownRows().join(QStringLiteral(", "));
    EXPECT_TRUE(shown.contains(rename.New + u' ' + QString::number(rename.Shown))) << shown.toStdString();
  }
  const std::string renamed = ShownRows().join(QStringLiteral(", ")).toStdString();
  // The whole text fixes order and numbers: 11 and 15 are the masked forms of left only and equal,
  // and 1 is left only, which b.txt has kept untouched.
  EXPECT_EQ(renamed, "same.bak 15, c.txt 1, b.txt 1, a.bak 11");
  // Remembered to show that the renames left the top node with the picture a full scan gives it.
  const int rootImage = Form.Result.TreeView1.Items.GetFirstNode()->ImageIndex;
  Scan();
  SelectNode(QString());
  EXPECT_EQ(ShownRows().join(QStringLiteral(", ")).toStdString(), renamed) << "as a new scan shows them";
  EXPECT_EQ(Form.Result.TreeView1.Items.GetFirstNode()->ImageIndex, rootImage);
}
