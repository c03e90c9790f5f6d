// The "Ftp details" window: its layout for two, one and no visible transcript memos, the status
// panel's double click that shows it, and transcript lines written from another thread.

#include "ScriptedDialogs.h"
#include "WindowFixture.h"

#include "filespacesuite/FtpTestServer.h"
#include "foundation/Registry.h"
#include "foundation/Scramble.h"
#include "mainwindow/FtpDetailsDlg.h"
#include "settings/SettingsKeys.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <thread>

namespace {

class FtpDetailsDlgTest : public TWindowTest {};

// Each case builds its own state and dialog, so geometry left by one combination of visible memos
// can't leak into the next.
TEST_F(FtpDetailsDlgTest, LaysOutTheVisibleMemosFromTheClientWidth) {
  struct TCase {
    bool Left, Right;
    // Rectangles are x, y, width, height. With both memos shown, the right one starts at 16 + 248
    // + 15 = 279 and ends at 527, the width of Bevel1. A lone visible memo starts at x 16 and is
    // 527 - 15 = 512 wide, whichever side it belongs to. A hidden memo is left out of the layout:
    // it stays 257 x 329, at x 16 for the left and x 288 for the right.
    QRect LeftMemo, RightMemo;
  };
  // Client 632 x 406: Bevel1 527 x 396; two memos (527 - 31) div 2 = 248 wide, 346 high.
  const TCase cases[] = {{true, true, {16, 48, 248, 346}, {279, 48, 248, 346}},
                         {false, true, {16, 48, 257, 329}, {16, 48, 512, 346}},
                         {true, false, {16, 48, 512, 346}, {288, 48, 257, 329}},
                         {false, false, {16, 48, 257, 329}, {288, 48, 257, 329}}};
  for (const TCase& c : cases) {
    TFtpDetailsDlgState state;
    state.LeftDisplayMemo.Visible = c.Left;
    state.RightDisplayMemo.Visible = c.Right;
    state.LeftLabel.Caption = QStringLiteral("left.example.com");
    state.RightLabel.Caption = QStringLiteral("r");
    TFtpDetailsDlg dialog(nullptr, state);
    dialog.show();
    // The expected numbers hold for this size only, so the resize and its pending events must be
    // done before anything is measured.
    dialog.resize(632, 406);
    QApplication::processEvents();
    EXPECT_EQ(dialog.Bevel1->size(), QSize(527, 396));
    EXPECT_EQ(dialog.OKBtn->x(), 548);
    EXPECT_EQ(dialog.LeftDisplayMemo->isVisible(), c.Left);
    EXPECT_EQ(dialog.RightDisplayMemo->isVisible(), c.Right);
    EXPECT_EQ(dialog.LeftDisplayMemo->geometry(), c.LeftMemo) << c.Left << c.Right;
    EXPECT_EQ(dialog.RightDisplayMemo->geometry(), c.RightMemo) << c.Left << c.Right;
    if (c.Right) {
      const QRect memo = dialog.RightDisplayMemo->geometry();
      // The label is centred on its memo, which for a lone right memo means around 16 + 512 / 2 =
      // 272. Both halves are truncated separately; folding them into one division could shift the
      // result by a pixel for odd widths.
      EXPECT_EQ(dialog.RightLabel->x(), memo.x() + memo.width() / 2 - dialog.RightLabel->width() / 2);
      EXPECT_EQ(dialog.StateLabelRight->x(), memo.x());
      EXPECT_EQ(dialog.StateLabelRight->width(), memo.width());
    }
    dialog.close();
  }
}

TEST_F(FtpDetailsDlgTest, LinesFromAnotherThreadReachTheMemoOnTheGuiThread) {
  TFtpDetailsDlgState state;
  TFtpDetailsDlg dialog(nullptr, state);
  // Constructing the dialog on the state must leave a transcript there, since the writer thread
  // goes through the state and never touches the dialog.
  ASSERT_NE(state.LeftTranscript, nullptr);
  std::thread writer([&] {
    for (int i = 0; i < 100; ++i) state.LeftTranscript->AddLine(QStringLiteral("line %1").arg(i));
  });
  // The GUI thread is blocked here while the lines are written, so AddLine must not wait for it: a
  // blocking call into the GUI thread would deadlock. The lines may reach the memo as late as the
  // processEvents that follows.
  writer.join();
  QApplication::processEvents();
  const QStringList lines = dialog.LeftDisplayMemo->toPlainText().split(u'\n');
  // Exactly 100 entries also rules out a trailing line break, which would make split return an
  // empty 101st one.
  ASSERT_EQ(lines.size(), 100);
  EXPECT_EQ(lines.front(), QStringLiteral("line 0"));
  EXPECT_EQ(lines.back(), QStringLiteral("line 99"));
  // The stored state has to hold the same lines as the widget, not just the widget itself.
  EXPECT_EQ(state.LeftDisplayMemo.Lines, lines);
}

void DoubleClick(QWidget* Widget) {
  const QPointF point(4, 4);
  QMouseEvent press(QEvent::MouseButtonDblClick, point, Widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // sendEvent delivers synchronously and takes no ownership, so the event can live on the stack;
  // postEvent would need one on the heap.
  QApplication::sendEvent(Widget, &press);
  QApplication::processEvents();
}

TEST_F(FtpDetailsDlgTest, TheStatusPanelsDoubleClickShowsTheWindowOnlyWithARemoteSide) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  DoubleClick(form.Ui.StatusPanelText);
  EXPECT_FALSE(form.FtpDetailsDlgWindow()->isVisible());
  // Changing the stored state is enough: the next double click reads it and brings the window up
  // with these values.
  form.StoredDialogs.FtpDetailsDlg.RightDisplayMemo.Visible = true;
  form.StoredDialogs.FtpDetailsDlg.RightLabel.Caption = QStringLiteral("ftp.example.com");
  DoubleClick(form.Ui.StatusPanelText);
  TFtpDetailsDlg* dialog = form.FtpDetailsDlgWindow();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ftp details"));
  EXPECT_EQ(dialog->RightLabel->text(), QStringLiteral("ftp.example.com"));
  EXPECT_FALSE(dialog->LeftDisplayMemo->isVisible());
  // The right memo moves to the left edge when it is the only one visible.
  EXPECT_EQ(dialog->RightDisplayMemo->x(), 16);
  dialog->OKBtn->click();
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(FtpDetailsDlgTest, AnFtpSideShowsItsHostAndTakesItsStoredOffset) {
  {
    // The inner scope ends the registry object's life, after UpdateFile, before the form is
    // created.
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\TimeZoneInfo"), true);
    reg.WriteString(QStringLiteral("minus.example"), QStringLiteral("-2"));
    reg.WriteString(QStringLiteral("bad.example"), QStringLiteral("abc"));
    reg.UpdateFile();
  }
  TInteractiveForm form({}, true);
  ShowStarted(form);
  // No entry gives 0, "-2" gives -2, and text that isn't a number gives 0. The form is shared by
  // the cases, so "bad.example" coming after "minus.example" also shows that the earlier -2 is not
  // carried over.
  const std::pair<const char*, int> cases[] = {{"plain.example", 0}, {"minus.example", -2}, {"bad.example", 0}};
  for (auto [host, offset] : cases) {
    form.Side(true).Root = QStringLiteral("ftp://") + QLatin1String(host) + QStringLiteral("/pub");
    form.Side(false).Root = QStringLiteral("/tmp");
    form.ScanStart.ApplyLocationCredentials();
    EXPECT_EQ(form.Side(true).Ftp.TimeZoneOffset, offset) << host;
    DoubleClick(form.Ui.StatusPanelText);
    TFtpDetailsDlg* dialog = form.FtpDetailsDlgWindow();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->LeftLabel->text(), QLatin1String(host));
    EXPECT_TRUE(dialog->LeftDisplayMemo->isVisible());
    EXPECT_FALSE(dialog->RightDisplayMemo->isVisible());
    // Dismissing the window lets the next case's visibility check depend on its own double click.
    dialog->CancelBtn->click();
  }
}

// After a scan of an FTP side, the status panel's double click shows the side's transcript: the
// commands sent and the server's replies, the password masked.
TEST_F(FtpDetailsDlgTest, TheTranscriptOfAnFtpScanHoldsCommandsAndRepliesWithoutThePassword) {
  QString why;
  if (!TFtpTestServer::Available(&why)) GTEST_SKIP() << why.toStdString();
  TFtpTestServer server;
  ASSERT_TRUE(server.Running());
  TInteractiveForm form({}, true);
  ShowStarted(form);
  form.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
  form.Side(true).Root = form.Side(true).TypedRoot = Folder(QStringLiteral("L")).chopped(1);
  // The password is scrambled first and percent-encoded second, so that a character such as "@" or
  // "/" in the scrambled text can't be taken for a URL delimiter.
  form.Side(false).Root = form.Side(false).TypedRoot =
      QStringLiteral("ftp://u:") + QString::fromLatin1(QUrl::toPercentEncoding(ScramblePassword(QStringLiteral("p")))) +
      QStringLiteral("@127.0.0.1:%1").arg(server.Port());
  // The credentials have to be taken from the root before the comparison starts, because the scan
  // logs in with them.
  form.ScanStart.ApplyLocationCredentials();
  form.ScanStart.StartComparison(false);
  DoubleClick(form.Ui.StatusPanelText);
  TFtpDetailsDlg* dialog = form.FtpDetailsDlgWindow();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->RightLabel->text(), QStringLiteral("127.0.0.1"));
  const auto transcript = [dialog] { return dialog->RightDisplayMemo->toPlainText(); };
  // The window is already open while the scan talks to the server, so the memo is read afresh on
  // each check. 226 is the FTP reply that ends a successful data transfer, by which time the login
  // and a listing are in the transcript.
  EXPECT_TRUE(ServeEventsUntil([&] { return transcript().contains(QStringLiteral("226")); })) << transcript().toStdString();
  const QStringList lines = transcript().split(u'\n');
  for (const char* line : {"USER u", "PASS ****", "230 Login successful."})
    EXPECT_TRUE(lines.contains(QLatin1String(line))) << line << "\n" << transcript().toStdString();
  // filter matches substrings, so a LIST command with arguments counts too.
  EXPECT_FALSE(lines.filter(QStringLiteral("LIST")).isEmpty());
  // contains on a string list compares whole lines. A substring search for the one-letter password
  // would hit ordinary reply text.
  EXPECT_FALSE(lines.contains(QStringLiteral("PASS p")));
  dialog->OKBtn->click();
}

}  // namespace
