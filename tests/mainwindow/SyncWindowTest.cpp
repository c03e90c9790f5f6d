// The synchronization, copy and delete commands through the window's controls on a real
// comparison: the toolbar buttons (with held keys), menu items and shortcuts, the synchronization
// dialog, the confirmation window with its clipboard copy, the failure list, the directory and
// delete commands' questions, and Stop during a run.

#include "WindowFixture.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NameCompare.h"
#include "foundation/NameFilters.h"
#include "foundation/NodePaths.h"
#include "foundation/WindowPositions.h"
#include "mainwindow/FileChangeConfirmationForm.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/NotCopiedForm.h"
#include "mainwindow/ResultTreeModel.h"
#include "mainwindow/SyncOptionsForm.h"
#include "mainwindow/WindowPlacement.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>
#include <functional>
#include <memory>
#include <unistd.h>

Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace {

constexpr std::int64_t T0 = 1600000000;

class SyncWindowTest : public TWindowTest {
 protected:
  SyncWindowTest() {
    ShowStarted(Form);
    L = Folder(QStringLiteral("L")).chopped(1);
    R = Folder(QStringLiteral("R")).chopped(1);
    WriteFile(L + "/same.txt", "same", T0);
    WriteFile(R + "/same.txt", "same", T0);
    WriteFile(L + "/left-only.txt", "left", T0);
    WriteFile(L + "/second-left.txt", "left 2", T0);
    WriteFile(R + "/right-only.txt", "right", T0);
    WriteFile(L + "/newer.txt", "newer", T0 + 100);
    WriteFile(R + "/newer.txt", "older", T0);
    Folder(QStringLiteral("L/ldir"));
    WriteFile(L + "/ldir/f.txt", "f", T0);
    Folder(QStringLiteral("R/rdir"));
    WriteFile(R + "/rdir/g.txt", "g", T0);
    Form.Side(true).TypedRoot = L;
    Form.Side(false).TypedRoot = R;
    Form.ScanStart.UpdateNodeNames();
    Form.ShowFlags.gbShowNormal = true;
    Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
    Scan();
  }
  void Scan() {
    Form.RunCommand([this] { Form.ScanStart.CompareTreesDefault1Click(); });
    EXPECT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; })) << "the window stays busy";
    QApplication::processEvents();
  }
  TMenuItem* Item(const char* Name) { return Form.findChild<TMenuItem*>(QLatin1String(Name)); }
  TTreeNode* Node(const QString& Path) { return FindNodeByPath(Form.Result.TreeView1.Items, Path, false, nullptr); }
  void SelectNode(const QString& Path) {
    Form.Result.TreeView1.Selected = Node(Path);
    Form.RunCommand([this] { Form.FileCommands.SelectTreeNode(Form.Result.TreeView1.Selected); });
  }
  // Selects the file-list rows of these names only.
  void SelectRows(const QStringList& Names) {
    Form.View.ListView1.ClearSelection();
    for (std::size_t i = 0; i < Form.Result.ListViewItems.size(); ++i)
      if (Names.contains(Form.Result.ListViewItems[i]->Name)) Form.View.ListView1.SetSelected(int(i), true);
    Form.RunCommand([this] { Form.SelectionCommands.UpdateStatusBar(); });  // the commands' states follow the selection
  }
  QByteArray Read(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }

  // Presses "Force" in the failure list once it shows, noting its caption and entries.
  void ForceInFailureList() {
    OnModal([this](QWidget* Dialog) {
      auto* form = dynamic_cast<TNotCopiedForm*>(Dialog);
      ASSERT_TRUE(form);
      Caption = form->windowTitle();
      for (int i = 0; i < form->CheckListBox1->count(); ++i) Entries << form->CheckListBox1->item(i)->text();
      form->btnForce->click();
    });
  }
  // The tree (each node's path and image), the selected node, the file list and the failure
  // list as the window holds them.
  QString Shown() {
    QString text;
    std::function<void(const TTreeNode*, const QString&)> walk = [&](const TTreeNode* Node, const QString& Path) {
      for (; Node; Node = Node->getNextSibling()) {
        text += Path + "/" + Node->Text + " " + QString::number(Node->ImageIndex) + "\n";
        walk(Node->getFirstChild(), Path + "/" + Node->Text);
      }
    };
    walk(Form.Result.TreeView1.Items.GetFirstNode(), QString());
    text += "selected " +
            (Form.Result.TreeView1.Selected ? NodePath(Form.Result.TreeView1.Selected, u'/') : QString("-")) + "\n";
    text += "list " + ListedNames(Form).join(u',') + "\n";
    for (const TNotCopiedEntry& entry : Form.FileCommandDialogs.NotCopiedForm.Entries)
      text += "failed " + entry.Text + "\n";
    return text;
  }
  // Thirty left-only files in L/many, compared.
  void ManyLeftOnlyFiles() {
    Folder(QStringLiteral("L/many"));
    for (int i = 0; i < 30; ++i) WriteFile(L + ManyName(i), "x", T0);
    Scan();
  }
  static QString ManyName(int i) { return QStringLiteral("/many/f%1.txt").arg(i, 2, 10, QChar(u'0')); }
  // Starts "Synchronize from Left to Right" with "Copy to the right side" alone ticked; OnTick
  // runs each time the run processes messages while it is busy, inside the run, which goes on
  // only once OnTick has returned.
  void SynchronizeLeftToRight(const std::function<void()>& OnTick) {
    SelectNode(QString());
    Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
    auto ticks = std::make_shared<QTimer>();
    ticks->setInterval(0);
    QObject::connect(ticks.get(), &QTimer::timeout, [&] {
      if (Form.gBusyState != bsIdle) OnTick();
    });
    ticks->start();
    OnModal([](QWidget* Dialog) {
      auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
      ASSERT_TRUE(form);
      for (QCheckBox* box : {form->CheckBoxCopyMoreRecent, form->CheckBoxOverwriteMoreRecent,
                             form->CheckBoxDeleteOnlyOtherSide, form->CheckBoxOverwriteConflicts, form->CheckBoxBackup})
        box->setChecked(false);
      form->CheckBoxCopyToOtherDir->setChecked(true);
      form->BitBtn1->click();
    });
    Item("TreeViewAdvancedSynchronizeLeftToRight1")->Action()->trigger();
    ticks->stop();
  }
  // The names in R/many, temporary files of copies included.
  QStringList CopiedNames() {
    return QDir(R + "/many").entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }

  QString L, R;
  QString Caption;
  QStringList Entries;
  TInteractiveForm Form{{}, true};
};

}  // namespace

