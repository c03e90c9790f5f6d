// What the main window shows follows every change, whoever makes it: the tree's folder icons
// after F5, file commands and a synchronization; the status counts and command states after a
// selection by status or by the toolbar's Shift and Ctrl modes; the toolbar's pictures after a
// change of colour scheme.

#include "ScriptedDialogs.h"
#include "WindowFixture.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/OptionsForm.h"
#include "mainwindow/ResultTreeModel.h"
#include "mainwindow/SyncOptionsForm.h"
#include "support/QStringPrint.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>
#include <functional>
#include <memory>

Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace {

constexpr std::int64_t T0 = 1600000000;

QImage PictureOf(const QIcon& Icon) { return Icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

class ViewFollowsChangesTest : public TWindowTest {
 protected:
  ViewFollowsChangesTest() {
    ShowStarted(Form);
    L = Folder(QStringLiteral("L")).chopped(1);
    R = Folder(QStringLiteral("R")).chopped(1);
    Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
    Form.ShowFlags.gbShowNormal = true;
  }

  void Write(const QString& Path, const QByteArray& Text, std::int64_t Time = T0) {
    Folder(Path.mid(Dir.path().size() + 1).section(u'/', 0, -2));
    WriteFile(Path, Text, Time);
  }
  void Both(const QString& Path) {
    Write(L + Path, "same");
    Write(R + Path, "same");
  }
  void Compare() {
    Form.Side(true).TypedRoot = L;
    Form.Side(false).TypedRoot = R;
    Form.ScanStart.UpdateNodeNames();
    Form.Ui.ButtonStartScan->click();
    EXPECT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; })) << "the window stays busy";
    SettleTimer();
  }
  // Timer1's tick has brought the counts and states, as a moment after the change.
  void SettleTimer() {
    EXPECT_TRUE(ServeEventsUntil([&] { return !Form.Ui.Timer1->isActive(); }));
    QApplication::processEvents();
  }

  TTreeNode* Node(const QString& Path) { return FindNodeByPath(Form.Result.TreeView1.Items, Path, false, nullptr); }
  TResultTreeModel* TreeModel() { return static_cast<TResultTreeModel*>(Form.Ui.TreeView1->model()); }
  void ClickNode(const QString& Path) {
    const QModelIndex index = TreeModel()->IndexOf(Node(Path));
    ASSERT_TRUE(index.isValid()) << Path.toStdString();
    Form.Ui.TreeView1->scrollTo(index);
    Form.Ui.TreeView1->setCurrentIndex(index);
    QApplication::processEvents();
    ASSERT_EQ(Form.Result.TreeView1.Selected, Node(Path));
  }
  // The status picture the tree shows beside the folder (an index into ImageList1), -1 for none.
  int ShownIcon(const QString& Path) {
    const QModelIndex index = TreeModel()->IndexOf(Node(Path));
    const QImage shown = PictureOf(index.data(Qt::DecorationRole).value<QIcon>());
    for (int i = 0; i < Form.Ui.ImageList1.size(); ++i)
      if (PictureOf(QIcon(QPixmap::fromImage(Form.Ui.ImageList1[i]))) == shown) return i;
    return -1;
  }
  void SelectRows(const QStringList& Names) {
    TKesSortListView* list = Form.Ui.ListView1;
    list->setFocus();
    list->clearSelection();
    const QStringList shown = ListedNames(Form);
    for (const QString& name : Names) {
      const int row = int(shown.indexOf(name));
      ASSERT_GE(row, 0) << name.toStdString();
      list->selectionModel()->select(list->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    SettleTimer();
  }
  TMenuItem* Item(const char* Name) { return Form.findChild<TMenuItem*>(QLatin1String(Name)); }
  // A click on Button with Modifier held, as the window system delivers both.
  void ClickHolding(QToolButton* Button, Qt::Key Key, Qt::KeyboardModifier Modifier) {
    QWindow* window = Form.windowHandle();
    qt_handleKeyEvent(window, QEvent::KeyPress, Key, Modifier);
    QApplication::processEvents();
    Button->click();
    qt_handleKeyEvent(window, QEvent::KeyRelease, Key, Qt::NoModifier);
    QApplication::processEvents();
  }
  QString Panel(int Index) const { return Form.Ui.StatusBarPanels[Index]->text(); }

  QString L, R;
  TInteractiveForm Form{{}, true};
};

// ---- Folder icons

// notes/old holds the files the commands change; notes and the root hold identical files only.
class FolderIconsTest : public ViewFollowsChangesTest {
 protected:
  FolderIconsTest() {
    Both(QStringLiteral("/same.txt"));
    Both(QStringLiteral("/notes/a.txt"));
    Both(QStringLiteral("/notes/old/c.txt"));
  }
  // The icons of notes/old, notes and the root, as the tree shows them.
  std::vector<int> Icons() {
    return {ShownIcon(QStringLiteral("/notes/old")), ShownIcon(QStringLiteral("/notes")), ShownIcon(QString())};
  }
};

TEST_F(FolderIconsTest, F5ShowsTheNewStatusOfTheFolderAndOfItsParents) {
  Compare();
  ASSERT_EQ(Icons(), (std::vector<int>{5, 5, 5}));
  ClickNode(QStringLiteral("/notes"));
  Write(L + "/notes/old/new.txt", "new");
  Form.Ui.TreeView1->setFocus();
  PressKey(Form.Ui.TreeView1, Qt::Key_F5);
  EXPECT_EQ(Icons(), (std::vector<int>{6, 6, 6}));
  // Gone again: all identical once more.
  QFile::remove(L + "/notes/old/new.txt");
  PressKey(Form.Ui.TreeView1, Qt::Key_F5);
  EXPECT_EQ(Icons(), (std::vector<int>{5, 5, 5}));
}

TEST_F(FolderIconsTest, FileCommandsShowTheNewStatusOfTheFolderAndOfItsParents) {
  Write(L + "/notes/old/left-only.txt", "l");
  Compare();
  ASSERT_EQ(Icons(), (std::vector<int>{6, 6, 6}));
  ClickNode(QStringLiteral("/notes/old"));

  // The Delete key on the left-only row: identical again.
  SelectRows({QStringLiteral("left-only.txt")});
  PressKey(Form.Ui.ListView1, Qt::Key_Delete);
  ASSERT_FALSE(QFile::exists(L + "/notes/old/left-only.txt"));
  EXPECT_EQ(Icons(), (std::vector<int>{5, 5, 5})) << "after Delete";

  // "Delete Le&ft" on the identical row: a right-only file.
  SelectRows({QStringLiteral("c.txt")});
  Item("DeleteLeft1")->Action()->trigger();
  ASSERT_FALSE(QFile::exists(L + "/notes/old/c.txt"));
  EXPECT_EQ(Icons(), (std::vector<int>{6, 6, 6})) << "after Delete Left";

  // Copied back by the toolbar's copy button: identical again.
  SelectRows({QStringLiteral("c.txt")});
  ASSERT_TRUE(Form.Ui.TBCopyRightToLeft->isEnabled());
  Form.Ui.TBCopyRightToLeft->click();
  ASSERT_TRUE(QFile::exists(L + "/notes/old/c.txt"));
  EXPECT_EQ(Icons(), (std::vector<int>{5, 5, 5})) << "after Copy";

  // The tree's "&Delete directory Left": old is on the right only.
  Form.Ui.TreeView1->setFocus();
  Item("TreeViewDeleteDirLeft")->Action()->trigger();
  ASSERT_FALSE(QFile::exists(L + "/notes/old"));
  EXPECT_EQ(Icons(), (std::vector<int>{4, 6, 6})) << "after Delete directory Left";
}

TEST_F(FolderIconsTest, AChangeTheMonitorsSawShowsWithF5) {
  Item("OptionsMonitoringThread1")->Action()->trigger();
  ASSERT_TRUE(Form.ViewSettings.OptionsMonitoringThread1.Checked);
  Compare();
  ASSERT_EQ(Icons(), (std::vector<int>{5, 5, 5}));
  ASSERT_TRUE(ServeEventsUntil([&] { return Form.Side(true).Monitor.Enabled() && Form.Side(false).Monitor.Enabled(); }));
  ClickNode(QString());
  struct TCase {
    const char* Name;
    std::function<void()> Change;
    std::vector<int> Icons;
  };
  const TCase cases[] = {
      {"a file made on the left", [&] { Write(L + "/notes/old/new.txt", "new"); }, {6, 6, 6}},
      {"the file gone again", [&] { QFile::remove(L + "/notes/old/new.txt"); }, {5, 5, 5}},
      {"a file gone on the right", [&] { QFile::remove(R + "/notes/old/c.txt"); }, {6, 6, 6}},
  };
  for (const TCase& c : cases) {
    c.Change();
    // The monitors report the change (the refresh timer may apply it at once).
    const TBothDirInfo* old = Node(QStringLiteral("/notes/old"))->Data;
    const int filesBefore = old->Left().Files->Count() + old->Right().Files->Count();
    ASSERT_TRUE(ServeEventsUntil([&] {
      return Form.Side(true).Modifications.Count() + Form.Side(false).Modifications.Count() > 0 ||
             old->Left().Files->Count() + old->Right().Files->Count() != filesBefore;
    })) << c.Name;
    Form.Ui.TreeView1->setFocus();
    PressKey(Form.Ui.TreeView1, Qt::Key_F5);
    EXPECT_EQ(Icons(), c.Icons) << c.Name;
  }
}

TEST_F(FolderIconsTest, ASynchronizationShowsTheNewStatusOfEveryFolder) {
  Write(L + "/notes/old/left-only.txt", "l");
  Compare();
  ASSERT_EQ(Icons(), (std::vector<int>{6, 6, 6}));
  ClickNode(QString());
  OnModal([](QWidget* Dialog) {
    auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
    ASSERT_TRUE(form);
    form->BitBtn1->click();
  });
  Form.Ui.tbFullSyncToRight->click();
  ASSERT_TRUE(QFile::exists(R + "/notes/old/left-only.txt"));
  EXPECT_EQ(Icons(), (std::vector<int>{5, 5, 5}));
}

// ---- Counts and command states after a selection the user did not draw

class SelectionCountsTest : public ViewFollowsChangesTest {
 protected:
  SelectionCountsTest() {
    for (const char* name : {"l1.txt", "l2.txt", "l3.txt", "l4.txt"}) Write(L + "/" + name, "l");
    for (const char* name : {"r1.txt", "r2.txt"}) Write(R + "/" + name, "r");
    Both(QStringLiteral("/same.txt"));
    // Copies elsewhere: r1.txt on the left, l2.txt on the left, l3.txt on the right.
    Write(L + "/elsewhere/r1.txt", "r");
    Write(L + "/elsewhere/l2.txt", "l");
    Write(R + "/elsewhere/l3.txt", "l");
    Compare();
    ClickNode(QString());
    SettleTimer();
  }
  QStringList SelectedNames() const {
    QStringList names;
    for (int i = Form.View.ListView1.NextSelected(); i >= 0; i = Form.View.ListView1.NextSelected(i))
      names << Form.Result.ListViewItems[std::size_t(i)]->Name;
    names.sort();
    return names;
  }
  // Whether the pop-up menu offers (shows enabled) each of the list's commands that tell
  // one-sided selections apart.
  std::vector<bool> OneSidedCommands() {
    std::vector<bool> offered;
    for (const char* name : {"Delete1", "DeleteLeft1", "DeleteRight1", "MovefromLefttoRight1", "MovefromRighttoLeft1"})
      offered.push_back(Item(name)->Action()->isVisible() && Item(name)->Action()->isEnabled());
    return offered;
  }
};

TEST_F(SelectionCountsTest, SelectByStatusFromTheListMenuUpdatesCountsAndCommands) {
  SelectRows({QStringLiteral("r1.txt"), QStringLiteral("r2.txt")});
  ASSERT_EQ(Panel(1), QStringLiteral("Left Only: 0, Left Newer: 0"));
  ASSERT_EQ(Panel(3), QStringLiteral("Right Only: 2, Right Newer 0"));
  ASSERT_EQ(OneSidedCommands(), (std::vector<bool>{true, false, false, false, true}));
  // Right-click > Select... > Left Only.
  QMenu* menu = Item("PopupMenu1")->SubMenu();
  QTimer::singleShot(0, [&] {
    ServeEventsUntil([&] { return menu->isVisible(); });
    Item("SelectLeftOnly1")->Action()->trigger();
    menu->close();
  });
  const QPoint at(10, 10);
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, Form.Ui.ListView1->viewport()->mapToGlobal(at));
  QApplication::sendEvent(Form.Ui.ListView1->viewport(), &rightClick);
  SettleTimer();
  ASSERT_EQ(Form.View.ListView1.SelCount(), 6);
  EXPECT_EQ(Panel(1), QStringLiteral("Left Only: 4, Left Newer: 0"));
  EXPECT_EQ(Panel(3), QStringLiteral("Right Only: 2, Right Newer 0"));
  EXPECT_EQ(OneSidedCommands(), (std::vector<bool>{true, false, false, true, true}));
  EXPECT_TRUE(Form.Ui.TBCopyLeftToRight->isEnabled());
  EXPECT_TRUE(Form.Ui.TBDeleteRight->isEnabled());
}

