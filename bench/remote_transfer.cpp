// Moves one file of MBYTES MiB each way between a local folder and a server on 127.0.0.1 of each
// remote kind: FTP (the tests' threaded pyftpdlib), SFTP (a private sshd, through psftp) and
// WebDAV (`rclone serve webdav` over TLS on port 443). Each round downloads and uploads it through
// the kind's file space, then with `rclone copyto` against the same server, and prints MiB/s of
// each; the summary gives the best of RUNS rounds. Needs root (sshd, port 443), pyftpdlib, psftp
// and rclone (a line shows -1 where a step failed).
//
//   remote_transfer [MBYTES [RUNS]]      (defaults 100, 3)

#include "filespaces/FileSpaceDav.h"
#include "filespaces/FileSpaceFtp.h"
#include "filespaces/FileSpaceSftp.h"
#include "filespaces/SshdServer.h"
#include "filespaces/webdav/DavTestServers.h"
#include "filespacesuite/FtpTestServer.h"
#include "foundation/Exceptions.h"
#include "foundation/ForvikTempFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

// A file of Bytes random bytes (nothing a link could compress).
bool MakeFile(const QString& Path, std::int64_t Bytes) {
  QFile file(Path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (std::int64_t left = Bytes; left > 0; left -= block.size()) {
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    if (file.write(block.constData(), std::min<std::int64_t>(left, block.size())) < 0) return false;
  }
  return true;
}

bool SameFiles(const QString& A, const QString& B) {
  QFile a(A), b(B);
  if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size()) return false;
  while (!a.atEnd())
    if (a.read(1 << 20) != b.read(1 << 20)) return false;
  return true;
}

QString Obscured(const QString& Password) {
  QProcess obscure;
  obscure.start(QStringLiteral("rclone"), {QStringLiteral("obscure"), Password});
  obscure.waitForFinished(60000);
  return QString::fromUtf8(obscure.readAllStandardOutput()).trimmed();
}

// Seconds `rclone copyto From To` took with the backend flags Flags; -1 when it failed.
double RcloneCopy(const QStringList& Flags, const QString& From, const QString& To) {
  QProcess rclone;
  rclone.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  rclone.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  rclone.start(QStringLiteral("rclone"),
               QStringList{QStringLiteral("copyto"), QStringLiteral("--config"), QStringLiteral("/dev/null")} + Flags +
                   QStringList{From, To});
  if (!rclone.waitForFinished(3600000) || rclone.exitStatus() != QProcess::NormalExit || rclone.exitCode() != 0)
    return -1;
  return timer.nsecsElapsed() / 1e9;
}

// One kind against its server: how to fetch Remote (a name in the served folder) into Local
// and store Local as Remote, through the space and through rclone.
struct TKind {
  const char* Name;
  std::function<bool(const QString& Remote, const QString& Local)> SpaceGet;
  std::function<bool(const QString& Local, const QString& Remote)> SpacePut;
  QStringList RcloneFlags;
  QString RclonePrefix;  // ":backend:" + the served folder's path
  QString ServedFolder;  // on disk, where the server keeps Remote
  bool OwnedByTestUser = false;  // a planted file goes to the SFTP server's user
};

// Seconds Step took; -1 when it failed or raised.
double Timed(const std::function<bool()>& Step) {
  QElapsedTimer timer;
  timer.start();
  try {
    return Step() ? timer.nsecsElapsed() / 1e9 : -1;
  } catch (const Exception& e) {
    std::printf("  %s\n", qPrintable(e.Message));
    return -1;
  }
}

struct TBest {
  std::map<QString, double> Seconds;  // per line, the fastest round
  void Note(const QString& Line, double Value) {
    if (Value <= 0) return;
    auto [at, fresh] = Seconds.emplace(Line, Value);
    if (!fresh) at->second = std::min(at->second, Value);
  }
};

