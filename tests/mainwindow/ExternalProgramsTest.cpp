// The editor, the comparison tool, the desktop's default program and the file manager from the
// controls a person uses, on a real comparison of two small trees. The programs are small
// scripts first on PATH that write their argv, one element a line, to a log.

#include "ScriptedDialogs.h"
#include "WindowFixture.h"
#include "compare/ResultListTexts.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Registry.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/OptionsForm.h"
#include "mainwindow/ResultTreeModel.h"
#include "mainwindow/RevkeepForm.h"
#include "settings/SettingsKeys.h"
#include "support/LocalTreeFixture.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <map>

namespace {

// A fixed modification time, so that a row's status depends on the offset between the two sides
// and not on when the test runs: newer-left.txt gets T0 + 100 on the left and T0 on the right.
constexpr std::int64_t T0 = 1600000000;

// Whether the process Pid ends (a zombie waiting for its new parent counts) within a generous bound.
bool ProcessEnds(pid_t Pid) {
  // The line in stat reads "pid (name) state ...", and the name may itself hold blanks and
  // brackets, so the state is looked for after the last closing bracket: in "123 (sleep) S 1" it
  // stands two characters further on. A file that cannot be opened, or one without a bracket,
  // means that the process is already gone.
  return ServeEventsUntil([Pid] {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
  });
}

// Takes the place of the call to the desktop's file manager: the items asked for are recorded, and
// the test decides whether anyone answers. With the default of false the form has to go on to its
// fallback, which the xdg-open script then logs.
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
  // Scripts, PATH and ARGV_LOG are in place before the form starts anything, and the editor is set
  // before the first scan. Folder returns its path with a closing slash, hence chopped(1) for the
  // roots. It also takes a name relative to the test's folder, so the side's path is cut back
  // first: with the test's folder /t, "/t/L" becomes "L" and "L/sub" is made.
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
    // Eleven rows of one status, for the test in which Edit asks before it opens so many files.
    for (int i = 0; i < 11; ++i) WriteFile(Left + QStringLiteral("/many%1.txt").arg(i), "m", T0);
    // A bare name, so it is looked up on PATH, where Bin comes first and holds the logging script
    // of that name.
    Form.Options.GlobalOptionsRecord.Editor = QStringLiteral("editor");
    Compare();
  }

  // A script that appends its name and argv to the log in one write (programs run side by side)
  // and then runs Tail; $s holds the exit status its ".exit" file names (0 without one).
  static QByteArray LoggingScript(const QByteArray& Tail) {
    // The whole record is built in r and appended by a single printf, so the records of programs
    // running side by side do not mix. A call "editor /L/a.txt" logs the lines "editor",
    // "/L/a.txt" and "--". Tail comes after the logging, so a script that then hangs or is killed
    // has still left its call in the log.
    return "#!/bin/sh\ns=$(cat \"$0.exit\" 2>/dev/null || echo 0)\nr=\"$(basename \"$0\")\n\"\n"
           "for a in \"$@\"; do r=\"$r$a\n\"; done\nprintf '%s--\\n' \"$r\" >> \"$ARGV_LOG\"\n" +
           Tail;
  }
  // The script is closed before it can be started, because Linux refuses to execute a file that is
  // still open for writing. Writing an existing name replaces that script. A failed ASSERT leaves
  // only this helper, and the calling test goes on.
  void WriteScript(const QString& Name, const QByteArray& Text) {
    QFile file(Bin + Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Text);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The script reads this file at each start, so the status holds for every later call until it is
  // set again. It matters only for scripts whose Tail ends in "exit $s".
  void SetExitStatus(const QString& Name, int Status) {
    QFile file(Bin + Name + QStringLiteral(".exit"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(Status));
  }

  // Scans Left and Right through the window's own start button and serves events until the form is
  // idle. Call it only while the form is idle, since the same button stops a running operation.
  // Files written after a scan get their rows only through another call.
  void Compare() {
    Form.Side(true).TypedRoot = Left;
    Form.Side(false).TypedRoot = Right;
    Form.ScanStart.UpdateNodeNames();
    Form.Ui.ButtonStartScan->click();
    EXPECT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; })) << "the window stays busy";
    QApplication::processEvents();
  }

  // The calls logged so far, each as its argv; waits up to Bound for Count of them. A check that
  // no further call comes looks for a short while only: slowness can hide a call there, never
  // fail the test.
  std::vector<QStringList> Calls(std::size_t Count, std::chrono::milliseconds Bound = GenerousWait) {
    std::vector<QStringList> calls;
    ServeEventsUntil(
        [&] {
          // Each look reads the whole log afresh. A record counts only once its "--" line is
          // there, so a half-written one is left for the next look. Empty lines are dropped
          // between records but kept inside one, where they are empty arguments. A log that does
          // not exist yet counts as not ready even for a Count of 0, so Calls(0) is answered at
          // the first look only after something has been logged.
          calls.clear();
          QFile file(Log);
          if (!file.open(QIODevice::ReadOnly)) return false;
          QStringList call;
          for (const QByteArray& line : file.readAll().split('\n')) {
            if (line == "--") {
              calls.push_back(call);
              call.clear();
            } else if (!line.isEmpty() || !call.isEmpty()) {
              call << QString::fromUtf8(line);
            }
          }
          return calls.size() >= Count;
        },
        Bound);
    // This may hold fewer calls than Count after a timeout, or more when further ones were logged
    // meanwhile, so callers check the size before they index.
    return calls;
  }
  // A check that succeeds uses up this whole time, because it waits for a call that must not come.
  static constexpr std::chrono::milliseconds NoFurtherCall = std::chrono::seconds(3);

  // The same, by program: each program's calls in their order.
  std::map<QString, std::vector<QStringList>> CallsByProgram(std::size_t Count) {
    std::map<QString, std::vector<QStringList>> byProgram;
    // The first element of a record is the script's own name, which serves as the key.
    for (const QStringList& call : Calls(Count)) byProgram[call.value(0)].push_back(call);
    return byProgram;
  }

  // The same, sorted: programs started together log in any order.
  std::vector<QStringList> SortedCalls(std::size_t Count) {
    std::vector<QStringList> calls = Calls(Count);
    // The program's name leads the joined text, so calls sort by program first and then by
    // argument: "editor" comes before "filer", "meld" and "xdg-open", whichever was started first.
    // The tests' fixed indexes rely on this.
    std::sort(calls.begin(), calls.end(), [](const QStringList& A, const QStringList& B) { return A.join(u'\n') < B.join(u'\n'); });
    return calls;
  }

  // Gives the row in the list's present order, or -1 when the name is not shown. The number does
  // not outlast a new scan or sort.
  int RowOf(const QString& Name) const {
    for (int row = 0; row < Form.Ui.ListView1->model()->rowCount(); ++row)
      if (Form.View.ListItemText(row, lcName) == Name) return row;
    return -1;
  }
  // Selects exactly the named rows, with the last one as the current row. The list takes the focus
  // first because some commands act on the list or on the tree, depending on which is focused. An
  // unknown name fails the test and ends the helper with the rows before it selected.
  void Select(const QStringList& Names) {
    TKesSortListView* list = Form.Ui.ListView1;
    list->setFocus();
    list->selectionModel()->clearSelection();
    for (const QString& name : Names) {
      const int row = RowOf(name);
      ASSERT_GE(row, 0) << name.toStdString();
      list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
      // NoUpdate moves the current row without touching the selection, so the rows added in
      // earlier rounds stay selected.
      list->selectionModel()->setCurrentIndex(list->model()->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    QApplication::processEvents();
    // The list menu opens with the states of this selection.
    Q_EMIT Form.Ui.PopupMenu1->SubMenu()->aboutToShow();
    QApplication::processEvents();
  }
  // Sends the four events of a real double click: press, release, double click, release. They go
  // to the viewport, since that is where an item view receives its mouse events and what
  // visualRect's coordinates refer to. The releases carry no held button, as the left one is up by
  // then.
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
  // A missing or disabled item fails here, so no test runs a command that a person could not have
  // picked at that moment. Item itself returns null for an unknown name.
  void Trigger(const char* Name) {
    TMenuItem* item = Item(Name);
    ASSERT_TRUE(item && item->EffectivelyEnabled()) << Name;
    item->Action()->trigger();
  }

  // The order of these members matters, since they are initialized in it: Path needs Bin and
  // LogEnv needs Log. Form comes last, so it is created with both variables already set and is
  // destroyed before they are restored.
  QString Bin;
  QString Log;
  ScopedEnv Path;
  ScopedEnv LogEnv;
  QString Left;
  QString Right;
  TExploreForm Form{{}, true};
};

// A row with a file on both sides goes to the comparison tool with both paths, and a row with one
// file goes to the editor. The two programs run on their own, hence the sorted calls.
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
  // The status is set by hand on the item behind the row, as items and rows share their index
  // here. The check below asks for a third call, one more than the two already logged, and must
  // still find two when its time is up.
  Form.Result.ListViewItems[std::size_t(RowOf(QStringLiteral("left-only.txt")))]->ImageIndex = 9;
  PressKey(Form.Ui.ListView1, Qt::Key_Return);
  EXPECT_EQ(Calls(3, NoFurtherCall).size(), 2u);
}

