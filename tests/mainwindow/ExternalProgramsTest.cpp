// The editor, the comparison tool, the desktop's default program and the file manager from the
// controls a person uses, on a real comparison of two small trees. The programs are small
// scripts first on PATH that write their argv, one element a line, to a log.

#include "WindowFixture.h"
#include "compare/ResultListTexts.h"
#include "foundation/MessageBoxes.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/ResultTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <map>

namespace {

constexpr std::int64_t T0 = 1600000000;

class TExploreForm : public TInteractiveForm {
 public:
  using TInteractiveForm::TInteractiveForm;
  QStringList ShownInFileManager;
  bool FileManagerAnswers = false;

 protected:
  bool ShowItemsInFileManager(const QStringList& Items) override {
    ShownInFileManager << Items;
    return FileManagerAnswers;
  }
};

class ExternalProgramsTest : public TWindowTest {
 protected:
  ExternalProgramsTest()
      : Bin(Folder(QStringLiteral("bin"))),
        Log(Dir.path() + QStringLiteral("/argv.log")),
        Path("PATH", (Bin + u':' + qEnvironmentVariable("PATH")).toUtf8()),
        LogEnv("ARGV_LOG", Log.toUtf8()) {
    for (const char* name : {"xdg-open", "meld", "editor", "filer"})
      WriteScript(QLatin1String(name), LoggingScript("exit $s\n"));
    ShowStarted(Form);
    Left = Folder(QStringLiteral("L")).chopped(1);
    Right = Folder(QStringLiteral("R")).chopped(1);
    for (const QString& side : {Left, Right}) {
      WriteFile(side + QStringLiteral("/same.txt"), "same", T0);
      Folder(side.mid(Dir.path().size() + 1) + QStringLiteral("/sub"));
    }
    WriteFile(Left + QStringLiteral("/left-only.txt"), "l", T0);
    WriteFile(Left + QStringLiteral("/with blank.txt"), "l", T0);
    WriteFile(Left + QStringLiteral("/with\"quote\\and.txt"), "l", T0);
    WriteFile(Right + QStringLiteral("/right-only.txt"), "r", T0);
    WriteFile(Left + QStringLiteral("/newer-left.txt"), "new", T0 + 100);
    WriteFile(Right + QStringLiteral("/newer-left.txt"), "old", T0);
    for (int i = 0; i < 11; ++i) WriteFile(Left + QStringLiteral("/many%1.txt").arg(i), "m", T0);
    Form.GlobalOptionsRecord.Editor = QStringLiteral("editor");
    Compare();
  }