TEST_F(SyncWindowTest, TheToolbarButtonSynchronizesThroughTheDialogAndTheConfirmation) {
  SelectNode(QString());
  QString dialogCaption, deleteCaption, clipboard, confirmCaption;
  int lines = 0;
  OnModal([&](QWidget* Dialog) {
    auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
    ASSERT_TRUE(form);
    dialogCaption = form->windowTitle();
    deleteCaption = form->CheckBoxDeleteOnlyOtherSide->text();
    form->CheckBoxCopyToOtherDir->setChecked(true);
    form->CheckBoxCopyMoreRecent->setChecked(true);
    form->CheckBoxDeleteOnlyOtherSide->setChecked(true);
    form->CheckBoxBackup->setChecked(false);
    OnModal([&](QWidget* Next) {
      auto* confirm = dynamic_cast<TFileChangeConfirmationFormNew*>(Next);
      ASSERT_TRUE(confirm);
      confirmCaption = confirm->windowTitle();
      lines = confirm->ListView1->model()->rowCount();
      for (QAction* action : confirm->ListView1->actions())
        if (action->objectName() == u"CopytoClipboard1") action->trigger();  // "&Copy to Clipboard"
      clipboard = QGuiApplication::clipboard()->text();
      confirm->BitBtn1->click();
    });
    form->BitBtn1->click();
  });
  Form.Ui.tbFullSyncToRight->click();
  EXPECT_EQ(dialogCaption, QStringLiteral("What should Forvik do ?"));
  EXPECT_EQ(deleteCaption, QStringLiteral("&Delete files and directories only at the right side"));
  EXPECT_TRUE(confirmCaption.startsWith(QStringLiteral("Confirm File Operations; B to copy: ")));
  // right-only.txt and rdir/g.txt deleted, rdir removed, ldir created, four files copied.
  EXPECT_EQ(lines, 8);
  EXPECT_EQ(clipboard.count(QStringLiteral("\r\n")), 8);
  EXPECT_TRUE(clipboard.contains(QStringLiteral("Delete \"") + R + "/right-only.txt\""));
  EXPECT_EQ(Read(R + "/left-only.txt"), "left");
  EXPECT_EQ(Read(R + "/newer.txt"), "newer");
  EXPECT_EQ(Read(R + "/ldir/f.txt"), "f");
  EXPECT_EQ(Read(R + "/right-only.txt"), "<none>");
  EXPECT_FALSE(QFile::exists(R + "/rdir"));
  EXPECT_EQ(Form.gBusyState, bsIdle);
  EXPECT_EQ(Form.Ui.ButtonStartScan->text(), QStringLiteral("&Start Scan"));
}

// Links to folders and dangling links, on either side, are left out of the synchronization made
// through the menu; the status line says how many at its end.
TEST_F(SyncWindowTest, TheStatusLineSaysHowManyLinksASynchronizationLeftOut) {
  ASSERT_EQ(symlink("ldir", QFile::encodeName(L + "/to-folder").constData()), 0);
  ASSERT_EQ(symlink("gone", QFile::encodeName(L + "/dangling").constData()), 0);
  ASSERT_EQ(symlink("rdir", QFile::encodeName(R + "/right-link").constData()), 0);
  Scan();
  SynchronizeLeftToRight([] {});
  EXPECT_EQ(Form.Ui.StatusPanelText->text(),
            QStringLiteral(" Ready, but 3 link(s) left out: links to folders and dangling links are neither compared, "
                           "copied nor deleted"));
  EXPECT_EQ(Read(R + "/left-only.txt"), "left");
  EXPECT_FALSE(QFileInfo::exists(R + "/to-folder") || QFileInfo(R + "/to-folder").isSymLink());
  EXPECT_FALSE(QFileInfo(R + "/dangling").isSymLink());
  EXPECT_TRUE(QFileInfo(R + "/right-link").isSymLink());
}

// The dialog opens with room for every control, keeps what the user left in its boxes also after
// Cancel, and reopens where it was left.
TEST_F(SyncWindowTest, TheSynchronizationDialogShowsEveryControlAndKeepsItsStatesAndPlace) {
  SelectNode(QString());
  const QPoint place(140, 90);
  bool first = false, second = false;
  OnModal([&](QWidget* Dialog) {
    auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
    ASSERT_TRUE(form);
    first = true;
    auto* group = form->findChild<QWidget*>(QStringLiteral("RadioGroupIncludeMasked"));
    ASSERT_NE(group, nullptr);
    const QRect inside = form->rect();
    for (QWidget* control : std::initializer_list<QWidget*>{
             form->CheckBoxCopyToOtherDir, form->CheckBoxCopyMoreRecent, form->CheckBoxOverwriteMoreRecent,
             form->CheckBoxDeleteOnlyOtherSide, form->CheckBoxOverwriteConflicts, form->CheckBoxBackup, group,
             form->RadioIncludeMasked, form->RadioExcludeMasked, form->BitBtn1, form->BitBtn2}) {
      SCOPED_TRACE(control->objectName().toStdString() + " " + control->metaObject()->className());
      EXPECT_TRUE(control->isVisible());
      EXPECT_GE(control->height(), control->minimumSizeHint().height());
      EXPECT_GE(control->width(), control->minimumSizeHint().width());
      EXPECT_TRUE(inside.contains(QRect(control->mapTo(form, QPoint()), control->size())));
    }
    for (QWidget* radio : {form->RadioIncludeMasked, form->RadioExcludeMasked})
      EXPECT_TRUE(group->rect().contains(QRect(radio->mapTo(group, QPoint()), radio->size())));
    form->CheckBoxCopyToOtherDir->setChecked(false);
    form->CheckBoxBackup->setChecked(true);
    form->RadioIncludeMasked->setChecked(true);
    form->move(place);
    form->BitBtn2->click();
  });
  Form.Ui.tbFullSyncToRight->click();
  OnModal([&](QWidget* Dialog) {
    auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
    ASSERT_TRUE(form);
    second = true;
    EXPECT_FALSE(form->CheckBoxCopyToOtherDir->isChecked());
    EXPECT_TRUE(form->CheckBoxBackup->isChecked());
    EXPECT_TRUE(form->RadioIncludeMasked->isChecked());
    EXPECT_EQ(form->pos(), place);
    form->BitBtn2->click();
  });
  Item("TreeViewAdvancedTwowaysynchronization1")->Action()->trigger();
  EXPECT_TRUE(first && second);
  EXPECT_TRUE(Form.FileCommandDialogs.SyncOptionsForm.CheckBoxBackup.Checked);
  EXPECT_EQ(Read(R + "/left-only.txt"), "<none>");
}

