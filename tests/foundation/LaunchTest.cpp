#include "foundation/Launch.h"
#include "foundation/MessageBoxes.h"
#include "foundation/ScopedEnv.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Box {
  QString text, caption;
  std::uint32_t flags;
};

// Records every message box shown while it lives; answers OK.
class BoxRecorder {
 public:
  BoxRecorder() {
    previous_ = SetMessageBoxFunc([this](const QString& text, const QString& caption, std::uint32_t flags) {
      boxes.push_back({text, caption, flags});
      return IDOK;
    });
  }
  ~BoxRecorder() { SetMessageBoxFunc(previous_); }
  std::vector<Box> boxes;

 private:
  TMessageBoxFunc previous_;
};

std::string ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}

// Makes Path a shell script with Body; executable by its owner.
void WriteScript(const QString& path, const QByteArray& body) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("#!/bin/sh\n" + body + "\n");
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

TEST(Launch, CommandLineFollowsTheWindowsQuotingRule) {
  const struct { const char* exe; QStringList args; bool quote; const char* line; } cases[] = {
      {"C:\\Program Files\\x.exe", {}, true, "\"C:\\Program Files\\x.exe\""},
      {"\"C:\\Program Files\\x.exe\" -a", {}, true, "\"C:\\Program Files\\x.exe\" -a"},  // has a quote: as is
      {"x", {"a b", "c", "say \"hi\" now"}, true, "x \"a b\" c \"say \"\"hi\"\" now\""},
      {"x", {"\"a b\"", "\"it\"\"s here\""}, true, "x \"a b\" \"it\"\"s here\""},  // dequoted, quoted again
      {"x", {"\"a\" b"}, true, "x \"\"\"a\"\" b\""},  // not one quoted text: kept whole
      {"x", {"a\"b", ""}, true, "x a\"b "},  // no blank: never quoted
      {"x", {"a b", "\"c d\""}, false, "x a b \"c d\""},  // without quoting: as given
      {"", {"prog", "a b"}, true, "prog \"a b\""},  // the first argument starts the line
  };
  for (const auto& c : cases) EXPECT_EQ(LaunchCommandLine(c.exe, c.args, c.quote), c.line) << c.line;
}

TEST(Launch, SplitCommandLineLikeTheCRuntime) {
  const struct { const char* line; QStringList argv; } cases[] = {
      {"\"C:\\Program Files\\x.exe\" \"a b\" c", {"C:\\Program Files\\x.exe", "a b", "c"}},
      {"  prog\t a\t\tb  ", {"prog", "a", "b"}},
      {"p \"say \"\"hi\"\" now\"", {"p", "say \"hi\" now"}},
      {"p a\\\\b \"c\\\\\" d\\\"e \\\\\\\"f", {"p", "a\\\\b", "c\\", "d\"e", "\\\"f"}},
      {"p \"\" x\"y z\"w", {"p", "", "xy zw"}},
      {"\"C:\\dir\\\"p a", {"C:\\dir\\p", "a"}},  // in the program, "\" before a quote is literal
      {"/L %L /R %R", {"/L", "%L", "/R", "%R"}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.argv) << c.line;
}

TEST(Launch, ResolveExePathAlongThePath) {
  const QString sh = ResolveExePath("sh");
  EXPECT_TRUE(sh.startsWith(u'/') && sh.endsWith("/sh")) << sh.toStdString();
  EXPECT_EQ(ResolveExePath("sh.exe"), sh);  // the Windows name of a Linux program
  EXPECT_EQ(ResolveExePath("/bin/sh"), "/bin/sh");
  EXPECT_EQ(ResolveExePath("no-such-program-forvik"), "no-such-program-forvik");
  EXPECT_EQ(ResolveExePath("psftp-missing.exe"), "psftp-missing.exe");
  EXPECT_EQ(ResolveExePath("/etc/passwd"), "/etc/passwd");  // not executable: unchanged
}

TEST(Launch, ArgumentsArriveIntact) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("my tools"));
  const QString script = dir.path() + "/my tools/args.sh";  // a program path with a blank
  WriteScript(script, "out=$1; shift; printf '%s\\n' \"$@\" > \"$out\"");
  const QString out = dir.path() + "/args.txt";

  const QStringList hostile = {"a b", "say \"hi\" now", "back\\slash\\", "it's", "*", "$HOME", "\"x y\""};
  ASSERT_EQ(RunAndWait(script, "", QStringList{out} + hostile + QStringList{""}, SW_HIDE), 0);
  // Every argument is one element as given; a quoted one with a blank loses its quotes; an empty
  // one vanishes, as it does from a Windows command line.
  EXPECT_EQ(ReadAll(out), "a b\nsay \"hi\" now\nback\\slash\\\nit's\n*\n$HOME\nx y\n");

  // Without quoting, a stored program text with switches and arguments that are command-line
  // text (pre-quoted paths, templates) split by the Windows rule.
  const THandle h = LaunchProcess("\"" + script + "\" " + out, "", {"\"a b\" /L %L"}, SW_SHOWNORMAL, false, false);
  ASSERT_NE(h, 0u);
  int status = 0;
  ASSERT_EQ(waitpid(pid_t(h), &status, 0), pid_t(h));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadAll(out), "a b\n/L\n%L\n");
}

