#include "DavTestServers.h"
#include "support/WaitUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const char* const Python = "/usr/bin/python3";

// The macro must expand to a string literal without a closing slash, as the slash is joined to it
// at compile time.
QString ScriptPath(const char* Name) { return QStringLiteral(FORVIK_DAV_TEST_SCRIPTS "/") + QLatin1String(Name); }

// A short write counts as failure. The file is closed on return, so a server started afterwards
// reads the whole content.
bool WriteFile(const QString& Path, const QByteArray& Bytes) {
  QFile file(Path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Bytes) == Bytes.size();
}

// Entries are changed with lchown, so a symbolic link changes owner itself and its target, which
// may lie outside the tree, is left alone. If the root cannot be changed, nothing below it is
// tried.
void ChownTree(const QString& Root, uid_t Uid, gid_t Gid) {
  if (chown(Root.toLocal8Bit().constData(), Uid, Gid) != 0) return;
  QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QByteArray path = it.next().toLocal8Bit();
    // A failure on one entry does not stop the walk over the others.
    if (lchown(path.constData(), Uid, Gid) != 0) continue;
  }
}

// The relative names in the configuration (httpd.pid, error.log, lock/DavLock, htpasswd) are
// resolved against ServerRoot, which is Dir, so the server's own files stay apart from the served
// folder Root. Both paths are written without quotes and must therefore contain no blanks.
QByteArray ApacheConfig(const QString& Dir, const QString& Root) {
  QByteArray conf;
  for (const char* module :
       {"mpm_event", "authz_core", "authz_user", "authn_core", "authn_file", "auth_basic", "dav", "dav_fs", "ssl"})
    conf += QByteArray("LoadModule ") + module + "_module /usr/lib/apache2/modules/mod_" + module + ".so\n";
  conf += "ServerRoot " + Dir.toUtf8() + "\nDefaultRuntimeDir " + Dir.toUtf8() +
          "\nPidFile httpd.pid\nErrorLog error.log\nServerName 127.0.0.1\nListen 127.0.0.1:443\n"
          "User www-data\nGroup www-data\nSSLEngine on\nSSLProtocol -all +TLSv1.2\n"
          "SSLCertificateFile " +
          TDavTestCertificates::Get().Cert().toUtf8() + "\nSSLCertificateKeyFile " +
          TDavTestCertificates::Get().Key().toUtf8() + "\nDocumentRoot " + Root.toUtf8() +
          "\nDavLockDB lock/DavLock\n<Directory " + Root.toUtf8() +
          ">\n  Dav On\n  AllowOverride None\n  AuthType Basic\n  AuthName test\n  AuthUserFile htpasswd\n  Require valid-user\n"
          "</Directory>\n";
  return conf;
}

// True when something accepts connections on 127.0.0.1:443.
bool PortAccepts(std::uint16_t Port = 443) {
  // Failing to create the socket is reported as a port that does not accept.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(Port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The probe is a real connection that closes before any TLS handshake, so a server under test
  // sees it come and go.
  const bool accepted = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return accepted;
}

// The inodes of the sockets that listen on port 443 of 127.0.0.1 or of every address.
QSet<QByteArray> ListeningSocketInodes() {
  QSet<QByteArray> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile file{QString::fromLatin1(table)};
    if (!file.open(QIODevice::ReadOnly)) continue;
    file.readLine();  // the heading
    while (!file.atEnd()) {
      const QList<QByteArray> fields = file.readLine().simplified().split(' ');
      // In these tables field 1 is the local address and port in hex, field 3 the state and field
      // 9 the socket's inode.
      if (fields.size() < 10 || fields[3] != "0A") continue;  // 0A: listening
      const QList<QByteArray> local = fields[1].split(':');
      const bool anyOrLoopback = local[0].count('0') == local[0].size() || local[0] == "0100007F" ||
                                 local[0] == "0000000000000000FFFF00000100007F";
      // 01BB is 443 in hex: 1 * 256 + 187.
      if (local.size() == 2 && local[1] == "01BB" && anyOrLoopback) inodes.insert(fields[9]);
    }
  }
  return inodes;
}