// The confirmation window and the failure list reopen where the user left them.
TEST_F(SyncWindowTest, TheConfirmationAndTheFailureListReopenWhereTheyWereLeft) {
  SelectNode(QString());
  WriteFile(R + "/left-only.txt", "appeared", T0);
  const struct {
    const char* Window;
    bool Confirm;
    QPoint Place;
  } cases[] = {{"FileChangeConfirmationFormNew", true, {40, 70}}, {"NotCopiedForm", false, {60, 110}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Window);
    Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = c.Confirm;
    QList<QPoint> shown;
    for (int round = 0; round < 2; ++round) {
      SelectRows({QStringLiteral("left-only.txt")});
      OnModal([&](QWidget* Dialog) {
        EXPECT_EQ(Dialog->objectName(), QLatin1String(c.Window));
        shown << Dialog->pos();
        Dialog->move(c.Place);
        if (auto* confirm = dynamic_cast<TFileChangeConfirmationFormNew*>(Dialog)) confirm->BitBtn2->click();
        if (auto* failures = dynamic_cast<TNotCopiedForm*>(Dialog)) failures->btnCancel->click();
      });
      Item("CopyToOtherDirectory1")->Action()->trigger();
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], c.Place);
  }
  EXPECT_EQ(Read(R + "/left-only.txt"), "appeared");
}

// The synchronization's failure list scrolls sideways over 260 characters.
TEST_F(SyncWindowTest, TheSynchronizationsFailureListScrollsOverItsExtent) {
  WriteFile(R + "/left-only.txt", "appeared", T0);
  int reach = 0, extent = 0;
  OnModal([&](QWidget* Dialog) {
    auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
    ASSERT_TRUE(form);
    form->CheckBoxCopyToOtherDir->setChecked(true);
    OnModal([&](QWidget* Next) {
      auto* failures = dynamic_cast<TNotCopiedForm*>(Next);
      ASSERT_TRUE(failures);
      QListWidget* list = failures->CheckListBox1;
      extent = 260 * list->fontMetrics().horizontalAdvance(u'X');
      reach = list->horizontalScrollBar()->maximum() + list->viewport()->width();
      failures->btnCancel->click();
    });
    form->BitBtn1->click();
  });
  SelectNode(QString());
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  Form.Ui.tbFullSyncToRight->click();
  EXPECT_GT(extent, 0);
  EXPECT_GE(reach, extent);
  EXPECT_EQ(Read(R + "/left-only.txt"), "appeared");
}

TEST_F(SyncWindowTest, TwoWayCancelledInTheDialogChangesNothing) {
  SelectNode(QString());
  bool shown = false;
  OnModal([&](QWidget* Dialog) {
    auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
    ASSERT_TRUE(form);
    shown = true;
    EXPECT_FALSE(form->CheckBoxDeleteOnlyOtherSide->isEnabled());
    form->BitBtn2->click();
  });
  Item("TreeViewAdvancedTwowaysynchronization1")->Action()->trigger();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Read(R + "/left-only.txt"), "<none>");
  EXPECT_EQ(Read(L + "/right-only.txt"), "<none>");
}

TEST_F(SyncWindowTest, TheCopyButtonCopiesTheSelectedLeftOnlyRowsAndShiftOnlySelects) {
  SelectNode(QString());
  SelectRows({QStringLiteral("left-only.txt")});
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  // With Shift held nothing is copied: the left-only rows are selected instead.
  Form.View.ListView1.ClearSelection();
  QWindow* window = Form.windowHandle();
  qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QApplication::processEvents();
  Form.Ui.TBCopyLeftToRight->setEnabled(true);
  Form.Ui.TBCopyLeftToRight->click();
  qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  QApplication::processEvents();
  EXPECT_EQ(Read(R + "/left-only.txt"), "<none>");
  EXPECT_EQ(Form.View.ListView1.SelCount(), 2);  // both left-only files
  SelectRows({QStringLiteral("left-only.txt")});
  Form.Ui.TBCopyLeftToRight->setEnabled(true);
  Form.Ui.TBCopyLeftToRight->click();
  EXPECT_EQ(Read(R + "/left-only.txt"), "left");
  EXPECT_EQ(Read(R + "/second-left.txt"), "<none>");
}

