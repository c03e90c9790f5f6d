// The status line, the gauge and the tray tip on the window: the gauge's labels never overwrite
// the status text, a long progress text reaches the tray tip cut to 63 characters while the
// window is hidden, hints show their long part in the status line, and a scan that was stopped or
// could not list some folders says so there.

#include "WindowFixture.h"
#include "support/FilePermissions.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QProgressBar>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

namespace {

class StatusViewTest : public TWindowTest {};

TEST_F(StatusViewTest, TheGaugeWritesItsOwnLabelsOnly) {
  TInteractiveForm form({}, true);
  form.SetStatusText(QStringLiteral("Scanning"));
  form.StatusLine.hhProgressBar1.Max = 1000;
  form.SetMainProgress(0);
  form.SetMainProgress(500);  // right after the 0: shown with the next events
  EXPECT_TRUE(ServeEventsUntil([&] { return form.Ui.hhProgressBar1->value() == 500; }));
  EXPECT_TRUE(form.Ui.LabelProgressBar->text().startsWith(QStringLiteral("50%"))) << form.Ui.LabelProgressBar->text().toStdString();
  for (QLabel* outline : form.Ui.LabelProgressBarOutline) EXPECT_EQ(outline->text(), form.Ui.LabelProgressBar->text());
  EXPECT_EQ(form.Ui.StatusPanelText->text(), QStringLiteral(" Scanning"));
  // A value beyond the range shows as full and is kept as shown.
  form.SetMainProgress(5000);
  EXPECT_EQ(form.StatusLine.hhProgressBar1.Position, 1000);
}

TEST_F(StatusViewTest, AProgressTextReachesTheTrayTipOnlyWhileTheWindowIsHidden) {
  const QString text = QString(100, u'x');
  TInteractiveForm hidden({}, false);
  hidden.ShowProgressInTrayTip(text);
  EXPECT_EQ(hidden.Ui.TrayIcon->toolTip(), QString(63, u'x'));

  TInteractiveForm shown({}, true);
  ShowActive(&shown);
  shown.ShowProgressInTrayTip(text);
  EXPECT_EQ(shown.Ui.TrayIcon->toolTip(), QStringLiteral("Forvik"));
}

TEST_F(StatusViewTest, AHintShowsItsLongPartInTheStatusLine) {
  TInteractiveForm form({}, true);
  for (auto [hint, shown] : {std::pair{"Copy|Copy the selected files", " Copy the selected files"},
                             std::pair{"Click to change directories", " Click to change directories"},
                             std::pair{"", " "}}) {
    QStatusTipEvent event{QString::fromLatin1(hint)};
    QApplication::sendEvent(&form, &event);
    EXPECT_EQ(form.Ui.StatusPanelText->text(), QString::fromLatin1(shown));
  }
}

// Each scan started with the Start button; where a case asks for it, Stop is pressed (through the
// same button) the first time the scan processes messages with Stop on the button, before any
// folder is listed.
TEST_F(StatusViewTest, AScanThatWasStoppedOrCouldNotListAFolderSaysSoInTheStatusLine) {
  if (!PermissionsBind()) return;  // the child without root's capabilities ran it
  const QString L = Folder(QStringLiteral("L")), R = Folder(QStringLiteral("R"));
  WriteFile(L + "a.txt", "a", 1600000000);
  WriteFile(R + "a.txt", "a", 1600000000);
  Folder(QStringLiteral("L/sub"));
  WriteFile(L + "sub/b.txt", "b", 1600000000);
  TInteractiveForm form({}, true);
  ShowStarted(form);
  form.Side(true).TypedRoot = L.chopped(1);
  form.Side(false).TypedRoot = R.chopped(1);
  form.ScanStart.UpdateNodeNames();
  // One directory at a time: the scan processes messages first as it lists the roots, where Stop
  // takes effect.
  form.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
  const QString locked = L + "locked";
  const struct {
    const char* Case;
    bool Locked, Stop;
    QString Status;
  } cases[] = {
      {"every folder listed", false, false, QStringLiteral(" Ready")},
      {"a folder that cannot be listed", true, false,
       QStringLiteral(" Ready, but 1 folder(s) could not be listed: they show \"?\" in the tree")},
      {"stopped", false, true, QStringLiteral(" Scan stopped before it finished: nothing is compared")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    QDir().rmdir(locked);
    if (c.Locked) {
      ASSERT_TRUE(QDir().mkdir(locked));
      ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    }
    bool stopped = false;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      if (!c.Stop || stopped || form.gBusyState != bsScanning || !form.Ui.ButtonStartScan->isEnabled()) return;
      stopped = true;
      form.Ui.ButtonStartScan->click();
    });
    ticks.start(0);
    form.Ui.ButtonStartScan->click();
    ticks.stop();
    EXPECT_EQ(stopped, c.Stop);
    EXPECT_EQ(form.gBusyState, bsIdle);
    EXPECT_EQ(form.Ui.StatusPanelText->text(), c.Status);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

}  // namespace