// The command line of the process that holds one of the sockets, words joined by blanks; empty
// when none is found.
QString HolderCommandLine(const QSet<QByteArray>& Inodes) {
  const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
  for (const QString& pid : pids) {
    const QString fds = QStringLiteral("/proc/") + pid + QStringLiteral("/fd/");
    // The descriptors of other users' processes can be listed only by root; without that right
    // such a process is passed over as if it held nothing.
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
      char target[64] = {};
      // readlink adds no terminating zero, so the last byte of the zeroed buffer is kept out of
      // its reach.
      if (readlink(QFile::encodeName(fds + fd).constData(), target, sizeof target - 1) < 0) continue;
      const QByteArray link(target);
      // A socket's link reads like "socket:[12345]": dropping the first 8 characters and the last
      // one leaves the inode 12345.
      if (!link.startsWith("socket:[") || !Inodes.contains(link.mid(8).chopped(1))) continue;
      QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
      if (!cmdline.open(QIODevice::ReadOnly)) return {};
      // The kernel separates the arguments with zero bytes, which become blanks here.
      return QString::fromLocal8Bit(cmdline.readAll().replace('\0', ' ')).trimmed();
    }
  }
  return {};
}

// Whether a command line is one the test servers run with.
bool IsTestServer(const QString& CommandLine) {
  // These patterns mirror the command lines built in the start methods below and must change along
  // with them. Otherwise a server left over from a killed run would be taken for a foreign
  // program, and the tests would give up instead of waiting for the port. The "/dev/null" word
  // sets a test's rclone apart from one that somebody runs with a real configuration.
  const QStringList words = CommandLine.split(u' ');
  return CommandLine.contains(QLatin1String("scripted_dav_server.py")) ||
         (words.contains(QLatin1String("serve")) && words.contains(QLatin1String("webdav")) &&
          words.contains(QLatin1String("/dev/null"))) ||
         (words.contains(QLatin1String("-DFOREGROUND")) && CommandLine.contains(QLatin1String("/httpd.conf")));
}

// True, with Why set, when a program that is no test server listens on 127.0.0.1:443: no test
// server could start there, however long a test waited.
bool PortHeldByAnotherProgram(QString& Why) {
  const QSet<QByteArray> inodes = ListeningSocketInodes();
  if (inodes.isEmpty()) return false;
  const QString holder = HolderCommandLine(inodes);
  // A holder that cannot be identified does not count as foreign, so TakePort keeps waiting for
  // the port instead of giving up at once.
  if (holder.isEmpty() || IsTestServer(holder)) return false;
  Why = QStringLiteral("port 443 of 127.0.0.1 is held by a program that is not a test server: ") + holder;
  return true;
}

// Every WebDAV test server of this machine listens on 127.0.0.1:443, and CTest's resource lock
// holds only within one run: test runs of several checkouts take turns through this file lock,
// held while a server of this process runs (counted, as a test may start the next server before
// the last one is gone).
int gPortHolders = 0;
// The open lock file while this process holds the port, otherwise -1.
int gPortLock = -1;

// Ends Process and waits until it has ended, however long a loaded machine takes.
void EndProcess(QProcess& Process) {
  if (Process.state() == QProcess::NotRunning) return;
  // The process is first asked to end and is killed only if it has not done so within the wait;
  // the second wait collects the killed process.
  Process.terminate();
  if (Process.waitForFinished(int(GenerousWait.count()))) return;
  Process.kill();
  Process.waitForFinished(int(GenerousWait.count()));
}