  // A script that appends its name and argv to the log in one write (programs run side by side)
  // and then runs Tail; $s holds the exit status its ".exit" file names (0 without one).
  static QByteArray LoggingScript(const QByteArray& Tail) {
    return "#!/bin/sh\ns=$(cat \"$0.exit\" 2>/dev/null || echo 0)\nr=\"$(basename \"$0\")\n\"\n"
           "for a in \"$@\"; do r=\"$r$a\n\"; done\nprintf '%s--\\n' \"$r\" >> \"$ARGV_LOG\"\n" +
           Tail;
  }
  void WriteScript(const QString& Name, const QByteArray& Text) {
    QFile file(Bin + Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Text);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void SetExitStatus(const QString& Name, int Status) {
    QFile file(Bin + Name + QStringLiteral(".exit"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(Status));
  }

  void Compare() {
    Form.GlobalLeftNodeNameBackslash = Left;
    Form.GlobalRightNodeNameBackslash = Right;
    Form.UpdateNodeNames();
    Form.Ui.ButtonStartScan->click();
    for (int i = 0; i < 1000 && Form.gBusyState != bsIdle; ++i)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QApplication::processEvents();
  }

  // The calls logged so far, each as its argv; waits up to 5 s for Count of them.
  std::vector<QStringList> Calls(std::size_t Count) {
    QElapsedTimer waited;
    waited.start();
    std::vector<QStringList> calls;
    do {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      calls.clear();
      QFile file(Log);
      if (!file.open(QIODevice::ReadOnly)) continue;
      QStringList call;
      for (const QByteArray& line : file.readAll().split('\n')) {
        if (line == "--") {
          calls.push_back(call);
          call.clear();
        } else if (!line.isEmpty() || !call.isEmpty()) {
          call << QString::fromUtf8(line);
        }
      }
    } while (calls.size() < Count && waited.elapsed() < 5000);
    return calls;
  }

  // The same, sorted: programs started together log in any order.
  std::vector<QStringList> SortedCalls(std::size_t Count) {
    std::vector<QStringList> calls = Calls(Count);
    std::sort(calls.begin(), calls.end(), [](const QStringList& A, const QStringList& B) { return A.join(u'\n') < B.join(u'\n'); });
    return calls;
  }

  int RowOf(const QString& Name) const {
    for (int row = 0; row < Form.Ui.ListView1->model()->rowCount(); ++row)
      if (Form.ListItemText(row, lcName) == Name) return row;
    return -1;
  }
  void Select(const QStringList& Names) {
    TKesSortListView* list = Form.Ui.ListView1;
    list->setFocus();
    list->selectionModel()->clearSelection();
    for (const QString& name : Names) {
      const int row = RowOf(name);
      ASSERT_GE(row, 0) << name.toStdString();
      list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
      list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    QApplication::processEvents();
    // The list menu opens with the states of this selection.
    Q_EMIT Form.Ui.PopupMenu1->SubMenu()->aboutToShow();
    QApplication::processEvents();
  }
  void DoubleClickRow(const QString& Name) {
    Select({Name});
    TKesSortListView* list = Form.Ui.ListView1;
    const QPoint at = list->visualRect(list->model()->index(RowOf(Name), 0)).center();
    for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton}, std::pair{QEvent::MouseButtonRelease, Qt::NoButton},
                                 std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton},
                                 std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
      QMouseEvent event(type, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, {});
      QApplication::sendEvent(list->viewport(), &event);
    }
    QApplication::processEvents();
  }
  TMenuItem* Item(const char* Name) const { return Form.findChild<TMenuItem*>(QLatin1String(Name)); }
  void Trigger(const char* Name) {
    TMenuItem* item = Item(Name);
    ASSERT_TRUE(item && item->EffectivelyEnabled()) << Name;
    item->Action()->trigger();
  }

  QString Bin;
  QString Log;
  ScopedEnv Path;
  ScopedEnv LogEnv;
  QString Left;
  QString Right;
  TExploreForm Form{{}, true};
};

TEST_F(ExternalProgramsTest, ADoubleClickPicksTheProgramByTheRowsStatus) {
  DoubleClickRow(QStringLiteral("newer-left.txt"));
  DoubleClickRow(QStringLiteral("left-only.txt"));
  const std::vector<QStringList> calls = SortedCalls(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], QStringList({QStringLiteral("editor"), Left + QStringLiteral("/left-only.txt")}));
  EXPECT_EQ(calls[1], QStringList({QStringLiteral("meld"), Left + QStringLiteral("/newer-left.txt"),
                                   Right + QStringLiteral("/newer-left.txt")}));
  // A row of status 9 starts nothing, through Enter too.
  Select({QStringLiteral("left-only.txt")});
  Form.ListViewItems[std::size_t(RowOf(QStringLiteral("left-only.txt")))]->ImageIndex = 9;
  PressKey(Form.Ui.ListView1, Qt::Key_Return);
  EXPECT_EQ(Calls(3).size(), 2u);
}

TEST_F(ExternalProgramsTest, PathsArriveAsOneArgvElementWhateverTheyHold) {
  Select({QStringLiteral("with blank.txt"), QStringLiteral("with\"quote\\and.txt")});
  PressKey(Form.Ui.ListView1, Qt::Key_E, Qt::ControlModifier);
  const std::vector<QStringList> calls = SortedCalls(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], QStringList({QStringLiteral("editor"), Left + QStringLiteral("/with blank.txt")}));
  EXPECT_EQ(calls[1], QStringList({QStringLiteral("editor"), Left + QStringLiteral("/with\"quote\\and.txt")}));
}

