/*
 * Starts helper programs with posix_spawn, talks to them over pipes and reaps them. SpawnInSession
 * hands the pid and our pipe ends to the caller, who must pass them to EndChild, or the
 * descriptors stay open and the ended child stays a zombie. RunInSession does the whole cycle
 * itself: it spawns without an input pipe, reads to the end of the output and only then waits.
 */
#include "filespaces/ChildProgram.h"

#include "foundation/FileNameCodec.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

QString FindProgramOnPath(const QString& Name) {
  const QByteArray path = qgetenv("PATH");
  for (const QByteArray& dir : path.split(':')) {
    // An empty entry conventionally means the current folder; it is not searched here.
    if (dir.isEmpty()) continue;
    const QByteArray candidate = dir + '/' + EncodeFileName(Name);
    struct stat st {};
    if (stat(candidate.constData(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.constData(), X_OK) == 0)
      return DecodeFileName(candidate);
  }
  return {};
}

bool SpawnInSession(const QString& Program, const QStringList& Args, const QString& Dir, bool PipeInput,
                    TChildProcess& Child) {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  // Close-on-exec keeps these ends out of programs that other threads start meanwhile; dup2 gives
  // the child copies without the flag.
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (PipeInput && pipe2(in, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (PipeInput) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  const QByteArray dir = EncodeFileName(Dir);
  if (!Dir.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
  // The actions run in the order they were added, so the pipe ends are already on 0 to 2 when
  // everything from 3 up is closed.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored and blocked signals would pass through exec; with defaults and an empty mask the
  // SIGTERM of EndChild is not held back from the start.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<QByteArray> bytes;
  bytes.push_back(EncodeFileName(Program));
  for (const QString& arg : Args) bytes.push_back(EncodeFileName(arg));
  std::vector<char*> argv;
  // The pointers lead into the buffers of bytes, which must therefore be complete before this loop
  // and outlive the spawn.
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // While we held a write end ourselves, reading the output would never reach its end.
  close(out[1]);
  if (PipeInput) close(in[0]);
  if (rc != 0) {
    close(out[0]);
    if (PipeInput) close(in[1]);
    return false;
  }
  Child = {pid, PipeInput ? in[1] : -1, out[0]};
  return true;
}

namespace {

// Reaps Pid when it ends within Milliseconds; true when it did.
bool ReapWithin(pid_t Pid, int Milliseconds) {
  int status = 0;
  // Polls before each sleep, so 200 ms means up to 21 looks, at 0, 10 and so on to 200.
  for (int waited = 0; waited <= Milliseconds; waited += 10) {
    if (waitpid(Pid, &status, WNOHANG) == Pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

void EndChild(TChildProcess& Child) {
  if (Child.Input >= 0) close(Child.Input);
  if (Child.Output >= 0) close(Child.Output);
  Child.Input = Child.Output = -1;
  if (Child.Pid <= 0) return;
  // Closing its input ends a well-behaved child at once; give it a moment before the signals.
  if (!ReapWithin(Child.Pid, 200)) {
    kill(Child.Pid, SIGTERM);
    if (!ReapWithin(Child.Pid, 500)) {
      kill(Child.Pid, SIGKILL);
      int status = 0;
      waitpid(Child.Pid, &status, 0);
    }
  }
  // A second call then finds neither descriptors nor a pid and does nothing.
  Child.Pid = -1;
}

int RunInSession(const QString& Program, const QStringList& Args, const QString& Dir, QByteArray& Output) {
  TChildProcess child;
  if (!SpawnInSession(Program, Args, Dir, false, child)) return -1;
  char buffer[4096];
  while (true) {
    const ssize_t n = read(child.Output, buffer, sizeof buffer);
    if (n > 0) Output.append(buffer, n);
    else if (n == 0 || errno != EINTR) break;
  }
  close(child.Output);
  int status = 0;
  while (waitpid(child.Pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