TEST_F(SyncWindowTest, AFileThatAppearedSinceTheScanIsListedInTheFailureList) {
  SelectNode(QString());
  WriteFile(R + "/left-only.txt", "appeared", T0);
  SelectRows({QStringLiteral("left-only.txt"), QStringLiteral("second-left.txt")});
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  QString caption, force;
  QStringList entries;
  OnModal([&](QWidget* Dialog) {
    auto* form = dynamic_cast<TNotCopiedForm*>(Dialog);
    ASSERT_TRUE(form);
    caption = form->windowTitle();
    force = form->btnForce->text();
    for (int i = 0; i < form->CheckListBox1->count(); ++i)
      entries << form->CheckListBox1->item(i)->text() + (form->CheckListBox1->item(i)->checkState() == Qt::Checked ? " [x]" : "");
    form->btnCancel->click();
  });
  Item("CopyToOtherDirectory1")->Action()->trigger();
  EXPECT_EQ(caption, QStringLiteral("The following files are not copied:"));
  EXPECT_EQ(force, QStringLiteral("&Force copy of checked files"));
  EXPECT_EQ(entries, QStringList{L + "/left-only.txt [x]"});
  EXPECT_EQ(Read(R + "/left-only.txt"), "appeared");
  EXPECT_EQ(Read(R + "/second-left.txt"), "left 2");
}

TEST_F(SyncWindowTest, DeleteDirectoryLeftAsksAboutMaskedFilesWhenFiltersMask) {
  SetFilterText(Form.Options.CurrentOptionsRecord->FileFilters, QStringLiteral("*.bak"));
  SelectNode(QStringLiteral("/ldir"));
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  const struct {
    int Answer;
    bool Deleted;
  } answers[] = {{IDCANCEL, false}, {IDYES, true}};
  for (const auto& a : answers) {
    TScriptedBoxes boxes;
    boxes.Expect(QStringLiteral("Delete masked files too ?"), a.Answer);
    ShowActive(&Form);
    Form.Ui.TreeView1->setFocus();
    PressKey(Form.Ui.TreeView1, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(QFile::exists(L + "/ldir"), !a.Deleted) << a.Answer;
  }
  EXPECT_EQ(Form.Result.TreeView1.Selected, Node(QStringLiteral("/rdir")));  // the next sibling
}

// "Delete directory Left/Right" by their keys, one after the other: a node that stays in the tree
// keeps the selection; one that vanishes hands it to its next sibling.
TEST_F(SyncWindowTest, TheSelectionStaysOnADeletedDirectorysNodeWhileTheNodeStays) {
  Folder(QStringLiteral("L/both"));
  Folder(QStringLiteral("R/both"));
  WriteFile(L + "/both/a.txt", "a", T0);
  WriteFile(R + "/both/a.txt", "a", T0);
  Scan();
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  ShowActive(&Form);
  const struct {
    QString Node;
    int Key;  // Ctrl+D deletes on the left, Ctrl+I on the right
    QString Selected;
    int Image;  // of the selected node afterwards
    QString Gone, Kept;
  } steps[] = {
      {"/both", Qt::Key_D, "/both", csRightOnly, L + "/both", R + "/both/a.txt"},
      {"/both", Qt::Key_I, "/ldir", csLeftOnly, R + "/both", L + "/ldir/f.txt"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Node.toStdString() + (step.Key == Qt::Key_D ? " left" : " right"));
    SelectNode(step.Node);
    Form.Ui.TreeView1->setFocus();
    PressKey(Form.Ui.TreeView1, step.Key, Qt::ControlModifier);
    EXPECT_FALSE(QFile::exists(step.Gone));
    EXPECT_TRUE(QFile::exists(step.Kept));
    ASSERT_NE(Form.Result.TreeView1.Selected, nullptr);
    EXPECT_EQ(NodePath(Form.Result.TreeView1.Selected, u'/'), step.Selected);
    EXPECT_EQ(Form.Result.TreeView1.Selected->ImageIndex, step.Image);
    EXPECT_EQ(TResultTreeModel::NodeOf(Form.Ui.TreeView1->currentIndex()), Form.Result.TreeView1.Selected);
  }
}

TEST_F(SyncWindowTest, CopyDirectoryCopiesAOneSidedNode) {
  SelectNode(QStringLiteral("/rdir"));
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  ShowActive(&Form);
  Form.Ui.TreeView1->setFocus();
  PressKey(Form.Ui.TreeView1, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Read(L + "/rdir/g.txt"), "g");
}

// Every control that reaches a command planning or changing files, pressed while a
// synchronization runs: the trees, lists and failure list stay as they are, no dialog opens, and
// the run ends as it would have alone. Controls are forced on first, so that the refusal, not a
// disabled control, is what is tested.
TEST_F(SyncWindowTest, EveryFileCommandIsRefusedWhileASynchronizationRuns) {
  ManyLeftOnlyFiles();
  Form.Options.CurrentOptionsRecord->Editor = Form.Options.CurrentOptionsRecord->Windiff = QStringLiteral("true");
  const char* items[] = {
      "CopyToOtherDirectory1", "CopyMoreRecent1", "CopyLessRecent1", "Rename1", "Prefix1", "Delete1", "DeleteLeft1",
      "DeleteRight1", "DeleteBoth1", "CopytoLeft1", "CopytoRight1", "CopyToToday1", "Edit1", "EditLeftFile1",
      "EditRightFile1", "Windiff1", "Open1", "OpenLeftFile1", "OpenRightFile1", "AddToRevkeep1",
      "MovefromLefttoRight1", "MovefromRighttoLeft1", "TreeViewWindiff", "TreeViewNewDirLeft", "TreeViewNewDirRight",
      "TreeViewRenamedir", "TreeViewCopyDir", "TreeViewDeleteDirLeft", "TreeViewDeleteDirRight",
      "TreeViewAdvancedSynchronizeLeftToRight1", "TreeViewAdvancedSynchronizeRighttoLeft1",
      "TreeViewAdvancedTwowaysynchronization1"};
  const struct {
    int Key;
    Qt::KeyboardModifiers Modifiers;
  } treeKeys[] = {{Qt::Key_L, Qt::ControlModifier}, {Qt::Key_R, Qt::ControlModifier}, {Qt::Key_F2, Qt::NoModifier},
                  {Qt::Key_C, Qt::ControlModifier}, {Qt::Key_D, Qt::ControlModifier}, {Qt::Key_I, Qt::ControlModifier},
                  {Qt::Key_P, Qt::ControlModifier}, {Qt::Key_Right, Qt::AltModifier}, {Qt::Key_Left, Qt::AltModifier}};
  QToolButton* buttons[] = {Form.Ui.tbFullSyncToRight, Form.Ui.tbFullSyncToLeft, Form.Ui.TBCopyNewerLeftToRight,
                            Form.Ui.TBCopyLeftToRight, Form.Ui.TBDeleteLeft, Form.Ui.TBDeleteRight,
                            Form.Ui.TBCopyRightToLeft, Form.Ui.TBCopyNewerRightToLeft};
  QString before, after;
  QStringList dialogs;
  bool pressed = false;
  SynchronizeLeftToRight([&] {
    if (pressed) return;
    pressed = true;
    // A dialog a command opened is noted and closed, so that the test goes on.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        dialogs << modal->windowTitle();
        modal->close();
      }
    });
    watch.start(10);
    before = Shown();
    Form.Ui.TreeView1->setFocus();
    for (const auto& key : treeKeys) PressKey(Form.Ui.TreeView1, key.Key, key.Modifiers);
    for (const char* name : items) {
      TMenuItem* item = Item(name);
      ASSERT_NE(item, nullptr) << name;
      item->SetEnabled(true);
      item->Action()->trigger();
    }
    for (QToolButton* button : buttons) {
      button->click();
      Q_EMIT button->clicked(false);  // as a click on the button while it is on
    }
    const QModelIndex row = Form.Ui.ListView1->model()->index(0, 0);
    Q_EMIT Form.Ui.ListView1->doubleClicked(row);
    after = Shown();
  });
  EXPECT_TRUE(pressed);
  EXPECT_EQ(after, before);
  EXPECT_EQ(dialogs, QStringList());
  EXPECT_EQ(Form.gBusyState, bsIdle);
  // The run itself did its work, and nothing else happened.
  EXPECT_EQ(CopiedNames().size(), 30);
  EXPECT_EQ(Read(R + "/left-only.txt"), "left");
  EXPECT_EQ(Read(L + "/ldir/f.txt"), "f");
  EXPECT_EQ(Read(R + "/rdir/g.txt"), "g");
  EXPECT_EQ(Read(R + "/right-only.txt"), "right");
  EXPECT_FALSE(QFile::exists(L + "/right-only.txt"));
}

