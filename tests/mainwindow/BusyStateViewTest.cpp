// The busy state on the window: what entering it for a scan or a file operation turns off and
// on, Stop by Escape, Pause and Play, and leaving it; and a scan started with the Start button.

#include "WindowFixture.h"

#include "mainwindow/ForvikForm.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// Drives a real form that is shown first, because a Qt widget counts as visible only when its
// window is. Form is declared last in the class but is still constructed before the constructor
// body uses it, and each test gets a fresh one.
class BusyStateViewTest : public TWindowTest {
 protected:
  BusyStateViewTest() { ShowStarted(Form); }

  // What the busy state turns off, as one line per control: "name=on" / "name=off".
  QStringList BusyControls() {
    // The lists are compared as a whole, so the order here must match the strings passed to
    // Expected. A control also reads as off when only a parent of it is disabled. Popups,
    // PauseShown and PlayShown are not enabled states: the first is a flag of the form, the other
    // two tell visibility.
    QStringList states;
    auto add = [&](const char* Name, bool On) { states << QString::fromLatin1(Name) + (On ? "=on" : "=off"); };
    add("Panel5", Form.Ui.Panel5->isEnabled());
    add("ToolBar4", Form.Ui.ToolBar4->isEnabled());
    add("BothDirPanel", Form.Ui.BothDirPanel->isEnabled());
    add("LeftDirLabel", Form.Ui.LeftDirLabel->isEnabled());
    add("File1", Form.Ui.File1->Action()->isEnabled());
    add("Options1", Form.Ui.Options1->Action()->isEnabled());
    add("FileExit1", Form.Ui.FileExit1->EffectivelyEnabled());
    add("Popups", Form.PopupMenusAutoPopup);
    add("Escape", Form.Ui.CancelKey->isEnabled());
    add("Start", Form.Ui.ButtonStartScan->isEnabled());
    add("PauseShown", Form.Ui.PauseBitBtn->isVisible());
    add("PauseOn", Form.Ui.PauseBitBtn->isEnabled());
    add("PlayShown", Form.Ui.PlayBitBtn->isVisible());
    return states;
  }

  // Splits at every single space, so each piece of a literal that continues on the next line has
  // to end in exactly one; without it two entries would merge into one.
  static QStringList Expected(const QString& Line) { return Line.split(u' '); }

  TInteractiveForm Form{{}, true};
};

TEST_F(BusyStateViewTest, AScanTurnsStartIntoStopAndEscapeStopsIt) {
  Form.Ui.TreeView1->setFocus();
  // The state is entered directly and no scan is running. Nothing therefore answers the stop
  // request, and the form stays in the in-between state that is checked after Escape.
  Form.EnterBusyState(bsScanning);
  EXPECT_EQ(Form.Ui.ButtonStartScan->text(), QStringLiteral("&Stop (Esc)"));
  // Pause is shown during a scan but disabled; only a file operation enables it.
  EXPECT_EQ(BusyControls(), Expected("Panel5=off ToolBar4=off BothDirPanel=off LeftDirLabel=off File1=off "
                                     "Options1=off FileExit1=off Popups=off Escape=on Start=on "
                                     "PauseShown=on PauseOn=off PlayShown=off"));
  PressKey(&Form, Qt::Key_Escape);
  EXPECT_EQ(int(Form.gBusyState), int(bsStopRequested));
  EXPECT_TRUE(Form.FHaltNow);
  EXPECT_EQ(Form.Ui.ButtonStartScan->text(), QStringLiteral("Interrupting..."));
  // Disabled once the request is made, so Stop cannot be pressed a second time while the work
  // winds down.
  EXPECT_FALSE(Form.Ui.ButtonStartScan->isEnabled());
}

TEST_F(BusyStateViewTest, AFileOperationShowsPauseAndPlayResumesIt) {
  Form.EnterBusyState(bsFileOperation);
  EXPECT_EQ(BusyControls(), Expected("Panel5=off ToolBar4=off BothDirPanel=off LeftDirLabel=off File1=off "
                                     "Options1=off FileExit1=off Popups=off Escape=on Start=on "
                                     "PauseShown=on PauseOn=on PlayShown=off"));
  // Pause and Play take turns: just one of them is visible, and clicking it changes both the state
  // and which button is shown.
  Form.Ui.PauseBitBtn->click();
  EXPECT_EQ(int(Form.gBusyState), int(bsPaused));
  EXPECT_FALSE(Form.Ui.PauseBitBtn->isVisible());
  EXPECT_TRUE(Form.Ui.PlayBitBtn->isVisible());
  Form.Ui.PlayBitBtn->click();
  EXPECT_EQ(int(Form.gBusyState), int(bsFileOperation));
  EXPECT_TRUE(Form.Ui.PauseBitBtn->isVisible() && Form.Ui.PauseBitBtn->isEnabled());
  EXPECT_FALSE(Form.Ui.PlayBitBtn->isVisible());
  // Stop during a file operation asks for its interrupt.
  Form.Ui.ButtonStartScan->click();
  // A file operation goes to bsInterrupting, while a scan goes to bsStopRequested, so code that
  // asks whether a stop is pending has to consider both.
  EXPECT_EQ(int(Form.gBusyState), int(bsInterrupting));
  EXPECT_FALSE(Form.Ui.PauseBitBtn->isEnabled());
}