bool TakePort(QString& Why) {
  // A later server in this process only raises the count. Opening the file again and locking it
  // would conflict with the lock this process already holds, and the wait would run until its time
  // limit.
  if (gPortHolders > 0) {
    ++gPortHolders;
    return true;
  }
  // O_CLOEXEC matters here: a child server that inherited the descriptor would keep the lock alive
  // after this process had closed its own. The file stays behind afterwards, as only the lock on
  // it has a meaning.
  gPortLock = open("/tmp/forvik-test-https-443.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  QElapsedTimer timer;
  timer.start();
  // The lock is tried without blocking so that the wait can end after 300000 ms, five minutes.
  // Setting the descriptor to -1 ends the loop and leads to the same failure as a file that could
  // not be opened.
  while (gPortLock >= 0 && flock(gPortLock, LOCK_EX | LOCK_NB) != 0) {
    if (timer.elapsed() > 300000) {
      close(gPortLock);
      gPortLock = -1;
    }
    QThread::msleep(50);
  }
  if (gPortLock < 0) {
    Why = QStringLiteral("port 443 stayed taken by another test run");
    return false;
  }
  // A server that ended without its run's lock (a killed run) may still hold the port: a server
  // started now would fail to listen while the old one answered in its place.
  bool foreign = false;
  // The wait ends when the port is free or as soon as a foreign program is found on it, since
  // waiting would not help then. The foreign flag tells the two apart, and in that case Why
  // already names the program and must not be overwritten.
  if (!WaitUntil([&] { return !PortAccepts() || (foreign = PortHeldByAnotherProgram(Why)); }) || foreign) {
    close(gPortLock);
    gPortLock = -1;
    if (!foreign) Why = QStringLiteral("port 443 stayed taken by a server of no test run");
    return false;
  }
  gPortHolders = 1;
  return true;
}

// The lock goes back only once the port is free, so that the next run's server never meets this
// one's still answering.
void GivePortBack() {
  if (--gPortHolders > 0) return;
  // The lock is released even if this wait runs out; the next holder checks the port again in
  // TakePort.
  WaitUntil([] { return !PortAccepts(); });
  close(gPortLock);
  gPortLock = -1;
}

}  // namespace

TDavTestCertificates::TDavTestCertificates() {
  // The script writes into the folder it is given, and its exit code decides whether the
  // certificates count as made.
  FOk = FDir.isValid() &&
        QProcess::execute(QLatin1String(Python), {ScriptPath("make_test_certificates.py"), FDir.path()}) == 0;
}

const TDavTestCertificates& TDavTestCertificates::Get() {
  // Made on first use and kept until the process ends, so all servers of a run share one set and
  // the script runs once.
  static const TDavTestCertificates certificates;
  return certificates;
}

const char* TDavTestServer::KindName(TKind Kind) {
  switch (Kind) {
    case Rclone:
      return "Rclone";
    case Apache:
      return "Apache";
    case Scripted:
      // Scripted leaves the switch and shares the final return, which also covers a value outside
      // the enumeration.
      break;
  }
  return "Scripted";
}

QString TDavTestServer::WhyNoServerCanStart() {
  if (geteuid() != 0) return QStringLiteral("WebDAV test servers listen on port 443 and need root");
  if (!TDavTestCertificates::Get().Ok())
    return QStringLiteral("test certificates could not be made (python3-cryptography)");
  QString why;
  // The result is not needed: why stays empty unless a foreign program holds the port, and an
  // empty text means that a server can start.
  PortHeldByAnotherProgram(why);
  return why;
}