// A blank would split a path that is passed on as one command line, and a quote or a backslash
// would be taken for quoting. Each file must arrive whole, in an editor call of its own. In the
// sorted calls the blank comes before the quote.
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
    // After No not one of the files may be opened. The second round answers Yes and then expects
    // all eleven calls, which also shows that the refusal is not remembered.
    boxes.Expect(QStringLiteral("To open 11 files may take a long time.\r\nDo you want to proceed?"), IDNO);
    Trigger("Edit1");
  }
  EXPECT_TRUE(Calls(1, NoFurtherCall).empty());
  {
    TScriptedBoxes boxes;
    boxes.Expect(QStringLiteral("To open 11 files"), IDYES);
    Trigger("Edit1");
  }
  EXPECT_EQ(Calls(11).size(), 11u);
}

// The row has a file on both sides, so EditRightFile1 must choose the right one by itself. The
// comparison is triggered first, yet its call is at index 1 because "editor" sorts before "meld".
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
  // The log is not emptied between the cases, so the number of calls to wait for grows from 1 to 4
  // and the newest call is the last one.
  std::size_t expected = 0;
  for (const TCase& c : cases) {
    // This must be set before Trigger, because the script reads its status as it starts. Statuses
    // 3 and 4 share one message, and 0 must bring no box at all.
    SetExitStatus(QStringLiteral("xdg-open"), c.Status);
    TScriptedBoxes boxes;
    if (c.Message) boxes.Expect(QLatin1String(c.Message));
    Select({QStringLiteral("left-only.txt")});
    Trigger("Open1");
    const std::vector<QStringList> calls = Calls(++expected);
    ASSERT_EQ(calls.size(), expected);
    EXPECT_EQ(calls.back(), QStringList({QStringLiteral("xdg-open"), Left + QStringLiteral("/left-only.txt")}));
    // The box comes when the program has ended.
    ServeEventsUntil([&] { return !c.Message || !boxes.Shown.empty(); });
  }
}