TEST_F(SelectionCountsTest, TheToolbarsShiftAndCtrlSelectionsUpdateCountsAndCommands) {
  struct TCase {
    const char* Name;
    QToolButton* Button;
    Qt::Key Key;
    Qt::KeyboardModifier Modifier;
    const char* SelectedBefore;
    QStringList SelectedAfter;
    const char* Panel1;
    const char* Panel3;
  };
  const TCase cases[] = {
      // Adds the right-only files found elsewhere on the left.
      {"Shift on the right delete button", Form.Ui.TBDeleteRight, Qt::Key_Shift, Qt::ShiftModifier, "l1.txt",
       {"l1.txt", "r1.txt"}, "Left Only: 1, Left Newer: 0", "Right Only: 1, Right Newer 0"},
      // Adds the left-only files that have a double elsewhere on the left.
      {"Ctrl on the left delete button", Form.Ui.TBDeleteLeft, Qt::Key_Control, Qt::ControlModifier, "r2.txt",
       {"l2.txt", "r2.txt"}, "Left Only: 1, Left Newer: 0", "Right Only: 1, Right Newer 0"},
      // Adds the left-only files but those found elsewhere on the right.
      {"Shift on the left copy button", Form.Ui.TBCopyLeftToRight, Qt::Key_Shift, Qt::ShiftModifier, "r2.txt",
       {"l1.txt", "l2.txt", "l4.txt", "r2.txt"}, "Left Only: 3, Left Newer: 0", "Right Only: 1, Right Newer 0"},
  };
  for (const TCase& c : cases) {
    SelectRows({QLatin1String(c.SelectedBefore)});
    ASSERT_TRUE(c.Button->isEnabled()) << c.Name;
    ClickHolding(c.Button, c.Key, c.Modifier);
    SettleTimer();
    EXPECT_EQ(SelectedNames(), c.SelectedAfter) << c.Name;
    EXPECT_EQ(Panel(1), QLatin1String(c.Panel1)) << c.Name;
    EXPECT_EQ(Panel(3), QLatin1String(c.Panel3)) << c.Name;
    // Both sides' one-sided rows: neither single-sided delete, a move either way.
    EXPECT_EQ(OneSidedCommands(), (std::vector<bool>{true, false, false, true, true})) << c.Name;
    EXPECT_TRUE(c.Button->isEnabled()) << c.Name;
  }
}