TEST_F(SyncWindowTest, PauseAndPlayDuringASynchronizationLetItFinish) {
  ManyLeftOnlyFiles();
  bool paused = false, played = false;
  SynchronizeLeftToRight([&] {
    if (!paused) {
      paused = true;
      Form.Ui.PauseBitBtn->click();
    } else if (!played && Form.gBusyState == bsPaused) {
      played = true;
      Form.Ui.PlayBitBtn->click();
    }
  });
  EXPECT_TRUE(played);
  EXPECT_EQ(CopiedNames().size(), 30);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(Read(R + ManyName(i)), "x") << i;
  EXPECT_EQ(Form.gBusyState, bsIdle);
}

TEST_F(SyncWindowTest, StopDuringASynchronizationDropsTheRest) {
  Folder(QStringLiteral("L/many"));
  for (int i = 0; i < 30; ++i) WriteFile(L + QStringLiteral("/many/f%1.txt").arg(i, 2, 10, QChar(u'0')), "x", T0);
  Scan();
  SelectNode(QString());
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  TBusyState seen = bsIdle;
  int calls = 0;
  // The first time messages are processed during the run, Stop is pressed.
  auto stopper = std::make_shared<QTimer>();
  stopper->setInterval(0);
  QObject::connect(stopper.get(), &QTimer::timeout, [&] {
    if (Form.gBusyState != bsFileOperation || calls++) return;
    Form.Ui.ButtonStartScan->click();
    seen = Form.gBusyState;
  });
  stopper->start();
  OnModal([](QWidget* Dialog) {
    auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
    ASSERT_TRUE(form);
    form->CheckBoxCopyToOtherDir->setChecked(true);
    form->BitBtn1->click();
  });
  Item("TreeViewAdvancedSynchronizeLeftToRight1")->Action()->trigger();
  stopper->stop();
  EXPECT_EQ(seen, bsInterrupting);
  int copied = 0;
  for (int i = 0; i < 30; ++i) copied += QFile::exists(R + QStringLiteral("/many/f%1.txt").arg(i, 2, 10, QChar(u'0')));
  EXPECT_LT(copied, 30);
  EXPECT_EQ(Form.gBusyState, bsIdle);
  // The copies begun on the worker threads ended whole or left nothing: no temporary file, every
  // copy complete, nothing listed as failed.
  for (const QString& name : CopiedNames()) {
    EXPECT_TRUE(name.startsWith(u'f')) << name.toStdString();
    EXPECT_EQ(Read(R + "/many/" + name), "x") << name.toStdString();
  }
  EXPECT_TRUE(Form.FileCommandDialogs.NotCopiedForm.Entries.empty());
}

// A command-line two-way run is two calls; Stop in the first ends the run, the second never starts.
TEST_F(SyncWindowTest, StopDuringTheFirstDirectionOfATwoWayRunEndsIt) {
  Folder(QStringLiteral("L/many"));
  for (int i = 0; i < 30; ++i) WriteFile(L + QStringLiteral("/many/f%1.txt").arg(i, 2, 10, QChar(u'0')), "x", T0);
  int calls = 0;
  auto stopper = std::make_shared<QTimer>();
  stopper->setInterval(0);
  QObject::connect(stopper.get(), &QTimer::timeout, [&] {
    if (Form.gBusyState == bsFileOperation && !calls++) Form.Ui.ButtonStartScan->click();
  });
  stopper->start();
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  Form.CommandLine.gbSynchronizeTwoWay = true;  // as the command line leaves it: the end of the scan runs it
  Scan();
  stopper->stop();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(QFile::exists(L + "/right-only.txt"));
  EXPECT_FALSE(QFile::exists(L + "/rdir"));
  EXPECT_EQ(Form.gBusyState, bsIdle);
}