// A program that cannot be started is reported by the launcher, not by an exit status, so no call
// is logged and none is waited for. The expected text ends in a blank after the name, where the
// rest of the command line follows.
TEST_F(ExternalProgramsTest, AProgramThatIsNotInstalledGivesTheLaunchersBox) {
  Form.Options.GlobalOptionsRecord.Editor = QStringLiteral("no-such-editor-here");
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
  Form.Options.GlobalOptionsRecord.Explorer = QStringLiteral("filer");
  // The switches are split at blanks before the paths go in, so a path with a blank stays in one
  // element. A placeholder may also be part of an element: "-r=%R" becomes "-r=" followed by the
  // right path.
  Form.Options.GlobalOptionsRecord.ExplorerDualPaneCommandLineSwitches = QStringLiteral("--dual %l -r=%R");
  // Without a placeholder the path is joined directly to the end of the switches, so "--select="
  // and the path form one element even when the name holds a blank.
  Form.Options.GlobalOptionsRecord.ExplorerCommandLineSwitches = QStringLiteral("--select=");
  Select({QStringLiteral("with blank.txt")});
  Trigger("ListViewExploreLeft1");
  Select({QStringLiteral("newer-left.txt")});
  Trigger("ListViewExploreBoth1");
  // The left toolbar button with the tree focused explores the selected node.
  Form.Ui.TreeView1->setFocus();
  // With the focus on the tree the button takes the tree's node, here the left root, and not the
  // row still selected in the list. That gives the second expected call, "--select=" with Left
  // alone.
  Form.Ui.TBExploreLeft->click();
  EXPECT_EQ(SortedCalls(3),
            std::vector<QStringList>(
                {{QStringLiteral("filer"), QStringLiteral("--dual"), Left + QStringLiteral("/newer-left.txt"),
                  QStringLiteral("-r=") + Right + QStringLiteral("/newer-left.txt")},
                 {QStringLiteral("filer"), QStringLiteral("--select=") + Left},
                 {QStringLiteral("filer"), QStringLiteral("--select=") + Left + QStringLiteral("/with blank.txt")}}));
}

// After the scan the selected node is the root, so the tool receives the two locations themselves
// and not a pair of files.
TEST_F(ExternalProgramsTest, TheTreesComparisonCommandComparesTheTwoFolders) {
  Form.Ui.TreeView1->setFocus();
  Form.View.TreeView1ContextPopup(Form.Result.TreeView1.Selected);  // what the right click does before the menu opens
  Trigger("TreeViewWindiff");
  const std::vector<QStringList> calls = Calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], QStringList({QStringLiteral("meld"), Left, Right}));
}