// ---- Colour schemes

TEST_F(ViewFollowsChangesTest, AColourSchemeReachesEveryToolbarPicture) {
  Write(L + "/l.txt", "l");
  Write(R + "/r.txt", "r");
  Write(L + "/newer.txt", "new", T0 + 100);
  Write(R + "/newer.txt", "old", T0);
  Compare();
  ClickNode(QString());
  // Preferences > Color Scheme > the last scheme, OK, and no save.
  TScriptedDialogs dialogs;
  dialogs.Expect([](QDialog* Dialog) {
    auto& form = *static_cast<TOptionsForm*>(Dialog);
    QComboBox* schemes = form.Page[0].Control<QComboBox>("ComboBoxColorScheme");
    schemes->setCurrentIndex(schemes->count() - 1);
    form.BitBtn1->click();
  });
  TScriptedBoxes boxes;
  boxes.Expect(QStringLiteral("Save settings?"), IDNO);
  Form.findChild<QAction*>(QStringLiteral("FilePreferences1"))->trigger();
  ASSERT_EQ(Form.Options.CurrentOptionsRecord->ColorScheme, 5);
  // Every toolbar button shows the picture of its image in the new scheme.
  const std::pair<QToolButton*, int> buttons[] = {{Form.Ui.TBCopyNewerLeftToRight, 18},
                                                  {Form.Ui.TBCopyLeftToRight, 17},
                                                  {Form.Ui.TBDeleteLeft, 8},
                                                  {Form.Ui.TBExploreLeft, 22},
                                                  {Form.Ui.TBExploreRight, 22},
                                                  {Form.Ui.TBDeleteRight, 9},
                                                  {Form.Ui.TBCopyRightToLeft, 20},
                                                  {Form.Ui.TBCopyNewerRightToLeft, 19},
                                                  {Form.Ui.tbFullSyncToRight, 18},
                                                  {Form.Ui.tbFullCollapse, 21},
                                                  {Form.Ui.tbFullSyncToLeft, 19},
                                                  {Form.Ui.TBShowLeftOnly, Form.ShowFlags.gbShowLeftOnly ? 23 : 1},
                                                  {Form.Ui.TBShowLeftNewer, Form.ShowFlags.gbShowLeftNewer ? 24 : 2},
                                                  {Form.Ui.TBShowNormal, Form.ShowFlags.gbShowNormal ? 27 : 5},
                                                  {Form.Ui.TBShowRightNewer, Form.ShowFlags.gbShowRightNewer ? 25 : 3},
                                                  {Form.Ui.TBShowRightOnly, Form.ShowFlags.gbShowRightOnly ? 26 : 4}};
  for (auto [button, image] : buttons)
    EXPECT_EQ(PictureOf(button->icon()), PictureOf(QIcon(QPixmap::fromImage(Form.Ui.ImageList1[image]))))
        << button->objectName().toStdString();
  // A show filter toggled afterwards keeps to the scheme.
  Form.Ui.TBShowLeftOnly->click();
  EXPECT_EQ(PictureOf(Form.Ui.TBShowLeftOnly->icon()),
            PictureOf(QIcon(QPixmap::fromImage(Form.Ui.ImageList1[Form.ShowFlags.gbShowLeftOnly ? 23 : 1]))));
}

}  // namespace