TEST(Launch, ChildInheritsNoDescriptorAndReadsDevNull) {
  QTemporaryDir dir;
  const int leaked = open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(leaked, 3);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const QString out = dir.path() + "/fds.txt";
  // Our standard input is a pipe for the call, so the child's /dev/null is its own.
  const int savedStdin = dup(STDIN_FILENO);
  ASSERT_EQ(dup2(pipeFds[0], STDIN_FILENO), STDIN_FILENO);
  // test is built into sh, so /proc/self is the child itself.
  const QString script =
      "r=; for fd in \"$2\" \"$3\" \"$4\"; do test -e /proc/self/fd/$fd && r=\"$r open $fd\"; done; "
      "echo \"$r$(readlink /proc/self/fd/0)\" > \"$1\"";
  EXPECT_EQ(RunAndWait("/bin/sh", "",
                       {"-c", script, "sh", out, QString::number(leaked), QString::number(pipeFds[0]),
                        QString::number(pipeFds[1])},
                       SW_HIDE),
            0);
  dup2(savedStdin, STDIN_FILENO);
  close(savedStdin);
  EXPECT_EQ(ReadAll(out), "/dev/null\n");
  close(leaked);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST(Launch, ExitCodesAndSignals) {
  const struct { const char* script; int code; } cases[] = {
      {"exit 0", 0}, {"exit 7", 7}, {"exit 255", 255}, {"kill -9 $$", -1}, {"kill -TERM $$", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(RunAndWait("sh", "", {"-c", c.script}, SW_HIDE), c.code) << c.script;
    EXPECT_EQ(RunAndWaitPumping("sh", "", {"-c", c.script}), c.code) << c.script;
  }
}

TEST(Launch, WorkingFolder) {
  QTemporaryDir work, out;
  const QString file = out.path() + "/pwd.txt";
  EXPECT_EQ(RunAndWait("sh", work.path(), {"-c", "pwd -P > \"$1\"", "sh", file}, SW_HIDE), 0);
  EXPECT_EQ(ReadAll(file), QDir(work.path()).canonicalPath().toStdString() + '\n');

  EXPECT_EQ(RunAndWait("sh", "", {"-c", "pwd -P > \"$1\"", "sh", file}, SW_HIDE), 0);
  EXPECT_EQ(ReadAll(file), QDir::current().canonicalPath().toStdString() + '\n');

  // A relative program path is the caller's, found before the child changes folder.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(out.path()));
  WriteScript(out.path() + "/tool.sh", "exit 5");
  EXPECT_EQ(RunAndWait("./tool.sh", work.path(), {}, SW_HIDE), 5);
  QDir::setCurrent(saved);
}

TEST(Launch, FailedStartShowsTheBoxUnlessQuiet) {
  QTemporaryDir work;
  BoxRecorder recorder;
  EXPECT_EQ(LaunchProcess("no-such-program-forvik", "", {"a b", "c"}, SW_SHOWNORMAL, false, true), 0u);
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, "Unable to run: \r\n'no-such-program-forvik \"a b\" c'");
  EXPECT_EQ(recorder.boxes[0].flags, MB_OK | MB_ICONERROR);

  EXPECT_FALSE(RunProgram("/no such/prog", "", {"x"}, true, false, false));
  ASSERT_EQ(recorder.boxes.size(), 2u);
  EXPECT_EQ(recorder.boxes[1].text, "Unable to run: \r\n'\"/no such/prog\" x'");

  EXPECT_EQ(RunAndWait("no-such-program-forvik", "", {}, SW_HIDE), -1);
  EXPECT_EQ(RunAndWaitPumping("no-such-program-forvik", "", {}), -1);
  EXPECT_EQ(RunAndWait("sh", work.path() + "/missing-folder", {"-c", "exit 0"}, SW_HIDE), -1);
  EXPECT_EQ(RunAndWait("/etc/passwd", "", {}, SW_HIDE), -1);  // not a program
  EXPECT_EQ(recorder.boxes.size(), 6u);

  EXPECT_EQ(LaunchProcess("no-such-program-forvik", "", {}, SW_HIDE, true, true), 0u);
  EXPECT_FALSE(RunProgram("no-such-program-forvik", "", {}, false, true, true));
  EXPECT_EQ(recorder.boxes.size(), 6u);  // quiet: no box
}

TEST(Launch, RunProgramDoesNotWait) {
  QTemporaryDir dir;
  const QString gate = dir.path() + "/gate", done = dir.path() + "/done";
  // The child waits for a file that only appears after RunProgram has returned.
  ASSERT_TRUE(RunProgram("sh", "",
                         {"-c", "i=0; while [ ! -e \"$1\" ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done; "
                                ": > \"$2\"",
                          "sh", gate, done},
                         false, false, true));
  QFile(gate).open(QIODevice::WriteOnly);
  EXPECT_TRUE(WaitUntil([&] { return QFile::exists(done); }));
}

TEST(Launch, RunAndWaitPumpingProcessesEvents) {
  int argc = 1;
  char name[] = "forvik_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString gate = dir.path() + "/gate";
  // Only an event handled during the wait lets the child end with 0.
  QTimer::singleShot(0, [&] { QFile(gate).open(QIODevice::WriteOnly); });
  EXPECT_EQ(RunAndWaitPumping("sh", "",
                              {"-c", "i=0; while [ ! -e \"$1\" ]; do [ $i -ge 1000 ] && exit 1; sleep 0.01; i=$((i+1)); "
                                     "done; exit 0",
                               "sh", gate}),
            0);
}

TEST(Launch, GroupChildrenGetExactArgvAnOutputPipeAndEndWithWhatTheyStarted) {
  QTemporaryDir dir;
  const QString script = dir.path() + "/tool";
  WriteScript(script, "printf '[%s]' \"$@\"; echo oops >&2; sleep 60 & echo $! > \"$0.pid\"; wait");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Every argument one element as given: empty ones stay, quotes stay.
  const THandle h = LaunchInGroup(script, {"", "\"x y\"", "a b"}, true, true, fds[1]);
  close(fds[1]);
  ASSERT_NE(h, 0u);
  QByteArray out;
  char buffer[64];
  for (ssize_t n; out.size() < 14 && (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  EXPECT_EQ(out, QByteArray("[][\"x y\"][a b]"));
  // Stopping the wait kills the child and what it started.
  EXPECT_EQ(WaitPumpingUntil(h, [&] { return QFileInfo(script + ".pid").size() > 1; }), -1);
  const pid_t sleeper = pid_t(QByteArray::fromStdString(ReadAll(script + ".pid")).trimmed().toInt());
  ASSERT_GT(sleeper, 0);
  // Killed: gone, or a zombie until its new parent reaps it.
  const auto ended = [&] {
    QFile stat(QString("/proc/%1/stat").arg(sleeper));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
  };
  EXPECT_TRUE(WaitUntil(ended));
  char rest;
  EXPECT_EQ(read(fds[0], &rest, 1), 0);  // nobody writes to the pipe any more
  close(fds[0]);

  // One that cannot start: 0 and errno, a box only when not quiet.
  BoxRecorder boxes;
  errno = 0;
  EXPECT_EQ(LaunchInGroup(dir.path() + "/missing", {}, true, true), 0u);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(LaunchInGroup(dir.path() + "/missing", {"a b"}, false, false), 0u);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Unable to run: \r\n'" + dir.path() + "/missing \"a b\"'");
}