std::unique_ptr<TDavTestServer> TDavTestServer::StartServing(TKind Kind, const QString& Root, const QString& Password,
                                                             QString& Why) {
  if (!(Why = WhyNoServerCanStart()).isEmpty()) return nullptr;
  const TDavTestCertificates& certificates = TDavTestCertificates::Get();
  // From here on each early return destroys this object, and its destructor undoes whatever has
  // been set up so far.
  std::unique_ptr<TDavTestServer> server(new TDavTestServer);
  // The flag stays false when the port was not obtained, so the destructor does not give back a
  // port that was never taken.
  if (!(server->FHoldsPort = TakePort(Why))) return nullptr;
  server->FKind = Kind;
  server->FRoot = Root;
  server->FProcess.setProcessChannelMode(QProcess::MergedChannels);
  if (Kind == Rclone) {
    // The empty configuration file keeps the user's own rclone settings out of the test, and
    // IsTestServer recognises the process by it.
    server->FProcess.start(QStringLiteral("rclone"),
                           {QStringLiteral("serve"), QStringLiteral("webdav"), Root, QStringLiteral("--addr"),
                            QStringLiteral("127.0.0.1:443"), QStringLiteral("--cert"), certificates.Cert(),
                            QStringLiteral("--key"), certificates.Key(), QStringLiteral("--user"), QStringLiteral("u"),
                            QStringLiteral("--pass"), Password, QStringLiteral("--config"), QStringLiteral("/dev/null")});
  } else {
    const QString dir = server->FDir.path();
    // The password file's {SHA} form holds the Base64 of the raw 20-byte digest, not of its hex
    // text.
    const QByteArray sha = QCryptographicHash::hash(Password.toUtf8(), QCryptographicHash::Sha1).toBase64();
    if (!QDir().mkpath(dir + QStringLiteral("/lock")) || !WriteFile(dir + QStringLiteral("/htpasswd"), "u:{SHA}" + sha + "\n") ||
        !WriteFile(dir + QStringLiteral("/httpd.conf"), ApacheConfig(dir, Root))) {
      Why = QStringLiteral("apache2 configuration could not be written");
      return nullptr;
    }
    // The server's workers run as www-data: they read the password file and keep their locks here.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(dir + QStringLiteral("/htpasswd"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // This relies on FKind and FRoot being set above: it does nothing for other kinds and changes
    // the owner of FRoot.
    server->GiveFolderToServer();
    if (const passwd* user = getpwnam("www-data")) ChownTree(dir + QStringLiteral("/lock"), user->pw_uid, user->pw_gid);
    // In the foreground Apache stays the direct child of this process, so ending FProcess ends the
    // server itself and not just a launcher.
    server->FProcess.start(QStringLiteral("/usr/sbin/apache2"),
                           {QStringLiteral("-f"), dir + QStringLiteral("/httpd.conf"), QStringLiteral("-DFOREGROUND")});
  }
  if (!server->WaitUntilListening(Why)) return nullptr;
  return server;
}

std::unique_ptr<TDavTestServer> TDavTestServer::StartScripted(const QByteArray& Script, QString& Why, bool Expired) {
  if (!(Why = WhyNoServerCanStart()).isEmpty()) return nullptr;
  const TDavTestCertificates& certificates = TDavTestCertificates::Get();
  std::unique_ptr<TDavTestServer> server(new TDavTestServer);
  if (!(server->FHoldsPort = TakePort(Why))) return nullptr;
  // The script and the request log both lie in the server's own folder; Requests reads the log
  // from there under the same name.
  const QString script = server->FDir.path() + QStringLiteral("/script.json");
  if (!WriteFile(script, Script)) {
    Why = QStringLiteral("scripted server could not be set up");
    return nullptr;
  }
  server->FProcess.setProcessChannelMode(QProcess::MergedChannels);
  server->FProcess.start(QLatin1String(Python),
                         {ScriptPath("scripted_dav_server.py"), Expired ? certificates.ExpiredCert() : certificates.Cert(),
                          Expired ? certificates.ExpiredKey() : certificates.Key(), script,
                          server->FDir.path() + QStringLiteral("/requests.log")});
  if (!server->WaitUntilListening(Why)) return nullptr;
  return server;
}