TEST_F(ExternalProgramsTest, TheEditorGetsTheConvertersTextWhenItWritesOne) {
  WriteScript(QStringLiteral("conv"), LoggingScript("case \"$1\" in *writes*) printf text > \"$2\";; esac\n"));
  // The extension is matched without regard to case, so ".dfm" also covers "writes.form.DFM". "%p"
  // stands for the copy's path and "%pp" for that path with the name cut at its first dot:
  // "writes.form.DFM" with "%pp.txt" gives "writes.txt", not "writes.form.txt".
  Form.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1 = {
      {QStringLiteral(".dfm"), QStringLiteral("conv"), QStringLiteral("%p %pp.txt")}};
  WriteFile(Left + QStringLiteral("/writes.form.DFM"), "binary", T0);
  WriteFile(Left + QStringLiteral("/silent.dfm"), "binary", T0);
  Compare();
  Select({QStringLiteral("writes.form.DFM"), QStringLiteral("silent.dfm")});
  Trigger("Edit1");
  // The editors run on their own while the next converter runs: each program's calls apart.
  std::map<QString, std::vector<QStringList>> byProgram = CallsByProgram(4);
  const std::vector<QStringList>& conv = byProgram[QStringLiteral("conv")];
  const std::vector<QStringList>& editor = byProgram[QStringLiteral("editor")];
  ASSERT_EQ(conv.size(), 2u);
  ASSERT_EQ(editor.size(), 2u);
  // In list order (names descending): a converter that writes nothing leaves the editor with
  // the file itself.
  EXPECT_EQ(editor[1], QStringList({QStringLiteral("editor"), Left + QStringLiteral("/silent.dfm")}));
  // The converter gets the copy in a folder of its own and the target named after the file.
  ASSERT_EQ(conv[0].size(), 3);
  // The slash is kept, so that names can be appended directly in the checks below.
  const QString folder = conv[0][1].left(conv[0][1].lastIndexOf(u'/') + 1);
  EXPECT_TRUE(folder.startsWith(Dir.path() + QStringLiteral("/tmp/DIR"))) << folder.toStdString();
  EXPECT_EQ(conv[0][1], folder + QStringLiteral("writes.form.DFM"));
  EXPECT_EQ(conv[0][2], folder + QStringLiteral("writes.txt"));
  EXPECT_EQ(editor[0], QStringList({QStringLiteral("editor"), folder + QStringLiteral("writes.txt")}));
}

TEST_F(ExternalProgramsTest, AConverterThatNeverEndsIsKilledAtTheBoundAndItsTextIsNotUsed) {
  // It writes half a text, starts a child of its own and waits for it.
  const QString pidFile = Dir.path() + QStringLiteral("/sleeper.pid");
  // The script's own child outlives a kill that reaches only the shell. Its process number is
  // written to a file so that the test can look for it afterwards.
  WriteScript(QStringLiteral("conv"), LoggingScript("printf half > \"$2\"\nsleep 60 &\necho $! > \"" + pidFile.toUtf8() +
                                                    "\"\nwait\n"));
  Form.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1 = {
      {QStringLiteral(".txt"), QStringLiteral("conv"), QStringLiteral("%p %pp.out")}};
  // Two seconds, far below the child's sleep of 60, so it is this limit that ends the wait.
  Form.ExternalPrograms.ChildWaitLimitMs = 2000;
  Select({QStringLiteral("left-only.txt")});
  Trigger("Edit1");
  std::map<QString, std::vector<QStringList>> byProgram = CallsByProgram(2);
  ASSERT_EQ(byProgram[QStringLiteral("conv")].size(), 1u);
  // The half text does exist at the target by now, but a killed converter's output counts as none,
  // and the editor gets the original file.
  EXPECT_EQ(byProgram[QStringLiteral("editor")],
            std::vector<QStringList>({{QStringLiteral("editor"), Left + QStringLiteral("/left-only.txt")}}));
  // What it started went with it.
  QFile pid(pidFile);
  ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
  const pid_t sleeper = pid_t(pid.readAll().trimmed().toInt());
  // toInt gives 0 for text that is no number, and such a value must not be taken for a process to
  // look up.
  ASSERT_GT(sleeper, 0);
  EXPECT_TRUE(ProcessEnds(sleeper));
  EXPECT_EQ(Form.gBusyState, bsIdle);
}

