// The view commands from the controls a person uses, on a real comparison of two small trees
// with every status: the show-filter buttons, "H&ide Old Files", F8, the expand-all button, the
// splitter, type-ahead, the status line's double click, the list menu's opening, Print, Print
// Setup, Properties and Help Topics; and what the window shows after them (caption, labels).

#include "WindowFixture.h"
#include "compare/ResultListTexts.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ProgramVersion.h"
#include "mainwindow/AboutBox.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/ResultTreeModel.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <functional>

// The window system's key path that QTest uses too (exported by QtGui).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace {

// The time given to files meant to be equally old on both sides; the fixture adds 100 to it on the
// side that is to count as newer.
constexpr std::int64_t T0 = 1600000000;

// Hands one mouse event straight to Widget, past the window system, and returns once it is
// handled. At is in Widget's own coordinates. Buttons is what is held after the event, so a
// release passes NoButton. For an item view Widget must be the viewport, which is where such views
// take their mouse events.
void MouseAt(QWidget* Widget, QEvent::Type Type, const QPoint& At, Qt::MouseButtons Buttons) {
  const QPointF global = Widget->mapToGlobal(QPointF(At));
  QMouseEvent event(Type, QPointF(At), global, Qt::LeftButton, Buttons, {});
  QApplication::sendEvent(Widget, &event);
}