TEST_F(BusyStateViewTest, LeavingGivesEverythingBackAndTheFocusToWhereItWas) {
  Form.Ui.ListView1->setEnabled(true);  // as it is while it shows a pair's rows
  // Both kinds of work run on the same form one after the other, so anything left over from the
  // first round would show in the second.
  for (TBusyState state : {bsScanning, bsFileOperation}) {
    Form.Ui.ListView1->setFocus();
    Form.EnterBusyState(state);
    // Moves the focus away during a file operation, so that finding it on the list afterwards
    // proves it was put back. In the scanning round the button is disabled and Qt does not give it
    // the focus.
    Form.Ui.PauseBitBtn->setFocus();
    Form.LeaveBusyState();
    EXPECT_EQ(int(Form.gBusyState), int(bsIdle));
    EXPECT_EQ(Form.Ui.ButtonStartScan->text(), QStringLiteral("&Start Scan"));
    EXPECT_EQ(BusyControls(), Expected("Panel5=on ToolBar4=on BothDirPanel=on LeftDirLabel=on File1=on "
                                       "Options1=on FileExit1=on Popups=on Escape=off Start=on "
                                       "PauseShown=on PauseOn=off PlayShown=off"))
        << int(state);
    EXPECT_EQ(Form.Ui.StatusPanelText->text(), QStringLiteral(" Ready"));
    EXPECT_EQ(QApplication::focusWidget(), Form.Ui.ListView1);
  }
  // Escape does nothing while idle.
  PressKey(&Form, Qt::Key_Escape);
  EXPECT_EQ(int(Form.gBusyState), int(bsIdle));
}

TEST_F(BusyStateViewTest, AWindowMovedOffTheDesktopComesBackToItsSavedBounds) {
  Form.EnterBusyState(bsScanning);  // saves the bounds
  Form.LeaveBusyState();
  const QRect saved = Form.gSavedBounds;
  ASSERT_FALSE(saved.isEmpty());
  // Far enough left that no part of the window remains on the desktop. The form reacts to the move
  // itself, which is why events are processed before the bounds are compared.
  Form.move(-5000, saved.top());
  QApplication::processEvents();
  EXPECT_EQ(Form.geometry(), saved);
  // Partly off the desktop is the user's choice.
  Form.move(-100, saved.top());
  QApplication::processEvents();
  EXPECT_LT(Form.pos().x(), 0);
}

TEST_F(BusyStateViewTest, TheStartButtonScansBusyAndComesBackIdleWithTheResult) {
  const QString left = Folder(QStringLiteral("L"));
  const QString right = Folder(QStringLiteral("R"));
  // Content, size and time agree on both sides for a.txt, while new.txt exists on the left only.
  // That makes two names in one root, which the row counts at the end rely on.
  WriteFile(left + QStringLiteral("a.txt"), "same", 1600000000);
  WriteFile(right + QStringLiteral("a.txt"), "same", 1600000000);
  WriteFile(left + QStringLiteral("new.txt"), "left", 1600000000);
  // The folder paths end in a separator, as the file names appended above show; chopped removes it
  // so that the roots look like typed ones.
  Form.Side(true).TypedRoot = left.chopped(1);
  Form.Side(false).TypedRoot = right.chopped(1);
  Form.ScanStart.UpdateNodeNames();
  Form.ShowFlags.gbShowNormal = true;
  // Seen while the scan processes messages.
  QString captionDuringScan;
  // The starting values are the opposite of what is expected. If the timer never catches the form
  // scanning, the caption stays empty, this stays true, and both checks fail.
  bool menuDuringScan = true;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &Form, [&] {
    if (Form.gBusyState != bsScanning) return;
    captionDuringScan = Form.Ui.ButtonStartScan->text();
    menuDuringScan = Form.Ui.File1->Action()->isEnabled();
  });
  // With interval 0 the timer fires whenever the event loop gets a turn, so it sees the busy form
  // only if the scan lets events through.
  watch.start(0);
  Form.Ui.ButtonStartScan->click();
  // A multithreaded scan ends later, on the event loop.
  EXPECT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; })) << "the window stays busy";
  // Stopped before the checks so that the captured values no longer change.
  watch.stop();
  EXPECT_EQ(captionDuringScan, QStringLiteral("&Stop (Esc)"));
  EXPECT_FALSE(menuDuringScan);
  EXPECT_EQ(int(Form.gBusyState), int(bsIdle));
  EXPECT_EQ(Form.Ui.ButtonStartScan->text(), QStringLiteral("&Start Scan"));
  // Fatal, because without a first node there is no scanned root and the row counts below would
  // say nothing useful.
  ASSERT_NE(Form.Result.TreeView1.Items.GetFirstNode(), nullptr);
  EXPECT_EQ(Form.Ui.TreeView1->model()->rowCount(), 1);
  // The list shows the selected root's two names.
  EXPECT_EQ(Form.Ui.ListView1->model()->rowCount(), 2);
}

}  // namespace
