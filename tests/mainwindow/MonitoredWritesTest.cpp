// With "Monitoring Thread" on, Forvik's own writes into a watched tree (a copy, a synchronization)
// come back from the monitor under their real names: no row without a name, and a following
// synchronization plans only the steps the trees call for.

#include "WindowFixture.h"
#include "foundation/EntryList.h"
#include "foundation/NodePaths.h"
#include "mainwindow/FileChangeConfirmationForm.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/ResultTreeModel.h"
#include "mainwindow/SyncOptionsForm.h"
#include "support/QStringPrint.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <functional>

namespace {

constexpr std::int64_t T0 = 1600000000;

class MonitoredWritesTest : public TWindowTest {
 protected:
  MonitoredWritesTest() {
    ShowStarted(Form);
    L = Folder(QStringLiteral("L")).chopped(1);
    R = Folder(QStringLiteral("R")).chopped(1);
    Folder(QStringLiteral("L/sub"));
    Folder(QStringLiteral("R/sub"));
    Folder(QStringLiteral("L/onlyleft/sub"));
    for (const QString& side : {L, R}) {
      WriteFile(side + "/same.txt", "same", T0);
      WriteFile(side + "/sub/y.txt", "y", T0);
    }
    WriteFile(L + "/copied.txt", "copied", T0);
    WriteFile(L + "/newer.txt", "newer", T0 + 100);
    WriteFile(R + "/newer.txt", "older", T0);
    WriteFile(L + "/onlyleft/sub/x.txt", "x", T0);
    WriteFile(R + "/right-only.txt", "right", T0);
    Form.Side(true).TypedRoot = L;
    Form.Side(false).TypedRoot = R;
    Form.ScanStart.UpdateNodeNames();
    Form.ShowFlags.gbShowNormal = true;
    Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  }

  TMenuItem* Item(const char* Name) { return Form.findChild<TMenuItem*>(QLatin1String(Name)); }
  TTreeNode* Node(const QString& Path) { return FindNodeByPath(Form.Result.TreeView1.Items, Path, false, nullptr); }
  void ClickNode(const QString& Path) {
    auto* model = static_cast<TResultTreeModel*>(Form.Ui.TreeView1->model());
    const QModelIndex index = model->IndexOf(Node(Path));
    ASSERT_TRUE(index.isValid()) << Path.toStdString();
    Form.Ui.TreeView1->setCurrentIndex(index);
    QApplication::processEvents();
    ASSERT_EQ(Form.Result.TreeView1.Selected, Node(Path));
  }
  void SelectRow(const QString& Name) {
    TKesSortListView* list = Form.Ui.ListView1;
    list->setFocus();
    list->clearSelection();
    const int row = int(ListedNames(Form).indexOf(Name));
    ASSERT_GE(row, 0) << Name.toStdString();
    list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The commands' states follow the selection at Timer1's tick.
    ASSERT_TRUE(ServeEventsUntil([&] { return !Form.Ui.Timer1->isActive(); }));
    QApplication::processEvents();
  }
  // The right monitor's batches reach the change queue as before; the paths they carry are noted.
  void NoteRightBatches() {
    TDirectoryMonitor& monitor = Form.Side(false).Monitor;
    monitor.OnWatchedTreeChange = [this, queue = monitor.OnWatchedTreeChange](TObject* Sender,
                                                                                const TSortStringList& Batch) {
      for (int i = 0; i < Batch.Count(); ++i) Received << Batch.Strings(i);
      queue(Sender, Batch);
    };
  }
  // Waits until the change queue has received a batch naming each of the files (paths below R),
  // then applies the queues with F5.
  void ApplyOnceReceived(const QStringList& Files) {
    for (const QString& file : Files)
      ASSERT_TRUE(ServeEventsUntil([&] { return Received.contains(R + file); })) << file.toStdString();
    Form.Ui.TreeView1->setFocus();
    PressKey(Form.Ui.TreeView1, Qt::Key_F5);
    QApplication::processEvents();
  }
  // Every entry of the tree's lists without a name, as "side path".
  QStringList NamelessEntries() {
    QStringList found;
    const std::function<void(const TTreeNode*)> walk = [&](const TTreeNode* Node) {
      for (; Node; Node = Node->getNextSibling()) {
        for (const bool left : {true, false}) {
          const TSortStringList* files = Node->Data ? Node->Data->Side(left).Files.List() : nullptr;
          for (int i = 0; files && i < files->Count(); ++i)
            if (EntryAt(*files, i)->Win32FindData.cFileName.isEmpty())
              found << (left ? "left " : "right ") + NodePath(Node, u'/') + "/" + files->Strings(i);
        }
        walk(Node->getFirstChild());
      }
    };
    walk(Form.Result.TreeView1.Items.GetFirstNode());
    return found;
  }
  // "Synchronize from Left to Right" through its menu item: copies to the right and newer files.
  void CopyLeftToRight() {
    ClickNode(QString());
    OnModal([](QWidget* Dialog) {
      auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
      ASSERT_TRUE(form);
      form->CheckBoxCopyToOtherDir->setChecked(true);
      form->CheckBoxCopyMoreRecent->setChecked(true);
      form->CheckBoxOverwriteMoreRecent->setChecked(false);
      form->CheckBoxOverwriteConflicts->setChecked(false);
      form->CheckBoxDeleteOnlyOtherSide->setChecked(false);
      form->CheckBoxBackup->setChecked(false);
      form->BitBtn1->click();
    });
    Item("TreeViewAdvancedSynchronizeLeftToRight1")->Action()->trigger();
    ASSERT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; }));
  }

  QString L, R;
  QStringList Received;
  TInteractiveForm Form{{}, true};
};

}  // namespace

