// With "Monitoring Thread" on, the rows follow what the watchers see on disk, or the window says
// that a watcher stopped or could not start and F5 lists instead: folders renamed or moved (onto
// an empty folder too) bring their contents, a second change soon after the first is not lost, a
// folder renamed to a masked name goes.

#include "WindowFixture.h"
#include "compare/OptionsRecord.h"
#include "foundation/EntryList.h"
#include "foundation/FileNameCodec.h"
#include "foundation/InotifyWatcher.h"
#include "foundation/NodePaths.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/ResultTreeModel.h"
#include "mainwindow/SyncOptionsForm.h"
#include "support/QStringPrint.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr std::int64_t T0 = 1600000000;         // 2020-09-13
constexpr std::int64_t Older = 1588672800;      // 2020-05-05 10:00 UTC
const QStringList DirFiles{"f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt"};

class MonitoredTreeTest : public TWindowTest {
 protected:
  MonitoredTreeTest() {
    ShowStarted(Form);
    L = Folder(QStringLiteral("L")).chopped(1);
    R = Folder(QStringLiteral("R")).chopped(1);
    for (const QString& side : {L, R}) {
      Folder(side.mid(Dir.path().size() + 1) + "/dir1/sub");
      Folder(side.mid(Dir.path().size() + 1) + "/other");
      Folder(side.mid(Dir.path().size() + 1) + "/keep");
      for (const QString& name : DirFiles) WriteFile(side + "/dir1/" + name, "content", T0);
      WriteFile(side + "/dir1/sub/g.txt", "g", T0);
      WriteFile(side + "/keep/k.txt", "k", T0);
      WriteFile(side + "/twice.txt", "same", T0);
    }
    Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
    Form.ShowFlags.gbShowNormal = true;
  }