TEST_F(ExternalProgramsTest, TheStopButtonEndsAConvertersWait) {
  // With exec the shell itself becomes the sleep, so there is a single process to end.
  WriteScript(QStringLiteral("conv"), LoggingScript("printf half > \"$2\"\nexec sleep 60\n"));
  Form.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1 = {
      {QStringLiteral(".txt"), QStringLiteral("conv"), QStringLiteral("%p %pp.out")}};
  // Stop is pressed once the wait has begun and the converter has logged its call.
  QString captionWhileWaiting;
  // Trigger below does not return until the wait is over, so this has to run from a timer within
  // that wait, trying again every 50 ms. Both conditions are needed: pressed while the form is
  // idle the button would start a scan, and pressed before the converter has logged its call the
  // later count of two could fail. The line break put before the log lets a first line "conv"
  // match as well.
  std::function<void()> pressStop = [&] {
    if (Form.gBusyState != bsFileOperation || !("\n" + ReadBytes(QFile::encodeName(Log))).contains("\nconv\n")) {
      QTimer::singleShot(50, &Form, pressStop);
      return;
    }
    captionWhileWaiting = Form.Ui.ButtonStartScan->text();
    Form.Ui.ButtonStartScan->click();
  };
  QTimer::singleShot(50, &Form, pressStop);
  QElapsedTimer waited;
  waited.start();
  Select({QStringLiteral("left-only.txt")});
  Trigger("Edit1");
  // The converter would sleep for 60 seconds, so ending in under 30 shows that the button ended
  // the wait and not the converter.
  EXPECT_LT(waited.elapsed(), 30000);
  EXPECT_EQ(captionWhileWaiting, QStringLiteral("&Stop (Esc)"));
  std::map<QString, std::vector<QStringList>> byProgram = CallsByProgram(2);
  EXPECT_EQ(byProgram[QStringLiteral("editor")],
            std::vector<QStringList>({{QStringLiteral("editor"), Left + QStringLiteral("/left-only.txt")}}));
  EXPECT_EQ(Form.gBusyState, bsIdle);
  EXPECT_EQ(Form.Ui.ButtonStartScan->text(), QStringLiteral("&Start Scan"));
}

TEST_F(ExternalProgramsTest, TheConversionFoldersGoAtExitWhenNothingElseIsInThem) {
  // One converter leaves a file of its own beside its text.
  WriteScript(QStringLiteral("conv"), LoggingScript("printf text > \"$2\"\ncase \"$1\" in *keep*) printf log > \"${2%/*}/side.log\";; esac\n"));
  Form.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1 = {
      {QStringLiteral(".dat"), QStringLiteral("conv"), QStringLiteral("%p %pp.txt")}};
  WriteFile(Left + QStringLiteral("/keep.dat"), "binary", T0);
  WriteFile(Left + QStringLiteral("/plain.dat"), "binary", T0);
  Compare();
  Select({QStringLiteral("keep.dat"), QStringLiteral("plain.dat")});
  Trigger("Edit1");
  std::map<QString, QString> folders;  // by file name
  // Two converter and two editor calls are waited for, so both conversions are finished before the
  // folders are looked at. The folder is taken from the copy's path, the converter's first
  // argument.
  for (const QStringList& call : Calls(4))
    if (call.value(0) == QStringLiteral("conv"))
      folders[call.value(1).mid(call.value(1).lastIndexOf(u'/') + 1)] = call.value(1).left(call.value(1).lastIndexOf(u'/'));
  ASSERT_EQ(folders.size(), 2u);
  for (const auto& [name, folder] : folders) ASSERT_TRUE(QFileInfo(folder).isDir()) << name.toStdString();
  // The form removes the copies and texts it knows of, and a folder only if it is then empty. The
  // folder of keep.dat therefore stays, but with nothing in it except the converter's own
  // side.log.
  Form.FormDestroy();
  EXPECT_FALSE(QFileInfo::exists(folders[QStringLiteral("plain.dat")]));
  const QString kept = folders[QStringLiteral("keep.dat")];
  EXPECT_EQ(QDir(kept).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden), QStringList({QStringLiteral("side.log")}));
}

TEST_F(ExternalProgramsTest, AConverterThatCannotStartGivesTheLaunchersBoxAndTheFileItself) {
  Form.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1 = {
      {QStringLiteral(".txt"), QStringLiteral("no-such-converter-here"), QStringLiteral("%p %pp.out")}};
  Select({QStringLiteral("left-only.txt")});
  {
    TScriptedBoxes boxes;
    // The test's folder follows the program's name because the converter's first argument is the
    // copy, which lies in the temporary folder below it.
    boxes.Expect(QStringLiteral("Unable to run: \r\n'no-such-converter-here ") + Dir.path());
    Trigger("Edit1");
  }
  EXPECT_EQ(Calls(1), std::vector<QStringList>({{QStringLiteral("editor"), Left + QStringLiteral("/left-only.txt")}}));
  EXPECT_EQ(Form.gBusyState, bsIdle);
}