// Qt reports a double click as press, release, double-click, release: the second press arrives as
// the double-click event itself, so it is not sent as a press too.
void DoubleClick(QWidget* Widget) {
  const QPoint at = Widget->rect().center();
  MouseAt(Widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
  MouseAt(Widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
  MouseAt(Widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  MouseAt(Widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
  QApplication::processEvents();
}

// The keys go to the window and from there to whichever widget has the focus, so the caller must
// focus Widget first, in a window already shown.
void TypeText(QWidget* Widget, const QString& Text) {
  QWindow* window = Widget->window()->windowHandle();
  for (QChar c : Text) {
    // Qt's key codes for Latin letters are those of the capitals: "s" is sent as Key_S with the
    // text "s". This holds for plain letters and digits, not for every character.
    const int key = c.toUpper().unicode();
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
  }
  QApplication::processEvents();
}

// Runs Answer on the next modal dialog of class T once it is open.
template <class T>
void WhenModalOpens(std::function<void(T*)> Answer) {
  // The poll lives on the heap because this function returns before the dialog opens. The lambda
  // holds the pointer too, so that it can hand itself to the next timer.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [Answer, poll] {
    // This runs inside the dialog's own event loop while the command that opened it is still
    // waiting, so the poll must be armed before that command is triggered. A modal window of
    // another class is left alone and looked at again 20 ms later; after one answer the polling
    // ends.
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      Answer(dialog);
      return;
    }
    QTimer::singleShot(20, *poll);
  };
  QTimer::singleShot(20, *poll);
}

// The real form with the two steps that would open windows replaced by records: a test reads what
// was asked for and sets what the desktop is said to answer.
class TCountingForm : public TInteractiveForm {
 public:
  using TInteractiveForm::TInteractiveForm;
  int FtpDetailsShown = 0;
  QStringList PropertiesAskedFor;
  // While false, the Properties command falls back to its message box; true stands for a desktop
  // that showed the window itself.
  bool DesktopHasProperties = false;

 protected:
  void ShowFtpDetailsDlg() override { ++FtpDetailsShown; }
  bool ShowItemProperties(const QStringList& Files) override {
    // Keeps the files of the latest request only, in the order the form passed them.
    PropertiesAskedFor = Files;
    return DesktopHasProperties;
  }
};

// Each test starts with a finished comparison of the two trees, the root selected and the window
// idle. The constructor does this work, where ASSERT macros cannot be used because they return
// from the function; that is why Compare reports with EXPECT.
class ViewCommandsTest : public TWindowTest {
 protected:
  ViewCommandsTest() {
    ShowStarted(Form);
    // The last character is cut off because the paths below bring their own slash.
    Left = Folder(QStringLiteral("L")).chopped(1);
    Right = Folder(QStringLiteral("R")).chopped(1);
    for (const QString& side : {Left, Right}) {
      WriteFile(side + QStringLiteral("/same-a.txt"), "same", T0);
      WriteFile(side + QStringLiteral("/same-b.txt"), "same", T0);
      // Folder takes a path relative to the test's folder. With Dir at /tmp/x (6 characters) and a
      // side of /tmp/x/L, mid(7) leaves "L", and L/deep/deeper is made before the file is written
      // into it.
      Folder(side.mid(Dir.path().size() + 1) + QStringLiteral("/deep/deeper"));
      WriteFile(side + QStringLiteral("/deep/deeper/same.txt"), "same", T0);
    }
    WriteFile(Left + QStringLiteral("/left-only.txt"), "l", T0);
    WriteFile(Right + QStringLiteral("/right-only.txt"), "r", T0);
    // Both texts are three bytes long, so the sizes agree and the 100 added to the time decides
    // which side is newer.
    WriteFile(Left + QStringLiteral("/newer-left.txt"), "new", T0 + 100);
    WriteFile(Right + QStringLiteral("/newer-left.txt"), "old", T0);
    WriteFile(Left + QStringLiteral("/newer-right.txt"), "old", T0);
    WriteFile(Right + QStringLiteral("/newer-right.txt"), "new", T0 + 100);
    // Equal times but 5 against 11 bytes: different, with neither side newer. No show button
    // covers this status, so the file stays listed when all of them are off.
    WriteFile(Left + QStringLiteral("/differs.txt"), "short", T0);
    WriteFile(Right + QStringLiteral("/differs.txt"), "longer text", T0);
    // The only change below the root. It makes deep a stop for F8, while deep/deeper holds
    // identical files only and is passed over.
    WriteFile(Left + QStringLiteral("/deep/changed.txt"), "l", T0);
    Compare(Left, Right);
  }

  // The roots are set before UpdateNodeNames and the click, so that the scan starts from them. The
  // scan needs the event loop, so events are served until the form is idle again.
  void Compare(const QString& L, const QString& R) {
    Form.Side(true).TypedRoot = L;
    Form.Side(false).TypedRoot = R;
    Form.ScanStart.UpdateNodeNames();
    Form.Ui.ButtonStartScan->click();
    EXPECT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; })) << "the window stays busy";
    // Timer1's tick brings the buttons' states, as a moment after the scan.
    EXPECT_TRUE(ServeEventsUntil([&] { return !Form.Ui.Timer1->isActive(); }));
    QApplication::processEvents();
  }

  // Sorted, so that the expected lists do not depend on the column the list is sorted by.
  QStringList Names() const {
    QStringList names = ListedNames(Form);
    names.sort();
    return names;
  }

  TTreeNode* Root() const { return Form.Result.TreeView1.Items.GetFirstNode(); }
  // Looks at direct children only and compares the whole text; gives nullptr when none matches, so
  // callers check the result before using it.
  TTreeNode* Child(TTreeNode* Node, const QString& Text) const {
    for (TTreeNode* child = Node->getFirstChild(); child; child = child->getNextSibling())
      if (child->Text == Text) return child;
    return nullptr;
  }
  // Selects a node by a real click rather than through the selection model, so the view's own
  // mouse handling is tested too. Scrolling comes first because visualRect is in viewport
  // coordinates, which move with it.
  void ClickNode(TTreeNode* Node) {
    auto* model = static_cast<TResultTreeModel*>(Form.Ui.TreeView1->model());
    const QModelIndex index = model->IndexOf(Node);
    Form.Ui.TreeView1->scrollTo(index);
    const QPoint at = Form.Ui.TreeView1->visualRect(index).center();
    MouseAt(Form.Ui.TreeView1->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    MouseAt(Form.Ui.TreeView1->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    QApplication::processEvents();
  }
  TMenuItem* Item(const char* Name) const { return Form.findChild<TMenuItem*>(QLatin1String(Name)); }

  QString Left;
  QString Right;
  // Declared last, so it is destroyed first, while the paths and the base fixture still exist.
  TCountingForm Form{{}, true};
};

// Switches identical files on, then all five filters off one by one, checking the list and the
// button's picture at each step.
TEST_F(ViewCommandsTest, TheShowButtonsRevealAndHideTheirFiles) {
  ASSERT_EQ(Form.Result.TreeView1.Selected, Root());
  // Identical files are hidden at first; one click on their button shows them.
  EXPECT_FALSE(Names().contains(QStringLiteral("same-a.txt")));
  // Clicking a disabled button does nothing, so this stops the test here instead of letting it
  // fail later for an unclear reason.
  ASSERT_TRUE(Form.Ui.TBShowNormal->isEnabled());
  Form.Ui.TBShowNormal->click();
  EXPECT_TRUE(Form.ShowFlags.gbShowNormal);
  EXPECT_TRUE(Names().contains(QStringLiteral("same-a.txt")));
  EXPECT_TRUE(Names().contains(QStringLiteral("same-b.txt")));

  struct TCase {
    QToolButton* Button;
    const char* Name;
  };
  // The order matters: TBShowNormal comes last, so its click is the one that turns off the last
  // filter and brings the warning that all files will be hidden.
  const TCase cases[] = {{Form.Ui.TBShowLeftOnly, "left-only.txt"},
                         {Form.Ui.TBShowLeftNewer, "newer-left.txt"},
                         {Form.Ui.TBShowRightNewer, "newer-right.txt"},
                         {Form.Ui.TBShowRightOnly, "right-only.txt"},
                         {Form.Ui.TBShowNormal, "same-a.txt"}};
  for (const TCase& c : cases) {
    ASSERT_TRUE(c.Button->isEnabled()) << c.Name;
    EXPECT_TRUE(Names().contains(QLatin1String(c.Name))) << c.Name;
    // Icons cannot be compared with each other, so their 16 x 16 pixels are. The picture must
    // change with the state, whatever it shows.
    const QImage shown = c.Button->icon().pixmap(16, 16).toImage();
    if (c.Button == Form.Ui.TBShowNormal) {
      TScriptedBoxes boxes;
      boxes.Expect(QStringLiteral("This will hide all files!"));
      c.Button->click();
    } else {
      c.Button->click();
    }
    EXPECT_FALSE(Names().contains(QLatin1String(c.Name))) << c.Name;
    EXPECT_NE(c.Button->icon().pixmap(16, 16).toImage(), shown) << c.Name;
  }
  // With every filter off only the file that differs with neither side newer stays.
  EXPECT_EQ(Names(), QStringList{QStringLiteral("differs.txt")});
  // One filter on again adds just its own file to the one that no filter hides.
  Form.Ui.TBShowLeftOnly->click();
  EXPECT_EQ(Names(), QStringList({QStringLiteral("differs.txt"), QStringLiteral("left-only.txt")}));
}

// The setting starts off. The first click turns it on and No refuses only the new scan, not the
// setting; the second click turns it off again and Yes lets the scan run.
TEST_F(ViewCommandsTest, HideOldFilesAsksToRescanAndKeepsTheSettingOnNo) {
  ASSERT_TRUE(Form.Ui.CheckBoxHideOldFiles->isEnabled());
  {
    TScriptedBoxes boxes;
    boxes.Expect(QStringLiteral("Restart the scan?"), IDNO);
    Form.Ui.CheckBoxHideOldFiles->click();
  }
  EXPECT_TRUE(Form.ViewSettings.gbHideOldFiles);
  EXPECT_TRUE(Form.Ui.CheckBoxHideOldFiles->isChecked());
  {
    TScriptedBoxes boxes;
    boxes.Expect(QStringLiteral("Restart the scan?"), IDYES);
    Form.Ui.CheckBoxHideOldFiles->click();
  }
  EXPECT_FALSE(Form.ViewSettings.gbHideOldFiles);
  EXPECT_EQ(Form.Ui.StatusPanelText->text(), QStringLiteral(" Ready"));
}

TEST_F(ViewCommandsTest, F8WalksTheChangedDirectoriesAndTheLabelsFollow) {
  // The caption names both folders from the scan on, without a resize.
  // (shortened to the window's width)
  const QString caption = Form.windowTitle();
  // Only the fixed parts are compared, since the middle of a long path may be shortened: the start
  // up to the first slash, the end of the left path, and the end of the right one.
  EXPECT_TRUE(caption.startsWith(QStringLiteral("Forvik :: Comparing \"/")) && caption.contains(QStringLiteral("L\" and \"")) &&
              caption.endsWith(QStringLiteral("/R\"")))
      << caption.toStdString();
  EXPECT_EQ(Form.Ui.BothDirLabel->text(), QStringLiteral("."));
  ASSERT_TRUE(Item("ViewNextChange1")->EffectivelyEnabled());
  TTreeNode* deep = Child(Root(), QStringLiteral("deep"));
  ASSERT_NE(deep, nullptr);
  Form.Ui.ListView1->setFocus();
  // From the root the next directory with changes is deep, for its left-only changed.txt. The next
  // F8 skips deep/deeper, where all is identical, and comes round to the root.
  PressKey(Form.Ui.ListView1, Qt::Key_F8);
  EXPECT_EQ(Form.Result.TreeView1.Selected, deep);
  EXPECT_EQ(Form.Ui.BothDirLabel->text(), QStringLiteral("./deep"));
  EXPECT_EQ(Names(), QStringList{QStringLiteral("changed.txt")});
  // Round from the top: the root holds changes of its own.
  PressKey(Form.Ui.ListView1, Qt::Key_F8);
  EXPECT_EQ(Form.Result.TreeView1.Selected, Root());
  EXPECT_EQ(Form.Ui.BothDirLabel->text(), QStringLiteral("."));
  // A click on a node moves the label too.
  Form.Ui.TreeView1->expand(static_cast<TResultTreeModel*>(Form.Ui.TreeView1->model())->IndexOf(Root()));
  // The root is selected at this point, so the label can only change through the click.
  ClickNode(deep);
  EXPECT_EQ(Form.Ui.BothDirLabel->text(), QStringLiteral("./deep"));
}

TEST_F(ViewCommandsTest, TheExpandAllButtonOpensAndClosesTheWholeTree) {
  auto* model = static_cast<TResultTreeModel*>(Form.Ui.TreeView1->model());
  TTreeNode* deep = Child(Root(), QStringLiteral("deep"));
  // Without a child of its own, deep would have nothing to open and the checks below would say
  // little.
  ASSERT_TRUE(deep && deep->getFirstChild());
  ASSERT_TRUE(Form.Ui.tbFullCollapse->isEnabled());
  Form.Ui.tbFullCollapse->click();
  EXPECT_TRUE(Form.Ui.tbFullCollapse->isChecked());
  EXPECT_TRUE(Form.Ui.TreeView1->isExpanded(model->IndexOf(Root())));
  EXPECT_TRUE(Form.Ui.TreeView1->isExpanded(model->IndexOf(deep)));
  Form.Ui.tbFullCollapse->click();
  EXPECT_FALSE(Form.Ui.tbFullCollapse->isChecked());
  // Closing the whole tree still leaves the root open, so its direct children stay in sight; only
  // the levels below it fold.
  EXPECT_TRUE(Form.Ui.TreeView1->isExpanded(model->IndexOf(Root())));
  EXPECT_FALSE(Form.Ui.TreeView1->isExpanded(model->IndexOf(deep)));
}

TEST_F(ViewCommandsTest, MovingTheSplitterResizesTheScanTimePanel) {
  // Handle 1 lies between the first and second widgets; a splitter's handle 0 is always hidden.
  QSplitterHandle* handle = Form.Ui.Splitter1->handle(1);
  const int before = Form.Ui.Panel13->width();
  const QPoint at = handle->rect().center();
  MouseAt(handle, QEvent::MouseButtonPress, at, Qt::LeftButton);
  // The move must carry the left button as held, because a splitter handle ignores moves without
  // it.
  MouseAt(handle, QEvent::MouseMove, at + QPoint(60, 0), Qt::LeftButton);
  MouseAt(handle, QEvent::MouseButtonRelease, at + QPoint(60, 0), Qt::NoButton);
  QApplication::processEvents();
  // If the drag had moved nothing, the sum below could hold from the earlier layout and prove
  // nothing.
  ASSERT_GT(Form.Ui.Panel13->width(), before);
  // The panel gets half of what the toolbar leaves, less 2. With widths of 500 and 100 that is 400
  // / 2 - 2 = 198; the division drops a remainder, so 501 gives 198 too.
  EXPECT_EQ(Form.Ui.Panel15->width(), (Form.Ui.Panel13->width() - Form.Ui.ToolBar4->width()) / 2 - 2);
}

TEST_F(ViewCommandsTest, TypingInTheListFindsNamesWhateverColumnHasTheFocus) {
  // Brings same-a.txt and same-b.txt into the list; the search for "sa" needs them.
  Form.Ui.TBShowNormal->click();
  Form.RunCommand([this] { Form.View.ListView1ColumnClick(VisualListColumn(lcName, false)); });
  TKesSortListView* list = Form.Ui.ListView1;
  list->setFocus();
  list->setCurrentIndex(list->model()->index(0, 1));  // the size column
  const int name = VisualListColumn(lcName, false);
  // Keys typed together make one word however slowly they come; with no interval at all, the
  // next key after a pause starts a new word.
  const int interval = QApplication::keyboardInputInterval();
  // With an hour between keys allowed, "s" and "a" make one word even on a slow machine. Sorted by
  // name, the first match is same-a.txt.
  QApplication::setKeyboardInputInterval(3600 * 1000);
  TypeText(list, QStringLiteral("sa"));
  EXPECT_EQ(list->currentIndex().sibling(list->currentIndex().row(), name).data().toString(), QStringLiteral("same-a.txt"));
  // The search moves the selection along instead of adding to it.
  EXPECT_EQ(Form.View.ListView1.SelCount(), 1);
  QApplication::setKeyboardInputInterval(0);
  QElapsedTimer pause;
  pause.start();
  // Waits until the clock has moved at least one millisecond, so that the pause exceeds the
  // interval of 0. Otherwise "R" could be added to "sa" and find nothing.
  WaitUntil([&] { return pause.elapsed() > 0; });
  TypeText(list, QStringLiteral("R"));
  // The interval belongs to the whole application, which the tests share, so it is put back before
  // the check.
  QApplication::setKeyboardInputInterval(interval);
  // A capital R finds right-only.txt: case does not count in the search.
  EXPECT_EQ(list->currentIndex().sibling(list->currentIndex().row(), name).data().toString(), QStringLiteral("right-only.txt"));
}

TEST_F(ViewCommandsTest, TheStatusLineDoubleClickShowsTheTranscriptOnlyWhenThereIsOne) {
  DoubleClick(Form.Ui.StatusPanelText);
  EXPECT_EQ(Form.FtpDetailsShown, 0);
  // The transcript counts as present once this flag is set. From then on both the status text and
  // the panel react to a double click, hence 2.
  Form.StoredDialogs.FtpDetailsDlg.LeftDisplayMemo.Visible = true;
  DoubleClick(Form.Ui.StatusPanelText);
  DoubleClick(Form.Ui.StatusPanel);
  EXPECT_EQ(Form.FtpDetailsShown, 2);
}

TEST_F(ViewCommandsTest, TheListMenuOpensWithTheCountsOfTheSelection) {
  // With the timer stopped and the text cleared in the form's record and in the label, the counts
  // seen below can only come from the opening of the menu.
  Form.Ui.Timer1->stop();
  Form.StatusBar1.Panels[1].Text.clear();
  Form.Ui.StatusBarPanels[1]->clear();
  QMenu* menu = Form.Ui.PopupMenu1->SubMenu();
  // popup returns at once, unlike exec, so the test can go on and close the menu itself.
  menu->popup(Form.Ui.ListView1->mapToGlobal(QPoint(10, 10)));
  QApplication::processEvents();
  menu->hide();
  EXPECT_TRUE(Form.Ui.StatusBarPanels[1]->text().startsWith(QStringLiteral("Left Only: 1, Left Newer: 1")))
      << Form.Ui.StatusBarPanels[1]->text().toStdString();
}

TEST_F(ViewCommandsTest, PrintPutsTheWindowOnAPageAndPrintSetupOpensThePageDialog) {
  const QString pdf = Dir.path() + QStringLiteral("/window.pdf");
  // Printing into a PDF file needs no printer and leaves a result that can be read back.
  Form.Printer()->setOutputFormat(QPrinter::PdfFormat);
  Form.Printer()->setOutputFileName(pdf);
  bool setupShown = false;
  WhenModalOpens<QPageSetupDialog>([&setupShown](QPageSetupDialog* Dialog) {
    setupShown = true;
    Dialog->accept();
  });
  // Blocks until the dialog is closed, so the answer is armed above, and the flag it captures by
  // reference is still alive when it runs.
  Item("FilePrintSetup1")->Action()->trigger();
  EXPECT_TRUE(setupShown);

  WhenModalOpens<QPrintDialog>([](QPrintDialog* Dialog) { Dialog->accept(); });
  Item("FilePrint1")->Action()->trigger();
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no PDF was printed";
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // Counts page objects. The character after "/Page" is part of each pattern so that the page
  // tree's "/Type /Pages" is not counted as a page.
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);

  // Cancel prints nothing.
  QFile::remove(pdf);
  WhenModalOpens<QPrintDialog>([](QPrintDialog* Dialog) { Dialog->reject(); });
  Item("FilePrint1")->Action()->trigger();
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(ViewCommandsTest, PropertiesAskTheDesktopForBothFilesOrSayThereIsNone) {
  Form.Ui.TBShowNormal->click();
  TKesSortListView* list = Form.Ui.ListView1;
  // Unlike Names(), this keeps the list's own order, because the position of a name is used as its
  // row.
  const QStringList names = [this] {
    QStringList all;
    const QAbstractItemModel* model = Form.Ui.ListView1->model();
    for (int row = 0; row < model->rowCount(); ++row) all << Form.View.ListItemText(row, lcName);
    return all;
  }();
  const int row = names.indexOf(QStringLiteral("same-a.txt"));
  ASSERT_GE(row, 0);
  // Selects the whole row and drops any earlier selection, so the command sees exactly one item.
  list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  {
    TScriptedBoxes boxes;
    boxes.Expect(QStringLiteral("no properties window"));
    Item("Properties1")->Action()->trigger();
  }
  // An item on both sides asks for two files, the left one first.
  EXPECT_EQ(Form.PropertiesAskedFor,
            QStringList({Left + QStringLiteral("/same-a.txt"), Right + QStringLiteral("/same-a.txt")}));
  Form.DesktopHasProperties = true;
  Item("Properties1")->Action()->trigger();  // no box
}

// The help page the build puts beside the program shows every location form with an example and
// names every switch the command line takes.
TEST(HelpPage, ShowsEveryLocationFormAndEverySwitch) {
  // Reads the page from the source tree and needs no window, so this is a plain TEST without the
  // fixture.
  QFile page(QStringLiteral(FORVIK_SOURCE_DIR "/resources/Forvik.html"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll());
  for (const char* form : {"<code>/home/", "<code>//nas/", "<code>ftp://", "<code>sftp://", "<code>dav://",
                           "<code>zip://", "<code>rar://", ".kvb</code>"})
    EXPECT_TRUE(text.contains(QLatin1String(form))) << "no example of " << form;
  // Each name is looked for with its dash, so the bare word in running text does not count as a
  // description.
  for (const char* name : {"TIMESTAMP", "SIZE", "ATTRIBUTE", "CONTENT", "SINGLETHREADED", "SUMMARY", "QUIT_WHEN_CLEAN",
                           "QUIT_WITH_CONFIRMATION", "NOGUI", "LOGSTATUS", "SNAPSHOT", "PROFILE",
                           "SYNCHRONIZE_LEFT_TO_RIGHT", "SYNCHRONIZE_RIGHT_TO_LEFT", "KEEP_RECENT", "SYNCHRONIZE_TWO_WAY",
                           "COPY_LEFT_TO_RIGHT", "COPY_RIGHT_TO_LEFT", "BACKUP"})
    EXPECT_TRUE(text.contains(QLatin1String("-") + QLatin1String(name))) << "switch " << name << " not described";
}

TEST_F(ViewCommandsTest, HelpTopicsSaysWhereItLookedWhenThereIsNoHelpPage) {
  // Both folders are made but hold no page. HelpFile then keeps the bare name, and the command's
  // box names the page's place beside the program.
  Form.View.LocateHelpFile(Folder(QStringLiteral("cwd")).chopped(1), Folder(QStringLiteral("program")).chopped(1));
  EXPECT_EQ(Form.View.HelpFile, QStringLiteral("Forvik.html"));
  {
    TScriptedBoxes boxes;
    boxes.Expect(Dir.path() + QStringLiteral("/program/Forvik.html"));
    Item("HelpTopics1")->Action()->trigger();
  }
  // The first place that holds the page wins: the current folder's Help folder before the program's.
  Folder(QStringLiteral("program/Help"));
  Folder(QStringLiteral("cwd/Help"));
  WriteFile(Dir.path() + QStringLiteral("/program/Forvik.html"), "p", T0);
  Form.View.LocateHelpFile(Dir.path() + QStringLiteral("/cwd"), Dir.path() + QStringLiteral("/program"));
  // The Help folders exist but are empty: a folder alone does not count, only the page in it.
  EXPECT_EQ(Form.View.HelpFile, Dir.path() + QStringLiteral("/program/Forvik.html"));
  WriteFile(Dir.path() + QStringLiteral("/cwd/Help/Forvik.html"), "c", T0);
  Form.View.LocateHelpFile(Dir.path() + QStringLiteral("/cwd"), Dir.path() + QStringLiteral("/program"));
  // The page beside the program is still there, so this shows the order of the search and not just
  // that a page is found.
  EXPECT_EQ(Form.View.HelpFile, Dir.path() + QStringLiteral("/cwd/Help/Forvik.html"));
}

// The page beside the program shows every status icon the tree and the list use, the "?" of a
// folder not compared included, each from a picture that lies beside it.
TEST_F(ViewCommandsTest, TheHelpPageExplainsEveryStatusIcon) {
  const QString folder = QFileInfo(QStringLiteral(FORVIK_BINARY)).absolutePath();
  QFile page(folder + QStringLiteral("/Forvik.html"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll());
  for (int image : {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 28}) {
    // The number is padded to two digits: 1 gives images/list1-01.png and 28 gives
    // images/list1-28.png.
    const QString picture = QStringLiteral("images/list1-%1.png").arg(image, 2, 10, QChar(u'0'));
    EXPECT_TRUE(text.contains(QStringLiteral("src=\"") + picture)) << image;
    // The page names its pictures relative to itself, so each must lie under the program's folder
    // as well as be mentioned.
    EXPECT_TRUE(QFile::exists(folder + u'/' + picture)) << image;
  }
  EXPECT_TRUE(text.contains(QStringLiteral("could not be listed")));
}

TEST_F(ViewCommandsTest, TheViewPrintHelpAndPropertiesItemsAreLive) {
  for (const char* name : {"FilePrint1", "FilePrintSetup1", "ViewNextChange1", "ViewRefresh1", "HelpTopics1", "HelpAbout1",
                           "OptionsViewsettingsfile1", "Properties1", "SelectAll1"})
    EXPECT_TRUE(Item(name)->EffectivelyEnabled()) << name;
  for (QToolButton* button : {Form.Ui.TBShowLeftOnly, Form.Ui.TBShowLeftNewer, Form.Ui.TBShowNormal,
                              Form.Ui.TBShowRightNewer, Form.Ui.TBShowRightOnly, Form.Ui.tbFullCollapse,
                              Form.Ui.TBExploreLeft, Form.Ui.TBExploreRight})
    EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
  // The copy and delete buttons are built and say what they do.
  EXPECT_TRUE(Form.Ui.TBCopyLeftToRight->isEnabled());
  // Only the start of the hint is fixed here; what follows it is left open.
  EXPECT_TRUE(Form.Ui.TBCopyLeftToRight->toolTip().startsWith(QStringLiteral("Copy new files from ")));
  EXPECT_TRUE(Form.Ui.TBDeleteLeft->isEnabled());
  EXPECT_TRUE(Form.Ui.TBDeleteLeft->toolTip().startsWith(QStringLiteral("Delete files only in ")));
}

TEST_F(ViewCommandsTest, TheWindowFitsItsScreenAndClipsNoFixedText) {
  const QRect area = Form.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(Form.frameGeometry())) << area.width() << "x" << area.height();
  EXPECT_TRUE(Form.Ui.StatusBar1->isVisible());
  for (QLabel* label : {Form.Ui.Label1, Form.Ui.Label2}) {
    const QString text = label == Form.Ui.Label1 ? QStringLiteral("Scan started:") : QStringLiteral("Scan time:");
    // Measured against the fixed text in the label's own font, so the check follows whatever font
    // the desktop gives.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(text)) << text.toStdString();
  }
  const QHeaderView* header = Form.Ui.ListView1->horizontalHeader();
  for (int column = 0; column < header->count(); ++column) {
    const QString text = Form.Ui.ListView1->model()->headerData(column, Qt::Horizontal).toString();
    // Strictly wider than the text, since a header section also needs room for its margins.
    EXPECT_GT(header->sectionSize(column), header->fontMetrics().horizontalAdvance(text)) << text.toStdString();
  }
  // On a screen 1024 pixels wide the counts in the status bar are whole.
  Form.resize(1024, Form.height());
  // Lets the layout follow the new size before the widths are read.
  QApplication::processEvents();
  // The first panel is left out; only the panels after it must show their text whole.
  for (QLabel* panel : Form.Ui.StatusBarPanels.mid(1))
    EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(panel->text())) << panel->text().toStdString();
  // The size columns hold the widest size text the list can show.
  const int sizeLeft = VisualListColumn(lcSizeLeft, false);
  EXPECT_GT(header->sectionSize(sizeLeft), Form.Ui.ListView1->fontMetrics().horizontalAdvance(QStringLiteral("1023.9  KB")));
}

TEST_F(ViewCommandsTest, TheAboutBoxShowsTheBuildsVersion) {
  TAboutBox box(&Form);
  // The space after the version is part of the comparison, so a version 1.2 would not pass for
  // 1.20.
  EXPECT_TRUE(box.lblVersion->text().startsWith(QStringLiteral("Version ") + ProgramVersion() + u' '))
      << box.lblVersion->text().toStdString();
}

}  // namespace