  // Ticks "Monitoring Thread" through its menu item and compares L with R.
  void CompareMonitored() {
    TMenuItem* item = Form.findChild<TMenuItem*>(QStringLiteral("OptionsMonitoringThread1"));
    if (!Form.ViewSettings.OptionsMonitoringThread1.Checked) item->Action()->trigger();
    ASSERT_TRUE(Form.ViewSettings.OptionsMonitoringThread1.Checked);
    Compare();
    ASSERT_TRUE(Form.Side(true).Monitor.Enabled() && Form.Side(false).Monitor.Enabled());
  }
  void Compare() {
    Form.Side(true).TypedRoot = L;
    Form.Side(false).TypedRoot = R;
    Form.ScanStart.UpdateNodeNames();
    Form.Ui.ButtonStartScan->click();
    ASSERT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; }));
    SettleTimer();
  }
  void SettleTimer() {
    ASSERT_TRUE(ServeEventsUntil([&] { return !Form.Ui.Timer1->isActive(); }));
    QApplication::processEvents();
  }
  TTreeNode* Node(const QString& Path) { return FindNodeByPath(Form.Result.TreeView1.Items, Path, false, nullptr); }
  void ClickNode(const QString& Path) {
    auto* model = static_cast<TResultTreeModel*>(Form.Ui.TreeView1->model());
    const QModelIndex index = model->IndexOf(Node(Path));
    ASSERT_TRUE(index.isValid()) << Path.toStdString();
    Form.Ui.TreeView1->scrollTo(index);
    Form.Ui.TreeView1->setCurrentIndex(index);
    QApplication::processEvents();
    ASSERT_EQ(Form.Result.TreeView1.Selected, Node(Path));
    SettleTimer();
  }
  void PressF5() {
    Form.Ui.TreeView1->setFocus();
    PressKey(Form.Ui.TreeView1, Qt::Key_F5);
    QApplication::processEvents();
    SettleTimer();
  }
  // The next scan watches the right root again: its changes show without F5, and the status line
  // says nothing of watching.
  void ExpectTheNextScanWatchesTheRightTree() {
    Compare();
    ASSERT_TRUE(Form.Side(false).Monitor.Enabled());
    EXPECT_FALSE(Form.Side(false).Monitor.WatcherStopped());
    ClickNode(QString());
    WriteFile(R + "/later.txt", "later", T0);
    EXPECT_TRUE(ServeEventsUntil([&] { return RowImage(QStringLiteral("later.txt")) == csRightOnly; }));
    EXPECT_EQ(StatusLine().trimmed(), QStringLiteral("Ready"));
  }
  // The names in a side's entry list of the folder at Path; "<none>" without a node or a list.
  QStringList Files(const QString& Path, bool Left) {
    const TTreeNode* node = Node(Path);
    const TSortStringList* files = node && node->Data ? node->Data->Side(Left).Files.List() : nullptr;
    if (!files) return {QStringLiteral("<none>")};
    QStringList names;
    for (int i = 0; i < files->Count(); ++i) names << EntryAt(*files, i)->Win32FindData.cFileName;
    return names;
  }
  const TClWin32FindData* Entry(const QString& Path, bool Left, const QString& Name) {
    const TTreeNode* node = Node(Path);
    const TSortStringList* files = node && node->Data ? node->Data->Side(Left).Files.List() : nullptr;
    int index = 0;
    return files && files->Find(NameKey(Name), index) ? EntryAt(*files, index) : nullptr;
  }
  // The status picture of the shown row Name; -1 when it is not shown.
  int RowImage(const QString& Name) {
    for (const auto& row : Form.Result.ListViewItems)
      if (row->Name == Name) return row->ImageIndex;
    return -1;
  }
  // The names the file list shows, in name order.
  QStringList ShownNames() const {
    QStringList names = ListedNames(Form);
    names.sort();
    return names;
  }
  QString Panel(int Index) const { return Form.Ui.StatusBarPanels[Index]->text(); }
  QString StatusLine() const { return Form.Ui.StatusPanelText->text(); }
  static QString Read(const QString& Path) {
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
  }
  static void Move(const QString& From, const QString& To) {
    ASSERT_EQ(std::rename(EncodeFileName(From).constData(), EncodeFileName(To).constData()), 0);
  }

  // R/twice.txt is written (size 2, time now), and set to an older time at once when the monitor
  // reports the write: the second change comes within the first one's repeat window, at the same
  // size. Waits until the right entry shows the older time.
  void ChangeTwiceWithinASecond() {
    TDirectoryMonitor& monitor = Form.Side(false).Monitor;
    monitor.OnWatchedTreeChange = [this, queue = monitor.OnWatchedTreeChange](TObject* Sender,
                                                                              const TSortStringList& Batch) {
      queue(Sender, Batch);
      for (int i = 0; i < Batch.Count() && !Touched; ++i) {
        const auto* info = static_cast<const TModificationInfo*>(Batch.Objects(i));
        if (Batch.Strings(i) != R + "/twice.txt" || info->Win32FindData.fileSize() != 2) continue;
        const timespec times[2] = {{Older, 0}, {Older, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, EncodeFileName(R + "/twice.txt").constData(), times, 0), 0);
        Touched = true;
      }
    };
    QFile file(R + "/twice.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("x\n");
    file.close();
    ASSERT_TRUE(ServeEventsUntil([&] { return Touched; }));
    const FILETIME older = UnixTimeToFileTime(Older);
    ASSERT_TRUE(ServeEventsUntil([&] {
      const TClWin32FindData* entry = Entry(QString(), false, QStringLiteral("twice.txt"));
      return entry && entry->Win32FindData.ftLastWriteTime == older;
    })) << "the second change never reached the row";
  }

  QString L, R;
  bool Touched = false;  // R/twice.txt was set to the older time
  TInteractiveForm Form{{}, true};
};

}  // namespace