// Plants the file every round downloads, once.
bool Plant(const TKind& Kind, const QString& Source) {
  const QString served = Kind.ServedFolder + QStringLiteral("/down.bin");
  if (!QFile::copy(Source, served)) return false;
  if (const passwd* user = getpwnam(TSshdServer::User); user && Kind.OwnedByTestUser)
    return chown(QFile::encodeName(served).constData(), user->pw_uid, user->pw_gid) == 0;
  return true;
}

void Round(int Number, const TKind& Kind, const QString& Source, const QString& Work, double MiB, TBest& Best) {
  const auto line = [&](const char* What, double Seconds, const QString& Made, const QString& Original) {
    const bool same = Seconds > 0 && SameFiles(Made, Original);
    const QString label = QStringLiteral("%1 %2").arg(QLatin1String(Kind.Name), QLatin1String(What));
    std::printf("  %-28s %8.2f s  %8.1f MiB/s%s\n", qPrintable(label), Seconds, Seconds > 0 ? MiB / Seconds : -1.0,
                same ? "" : "  (FAILED or differs)");
    if (same) Best.Note(label, Seconds);
  };
  // Every upload has a name of its own (a server may keep what it last knew of a name, and the
  // uploads stay until the servers' folders go); each download goes once checked.
  const QString local = Work + QStringLiteral("/got.bin");
  const QString forvikUp = QStringLiteral("up-forvik-%1.bin").arg(Number);
  const QString rcloneUp = QStringLiteral("up-rclone-%1.bin").arg(Number);
  line("Forvik download", Timed([&] { return Kind.SpaceGet(QStringLiteral("down.bin"), local); }), local, Source);
  QFile::remove(local);
  line("Forvik upload", Timed([&] { return Kind.SpacePut(Source, forvikUp); }), Kind.ServedFolder + u'/' + forvikUp,
       Source);
  line("rclone download", RcloneCopy(Kind.RcloneFlags, Kind.RclonePrefix + QStringLiteral("down.bin"), local), local,
       Source);
  QFile::remove(local);
  line("rclone upload", RcloneCopy(Kind.RcloneFlags, Source, Kind.RclonePrefix + rcloneUp),
       Kind.ServedFolder + u'/' + rcloneUp, Source);
}

template <class Space>
bool Get(Space& S, const QString& Location, const QString& Root, QString Local) {
  TEntryMetadata entry;
  QString localRoot;
  return S.GetLocalCopyOfFile(Location, Root, entry, Local, localRoot, false);
}

