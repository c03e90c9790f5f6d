/*
 * Starts other programs through posix_spawn and follows each child to its end. A launch first
 * builds the argv list, then looks for the program named by its first element, then spawns it; the
 * process id serves as the handle. The command line text is built separately and only for the
 * error box, so the child's arguments come from the list and not from that text. Each started
 * child has to be reaped with waitpid, by one of the waiting calls, by the kill, or in the
 * background once its handle is given up. Killing works on a process group, so it fits only
 * children started as leaders of their own group.
 */
#include "foundation/Launch.h"

#include "foundation/FileNameCodec.h"
#include "foundation/MessageBoxes.h"

#include <QCoreApplication>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// Passed on to posix_spawn, so a child gets this process's environment unchanged.
extern char** environ;

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// The text inside S when S is one well-formed quoted text ("..." with inner quotes doubled);
// S unchanged otherwise, so that nothing after a closing quote is ever dropped.
QString DequotedIfQuoted(const QString& S) {
  // Example: "a ""b""" in its quotes gives a "b", while "a" "b" comes back unchanged, because the
  // quote after a is followed by a blank and not by a second quote.
  if (S.size() < 2 || !S.startsWith(u'"') || !S.endsWith(u'"')) return S;
  QString inner;
  for (qsizetype i = 1; i < S.size() - 1; ++i) {
    if (S[i] == u'"') {
      if (S[i + 1] != u'"' || i + 1 == S.size() - 1) return S;
      ++i;
    }
    inner += S[i];
  }
  return inner;
}

// The Microsoft C runtime's rule for the arguments after the program (see SplitCommandLine).
void SplitArguments(const QString& Line, qsizetype pos, QStringList& out) {
  // Appends to out, so elements already there stay. An argument ends at a blank outside quotes or
  // at the end of the line; a quote left open runs to the end. A bare "" still yields one empty
  // element, since arg is appended whatever it holds.
  const qsizetype n = Line.size();
  for (;;) {
    while (pos < n && IsBlank(Line[pos])) ++pos;
    if (pos >= n) return;
    QString arg;
    bool inQuotes = false;
    for (;;) {
      // Backslashes are counted first because their meaning depends on whether a quote follows.
      // Three and a quote: 3 % 2 is 1, so copy stays true, 3 / 2 leaves one backslash and the
      // quote is copied as text. Two and a quote: one backslash remains, the quote toggles
      // inQuotes and is not copied. With no quote after them the count is not halved.
      qsizetype backslashes = 0;
      while (pos < n && Line[pos] == u'\\') {
        ++pos;
        ++backslashes;
      }
      bool copy = true;
      if (pos < n && Line[pos] == u'"') {
        if (backslashes % 2 == 0) {
          if (inQuotes && pos + 1 < n && Line[pos + 1] == u'"') ++pos;  // "" inside quotes: one quote
          else {
            copy = false;
            inQuotes = !inQuotes;
          }
        }
        backslashes /= 2;
      }
      arg += QString(backslashes, u'\\');
      // This test comes after the backslashes are added, so those at the very end of an argument
      // are kept.
      if (pos >= n || (!inQuotes && IsBlank(Line[pos]))) break;
      if (copy) arg += Line[pos];
      ++pos;
    }
    out << arg;
  }
}

bool IsExecutableFile(const QString& Path) {
  const QByteArray bytes = EncodeFileName(Path);
  struct stat st{};
  // The regular-file test is needed because folders usually carry the execute permission too and
  // would pass access alone.
  return stat(bytes.constData(), &st) == 0 && S_ISREG(st.st_mode) && access(bytes.constData(), X_OK) == 0;
}

QString FindExecutableAsGiven(const QString& Name) {
  if (Name.contains(u'/')) {
    QString path = Name;
    // The child changes to its start folder before the program is executed, so a relative path has
    // to be tied to the caller's folder here; otherwise it would be looked up below the child's
    // folder.
    if (!path.startsWith(u'/')) {
      char cwd[4096];
      if (!getcwd(cwd, sizeof cwd)) return {};
      path = DecodeFileName(QByteArray(cwd)) + u'/' + Name;
    }
    return IsExecutableFile(path) ? path : QString();
  }
  const char* searchPath = std::getenv("PATH");
  for (const QByteArray& folder : QByteArray(searchPath ? searchPath : "/usr/bin:/bin").split(':')) {
    // An empty entry in PATH traditionally means the current folder; here it is skipped, so a bare
    // name is not looked up there through such an entry.
    if (folder.isEmpty()) continue;
    const QString path = DecodeFileName(folder) + u'/' + Name;
    if (IsExecutableFile(path)) return path;
  }
  return {};
}