TEST_F(SyncWindowTest, CtrlDDeletesTheSelectedFileAfterTheConfirmation) {
  SelectNode(QString());
  SelectRows({QStringLiteral("left-only.txt")});
  QString column;
  int lines = 0;
  OnModal([&](QWidget* Dialog) {
    auto* confirm = dynamic_cast<TFileChangeConfirmationFormNew*>(Dialog);
    ASSERT_TRUE(confirm);
    column = confirm->ListView1->model()->headerData(0, Qt::Horizontal).toString();
    lines = confirm->ListView1->model()->rowCount();
    confirm->BitBtn1->click();
  });
  ShowActive(&Form);
  Form.Ui.ListView1->setFocus();
  PressKey(Form.Ui.ListView1, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(column, QStringLiteral("Delete the following file?"));
  EXPECT_EQ(lines, 1);
  EXPECT_FALSE(QFile::exists(L + "/left-only.txt"));
  EXPECT_FALSE(ListedNames(Form).contains(QStringLiteral("left-only.txt")));
  EXPECT_TRUE(ListedNames(Form).contains(QStringLiteral("second-left.txt")));
  // The tree's entry list no longer holds it: a refresh finds nothing to change.
  const TSortStringList* files = Form.Result.TreeView1.Items.GetFirstNode()->Data->Left().Files.List();
  EXPECT_LT(files->IndexOf(NameKey(QStringLiteral("left-only.txt"))), 0);
  EXPECT_EQ(Form.StatusLine.gLastStatusText, QStringLiteral("Ready"));
}

TEST_F(SyncWindowTest, TheOneSidedDeleteShortcutsDeleteTheFileOfTheirSide) {
  SelectNode(QString());
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  ShowActive(&Form);
  const struct {
    const char* Row;
    int Key;
    QString Deleted, Kept;
  } cases[] = {
      // "Delete Le&ft" on a left-newer row deletes the left file only.
      {"newer.txt", Qt::Key_F, L + "/newer.txt", R + "/newer.txt"},
      // "Delete Ri&ght" on a right-only row deletes its one file.
      {"right-only.txt", Qt::Key_G, R + "/right-only.txt", QString()},
  };
  for (const auto& c : cases) {
    SelectRows({QLatin1String(c.Row)});
    Form.Ui.ListView1->setFocus();
    PressKey(Form.Ui.ListView1, c.Key, Qt::ControlModifier);
    EXPECT_FALSE(QFile::exists(c.Deleted)) << c.Row;
    EXPECT_TRUE(c.Kept.isEmpty() || QFile::exists(c.Kept)) << c.Row;
  }
  EXPECT_FALSE(ListedNames(Form).contains(QStringLiteral("right-only.txt")));
}

TEST_F(SyncWindowTest, DeleteOnBothSidesAsksFirstAndTheDeleteKeyReachesIt) {
  SelectNode(QString());
  ShowActive(&Form);
  const QString question = QStringLiteral("Are you REALLY sure that you want to delete on both sides?");
  {
    TScriptedBoxes boxes;
    boxes.Expect(question, IDNO);
    SelectRows({QStringLiteral("same.txt")});
    Form.Ui.ListView1->setFocus();
    PressKey(Form.Ui.ListView1, Qt::Key_B, Qt::ControlModifier);
  }
  EXPECT_TRUE(QFile::exists(L + "/same.txt") && QFile::exists(R + "/same.txt"));
  // Only two-sided rows selected: Delete acts as "Delete &Both".
  int lines = 0;
  OnModal([&](QWidget* Dialog) {
    auto* confirm = dynamic_cast<TFileChangeConfirmationFormNew*>(Dialog);
    ASSERT_TRUE(confirm);
    lines = confirm->ListView1->model()->rowCount();
    confirm->BitBtn1->click();
  });
  TScriptedBoxes boxes;
  boxes.Expect(question, IDYES);
  SelectRows({QStringLiteral("same.txt")});
  Form.Ui.ListView1->setFocus();
  PressKey(Form.Ui.ListView1, Qt::Key_Delete);
  EXPECT_EQ(lines, 2);
  EXPECT_FALSE(QFile::exists(L + "/same.txt") || QFile::exists(R + "/same.txt"));
  EXPECT_FALSE(ListedNames(Form).contains(QStringLiteral("same.txt")));
}

TEST_F(SyncWindowTest, CtrlOnTheRightDeleteButtonSelectsAndAPlainClickDeletes) {
  // right-only.txt now exists twice on the right.
  WriteFile(R + "/rdir/right-only.txt", "right", T0);
  Scan();
  SelectNode(QString());
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  SelectRows({});
  ASSERT_TRUE(Form.Ui.TBDeleteRight->isEnabled());
  QWindow* window = Form.windowHandle();
  qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  QApplication::processEvents();
  Form.Ui.TBDeleteRight->click();
  qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
  QApplication::processEvents();
  EXPECT_TRUE(QFile::exists(R + "/right-only.txt"));
  ASSERT_EQ(Form.View.ListView1.SelCount(), 1);
  EXPECT_EQ(Form.Result.ListViewItems[std::size_t(Form.View.ListView1.NextSelected())]->Name,
            QStringLiteral("right-only.txt"));
  Form.RunCommand([this] { Form.SelectionCommands.UpdateStatusBar(); });
  ASSERT_TRUE(Form.Ui.TBDeleteRight->isEnabled());
  Form.Ui.TBDeleteRight->click();
  EXPECT_FALSE(QFile::exists(R + "/right-only.txt"));
  EXPECT_TRUE(QFile::exists(R + "/rdir/right-only.txt"));
  SelectRows({QStringLiteral("left-only.txt")});
  ASSERT_TRUE(Form.Ui.TBDeleteLeft->isEnabled());
  Form.Ui.TBDeleteLeft->click();
  EXPECT_FALSE(QFile::exists(L + "/left-only.txt"));
  EXPECT_TRUE(QFile::exists(L + "/second-left.txt"));
}

// "Force" in the failure list replaces what blocked the first attempt: a file that appeared
// where a move goes (the source goes once the target is whole), a read-only file that appeared
// where a copy goes, and a backup whose name in the day folder is taken, after which the row's
// copy follows; the backup keeps the file's own time.
TEST_F(SyncWindowTest, ForceInTheFailureListReplacesTheBlockingTarget) {
  const QString day = R + "/Obsolete/" + QDate::currentDate().toString(u"yyyy-MM-dd");
  const struct {
    const char* What;
    const char* Row;
    std::function<void()> Command;
    const char* Caption;
    const char* LeftAfter;
  } cases[] = {
      {"a move onto a file that appeared", "left-only.txt", [this] { Item("MovefromLefttoRight1")->Action()->trigger(); },
       "The following files are not moved:", "<none>"},
      {"a copy onto a read-only file that appeared", "left-only.txt",
       [this] { Item("CopyToOtherDirectory1")->Action()->trigger(); }, "The following files are not copied:", "left"},
      {"a synchronization whose backup name is taken", "newer.txt",
       [this] {
         OnModal([this](QWidget* Dialog) {
           auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
           ASSERT_TRUE(form);
           form->CheckBoxCopyToOtherDir->setChecked(false);
           form->CheckBoxCopyMoreRecent->setChecked(true);
           form->CheckBoxDeleteOnlyOtherSide->setChecked(false);
           form->CheckBoxBackup->setChecked(true);
           ForceInFailureList();
           form->BitBtn1->click();
         });
         Form.Ui.tbFullSyncToRight->click();
       },
       "The following files are not copied/deleted:", "newer"},
  };
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const QString row = QLatin1String(c.Row);
    const bool sync = row == u"newer.txt";
    const QByteArray left = sync ? "newer" : "left";
    WriteFile(L + u'/' + row, left, T0 + 100);
    QFile::remove(R + "/left-only.txt");
    if (sync) {
      ASSERT_TRUE(QDir().mkpath(day));
      WriteFile(day + "/newer.txt", "earlier backup", T0 - 100);
    }
    Scan();
    SelectNode(QString());
    if (!sync) {
      WriteFile(R + u'/' + row, "appeared", T0);
      if (QByteArray(c.What).contains("read-only")) {
        ASSERT_TRUE(QFile::setPermissions(R + u'/' + row, QFile::ReadOwner));
      }
    }
    SelectRows({row});
    Caption.clear();
    Entries.clear();
    if (!sync) ForceInFailureList();
    c.Command();
    EXPECT_EQ(Caption, QLatin1String(c.Caption));
    EXPECT_EQ(Entries, QStringList{(sync ? R : L) + u'/' + row});
    EXPECT_EQ(Read(R + u'/' + row), left);
    EXPECT_EQ(Read(L + u'/' + row), QByteArray(c.LeftAfter));
    if (sync) {
      EXPECT_EQ(Read(day + "/newer.txt"), "older");
      EXPECT_EQ(QFileInfo(day + "/newer.txt").lastModified().toSecsSinceEpoch(), T0);
    }
    EXPECT_EQ(Form.gBusyState, bsIdle);
  }
}