TEST_F(MonitoredTreeTest, AFolderRenamedOrMovedShowsAllItsFilesAndItsOldNameGoes) {
  Folder(QStringLiteral("outside/dir3/deep"));
  WriteFile(Dir.path() + "/outside/dir3/h.txt", "h", T0);
  WriteFile(Dir.path() + "/outside/dir3/deep/i.txt", "i", T0);
  CompareMonitored();
  ClickNode(QString());

  Move(R + "/dir1", R + "/dir1renamed");             // renamed within its folder
  Move(L + "/dir1", L + "/other/dir1moved");         // moved to another folder
  Move(Dir.path() + "/outside/dir3", R + "/dir3in");  // moved in from outside the tree
  ASSERT_TRUE(ServeEventsUntil([&] {
    return Files(QStringLiteral("/dir1renamed/sub"), false) == QStringList{"g.txt"} &&
           Files(QStringLiteral("/other/dir1moved/sub"), true) == QStringList{"g.txt"} &&
           Files(QStringLiteral("/dir3in/deep"), false) == QStringList{"i.txt"} && !Node(QStringLiteral("/dir1"));
  })) << "the tree never showed the moved folders' subfolders";
  EXPECT_EQ(Files(QStringLiteral("/dir1renamed"), false), DirFiles);
  EXPECT_EQ(Files(QStringLiteral("/other/dir1moved"), true), DirFiles);
  EXPECT_EQ(Files(QStringLiteral("/dir3in"), false), QStringList{"h.txt"});

  ClickNode(QStringLiteral("/dir1renamed"));
  EXPECT_EQ(ShownNames(), DirFiles);
  EXPECT_EQ(Panel(3), QStringLiteral("Right Only: 5, Right Newer 0"));
  // F5 with both watchers running applies what they saw: the same.
  PressF5();
  EXPECT_EQ(ShownNames(), DirFiles);
  ClickNode(QStringLiteral("/other/dir1moved"));
  EXPECT_EQ(ShownNames(), DirFiles);
  EXPECT_EQ(Panel(1), QStringLiteral("Left Only: 5, Left Newer: 0"));
}

// A rename onto an empty folder replaces it without a removal of its own: the folder that comes
// brings its files all the same, whether renamed within its folder, moved from another, or moved in.
TEST_F(MonitoredTreeTest, AFolderRenamedOrMovedOntoAnEmptyFolderShowsAllItsFiles) {
  Folder(QStringLiteral("R/empty"));
  Folder(QStringLiteral("L/other/empty"));
  Folder(QStringLiteral("R/other/empty"));
  Folder(QStringLiteral("outside/dir3/deep"));
  WriteFile(Dir.path() + "/outside/dir3/h.txt", "h", T0);
  WriteFile(Dir.path() + "/outside/dir3/deep/i.txt", "i", T0);
  CompareMonitored();
  ASSERT_EQ(Files(QStringLiteral("/empty"), false), QStringList());
  ASSERT_EQ(Files(QStringLiteral("/other/empty"), true), QStringList());

  Move(R + "/dir1", R + "/empty");
  Move(L + "/dir1", L + "/other/empty");
  Move(Dir.path() + "/outside/dir3", R + "/other/empty");
  ASSERT_TRUE(ServeEventsUntil([&] {
    return Files(QStringLiteral("/empty"), false) == DirFiles &&
           Files(QStringLiteral("/other/empty"), true) == DirFiles &&
           Files(QStringLiteral("/other/empty"), false) == QStringList{"h.txt"};
  })) << "the replaced folders kept their empty lists";
  EXPECT_EQ(Files(QStringLiteral("/empty/sub"), false), QStringList{"g.txt"});
  EXPECT_EQ(Files(QStringLiteral("/other/empty/sub"), true), QStringList{"g.txt"});
  EXPECT_EQ(Files(QStringLiteral("/other/empty/deep"), false), QStringList{"i.txt"});

  ClickNode(QStringLiteral("/other/empty"));
  EXPECT_EQ(ShownNames(), QStringList({"f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt", "h.txt"}));
}

TEST_F(MonitoredTreeTest, TwoChangesWithinASecondShowTheSecond) {
  CompareMonitored();
  ClickNode(QString());
  ASSERT_EQ(RowImage(QStringLiteral("twice.txt")), csClean);
  ChangeTwiceWithinASecond();
  // The shown list follows at the refresh timer's tick: the left file is the newer one now.
  EXPECT_TRUE(ServeEventsUntil([&] { return RowImage(QStringLiteral("twice.txt")) == csLeftNewer; }));
  EXPECT_EQ(Entry(QString(), false, QStringLiteral("twice.txt"))->Win32FindData.fileSize(), 2);
}

TEST_F(MonitoredTreeTest, ATwoWaySynchronizationAfterADoubleChangeCopiesNothingOlderOverNewer) {
  CompareMonitored();
  ClickNode(QString());
  ChangeTwiceWithinASecond();
  ASSERT_TRUE(ServeEventsUntil([&] { return RowImage(QStringLiteral("twice.txt")) == csLeftNewer; }));
  OnModal([](QWidget* Dialog) {
    auto* form = dynamic_cast<TSyncOptionsForm*>(Dialog);
    ASSERT_TRUE(form);
    form->CheckBoxCopyToOtherDir->setChecked(true);
    form->CheckBoxCopyMoreRecent->setChecked(true);
    form->CheckBoxBackup->setChecked(false);
    form->BitBtn1->click();
  });
  Form.findChild<TMenuItem*>(QStringLiteral("TreeViewAdvancedTwowaysynchronization1"))->Action()->trigger();
  ASSERT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; }));
  EXPECT_EQ(Read(L + "/twice.txt"), QStringLiteral("same"));
  EXPECT_EQ(Read(R + "/twice.txt"), QStringLiteral("same"));
}