template <class Space>
bool Put(Space& S, const QString& Local, const QString& Location, const QString& Root) {
  TEntryMetadata entry{QFileInfo(Local).size(), {}, {}, FILE_ATTRIBUTE_ARCHIVE};
  return S.AddLocalFileToFileSpace(Local, QFileInfo(Local).path(), Location, Root, entry, false);
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t mbytes = argc > 1 ? std::atoll(argv[1]) : 100;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  QTemporaryDir work;
  SetWorkTempDirectory(work.path() + u'/');
  const QString source = work.filePath(QStringLiteral("source.bin"));
  if (!MakeFile(source, mbytes << 20)) {
    std::printf("the source file could not be written\n");
    return 1;
  }
  const double mib = double(mbytes);
  std::vector<TKind> kinds;

  // FTP: the tests' threaded pyftpdlib.
  TFtpTestServer ftp;
  std::unique_ptr<TFileSpaceFtp> ftpSpace = TFtpTestServer::NewSpace();
  ftpSpace->TimeoutSeconds = 60;
  if (ftp.Running()) {
    const QString root = ftp.Location();
    kinds.push_back({"FTP",
                     [&, root](const QString& Remote, const QString& Local) {
                       return Get(*ftpSpace, root + u'/' + Remote, root, Local);
                     },
                     [&, root](const QString& Local, const QString& Remote) {
                       return Put(*ftpSpace, Local, root + u'/' + Remote, root);
                     },
                     {QStringLiteral("--ftp-host"), QStringLiteral("127.0.0.1"), QStringLiteral("--ftp-port"),
                      QString::number(ftp.Port()), QStringLiteral("--ftp-user"), QStringLiteral("u"),
                      QStringLiteral("--ftp-pass"), Obscured(QStringLiteral("p"))},
                     QStringLiteral(":ftp:"), QString::fromLocal8Bit(ftp.Root())});
  } else {
    std::printf("FTP: pyftpdlib did not start\n");
  }

  // SFTP: a private sshd, through psftp.
  TSshdServer sshd;
  TFileSpaceSftp sftpSpace;
  sftpSpace.SetUserName(QLatin1String(TSshdServer::User));
  sftpSpace.SetPassword(QLatin1String(TSshdServer::Password));
  sftpSpace.SetPort(Word(sshd.Port()));
  if (sshd.Running()) {
    kinds.push_back({"SFTP",
                     [&](const QString& Remote, const QString& Local) {
                       return Get(sftpSpace, sshd.Location(Remote), sshd.Location(), Local);
                     },
                     [&](const QString& Local, const QString& Remote) {
                       return Put(sftpSpace, Local, sshd.Location(Remote), sshd.Location());
                     },
                     {QStringLiteral("--sftp-host"), QStringLiteral("127.0.0.1"), QStringLiteral("--sftp-port"),
                      QString::number(sshd.Port()), QStringLiteral("--sftp-user"), QLatin1String(TSshdServer::User),
                      QStringLiteral("--sftp-pass"), Obscured(QLatin1String(TSshdServer::Password))},
                     QStringLiteral(":sftp:"), sshd.Home(), true});
  } else {
    std::printf("SFTP: %s\n", qPrintable(sshd.Error()));
  }

  // WebDAV: rclone serve webdav over TLS, as the tests run it.
  QTemporaryDir served;
  QString why;
  const std::unique_ptr<TDavTestServer> dav =
      TDavTestServer::StartServing(TDavTestServer::Rclone, served.path(), QStringLiteral("p"), why);
  const QString cert = TDavTestCertificates::Get().Cert();
  setenv("SSL_CERT_FILE", cert.toLocal8Bit().constData(), 1);
  TFileSpaceDav davSpace;
  davSpace.SetUserName(QStringLiteral("u"));
  davSpace.SetPassword(QStringLiteral("p"));
  if (dav) {
    const QString root = QStringLiteral("dav://127.0.0.1");
    kinds.push_back({"WebDAV",
                     [&, root](const QString& Remote, const QString& Local) {
                       return Get(davSpace, root + u'/' + Remote, root, Local);
                     },
                     [&, root](const QString& Local, const QString& Remote) {
                       return Put(davSpace, Local, root + u'/' + Remote, root);
                     },
                     {QStringLiteral("--ca-cert"), cert, QStringLiteral("--webdav-url"),
                      QStringLiteral("https://127.0.0.1/"), QStringLiteral("--webdav-user"), QStringLiteral("u"),
                      QStringLiteral("--webdav-pass"), Obscured(QStringLiteral("p"))},
                     QStringLiteral(":webdav:"), served.path()});
  } else {
    std::printf("WebDAV: %s\n", qPrintable(why));
  }

  for (const TKind& kind : kinds)
    if (!Plant(kind, source)) std::printf("%s: the file could not be planted in %s\n", kind.Name, qPrintable(kind.ServedFolder));
  TBest best;
  for (int run = 1; run <= runs; ++run) {
    std::printf("round %d, %lld MiB each way\n", run, static_cast<long long>(mbytes));
    for (const TKind& kind : kinds) Round(run, kind, source, work.path(), mib, best);
  }
  std::printf("best of %d rounds:\n", runs);
  for (const auto& [label, seconds] : best.Seconds)
    std::printf("  %-28s %8.2f s  %8.1f MiB/s\n", qPrintable(label), seconds, mib / seconds);
  return 0;
}