TEST_F(MonitoredWritesTest, ForviksOwnWritesLeaveNoRowWithoutANameAndNoStepsTheTreesDoNotCallFor) {
  Item("OptionsMonitoringThread1")->Action()->trigger();
  ASSERT_TRUE(Form.ViewSettings.OptionsMonitoringThread1.Checked);
  Form.Ui.ButtonStartScan->click();
  ASSERT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; }));
  ASSERT_TRUE(Form.Side(true).Monitor.Enabled() && Form.Side(false).Monitor.Enabled());
  NoteRightBatches();

  // Ctrl+O on a left-only file: a new file, written without a name and linked in.
  ClickNode(QString());
  SelectRow(QStringLiteral("copied.txt"));
  PressKey(Form.Ui.ListView1, Qt::Key_O, Qt::ControlModifier);
  ASSERT_TRUE(QFile::exists(R + "/copied.txt"));
  ApplyOnceReceived({QStringLiteral("/copied.txt")});
  EXPECT_EQ(NamelessEntries(), QStringList()) << "after the copy";
  EXPECT_FALSE(ListedNames(Form).contains(QString())) << "after the copy";

  // A synchronization: new folders with a new file, and a file replaced through a temporary name.
  CopyLeftToRight();
  ASSERT_TRUE(QFile::exists(R + "/onlyleft/sub/x.txt"));
  ApplyOnceReceived({QStringLiteral("/onlyleft/sub/x.txt"), QStringLiteral("/newer.txt")});
  EXPECT_EQ(NamelessEntries(), QStringList()) << "after the synchronization";
  EXPECT_FALSE(ListedNames(Form).contains(QString())) << "after the synchronization";

  // The next synchronization, with deletions backed up, plans the one step the trees call for.
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
  QStringList lines;
  OnModal([&lines](QWidget* Dialog) {
    auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
    ASSERT_TRUE(form);
    OnModal([&lines](QWidget* Next) {
      auto* confirm = dynamic_cast<TFileChangeConfirmationFormNew*>(Next);
      ASSERT_TRUE(confirm);
      const QAbstractItemModel* model = confirm->ListView1->model();
      for (int row = 0; row < model->rowCount(); ++row) lines << model->index(row, 0).data().toString();
      confirm->BitBtn2->click();
    });
    form->CheckBoxCopyToOtherDir->setChecked(true);
    form->CheckBoxCopyMoreRecent->setChecked(true);
    form->CheckBoxDeleteOnlyOtherSide->setChecked(true);
    form->CheckBoxBackup->setChecked(true);
    form->BitBtn1->click();
  });
  ClickNode(QString());
  Item("TreeViewAdvancedSynchronizeLeftToRight1")->Action()->trigger();
  ASSERT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; }));
  const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  EXPECT_EQ(lines, QStringList{"Backup \"" + R + "/right-only.txt\" to \"" + R + "/Obsolete/" + day +
                               "/right-only.txt\""});
  EXPECT_TRUE(QFile::exists(R + "/right-only.txt"));
}
