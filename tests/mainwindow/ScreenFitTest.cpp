// The program's windows on a real X server (Xvfb) under a window manager (openbox): the main
// window and the dialogs opened from its menus by keyboard fit inside the screen with their
// frames, at 1024x768 and 1280x800. The window fitting rule itself is checked on rectangles.

#include "mainwindow/ScreenFit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ScreenFit, AFrameIsMovedIntoTheAreaAndAResizableWindowShrunkToIt) {
  const QRect area(0, 0, 1024, 768);
  struct TCase {
    const char* Name;
    QRect Frame, Inner;
    bool Resizable;
    QRect Fitted;
  };
  const TCase cases[] = {
      // A title bar of 20 above the window and borders of 1: a window at the top is moved down.
      {"at the top", QRect(0, -20, 1026, 789), QRect(1, 0, 1024, 768), true, QRect(1, 20, 1022, 747)},
      {"inside already", QRect(10, 10, 500, 400), QRect(11, 30, 498, 379), true, QRect(11, 30, 498, 379)},
      {"right of the area", QRect(900, 100, 300, 200), QRect(901, 120, 298, 179), false, QRect(725, 120, 298, 179)},
      {"too large, fixed size", QRect(0, 0, 1100, 800), QRect(1, 20, 1098, 779), false, QRect(1, 20, 1098, 779)},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FitFrameIntoArea(c.Frame, c.Inner, area, QSize(100, 100), c.Resizable), c.Fitted) << c.Name;
  }
  EXPECT_EQ(FitFrameIntoArea(QRect(0, 0, 1026, 789), QRect(1, 20, 1024, 768), area, QSize(1024, 700), true).width(),
            1024)
      << "never below the minimum size";
}

