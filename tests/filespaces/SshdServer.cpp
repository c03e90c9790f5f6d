/*
 * Start() prepares the folder, the account, the host key and the configuration, then spawns sshd
 * and waits for its log to report that it listens. Only after that does the constructor point HOME
 * and PUTTYDIR into the temporary folder and run psftp once, so the host key is stored there. A
 * failed step leaves its text in FError, which Running() checks along with the process id. PutDir
 * and PutFile bypass the server: they write to the login folder on disk and hand ownership to the
 * test user.
 */
#include "SshdServer.h"

#include "filespaces/ChildProgram.h"
#include "foundation/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Binding to port 0 lets the kernel pick an unused port, and getsockname reads it back. The port
// is held only until close, so sshd binds it afresh later. Gives 0 when the bind fails.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

int RunQuiet(const QString& Program, const QStringList& Args) {
  QByteArray output;
  return RunInSession(Program, Args, QString(), output);
}

// Reads Fd into Output until it holds Marker, the reader ends or Rounds of 50 ms pass; OnChunk
// sees the output after each read.
void ReadUntil(int Fd, const char* Marker, int Rounds, QByteArray& Output,
               const std::function<void(const QByteArray&)>& OnChunk = {}) {
  for (int i = 0; i < Rounds && !Output.contains(Marker); ++i) {
    pollfd p{Fd, POLLIN, 0};
    // A silent 50 ms uses up one round, so 100 rounds wait about 5 s. A read uses up a round too,
    // so a chatty program can end the wait sooner.
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(Fd, buffer, sizeof buffer);
    if (n <= 0) return;
    Output.append(buffer, n);
    if (OnChunk) OnChunk(Output);
  }
}

// Does nothing while the account does not exist, which is why Start() calls it again after
// useradd.
void ChownToUser(const QString& Path) {
  if (const passwd* pw = getpwnam(TSshdServer::User))
    if (chown(QFile::encodeName(Path).constData(), pw->pw_uid, pw->pw_gid) != 0) return;
}

}  // namespace

TSshdServer::TSshdServer() {
  if (!Start()) {
    if (FError.isEmpty()) FError = QStringLiteral("sshd did not start");
    return;
  }
  // Both variables must be set before TrustHostKey, because the psftp it starts has to store the
  // key in this folder.
  FHome = std::make_unique<ScopedEnv>("HOME", QFile::encodeName(FDir.path() + QStringLiteral("/putty-home")));
  FPuttyDir = std::make_unique<ScopedEnv>("PUTTYDIR", QFile::encodeName(PuttyDir()));
  if (!TrustHostKey(FPort) && FError.isEmpty()) FError = QStringLiteral("psftp did not take the host key");
}

TSshdServer::~TSshdServer() {
  // The guard matters: FPid starts as -1, and kill(-1) would signal every process root may signal.
  // Waiting for sshd to exit also means it is gone before FDir removes its files.
  if (FPid > 0) {
    kill(FPid, SIGTERM);
    int status = 0;
    waitpid(FPid, &status, 0);
  }
}