// "Two-way synchronization" by its menu item: a file that appeared on the right since the scan
// is listed in the failure list with its cause after its path, and a pair that differs with
// neither side newer is named in a message; both of its files stay as they were.
TEST_F(SyncWindowTest, TwoWayNamesAFailuresCauseAndThePairsItLeavesDifferent) {
  WriteFile(L + "/conflict.txt", "left bytes", T0);
  WriteFile(R + "/conflict.txt", "right", T0);
  Scan();
  SelectNode(QString());
  WriteFile(R + "/left-only.txt", "appeared", T0);
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  QStringList texts, lines;
  OnModal([&](QWidget* Dialog) {
    auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
    ASSERT_TRUE(form);
    form->CheckBoxCopyToOtherDir->setChecked(true);
    form->CheckBoxCopyMoreRecent->setChecked(true);
    form->CheckBoxBackup->setChecked(false);
    OnModal([&](QWidget* Next) {
      auto* failures = dynamic_cast<TNotCopiedForm*>(Next);
      ASSERT_TRUE(failures);
      for (int i = 0; i < failures->CheckListBox1->count(); ++i) {
        texts << failures->CheckListBox1->item(i)->text();
        lines << failures->ShownLine(i);
      }
      failures->btnCancel->click();
    });
    form->BitBtn1->click();
  });
  TScriptedBoxes boxes;
  boxes.Expect(QStringLiteral("These files were left different, neither side is newer:\r\n/conflict.txt"), IDOK);
  Item("TreeViewAdvancedTwowaysynchronization1")->Action()->trigger();
  EXPECT_EQ(texts, QStringList{L + "/left-only.txt"});
  EXPECT_EQ(lines, QStringList{L + "/left-only.txt: File exists"});
  EXPECT_EQ(Read(L + "/conflict.txt"), "left bytes");
  EXPECT_EQ(Read(R + "/conflict.txt"), "right");
  EXPECT_EQ(Read(R + "/left-only.txt"), "appeared");
  EXPECT_EQ(Read(R + "/second-left.txt"), "left 2");  // the rest went both ways
  EXPECT_EQ(Read(L + "/right-only.txt"), "right");
}