// One program run to its end: standard output, or empty after a failure.
QString RunTool(const QString& Program, const QStringList& Args, const QProcessEnvironment& Env) {
  QProcess process;
  process.setProcessEnvironment(Env);
  process.start(Program, Args);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

class ScreenFitUnderWindowManager : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xwininfo"})
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(Dir.isValid());
    for (const char* folder : {"home", "tmp", "xdg", "L", "R"}) ASSERT_TRUE(QDir(Dir.path()).mkpath(folder));
  }
  void TearDown() override {
    for (QProcess* process : {&Forvik, &WindowManager, &Server}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(30000)) {
        process->kill();
        process->waitForFinished();
      }
    }
  }

  // An X server of Width x Height with openbox managing it.
  void StartDesktop(const QString& Size) {
    Server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", Size + "x24", "-nolisten", "tcp"});
    QDeadlineTimer deadline(60000);
    QByteArray number;
    while (!number.contains('\n') && !deadline.hasExpired() && Server.state() != QProcess::NotRunning) {
      Server.waitForReadyRead(1000);
      number += Server.readAll();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb gave no display number";
    Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("DISPLAY"), u':' + QString::fromLatin1(number.trimmed()));
    Env.insert(QStringLiteral("HOME"), Dir.filePath("home"));
    Env.insert(QStringLiteral("TMPDIR"), Dir.filePath("tmp"));
    Env.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.filePath("xdg"));
    Env.insert(QStringLiteral("XDG_DATA_HOME"), Dir.filePath("xdg"));
    Env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    WindowManager.setProcessEnvironment(Env);
    WindowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
    // The window manager announces itself on the root window.
    QDeadlineTimer managed(120000);
    QString announced;
    while (!managed.hasExpired() && !announced.contains(QStringLiteral("window id"))) {
      ASSERT_NE(WindowManager.state(), QProcess::NotRunning)
          << "openbox ended: " << WindowManager.readAllStandardError().toStdString();
      announced = RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, Env);
    }
    ASSERT_FALSE(managed.hasExpired()) << "openbox never came up on " << Env.value("DISPLAY").toStdString() << ": "
                                       << WindowManager.readAllStandardError().toStdString();
  }

  // The id of the visible window whose title matches Title, once the window manager framed it.
  QString FramedWindow(const QString& Title) {
    // A search fails with an X error when another window goes away while it runs: search again.
    QDeadlineTimer deadline(60000);
    QString id;
    while (id.isEmpty() && !deadline.hasExpired())
      id = RunTool("xdotool", {"search", "--onlyvisible", "--name", Title}, Env).section(u'\n', 0, 0);
    EXPECT_FALSE(id.isEmpty()) << "no window " << Title.toStdString();
    while (!id.isEmpty() && !deadline.hasExpired() &&
           !RunTool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}, Env).contains(u'='))
      ;
    return id;
  }

  // The window's frame in the screen's coordinates; empty when it cannot be read.
  QRect FrameOf(const QString& Id) {
    static const QRegularExpression extents(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    static const QRegularExpression geometry(
        QStringLiteral("Absolute upper-left X: +(-?\\d+).*Absolute upper-left Y: +(-?\\d+).*Width: (\\d+).*Height: (\\d+)"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto e = extents.match(RunTool("xprop", {"-id", Id, "_NET_FRAME_EXTENTS"}, Env));
    const auto g = geometry.match(RunTool("xwininfo", {"-id", Id}, Env));
    if (!e.hasMatch() || !g.hasMatch()) return {};
    const int left = e.captured(1).toInt();
    const int right = e.captured(2).toInt();
    const int top = e.captured(3).toInt();
    const int bottom = e.captured(4).toInt();
    return QRect(g.captured(1).toInt() - left, g.captured(2).toInt() - top, g.captured(3).toInt() + left + right,
                 g.captured(4).toInt() + top + bottom);
  }

  // Waits (with a generous bound) until the window's frame lies inside Screen.
  void ExpectFrameInside(const QString& Title, const QRect& Screen) {
    const QString id = FramedWindow(Title);
    if (id.isEmpty()) return;
    QDeadlineTimer deadline(60000);
    QRect frame = FrameOf(id);
    while (!Screen.contains(frame) && !deadline.hasExpired()) frame = FrameOf(id);
    EXPECT_TRUE(Screen.contains(frame)) << Title.toStdString() << ": frame " << frame.x() << "," << frame.y() << " "
                                        << frame.width() << "x" << frame.height() << " on " << Screen.width() << "x"
                                        << Screen.height();
  }

  void Keys(const QStringList& Keys) { RunTool("xdotool", QStringList{"key", "--clearmodifiers"} + Keys, Env); }

  QTemporaryDir Dir;
  QProcess Server, WindowManager, Forvik;
  QProcessEnvironment Env;
};

TEST_F(ScreenFitUnderWindowManager, TheMainWindowAndItsDialogsFitTheScreenWithTheirFrames) {
  for (const QSize size : {QSize(1024, 768), QSize(1280, 800)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    TearDown();
    StartDesktop(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    if (HasFatalFailure()) return;
    const QRect screen(QPoint(0, 0), size);
    Forvik.setProcessEnvironment(Env);
    Forvik.setWorkingDirectory(Dir.path());
    Forvik.start(QStringLiteral(FORVIK_BINARY), {Dir.filePath("L"), Dir.filePath("R")});
    ExpectFrameInside(QStringLiteral("^Forvik"), screen);
    const QString main = FramedWindow(QStringLiteral("^Forvik"));
    ASSERT_FALSE(main.isEmpty());
    // File > Select Directories, File > Preferences, Help > About, each closed with Escape.
    const std::pair<QStringList, QString> dialogs[] = {
        {{"alt+f", "s"}, QStringLiteral("^Select directories")},
        {{"alt+f", "p", "Return"}, QStringLiteral("^Options$")},  // "&Print..." shares the P
        {{"alt+h", "a"}, QStringLiteral("^About$")},
    };
    for (const auto& [keys, title] : dialogs) {
      RunTool("xdotool", {"windowactivate", "--sync", main}, Env);
      Keys(keys);
      ExpectFrameInside(title, screen);
      Keys({"Escape"});
    }
  }
}

}  // namespace