std::unique_ptr<TDavTestServer> TDavTestServer::StartFaultProxy(const QString& Root, const QString& Password,
                                                                const QByteArray& Rules, QString& Why) {
  if (!(Why = WhyNoServerCanStart()).isEmpty()) return nullptr;
  // rclone on a free port of its own, plain HTTP: the proxy in front speaks TLS.
  sockaddr_in bound{};
  // The port is left at zero, so bind lets the kernel choose a free one and getsockname reads back
  // which it was.
  bound.sin_family = AF_INET;
  bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof bound;
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool free = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0 &&
                    getsockname(probe, reinterpret_cast<sockaddr*>(&bound), &size) == 0;
  // The probe has to let go of the port before rclone can bind it.
  if (probe >= 0) close(probe);
  if (!free) {
    Why = QStringLiteral("no free port for rclone");
    return nullptr;
  }
  const QString address = QStringLiteral("127.0.0.1:%1").arg(ntohs(bound.sin_port));
  auto upstream = std::make_unique<QProcess>();
  upstream->setProcessChannelMode(QProcess::MergedChannels);
  upstream->start(QStringLiteral("rclone"),
                  {QStringLiteral("serve"), QStringLiteral("webdav"), Root, QStringLiteral("--addr"), address,
                   QStringLiteral("--user"), QStringLiteral("u"), QStringLiteral("--pass"), Password,
                   QStringLiteral("--config"), QStringLiteral("/dev/null")});
  QElapsedTimer timer;
  timer.start();
  const std::uint16_t port = ntohs(bound.sin_port);
  while (upstream->waitForStarted(int(GenerousWait.count())) && upstream->state() == QProcess::Running &&
         !PortAccepts(port) && timer.elapsed() < GenerousWait.count())
    QThread::msleep(20);
  // The loop may end for several reasons, so the port is asked once more and this answer alone
  // decides. On failure the QProcess is destroyed with its owner, which kills an rclone that is
  // still running.
  if (!PortAccepts(port)) {
    Why = QStringLiteral("rclone did not listen on ") + address + QStringLiteral(": ") +
          QString::fromUtf8(upstream->readAll()).trimmed();
    return nullptr;
  }
  // The JSON is put together by hand: Rules must already be a valid JSON value, and Password goes
  // in as it is, so it must hold no quote, backslash or control character.
  const QByteArray script = "{\"user\": \"u\", \"password\": \"" + Password.toUtf8() + "\", \"upstream\": \"" +
                            address.toUtf8() + "\", \"rules\": " + Rules + "}";
  // The proxy is started only once rclone answers behind it, so the first request it passes on
  // finds a listener.
  std::unique_ptr<TDavTestServer> server = StartScripted(script, Why);
  if (!server) return nullptr;
  // The server now owns rclone and ends it in its destructor; until this line a failed start drops
  // it with the local pointer.
  server->FUpstream = std::move(upstream);
  return server;
}

bool TDavTestServer::WaitUntilListening(QString& Why) {
  // This catches a program that is missing or cannot be executed, where there is no output to show
  // and the error text of QProcess is used instead.
  if (!FProcess.waitForStarted(int(GenerousWait.count()))) {
    Why = QStringLiteral("%1 could not be started: %2").arg(QLatin1String(KindName(FKind)), FProcess.errorString());
    return false;
  }
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < GenerousWait.count()) {
    if (FProcess.state() != QProcess::Running) break;
    if (PortAccepts()) return true;
    QThread::msleep(20);
  }
  // A short wait lets the last output arrive. Both channels are merged, so the message also
  // carries what the server wrote to its error stream.
  FProcess.waitForReadyRead(100);
  Why = QStringLiteral("%1 did not listen on 127.0.0.1:443: %2")
            .arg(QLatin1String(KindName(FKind)), QString::fromUtf8(FProcess.readAll()).trimmed());
  return false;
}

TDavTestServer::~TDavTestServer() {
  if (FUpstream) EndProcess(*FUpstream);
  EndProcess(FProcess);
  // The port goes back last: GivePortBack waits until nothing answers on it, which needs the
  // server's process to have ended.
  if (FHoldsPort) GivePortBack();
}

// The log holds one JSON object per line. Without a log, as with the servers that write none, the
// list is empty; a line that cannot be parsed yields an empty object, so the count still matches
// the lines.
QList<QJsonObject> TDavTestServer::Requests() const {
  QList<QJsonObject> requests;
  QFile log(FDir.path() + QStringLiteral("/requests.log"));
  if (!log.open(QIODevice::ReadOnly)) return requests;
  while (!log.atEnd()) requests.append(QJsonDocument::fromJson(log.readLine()).object());
  return requests;
}

void TDavTestServer::GiveFolderToServer() const {
  // Only Apache's workers run as another user; the other servers keep the rights of the test
  // process. Files that a test adds under the root after the start belong to the test's user until
  // this is called again.
  if (FKind != Apache) return;
  if (const passwd* user = getpwnam("www-data")) ChownTree(FRoot, user->pw_uid, user->pw_gid);
}