TEST_F(MonitoredTreeTest, ARootRemovedAndMadeAgainStopsItsWatcherVisiblyAndF5ListsUntilTheNextScan) {
  CompareMonitored();
  ClickNode(QString());
  ASSERT_TRUE(QDir(R).removeRecursively());
  ASSERT_TRUE(QDir().mkpath(R));
  const QString stopped = QStringLiteral("Watching the right tree stopped: The watched folder \"") + R +
                          QStringLiteral("\" was removed, moved or unmounted. F5 lists its folders until the next scan.");
  ASSERT_TRUE(ServeEventsUntil([&] { return StatusLine().trimmed() == stopped; })) << StatusLine().toStdString();

  // The refresh timer's ticks keep saying so; F5 lists the right side as with monitoring off.
  WriteFile(R + "/after.txt", "after", T0);
  PressF5();
  EXPECT_EQ(ShownNames(), (QStringList{"after.txt", "twice.txt"}));
  EXPECT_EQ(RowImage(QStringLiteral("after.txt")), csRightOnly);
  EXPECT_EQ(RowImage(QStringLiteral("twice.txt")), csLeftOnly);
  EXPECT_EQ(Files(QStringLiteral("/dir1"), false), QStringList{"<none>"});
  EXPECT_EQ(StatusLine().trimmed(), stopped);

  ExpectTheNextScanWatchesTheRightTree();
}

TEST_F(MonitoredTreeTest, AWatcherThatCannotStartIsShownAndF5ListsItsSideUntilTheNextScan) {
  Folder(QStringLiteral("R/extra"));  // one folder more than the left tree: one watch too many
  SetInotifyWatchLimitForTests(5);
  const auto noLimit = qScopeGuard([] { SetInotifyWatchLimitForTests(0); });
  TMenuItem* item = Form.findChild<TMenuItem*>(QStringLiteral("OptionsMonitoringThread1"));
  item->Action()->trigger();
  Compare();
  ASSERT_TRUE(Form.Side(true).Monitor.Enabled());
  ASSERT_FALSE(Form.Side(false).Monitor.Enabled());
  ClickNode(QString());
  const auto saysNotStarted = [&] {
    const QString line = StatusLine().trimmed();
    return line.startsWith(QStringLiteral("Watching the right tree could not start: Could not open directory \"") + R +
                           u'/') &&
           line.endsWith(QStringLiteral("\" Error code: 28. F5 lists its folders until the next scan."));
  };
  ASSERT_TRUE(ServeEventsUntil(saysNotStarted)) << StatusLine().toStdString();

  WriteFile(R + "/after.txt", "after", T0);
  PressF5();
  EXPECT_EQ(RowImage(QStringLiteral("after.txt")), csRightOnly);
  EXPECT_TRUE(saysNotStarted()) << StatusLine().toStdString();

  SetInotifyWatchLimitForTests(0);
  ExpectTheNextScanWatchesTheRightTree();
}

TEST_F(MonitoredTreeTest, AFolderRenamedToAMaskedNameLosesItsRow) {
  SetFilterText(Form.Options.CurrentOptionsRecord->DirectoryFilters, QStringLiteral("*.skip"));
  CompareMonitored();
  ASSERT_EQ(Files(QStringLiteral("/keep"), false), QStringList{"k.txt"});
  Move(R + "/keep", R + "/keep.skip");
  ASSERT_TRUE(ServeEventsUntil([&] { return Files(QStringLiteral("/keep"), false) == QStringList{"<none>"}; }))
      << "the old name kept its row";
  EXPECT_FALSE(Node(QStringLiteral("/keep.skip")));
  ClickNode(QStringLiteral("/keep"));
  EXPECT_EQ(RowImage(QStringLiteral("k.txt")), csLeftOnly);
  EXPECT_EQ(Panel(1), QStringLiteral("Left Only: 1, Left Newer: 0"));
}