bool TSshdServer::Start() {
  if (geteuid() != 0) {
    FError = QStringLiteral("the SFTP tests need root (sshd and a test user)");
    return false;
  }
  if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")) || FindProgramOnPath(QStringLiteral("psftp")).isEmpty()) {
    FError = QStringLiteral("openssh-server or putty-tools is not installed (scripts/install-deps.sh)");
    return false;
  }
  const QString d = FDir.path();
  // QTemporaryDir makes its folder for the owner only; the test user must be able to pass through
  // it to reach home.
  chmod(QFile::encodeName(d).constData(), 0755);
  QDir(d).mkpath(QStringLiteral("home"));
  QDir().mkpath(PuttyDir());
  QDir().mkpath(QStringLiteral("/run/sshd"));
  ChownToUser(Home());
  if (!getpwnam(User)) RunQuiet(QStringLiteral("/usr/sbin/useradd"), {"-M", "-s", "/bin/sh", User});
  TChildProcess child;
  if (!SpawnInSession(QStringLiteral("/usr/sbin/chpasswd"), {}, QString(), true, child)) return false;
  const QByteArray line = QByteArray(User) + ':' + Password + '\n';
  if (write(child.Input, line.constData(), std::size_t(line.size())) < 0) return false;
  // chpasswd reads "user:password" lines until end of input, so without this close the waitpid
  // below would never return.
  close(child.Input);
  child.Input = -1;
  int status = 0;
  waitpid(child.Pid, &status, 0);
  close(child.Output);
  ChownToUser(Home());
  if (RunQuiet(QStringLiteral("/usr/bin/ssh-keygen"), {"-q", "-t", "ed25519", "-N", "", "-f", d + "/hostkey"}) != 0)
    return false;
  FPort = FreePort();
  QFile config(d + QStringLiteral("/sshd_config"));
  if (!config.open(QIODevice::WriteOnly)) return false;
  // The port fills %1, then the two-argument arg fills %2 and %3 in one pass. ForceCommand starts
  // every session in the home folder here, whatever login folder the account itself names.
  config.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2/hostkey\nPidFile %2/sshd.pid\n"
                              "PasswordAuthentication yes\nUsePAM no\nAllowUsers %3\nStrictModes no\n"
                              "Subsystem sftp internal-sftp\nForceCommand internal-sftp -d %2/home\n")
                   .arg(FPort)
                   .arg(d, QLatin1String(User))
                   .toUtf8());
  config.close();
  TChildProcess sshd;
  // -D keeps sshd from detaching, so the spawned process id stays the server's; -e sends its log
  // to standard error for the wait below.
  if (!SpawnInSession(QStringLiteral("/usr/sbin/sshd"),
                      {"-D", "-e", "-f", d + "/sshd_config"}, QString(), false, sshd))
    return false;
  // Kept before the wait, so the destructor stops sshd even when the listening line never comes.
  FPid = sshd.Pid;
  QByteArray log;
  ReadUntil(sshd.Output, "Server listening", 100, log);
  close(sshd.Output);
  if (!log.contains("Server listening")) FError = QStringLiteral("sshd: ") + QString::fromUtf8(log);
  return FError.isEmpty();
}

// Reaching the password prompt proves the key was accepted, so no password is sent. A key already
// in the cache raises no question and succeeds as well.
bool TSshdServer::TrustHostKey(int Port) const {
  TChildProcess psftp;
  if (!SpawnInSession(FindProgramOnPath(QStringLiteral("psftp")),
                      {"127.0.0.1", "-l", User, "-P", QString::number(Port)}, QString(), true, psftp))
    return false;
  QByteArray output;
  bool answered = false;
  ReadUntil(psftp.Output, "password: ", 200, output, [&](const QByteArray& Seen) {
    // Seen holds all output so far, so the question stays in it on later reads; the flag keeps the
    // answer to one.
    if (!answered && Seen.contains("Store key in cache?")) answered = write(psftp.Input, "y\n", 2) == 2;
  });
  EndChild(psftp);
  return output.contains("password: ");
}

// The text carries neither port nor login, so callers have to supply Port(), User and Password
// separately.
QString TSshdServer::Location(const QString& Relative) const {
  return QStringLiteral("sftp://127.0.0.1") + (Relative.isEmpty() ? QString() : u'/' + Relative);
}

void TSshdServer::PutDir(const QString& Relative) const {
  QString path = Home();
  ChownToUser(path);
  // Every level is handed over in turn, since folders made by root belong to root: "a/b" gives
  // home/a, then home/a/b. An existing folder is kept.
  for (const QString& part : Relative.split(u'/', Qt::SkipEmptyParts)) {
    path += u'/' + part;
    QDir().mkdir(path);
    ChownToUser(path);
  }
}

void TSshdServer::PutFile(const QString& Relative, const QByteArray& Contents, std::int64_t UnixTime) const {
  if (Relative.contains(u'/')) PutDir(Relative.section(u'/', 0, -2));
  const QString path = Home() + u'/' + Relative;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(Contents);
  f.close();
  // Set after the close, as writing would move the time again. The same second serves as access
  // and last-write time.
  const timespec times[2] = {{UnixTime, 0}, {UnixTime, 0}};
  utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
  ChownToUser(path);
}