// A file another program rewrote after the comparison is left as it left it by every command
// that would replace or delete it, and the failure list names it as changed since the
// comparison: the one-way and the two-way synchronization (their menu items), "Copy More Recent"
// (Ctrl+R) and "Delete" (Ctrl+D); with the monitoring thread on, also when the rewrite comes
// while the confirmation list is open.
TEST_F(SyncWindowTest, AFileChangedSinceTheComparisonIsLeftAndListed) {
  // Each command runs Confirming when its next window is the confirmation list.
  using TCommand = std::function<void(const std::function<void()>& Confirming)>;
  // The synchronization dialog with "Copy more recent files" alone ticked, then OK; Item starts it.
  const auto synchronization = [this](const char* ItemName) -> TCommand {
    return [this, ItemName](const std::function<void()>& Confirming) {
      OnModal([&](QWidget* Dialog) {
        auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
        ASSERT_TRUE(form);
        for (QCheckBox* box : {form->CheckBoxCopyToOtherDir, form->CheckBoxOverwriteMoreRecent,
                               form->CheckBoxDeleteOnlyOtherSide, form->CheckBoxOverwriteConflicts,
                               form->CheckBoxBackup})
          box->setChecked(false);
        form->CheckBoxCopyMoreRecent->setChecked(true);
        Confirming();
        form->BitBtn1->click();
      });
      Item(ItemName)->Action()->trigger();
    };
  };
  const auto pressInList = [this](int Key) -> TCommand {
    return [this, Key](const std::function<void()>& Confirming) {
      Confirming();
      ShowActive(&Form);
      Form.Ui.ListView1->setFocus();
      PressKey(Form.Ui.ListView1, Key, Qt::ControlModifier);
    };
  };
  const struct {
    const char* What;
    const char* Row;
    bool Monitoring;
    bool WhileConfirming;
    TCommand Command;
    const char* Listed;
  } cases[] = {
      {"one way", "newer.txt", false, false, synchronization("TreeViewAdvancedSynchronizeLeftToRight1"), "L/newer.txt"},
      {"two way", "newer.txt", false, false, synchronization("TreeViewAdvancedTwowaysynchronization1"), "L/newer.txt"},
      {"Copy More Recent", "newer.txt", false, false, pressInList(Qt::Key_R), "L/newer.txt"},
      {"Delete", "right-only.txt", false, false, pressInList(Qt::Key_D), "R/right-only.txt"},
      {"one way, monitored, rewritten while confirming", "newer.txt", true, true,
       synchronization("TreeViewAdvancedSynchronizeLeftToRight1"), "L/newer.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const QString row = QLatin1String(c.Row);
    const QString rewritten = R + u'/' + row;
    WriteFile(L + "/newer.txt", "newer", T0 + 100);
    WriteFile(R + "/newer.txt", "older", T0);
    WriteFile(R + "/right-only.txt", "right", T0);
    QFile::remove(L + "/right-only.txt");
    if (c.Monitoring != Form.ViewSettings.OptionsMonitoringThread1.Checked)
      Item("OptionsMonitoringThread1")->Action()->trigger();
    ASSERT_EQ(Form.ViewSettings.OptionsMonitoringThread1.Checked, c.Monitoring);
    Scan();
    SelectNode(QString());
    SelectRows({row});
    const auto rewrite = [&] { WriteFile(rewritten, "rewritten by another program", T0 + 200); };
    if (!c.WhileConfirming) rewrite();
    QStringList entries, lines;
    bool confirmed = false;
    c.Command([&] {
      OnModal([&](QWidget* Dialog) {
        auto* confirm = dynamic_cast<TFileChangeConfirmationFormNew*>(Dialog);
        ASSERT_TRUE(confirm);
        confirmed = true;
        if (c.WhileConfirming) rewrite();
        OnModal([&](QWidget* Next) {
          auto* failures = dynamic_cast<TNotCopiedForm*>(Next);
          ASSERT_TRUE(failures);
          for (int i = 0; i < failures->CheckListBox1->count(); ++i) {
            entries << failures->CheckListBox1->item(i)->text();
            lines << failures->ShownLine(i);
          }
          failures->btnCancel->click();
        });
        confirm->BitBtn1->click();
      });
    });
    EXPECT_TRUE(confirmed);
    const QString listed = Dir.path() + u'/' + QLatin1String(c.Listed);
    EXPECT_EQ(entries, QStringList{listed});
    EXPECT_EQ(lines, QStringList{listed + QStringLiteral(": changed since the comparison")});
    EXPECT_EQ(Read(rewritten), "rewritten by another program");
    EXPECT_EQ(Form.gBusyState, bsIdle);
  }
}

namespace {

QString StoredSyncDialogPlace() {
  TWindowPos pos;
  if (!ReadWindowPos(WindowPositionsFile(), WindowPosSection(ProgramFileBaseName()), QStringLiteral("SyncOptionsForm"), pos))
    return QString();
  return FormatWindowPos(pos);
}

}  // namespace

// The synchronization dialog, opened through its menu item, opens where the user last left it:
// opened and closed where the program put it (fitted into the screen), its stored place stays
// as it was; moved by the user, it is stored there and opens there again.
TEST_F(SyncWindowTest, TheSynchronizationDialogOpensWhereItWasLastLeft) {
  SelectNode(QString());
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Reaching out of the screen's work area: the dialog is shown fitted into it.
  const QString stored = QStringLiteral("%1,%2,400,260,0").arg(area.right() - 100).arg(area.bottom() - 60);
  ASSERT_TRUE(WriteWindowPos(WindowPositionsFile(), WindowPosSection(ProgramFileBaseName()),
                             QStringLiteral("SyncOptionsForm"), ParseWindowPos(stored)));
  QRect shownAt, movedTo;
  const auto open = [&](bool Move) {
    OnModal([&, Move](QWidget* Dialog) {
      auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
      ASSERT_TRUE(form);
      QApplication::processEvents();  // shown and fitted
      shownAt = form->geometry();
      if (Move) {
        form->move(area.topLeft() + QPoint(150, 120));
        movedTo = form->geometry();
      }
      form->BitBtn2->click();
    });
    Item("TreeViewAdvancedSynchronizeLeftToRight1")->Action()->trigger();
  };
  open(false);
  EXPECT_TRUE(area.contains(shownAt)) << "fitted into the screen";
  EXPECT_EQ(StoredSyncDialogPlace(), stored) << "not moved by the user";
  open(true);
  EXPECT_EQ(StoredSyncDialogPlace(), QStringLiteral("%1,%2,%3,%4,0")
                                         .arg(movedTo.x())
                                         .arg(movedTo.y())
                                         .arg(movedTo.width())
                                         .arg(movedTo.height()));
  open(false);
  EXPECT_EQ(shownAt, movedTo);
}
