// How a run ends: Application.Terminate (no close events, after the current call), the close
// query by busy state, File > Exit, and a hidden run without a display that ends by itself once
// start-up has found nothing to do.

#include "WindowFixture.h"

#include "foundation/MessageBoxes.h"
#include "mainwindow/ForvikForm.h"
#include "mainwindow/MessageBoxView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// Counts the close events the window receives.
class TCloseCounter : public QObject {
 public:
  int Closes = 0;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Close) ++Closes;
    return false;
  }
};

class LifeCycleTest : public TWindowTest {
 protected:
  LifeCycleTest() { ShowStarted(Form); }

  // Runs Call from the event loop and returns the loop's exit status.
  int RunLoop(const std::function<void()>& Call) {
    QTimer::singleShot(0, &Form, Call);
    return QApplication::exec();
  }

  TInteractiveForm Form{{}, true};
};

TEST_F(LifeCycleTest, TerminateEndsTheLoopAfterTheCurrentCallWithoutClosingTheWindow) {
  TCloseCounter closes;
  Form.installEventFilter(&closes);
  bool restOfCallRan = false;
  EXPECT_EQ(RunLoop([&] {
              Form.TerminateApplication();
              restOfCallRan = true;
            }),
            0);
  EXPECT_TRUE(restOfCallRan);
  EXPECT_EQ(closes.Closes, 0);
  EXPECT_TRUE(Form.isVisible());
  EXPECT_TRUE(Form.FApplicationTerminateRequested);

  // After an error box the same end gives a failure status.
  EXPECT_EQ(RunLoop([&] {
              testing::internal::CaptureStderr();
              ShowMessageBox(QStringLiteral("Something failed"), QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
              testing::internal::GetCapturedStderr();
              Form.TerminateApplication();
            }),
            1);
}

TEST_F(LifeCycleTest, TheCloseQueryFollowsTheBusyState) {
  struct TCase {
    TBusyState State;
    bool CanClose;
    TBusyState After;
  };
  const TCase cases[] = {{bsIdle, true, bsIdle},
                         {bsStopRequested, false, bsStopRequested},
                         {bsInterrupting, false, bsInterrupting},
                         {bsScanning, true, bsScanning}};
  for (const TCase& c : cases) {
    Form.gBusyState = c.State;
    bool canClose = !c.CanClose;
    Form.FormCloseQuery(canClose);
    EXPECT_EQ(canClose, c.CanClose) << int(c.State);
    EXPECT_EQ(int(Form.gBusyState), int(c.After)) << int(c.State);
  }
  // A running scan is told to stop before the window goes.
  EXPECT_TRUE(Form.FHaltNow);
}

TEST_F(LifeCycleTest, ClosingDuringAFileOperationInterruptsItAndEndsTheProgramAfterwards) {
  for (TBusyState state : {bsFileOperation, bsPaused}) {
    Form.EnterBusyState(bsFileOperation);
    Form.gBusyState = state;
    TCloseCounter closes;
    Form.installEventFilter(&closes);
    // The close is refused, the operation unwinds, and the loop then ends by itself.
    EXPECT_EQ(RunLoop([&] {
                EXPECT_FALSE(Form.close());
                EXPECT_EQ(int(Form.gBusyState), int(bsInterrupting));
                EXPECT_EQ(Form.Ui.ButtonStartScan->text(), QStringLiteral("Interrupting..."));
                EXPECT_FALSE(Form.Ui.ButtonStartScan->isEnabled());
                Form.LeaveBusyState();
              }),
              0)
        << int(state);
    EXPECT_EQ(closes.Closes, 1);
    Form.removeEventFilter(&closes);
  }
}

TEST_F(LifeCycleTest, FileExitEndsTheLoopWithoutTheCloseQuery) {
  Form.gBusyState = bsStopRequested;  // a close query would refuse
  TCloseCounter closes;
  Form.installEventFilter(&closes);
  EXPECT_EQ(RunLoop([&] { Form.FileExit1Click(); }), 0);
  EXPECT_EQ(closes.Closes, 0);
  EXPECT_TRUE(Form.FHaltNow);
  Form.gBusyState = bsIdle;
}

class HiddenRunTest : public TWindowTest {};

TEST_F(HiddenRunTest, AHiddenRunWithoutWorkStartsOnceShowsItsTrayIconAndEndsWithoutADisplay) {
  TForvikForm form({}, false);
  EXPECT_FALSE(form.StartupDone());
  testing::internal::CaptureStderr();
  const int status = QApplication::exec();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(form.StartupDone());
  EXPECT_TRUE(form.TrayIconShown());
  EXPECT_FALSE(form.isVisible());
  // Nothing on the command line: no comparison, said on standard error, non-zero.
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.find("no comparison was started"), std::string::npos) << err;
  // Restoring from the tray shows the window and does not start up again.
  form.Show1Click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.TrayIconShown());
  form.FormDestroy();
}

}  // namespace