// Without "%pp" the template names no place where a text could be found, so the converter is not
// started at all. The single logged call is the editor's, with the original file.
TEST_F(ExternalProgramsTest, AConverterTemplateWithoutTargetSaysSo) {
  Form.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1 = {
      {QStringLiteral(".txt"), QStringLiteral("conv"), QStringLiteral("%p")}};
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

// The Revkeep history tool, found under a search root of the test's own while a location names
// "Zendrel". For reading it prints "$0.answer", or as "$0.mode" says: a megabyte, nothing, or
// a line and then nothing while it never ends.
class RevkeepTest : public ExternalProgramsTest {
 protected:
  // The base class has already scanned L and R without a tool. The tool, its search root and the
  // new locations must all be set before Compare, because the scan is what looks for the tool. The
  // two locations spell the name in different cases on purpose.
  RevkeepTest() : Drive(Folder(QStringLiteral("drive"))), Tool(Drive + QStringLiteral("Zendrel/Util/Revkeep/Revkeep")) {
    QDir().mkpath(Drive + QStringLiteral("Zendrel/Util/Revkeep"));
    WriteTool();
    Form.ExternalPrograms.DriveRoots = {Drive};
    Form.Options.GlobalInitials = QStringLiteral("jd");
    Left = Folder(QStringLiteral("zendrel-L")).chopped(1);
    Right = Folder(QStringLiteral("ZenDrel-R")).chopped(1);
    for (const char* name : {"x.cpp", "m1.cpp", "m2.cpp", "m3.cpp", "notes.txt"}) WriteFile(Left + u'/' + QLatin1String(name), "l", T0);
    WriteFile(Left + QStringLiteral("/y.pas"), "new", T0 + 100);
    WriteFile(Right + QStringLiteral("/y.pas"), "old", T0);
    WriteFile(Right + QStringLiteral("/z.h"), "r", T0);
    Compare();
  }
  void WriteTool() {
    QFile file(Tool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only a call that starts with /d:last reads; others, such as an insert, are logged and end
    // with 0. In "forever" the sleeping child inherits the output pipe, so killing the shell alone
    // would leave the pipe open and a reader waiting for its end.
    file.write(LoggingScript(
        "[ \"$1\" = /d:last ] || exit 0\n"
        "case \"$(cat \"$0.mode\" 2>/dev/null)\" in\n"
        "mb) yes 'a line of text of a megabyte answer' | head -c 1048576;;\n"
        "nothing) ;;\n"
        "forever) printf 'partial\\n'; sleep 60 & echo $! > \"$0.pid\"; wait;;\n"
        "*) cat \"$0.answer\";;\n"
        "esac\n"));
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // Writes a file beside the tool that its next start reads. Without a ".mode" file the tool
  // prints ".answer"; once a mode is written it holds until it is replaced.
  void SetTool(const char* Suffix, const QByteArray& Text) {
    QFile file(Tool + QLatin1String(Suffix));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Text);
  }
  QStringList LeftLines() const {
    QStringList lines;
    for (int i = 0; i < Form.Ui.RevkeepLeftFileListBox->count(); ++i) lines << Form.Ui.RevkeepLeftFileListBox->item(i)->text();
    return lines;
  }
  // The tool's calls that add notes so far (the tool is waited for).
  std::vector<QStringList> Inserts() {
    std::vector<QStringList> inserts;
    for (const QStringList& call : Calls(0))
      if (call.value(2) == QStringLiteral("/insert")) inserts.push_back(call);
    return inserts;
  }
  // "Add to Revkeep..." through its menu item, the note dialog answered by Step.
  void AddNote(const std::function<void(TRevkeepForm&)>& Step) {
    // The dialog is modal and runs inside Trigger, so its answer has to be registered beforehand.
    TScriptedDialogs dialogs;
    dialogs.Expect([&](QDialog* Dialog) { Step(*static_cast<TRevkeepForm*>(Dialog)); });
    Trigger("AddToRevkeep1");
  }

  QString Drive;
  QString Tool;
};

TEST_F(RevkeepTest, WithoutTheToolTheCommandIsHiddenAndNoLinesAreShown) {
  SetTool(".answer", "r 1.1 a note\n");
  // A location that does not name "Zendrel" forgets a tool found before.
  Select({QStringLiteral("x.cpp")});
  EXPECT_EQ(LeftLines(), QStringList({QStringLiteral("r 1.1 a note")}));
  Left = Folder(QStringLiteral("L")).chopped(1);
  Right = Folder(QStringLiteral("R")).chopped(1);
  Compare();
  EXPECT_TRUE(Form.ExternalPrograms.gsRevkeepProg.isEmpty());
  Select({QStringLiteral("left-only.txt")});
  EXPECT_FALSE(Item("AddToRevkeep1")->Action()->isVisible());
  EXPECT_TRUE(Form.Ui.RevkeepLeftFileListBox->isHidden());
  EXPECT_EQ(Form.Ui.RevkeepLeftFileListBox->count(), 0);
  EXPECT_TRUE(Form.OptionsFormWindow()->EditInitials->isHidden());
  // Named, but not found: the same.
  QFile::remove(Tool);
  Left = Folder(QStringLiteral("zendrel-L")).chopped(1);
  Right = Folder(QStringLiteral("ZenDrel-R")).chopped(1);
  Compare();
  EXPECT_TRUE(Form.ExternalPrograms.gsRevkeepProg.isEmpty());
  Select({QStringLiteral("m1.cpp")});
  EXPECT_FALSE(Item("AddToRevkeep1")->Action()->isVisible());
  EXPECT_TRUE(Form.Ui.RevkeepLeftFileListBox->isHidden());
  PressKey(Form.Ui.ListView1, Qt::Key_H, Qt::ControlModifier);
  EXPECT_TRUE(Inserts().empty());
}

TEST_F(RevkeepTest, TheNewestNoteIsShownWholeWithItsTabsExpanded) {
  EXPECT_EQ(Form.ExternalPrograms.gsRevkeepProg, Tool);
  EXPECT_FALSE(Form.OptionsFormWindow()->EditInitials->isHidden());
  // 3000 bytes: tabs in columns 1, 8 and 9, filler lines, trailing line breaks.
  QByteArray answer = "\tone\n1234567\ttwo\n12345678\tthree\n";
  // Tabs go to the next multiple of eight columns: at the start of a line that is 8 blanks, after
  // "1234567" only 1, and after "12345678" another 8.
  QStringList expected = {QStringLiteral("        one"), QStringLiteral("1234567 two"), QStringLiteral("12345678        three")};
  for (int i = 0; answer.size() < 2900; ++i) {
    const QByteArray line = "line " + QByteArray::number(i) + " of a long note";
    answer += line + '\n';
    expected << QString::fromUtf8(line);
  }
  // Fills the answer up to exactly 3000 bytes, the 4 being the two line breaks that follow. The
  // loop stops between 2900 and 2923 bytes, so this line is never empty. The line breaks at the
  // end must not show up as empty lines in the list.
  const QByteArray last(3000 - 4 - answer.size(), 'z');
  answer += last + "\r\n\r\n";
  expected << QString::fromUtf8(last);
  ASSERT_EQ(answer.size(), 3000);
  SetTool(".answer", answer);
  Select({QStringLiteral("x.cpp")});
  EXPECT_EQ(LeftLines(), expected);
  EXPECT_TRUE(Form.Ui.RevkeepLeftFileListBox->isVisibleTo(&Form));
  EXPECT_TRUE(Form.Ui.RevkeepRightFileListBox->isHidden());
  // The read: three argv elements after the tool.
  EXPECT_EQ(Calls(0).back(), QStringList({QStringLiteral("Revkeep"), QStringLiteral("/d:last"), QStringLiteral("/compact"),
                                          Left + QStringLiteral("/x.cpp")}));
}

TEST_F(RevkeepTest, AToolThatPrintsAMegabyteNothingOrNeverEnds) {
  // The limit is 3 seconds, the tool sleeps for 60 and the check allows 30, so a read that ignored
  // its limit would be noticed.
  Form.ExternalPrograms.RevkeepReadLimitMs = 3000;
  SetTool(".mode", "mb");
  Select({QStringLiteral("m1.cpp")});
  QStringList lines = LeftLines();
  // Each line takes 35 characters and a line break, 36 bytes. 1048576 / 36 is 29127 with 4 bytes
  // left over, which form the last, cut line "a li"; hence the + 1.
  ASSERT_EQ(lines.size(), 1048576 / 36 + 1);
  EXPECT_EQ(lines.first(), QStringLiteral("a line of text of a megabyte answer"));
  EXPECT_EQ(lines.last(), QStringLiteral("a li"));

  SetTool(".mode", "nothing");
  // A different row for each mode, so that each selection brings a fresh read.
  Select({QStringLiteral("m2.cpp")});
  EXPECT_TRUE(LeftLines().isEmpty());
  EXPECT_TRUE(Form.Ui.RevkeepLeftFileListBox->isHidden());

  SetTool(".mode", "forever");
  QElapsedTimer waited;
  waited.start();
  Select({QStringLiteral("m3.cpp")});
  EXPECT_LT(waited.elapsed(), 30000) << "the read waited for the tool, which never ends";
  // Unlike a converter's half text, what the tool printed before it was stopped is kept and shown.
  EXPECT_EQ(LeftLines(), QStringList({QStringLiteral("partial")}));
  QFile pid(Tool + QStringLiteral(".pid"));
  ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
  const pid_t sleeper = pid_t(pid.readAll().trimmed().toInt());
  ASSERT_GT(sleeper, 0);
  EXPECT_TRUE(ProcessEnds(sleeper));
}

TEST_F(RevkeepTest, AToolThatCannotStartIsReportedOnceForTheRow) {
  // The scan has already found the tool, so it counts as present but can no longer be started.
  // Without any execute bit this holds for root too.
  QFile(Tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  {
    TScriptedBoxes boxes;
    boxes.Expect(QStringLiteral("Unable to extract line of Revkeep\r\n\r\n[function: LastRevkeepLineToPipe]\r\n\r\n"));
    Select({QStringLiteral("x.cpp")});
    Select({QStringLiteral("x.cpp")});  // the same row again: no second box
  }
  EXPECT_TRUE(Form.Ui.RevkeepLeftFileListBox->isHidden());
  // The rest of the refresh was done: the row's commands are on.
  EXPECT_TRUE(Item("Edit1")->Action()->isEnabled());
}

TEST_F(RevkeepTest, AddToRevkeepGivesTheNoteToTheToolForEverySelectedFile) {
  Select({QStringLiteral("x.cpp"), QStringLiteral("z.h")});
  ASSERT_TRUE(Item("AddToRevkeep1")->Action()->isVisible());
  AddNote([](TRevkeepForm& D) {
    EXPECT_EQ(D.windowTitle(), QStringLiteral("Enter Revkeep text"));
    Retype(D.ComboBoxRevkeepText, QStringLiteral("fixed the \"big\" bug"));
    D.OKBtn->click();
  });
  std::vector<QStringList> inserts = Inserts();
  // The note is a single element, quotes and all, and the initials "jd" come from the form's
  // options. The rows are handled in list order, names descending, so z.h comes before x.cpp. Each
  // insert names the side that has the file: right for z.h, left for x.cpp.
  const auto call = [&](const QString& Note, const QString& File) {
    return QStringList({QStringLiteral("Revkeep"), QStringLiteral("/compact"), QStringLiteral("/insert"), QStringLiteral("jd"), Note, File});
  };
  const QString note = QStringLiteral("fixed the \"big\" bug");
  EXPECT_EQ(inserts, std::vector<QStringList>({call(note, Right + QStringLiteral("/z.h")), call(note, Left + QStringLiteral("/x.cpp"))}));
  EXPECT_EQ(Form.FileCommandDialogs.RevkeepForm.ComboBoxRevkeepText, QStringList({note}));

  // The note shown again, unchanged, is not put in the list again; a row newer on the left adds
  // to the left file (through the shortcut this time).
  QFile::remove(Log);
  ShowActive(&Form);  // back from the dialog
  Select({QStringLiteral("y.pas")});
  TScriptedDialogs dialogs;
  dialogs.Expect([&](QDialog* Dialog) {
    auto* form = static_cast<TRevkeepForm*>(Dialog);
    EXPECT_EQ(form->ComboBoxRevkeepText->currentText(), note);
    form->OKBtn->click();
  });
  PressKey(Form.Ui.ListView1, Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(Inserts(), std::vector<QStringList>({call(note, Left + QStringLiteral("/y.pas"))}));
  EXPECT_EQ(Form.FileCommandDialogs.RevkeepForm.ComboBoxRevkeepText, QStringList({note}));

  // An edited note goes first; Cancel adds nothing.
  QFile::remove(Log);
  AddNote([](TRevkeepForm& D) {
    Retype(D.ComboBoxRevkeepText, QStringLiteral("second"));
    D.OKBtn->click();
  });
  EXPECT_EQ(Form.FileCommandDialogs.RevkeepForm.ComboBoxRevkeepText, QStringList({QStringLiteral("second"), note}));
  AddNote([](TRevkeepForm& D) {
    Retype(D.ComboBoxRevkeepText, QStringLiteral("never added"));
    D.CancelBtn->click();
  });
  // The cancelled note appears neither among the calls nor in the list, which still holds the
  // newest note first.
  EXPECT_EQ(Inserts(), std::vector<QStringList>({call(QStringLiteral("second"), Left + QStringLiteral("/y.pas"))}));
  EXPECT_EQ(Form.FileCommandDialogs.RevkeepForm.ComboBoxRevkeepText, QStringList({QStringLiteral("second"), note}));

  // The earlier notes are kept in the settings at exit.
  Form.FormDestroy();
  // The settings are read back from the file that FormDestroy has just written. The numbering
  // follows the list, so UpdateText1 is the newest note.
  TRegistry reg(SettingsFileName());
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(RevkeepKey, false));
  EXPECT_EQ(reg.ReadString(QStringLiteral("UpdateText1")), QStringLiteral("second"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("UpdateText2")), note);
}

}  // namespace