TEST_F(ExternalProgramsTest, ElevenRowsAskFirstAndNoStopsTheCommand) {
  QStringList many;
  for (int i = 0; i < 11; ++i) many << QStringLiteral("many%1.txt").arg(i);
  Select(many);
  {
    TScriptedBoxes boxes;
    boxes.Expect(QStringLiteral("To open 11 files may take a long time.\r\nDo you want to proceed?"), IDNO);
    Trigger("Edit1");
  }
  EXPECT_TRUE(Calls(1).empty());
  {
    TScriptedBoxes boxes;
    boxes.Expect(QStringLiteral("To open 11 files"), IDYES);
    Trigger("Edit1");
  }
  EXPECT_EQ(Calls(11).size(), 11u);
}

TEST_F(ExternalProgramsTest, EditLeftOnARowOfBothSidesAndCompareFile) {
  Select({QStringLiteral("newer-left.txt")});
  Trigger("Windiff1");
  Trigger("EditRightFile1");
  const std::vector<QStringList> calls = SortedCalls(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], QStringList({QStringLiteral("editor"), Right + QStringLiteral("/newer-left.txt")}));
  EXPECT_EQ(calls[1].value(0), QStringLiteral("meld"));
}

TEST_F(ExternalProgramsTest, OpenCallsTheDefaultProgramAndMapsItsExitStatus) {
  struct TCase {
    int Status;
    const char* Message;
  };
  const TCase cases[] = {{0, nullptr},
                         {2, "The specified file was not found."},
                         {3, "There is no application associated with the given filename extension."},
                         {4, "There is no application associated with the given filename extension."}};
  std::size_t expected = 0;
  for (const TCase& c : cases) {
    SetExitStatus(QStringLiteral("xdg-open"), c.Status);
    TScriptedBoxes boxes;
    if (c.Message) boxes.Expect(QLatin1String(c.Message));
    Select({QStringLiteral("left-only.txt")});
    Trigger("Open1");
    const std::vector<QStringList> calls = Calls(++expected);
    ASSERT_EQ(calls.size(), expected);
    EXPECT_EQ(calls.back(), QStringList({QStringLiteral("xdg-open"), Left + QStringLiteral("/left-only.txt")}));
    // The box comes when the program has ended.
    QElapsedTimer waited;
    waited.start();
    while (c.Message && boxes.Shown.empty() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

TEST_F(ExternalProgramsTest, AProgramThatIsNotInstalledGivesTheLaunchersBox) {
  Form.GlobalOptionsRecord.Editor = QStringLiteral("no-such-editor-here");
  Select({QStringLiteral("left-only.txt")});
  TScriptedBoxes boxes;
  boxes.Expect(QStringLiteral("Unable to run: \r\n'no-such-editor-here "));
  Trigger("Edit1");
}

TEST_F(ExternalProgramsTest, ExploreWithTheDefaultFileManagerAndAnother) {
  // The default file manager: D-Bus first, the folder through xdg-open when nobody answers.
  Select({QStringLiteral("newer-left.txt")});
  Trigger("ListViewExploreBoth1");
  EXPECT_EQ(Form.ShownInFileManager,
            QStringList({Left + QStringLiteral("/newer-left.txt"), Right + QStringLiteral("/newer-left.txt")}));
  EXPECT_EQ(SortedCalls(2), std::vector<QStringList>({{QStringLiteral("xdg-open"), Left}, {QStringLiteral("xdg-open"), Right}}));

  // Another file manager gets the described command lines, placeholders in either case.
  QFile::remove(Log);
  Form.GlobalOptionsRecord.Explorer = QStringLiteral("filer");
  Form.GlobalOptionsRecord.ExplorerDualPaneCommandLineSwitches = QStringLiteral("--dual %l -r=%R");
  Form.GlobalOptionsRecord.ExplorerCommandLineSwitches = QStringLiteral("--select=");
  Select({QStringLiteral("with blank.txt")});
  Trigger("ListViewExploreLeft1");
  Select({QStringLiteral("newer-left.txt")});
  Trigger("ListViewExploreBoth1");
  // The left toolbar button with the tree focused explores the selected node.
  Form.Ui.TreeView1->setFocus();
  Form.Ui.TBExploreLeft->click();
  EXPECT_EQ(SortedCalls(3),
            std::vector<QStringList>(
                {{QStringLiteral("filer"), QStringLiteral("--dual"), Left + QStringLiteral("/newer-left.txt"),
                  QStringLiteral("-r=") + Right + QStringLiteral("/newer-left.txt")},
                 {QStringLiteral("filer"), QStringLiteral("--select=") + Left},
                 {QStringLiteral("filer"), QStringLiteral("--select=") + Left + QStringLiteral("/with blank.txt")}}));
}

TEST_F(ExternalProgramsTest, TheTreesComparisonCommandComparesTheTwoFolders) {
  Form.Ui.TreeView1->setFocus();
  Form.TreeView1ContextPopup(Form.TreeView1.Selected);  // what the right click does before the menu opens
  Trigger("TreeViewWindiff");
  const std::vector<QStringList> calls = Calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], QStringList({QStringLiteral("meld"), Left, Right}));
}

TEST_F(ExternalProgramsTest, TheEditorGetsTheConvertersTextWhenItWritesOne) {
  WriteScript(QStringLiteral("conv"), LoggingScript("case \"$1\" in *writes*) printf text > \"$2\";; esac\n"));
  Form.BinaryToAsciiConvertersFrm.ListView1 = {{QStringLiteral(".dfm"), QStringLiteral("conv"), QStringLiteral("%p %pp.txt")}};
  WriteFile(Left + QStringLiteral("/writes.form.DFM"), "binary", T0);
  WriteFile(Left + QStringLiteral("/silent.dfm"), "binary", T0);
  Compare();
  Select({QStringLiteral("writes.form.DFM"), QStringLiteral("silent.dfm")});
  Trigger("Edit1");
  // The editors run on their own while the next converter runs: each program's calls apart.
  std::map<QString, std::vector<QStringList>> byProgram;
  for (const QStringList& call : Calls(4)) byProgram[call.value(0)].push_back(call);
  const std::vector<QStringList>& conv = byProgram[QStringLiteral("conv")];
  const std::vector<QStringList>& editor = byProgram[QStringLiteral("editor")];
  ASSERT_EQ(conv.size(), 2u);
  ASSERT_EQ(editor.size(), 2u);
  // In list order: a converter that writes nothing leaves the editor with the file itself.
  EXPECT_EQ(editor[0], QStringList({QStringLiteral("editor"), Left + QStringLiteral("/silent.dfm")}));
  // The converter gets the copy in a folder of its own and the target named after the file.
  ASSERT_EQ(conv[1].size(), 3);
  const QString folder = conv[1][1].left(conv[1][1].lastIndexOf(u'/') + 1);
  EXPECT_TRUE(folder.startsWith(Dir.path() + QStringLiteral("/tmp/DIR"))) << folder.toStdString();
  EXPECT_EQ(conv[1][1], folder + QStringLiteral("writes.form.DFM"));
  EXPECT_EQ(conv[1][2], folder + QStringLiteral("writes.txt"));
  EXPECT_EQ(editor[1], QStringList({QStringLiteral("editor"), folder + QStringLiteral("writes.txt")}));
}

TEST_F(ExternalProgramsTest, AConverterTemplateWithoutTargetSaysSo) {
  Form.BinaryToAsciiConvertersFrm.ListView1 = {{QStringLiteral(".txt"), QStringLiteral("conv"), QStringLiteral("%p")}};
  Select({QStringLiteral("left-only.txt")});
  {
    TScriptedBoxes boxes;
    boxes.Expect(QStringLiteral("Sorry, don't know how to convert the file without arguments\r\n"
                                "Go to File | Preferences | Advanced to specify them"));
    Trigger("Edit1");
  }
  const std::vector<QStringList> calls = Calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], QStringList({QStringLiteral("editor"), Left + QStringLiteral("/left-only.txt")}));
}

}  // namespace