// The program file that Name stands for, or empty when there is none.
QString FindExecutable(const QString& Name) {
  if (Name.isEmpty()) return {};
  const QString found = FindExecutableAsGiven(Name);
  if (!found.isEmpty() || !Name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) return found;
  // Example: "tool.EXE" is tried as given and then as "tool". A name that is only ".exe", or
  // "dir/.exe", leaves no file name to try.
  const QString bare = Name.chopped(4);
  return bare.isEmpty() || bare.endsWith(u'/') ? QString() : FindExecutableAsGiven(bare);
}

QStringList ChildArguments(const QString& Exe, const QStringList& Args, bool bQuoteArgs) {
  QStringList argv;
  // Example: /opt/My Tool/run stays one element, while "/opt/My Tool/run" -n with its quotes is
  // split into the program and -n.
  if (Exe.contains(u' ') && !Exe.contains(u'"')) argv << Exe;
  else argv << SplitCommandLine(Exe);
  for (const QString& arg : Args) {
    if (bQuoteArgs) {
      if (arg.contains(u' ')) argv << DequotedIfQuoted(arg);
      else if (!arg.isEmpty()) argv << arg;
    } else if (argv.isEmpty()) {
      // With an Exe that gave no element, the first argument text supplies the program, so it is
      // split by the program rule, where backslashes are plain characters.
      argv << SplitCommandLine(arg);
    } else {
      SplitArguments(arg, 0, argv);
    }
  }
  return argv;
}

