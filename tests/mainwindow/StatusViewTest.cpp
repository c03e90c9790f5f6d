// The status line, the gauge and the tray tip on the window: the gauge's labels never overwrite
// the status text, a long progress text reaches the tray tip cut to 63 characters while the
// window is hidden, and hints show their long part in the status line.

#include "WindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>

namespace {

class StatusViewTest : public TWindowTest {};

TEST_F(StatusViewTest, TheGaugeWritesItsOwnLabelsOnly) {
  TInteractiveForm form({}, true);
  form.SetStatusText(QStringLiteral("Scanning"));
  form.hhProgressBar1.Max = 1000;
  form.SetMainProgress(0);
  form.SetMainProgress(500);
  EXPECT_EQ(form.Ui.hhProgressBar1->value(), 500);
  EXPECT_TRUE(form.Ui.LabelProgressBar->text().startsWith(QStringLiteral("50%"))) << form.Ui.LabelProgressBar->text().toStdString();
  for (QLabel* outline : form.Ui.LabelProgressBarOutline) EXPECT_EQ(outline->text(), form.Ui.LabelProgressBar->text());
  EXPECT_EQ(form.Ui.StatusPanelText->text(), QStringLiteral(" Scanning"));
  // A value beyond the range shows as full and is kept as shown.
  form.SetMainProgress(5000);
  EXPECT_EQ(form.hhProgressBar1.Position, 1000);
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

}  // namespace