// posix_spawn's error number, 0 on success. With OutputFd, the child's standard output is that
// descriptor and its standard error /dev/null.
int Spawn(const QString& Program, const QString& Dir, const QStringList& Argv, pid_t& Pid, int OutputFd = -1,
          bool OwnProcessGroup = false) {
  // Owns the encoded text that the pointers in argv refer to, so it must outlive the posix_spawn
  // call. The closing null pointer marks the end of the list.
  std::vector<QByteArray> bytes;
  for (const QString& arg : Argv) bytes.push_back(EncodeFileName(arg));
  std::vector<char*> argv;
  for (QByteArray& arg : bytes) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const QByteArray program = EncodeFileName(Program);
  const QByteArray dir = EncodeFileName(Dir);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (OutputFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, OutputFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (!Dir.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
  // The actions run in the order they were added. Closing everything from descriptor 3 up must
  // come after the dup2, or OutputFd would usually be closed before it could be copied to standard
  // output.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored signals and the signal mask survive an exec, so without these two settings the child
  // would start with whatever the calling thread has ignored or blocked.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (OwnProcessGroup) {
    // Group 0 means a new group whose id is the child's own process id; KillProcessGroup relies on
    // that equality.
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);

  const int error = posix_spawn(&Pid, program.constData(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// Waits for the child's end and gives its exit code (-1 for a signal or a failed wait). While it
// pumps, ShouldStop (when given) is asked every 10 ms; true kills the child's group and gives -1.
int WaitForExit(THandle hProcess, bool bPumping, const std::function<bool()>& ShouldStop = {}) {
  const pid_t pid = pid_t(hProcess);
  int status = 0;
  for (;;) {
    // Without pumping the call blocks and returns only the child or an error. A result of 0, and
    // with it the sleep and the event processing below, occurs only with WNOHANG.
    const pid_t r = waitpid(pid, &status, bPumping ? WNOHANG : 0);
    if (r == pid) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    // Asked after the events are processed, so a stop requested by one of them takes effect in the
    // same round. The kill also reaps the child, so the handle is used up on return.
    if (ShouldStop && ShouldStop()) {
      KillProcessGroup(hProcess);
      return -1;
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The argv of a child whose arguments are elements exactly as given.
QStringList ExactChildArguments(const QString& Exe, const QStringList& Args) {
  QStringList argv;
  if (Exe.contains(u' ') && !Exe.contains(u'"')) argv << Exe;
  else argv << SplitCommandLine(Exe);
  return argv + Args;
}

}  // namespace

QString ResolveExePath(const QString& Name) {
  const QString found = FindExecutable(Name);
  return found.isEmpty() ? Name : found;
}

QStringList SplitCommandLine(const QString& CommandLine) {
  QStringList out;
  const qsizetype n = CommandLine.size();
  qsizetype pos = 0;
  while (pos < n && IsBlank(CommandLine[pos])) ++pos;
  // A line of blanks gives an empty list, not one empty program; the launchers test for that
  // before taking the first element.
  if (pos >= n) return out;
  QString program;
  bool inQuotes = false;
  for (; pos < n && (inQuotes || !IsBlank(CommandLine[pos])); ++pos) {
    if (CommandLine[pos] == u'"') inQuotes = !inQuotes;
    else program += CommandLine[pos];
  }
  out << program;
  SplitArguments(CommandLine, pos, out);
  return out;
}

QString LaunchCommandLine(const QString& Exe, const QStringList& Args, bool bQuoteArgs) {
  QString line = Exe.contains(u' ') && !Exe.contains(u'"') ? u'"' + Exe + u'"' : Exe;
  for (const QString& arg : Args) {
    QString text = arg;
    // Removing the quotes before adding them keeps a quoted argument from being quoted twice: "a
    // b" stays "a b", and a "b" c becomes "a ""b"" c".
    if (bQuoteArgs && text.contains(u' '))
      text = u'"' + DequotedIfQuoted(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
    line = line.isEmpty() ? text : line + u' ' + text;
  }
  return line;
}

// The child stays in the caller's process group, so its handle does not fit KillProcessGroup. A
// missing program and a failed spawn both end in the same box and a result of 0.
THandle LaunchProcess(const QString& Exe, const QString& Dir, const QStringList& Args, Word /*ShowCmd*/,
                      bool bQuiet, bool bQuoteArgs) {
  const QStringList argv = ChildArguments(Exe, Args, bQuoteArgs);
  const QString program = argv.isEmpty() ? QString() : FindExecutable(argv.first());
  pid_t pid = 0;
  if (!program.isEmpty() && Spawn(program, Dir, argv, pid) == 0) return THandle(pid);
  if (!bQuiet)
    ShowMessageBox(QStringLiteral("Unable to run: \r\n'") + LaunchCommandLine(Exe, Args, bQuoteArgs) + u'\'',
                   QStringLiteral("Error"), MB_OK | MB_ICONERROR);
  return 0;
}

// The handle must not be waited for afterwards: the child may be reaped here or by the thread, and
// its process id can then be reused.
void CloseProcessHandle(THandle hProcess) {
  if (hProcess == 0) return;
  const pid_t pid = pid_t(hProcess);
  int status;
  if (waitpid(pid, &status, WNOHANG) != 0) return;  // ended and reaped now, or not our child
  try {
    std::thread([pid] {
      int st;
      while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the ended child stays a zombie until Forvik exits; nothing is lost.
  }
}

bool RunProgram(const QString& Exe, const QString& Dir, const QStringList& Args, bool bShow, bool bQuiet,
                bool bQuoteArgs) {
  const THandle h = LaunchProcess(Exe, Dir, Args, bShow ? SW_SHOWDEFAULT : SW_HIDE, bQuiet, bQuoteArgs);
  CloseProcessHandle(h);
  return h != 0;
}

int RunAndWait(const QString& Exe, const QString& Dir, const QStringList& Args, Word ShowCmd) {
  const THandle h = LaunchProcess(Exe, Dir, Args, ShowCmd, false, true);
  return h == 0 ? -1 : WaitForExit(h, false);
}

int RunAndWaitPumping(const QString& Exe, const QString& Dir, const QStringList& Args) {
  const THandle h = LaunchProcess(Exe, Dir, Args, SW_SHOWMINNOACTIVE, false, true);
  return h == 0 ? -1 : WaitForExit(h, true);
}

THandle LaunchInGroup(const QString& Exe, const QStringList& Args, bool bExactArgs, bool bQuiet, int OutputFd) {
  const QStringList argv = bExactArgs ? ExactChildArguments(Exe, Args) : ChildArguments(Exe, Args, true);
  const QString program = argv.isEmpty() ? QString() : FindExecutable(argv.first());
  pid_t pid = 0;
  // A file that is there but cannot be run says so rather than "not found".
  const bool present = !argv.isEmpty() && argv.first().contains(u'/') &&
                       access(EncodeFileName(argv.first()).constData(), F_OK) == 0;
  // Only a name with a "/" can give EACCES here, for example ./tool without execute permission; a
  // bare name not found along PATH gives ENOENT.
  const int error = !program.isEmpty() ? Spawn(program, QString(), argv, pid, OutputFd, true) : present ? EACCES : ENOENT;
  if (error == 0) return THandle(pid);
  if (!bQuiet)
    ShowMessageBox(QStringLiteral("Unable to run: \r\n'") + LaunchCommandLine(Exe, Args, true) + u'\'',
                   QStringLiteral("Error"), MB_OK | MB_ICONERROR);
  // Set last, because showing the box may change errno.
  errno = error;
  return 0;
}

int WaitPumpingUntil(THandle hProcess, const std::function<bool()>& ShouldStop) {
  return WaitForExit(hProcess, true, ShouldStop);
}

bool ChildHasEnded(THandle hProcess, int& ExitCode) {
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid_t(hProcess), &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (r == 0) return false;
  // A wait that fails, such as for a child already reaped, also counts as ended and gives -1, so
  // the code from the first true answer is the one to keep.
  ExitCode = r == pid_t(hProcess) && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

void KillProcessGroup(THandle hProcess) {
  const pid_t pid = pid_t(hProcess);
  if (pid <= 0) return;  // no child: kill(0) would end our own group
  // A negative id addresses the whole group. Only the child itself is reaped below, as processes
  // it started are not children of this one.
  kill(-pid, SIGKILL);
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

QString QuoteIfBlanks(const QString& Path) {
  if (Path.contains(u' ') && !Path.contains(u'"')) return u'"' + Path + u'"';
  return Path;
}
