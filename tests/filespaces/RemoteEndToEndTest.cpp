// The built program compares a local folder with an SFTP server and with a RAR archive, as a user
// runs it unattended: a copy of build/forvik in a folder of its own, fresh TMPDIR and data
// folders, no display, TZ=Europe/Berlin. The server or archive holds a copy of the folder with
// its times kept, plus one file of its own; the folder has one file of its own.

#include "RarFixture.h"
#include "SshdServer.h"
#include "StallingRelay.h"
#include "filespaces/RarCatalogue.h"
#include "filespacesuite/FtpTestServer.h"
#include "ZipFixture.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/Scramble.h"
#include "foundation/ScopedEnv.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class RemoteEndToEnd : public testing::Test {
 protected:
  RemoteEndToEnd() : Zone("TZ", "Europe/Berlin") {
    tzset();
    for (const char* folder : {"bin", "tmp", "xdg", "home", "L/sub"}) QDir(Dir.path()).mkpath(QLatin1String(folder));
    Program = Dir.filePath(QStringLiteral("bin/forvik"));
    EXPECT_TRUE(QFile::copy(QStringLiteral(FORVIK_BINARY), Program));
    Left = Dir.filePath(QStringLiteral("L"));
    // Recent times, so the server lists them to the minute.
    Time = (std::time(nullptr) - 3 * 86400) / 60 * 60 + 17;
    for (const auto& [name, data] : Common) Write(Left + u'/' + QLatin1String(name), data);
    Write(Left + QStringLiteral("/left-only.txt"), "mine");
  }

  void Write(const QString& Path, const QByteArray& Data) const {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
    f.close();
    const timespec times[2] = {{Time, 0}, {Time, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(Path).constData(), times, 0);
  }

  // Starts the program.
  void Start(QProcess& process, const QStringList& Args, const QString& Home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), Home);
    env.insert(QStringLiteral("TMPDIR"), Dir.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Dir.filePath(QStringLiteral("xdg")));
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Dir.path());
    if (Launcher.isEmpty())
      process.start(Program, Args);
    else
      process.start(Launcher.first(), Launcher.mid(1) + QStringList{Program} + Args);
  }

  // Runs the program to its end (a minute at most) and returns its exit status.
  int Run(const QStringList& Args, const QString& Home, QString& Err) {
    QProcess process;
    Start(process, Args, Home);
    if (!process.waitForFinished(int(GenerousWait.count()))) {
      process.kill();
      process.waitForFinished();
      return -2;
    }
    Err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  // Compares Left with Location multithreaded and single-threaded; both summaries must say the
  // same and name every file as expected.
  void ExpectSummaries(const QString& Location, const QString& Home) {
    QByteArray summaries[2];
    for (const bool single : {false, true}) {
      const QString out = Dir.filePath(single ? QStringLiteral("single.txt") : QStringLiteral("multi.txt"));
      QStringList args{Left, Location, QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE"),
                       QStringLiteral("-SUMMARY=") + out, QStringLiteral("-NOGUI")};
      if (single) args.append(QStringLiteral("-SINGLETHREADED"));
      QString err;
      EXPECT_EQ(Run(args, Home, err), 0) << err.toStdString();
      QFile f(out);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << err.toStdString();
      summaries[single] = f.readAll();
    }
    const QByteArray& summary = summaries[0];
    for (const auto& [name, data] : Common)
      EXPECT_TRUE(summary.contains("\"/" + QByteArray(name) + "\",Clean")) << name << "\n" << summary.toStdString();
    EXPECT_TRUE(summary.contains("\"/left-only.txt\",Left Only")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("\"/right-only.txt\",Right Only")) << summary.toStdString();
    EXPECT_EQ(summaries[1], summary);
  }

  const std::pair<const char*, QByteArray> Common[2] = {{"a.txt", "alpha"}, {"sub/b.txt", "beta, longer"}};
  QStringList Launcher;  // runs the program through this command when not empty
  struct TZoneReset {
    ~TZoneReset() { tzset(); }  // runs after Zone has put TZ back
  } ZoneReset;
  ScopedEnv Zone;
  QTemporaryDir Dir;
  QString Program;
  QString Left;
  std::int64_t Time = 0;
};

TEST_F(RemoteEndToEnd, ARarArchiveGivenAsAPlainPath) {
  std::vector<TRarFixtureEntry> entries{{"sub", std::nullopt, Time}};
  for (const auto& [name, data] : Common) entries.push_back({name, data.toStdString(), Time});
  entries.push_back({"right-only.txt", std::string("theirs"), Time});
  const QString archive = Dir.filePath(QStringLiteral("R.rar"));
  ASSERT_TRUE(WriteFixtureFile(QFile::encodeName(archive).toStdString(), RarFixture5(entries)));
  ExpectSummaries(archive, Dir.filePath(QStringLiteral("home")));
}

// Every file and folder below Folder with its bytes.
QStringList TreeOf(const QString& Folder) {
  QStringList lines;
  QDirIterator it(Folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    lines.append(path.mid(Folder.size()) + u' ' +
                 QString::fromLatin1(f.open(QIODevice::ReadOnly) ? f.readAll().toHex() : QByteArray("/")));
  }
  lines.sort();
  return lines;
}

TEST_F(RemoteEndToEnd, ACutArchiveMirroredOntoAFolderDeletesNothingAndFails) {
  std::vector<TRarFixtureEntry> entries{{"sub", std::nullopt, Time}};
  for (const auto& [name, data] : Common) entries.push_back({name, data.toStdString(), Time});
  QByteArray zip;
  {
    const QString whole = Dir.filePath(QStringLiteral("whole.zip"));
    std::vector<TTestMember> members;
    for (const auto& [name, data] : Common) members.push_back({name, data});
    ASSERT_TRUE(WriteTestZip(QFile::encodeName(whole), members));
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    zip = f.readAll();
  }
  const QByteArray rar[2] = {QByteArray::fromStdString(RarFixture4(entries)),
                             QByteArray::fromStdString(RarFixture5(entries))};
  struct Case {
    const char* Name;
    QByteArray Bytes;
  };
  std::vector<Case> cases;
  for (const QByteArray& whole : rar) {
    const char* name = &whole == &rar[0] ? "cut4.rar" : "cut5.rar";
    for (const qsizetype length : {qsizetype(40), whole.size() * 15 / 16, whole.size() - 1})
      cases.push_back({name, whole.left(length)});
  }
  cases.push_back({"cut.zip", zip.left(zip.size() - 1)});
  const QStringList before = TreeOf(Left);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SCOPED_TRACE(c.Bytes.size());
    const QString archive = Dir.filePath(QLatin1String(c.Name));
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.Bytes);
    f.close();
    QString err;
    const int status = Run({Left, archive, QStringLiteral("-SYNCHRONIZE_RIGHT_TO_LEFT"),
                            QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")},
                           Dir.filePath(QStringLiteral("home")), err);
    EXPECT_NE(status, 0) << err.toStdString();
    EXPECT_NE(status, -2) << "the run ended";
    EXPECT_EQ(TreeOf(Left), before) << err.toStdString();
  }
}

// A copy whose source cannot be read fails on its forced retry as well; the target's older copy,
// the only file there, stays where it is, and so does the archive that holds it. With a backup,
// the backup is made beside it and holds its bytes too: the target is never taken away for it.
TEST_F(RemoteEndToEnd, AFailedCopyLeavesTheOldTargetAndItsArchiveInPlace) {
  if (geteuid() == 0) {
    // Root reads any file: the runs drop the capabilities that let it.
    Launcher = {QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--inh-caps=-dac_override,-dac_read_search"),
                QStringLiteral("--bounding-set=-dac_override,-dac_read_search")};
  }
  const QString source = Dir.filePath(QStringLiteral("S"));
  QDir().mkpath(source);
  const QString unreadable = source + QStringLiteral("/only.txt");
  Write(unreadable, "new contents, never readable");
  const timespec newer[2] = {{Time + 600, 0}, {Time + 600, 0}};
  utimensat(AT_FDCWD, QFile::encodeName(unreadable).constData(), newer, 0);
  ASSERT_EQ(chmod(QFile::encodeName(unreadable).constData(), 0), 0);
  if (!Launcher.isEmpty()) {
    QProcess probe;
    probe.start(Launcher.first(), Launcher.mid(1) + QStringList{QStringLiteral("/bin/cat"), unreadable});
    probe.waitForFinished();
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() == 0)
      GTEST_SKIP() << "capabilities cannot be dropped here, so root reads the file";
  }
  // The stand-in rar on PATH, so that a removal of the member would really happen.
  QDir(Dir.path()).mkpath(QStringLiteral("rarbin"));
  symlink(FAKE_RAR_BINARY, QFile::encodeName(Dir.filePath(QStringLiteral("rarbin/rar"))).constData());
  const ScopedEnv path("PATH", QFile::encodeName(Dir.filePath(QStringLiteral("rarbin"))) + ":/usr/bin:/bin");
  const ScopedEnv rarLog("FAKE_RAR_LOG", QFile::encodeName(Dir.filePath(QStringLiteral("rar.log"))));

  TSshdServer sshd;
  TFtpTestServer ftp;
  const QString zip = Dir.filePath(QStringLiteral("R.zip"));
  const QString rar = Dir.filePath(QStringLiteral("R.rar"));
  struct Target {
    const char* Kind;
    QString Location;
    std::function<bool()> Ready;
    std::function<void()> Plant;
    std::function<QStringList()> Held;  // "path contents" of every file the target holds
  };
  const QByteArray old = "old contents";
  const auto onDisk = [](const QString& Folder) {
    QStringList held;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      f.open(QIODevice::ReadOnly);
      held.append(f.fileName().mid(Folder.size() + 1) + u' ' + QString::fromUtf8(f.readAll()));
    }
    held.sort();
    return held;
  };
  const std::vector<Target> targets{
      {"ZIP", zip, [] { return true; },
       [&] {
         QFile::remove(zip);
         ASSERT_TRUE(WriteTestZip(QFile::encodeName(zip), {{"only.txt", old, 3, 0100644u << 16, UnixTimeToFileTime(Time)}}));
       },
       [&] {
         QStringList held;
         for (const auto& [name, data] : MemberContents(QFile::encodeName(zip)))
           held.append(QString::fromUtf8(name) + u' ' + QString::fromUtf8(data));
         held.sort();
         return held;
       }},
      {"RAR", rar, [] { return true; },
       [&] {
         ForgetRarCatalogue(rar);
         ASSERT_TRUE(WriteFixtureFile(QFile::encodeName(rar).toStdString(), RarFixture5({{"only.txt", old.toStdString(), Time}})));
       },
       [&] {
         ForgetRarCatalogue(rar);
         QStringList held;
         for (const TRarMember& m : RarCatalogueOf(rar)->Members)
           if (!m.Directory) held.append(m.Path + u' ' + QString::number(m.Size));
         held.sort();
         return held;
       }},
      {"SFTP",
       QStringLiteral("sftp://%1:%2@127.0.0.1:%3")
           .arg(QLatin1String(TSshdServer::User), ScramblePassword(QLatin1String(TSshdServer::Password)))
           .arg(sshd.Port()),
       [&] { return sshd.Running(); },
       [&] {
         QDir(sshd.Home()).removeRecursively();
         QDir().mkpath(sshd.Home());
         sshd.PutDir(QString());
         sshd.PutFile(QStringLiteral("only.txt"), old, Time);
       },
       [&] { return onDisk(sshd.Home()); }},
      {"FTP",
       QStringLiteral("ftp://u:%1@127.0.0.1:%2").arg(ScramblePassword(QStringLiteral("p"))).arg(ftp.Port()),
       [&] { return ftp.Running(); },
       [&] {
         const QString root = QString::fromLocal8Bit(ftp.Root());
         for (const QFileInfo& entry : QDir(root).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
           entry.isDir() ? void(QDir(entry.filePath()).removeRecursively()) : void(QFile::remove(entry.filePath()));
         QFile f(root + QStringLiteral("/only.txt"));
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(old);
         f.close();
         const timespec times[2] = {{Time, 0}, {Time, 0}};
         utimensat(AT_FDCWD, QFile::encodeName(f.fileName()).constData(), times, 0);
       },
       [&] { return onDisk(QString::fromLocal8Bit(ftp.Root())); }},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.Kind);
    if (!target.Ready()) {
      ADD_FAILURE() << "the " << target.Kind << " server did not start";
      continue;
    }
    for (const QStringList& command : {QStringList{QStringLiteral("-COPY_LEFT_TO_RIGHT")},
                                       QStringList{QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT")},
                                       QStringList{QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-BACKUP")}}) {
      const bool backup = command.contains(QStringLiteral("-BACKUP"));
      SCOPED_TRACE(command.join(u' ').toStdString());
      target.Plant();
      const QStringList before = target.Held();
      ASSERT_EQ(before.size(), 1) << before.join(u',').toStdString();
      QString err;
      // The home that trusts the sshd's host key.
      const int status = Run(QStringList{source, target.Location} + command + QStringList{QStringLiteral("-NOGUI")},
                             QString::fromLocal8Bit(qgetenv("HOME")), err);
      EXPECT_EQ(status, 3) << err.toStdString();
      QStringList held = target.Held();
      if (backup) {
        // The backup in the dated folder holds what the target held (for RAR: as many bytes).
        static const QRegularExpression backupName(QStringLiteral("^Obsolete/\\d{4}-\\d{2}-\\d{2}/(only\\.txt .*)$"));
        const qsizetype at = held.indexOf(backupName);
        ASSERT_GE(at, 0) << "no backup: " << held.join(u',').toStdString() << "\n" << err.toStdString();
        EXPECT_EQ(backupName.match(held.at(at)).captured(1).toStdString(), before.first().toStdString());
        held.removeAt(at);
      }
      EXPECT_EQ(held.join(u',').toStdString(), before.join(u',').toStdString()) << err.toStdString();
    }
  }
  chmod(QFile::encodeName(unreadable).constData(), 0644);
}

TEST_F(RemoteEndToEnd, AnSftpServerWithThePasswordInTheLocation) {
  TSshdServer server;  // started under the test's zone, so it lists Berlin clock readings
  if (!server.Running()) GTEST_SKIP() << server.Error().toStdString();
  for (const auto& [name, data] : Common) server.PutFile(QLatin1String(name), data, Time);
  server.PutFile(QStringLiteral("right-only.txt"), "theirs", Time);
  const QString location = QStringLiteral("sftp://%1:%2@127.0.0.1:%3")
                               .arg(QLatin1String(TSshdServer::User),
                                    ScramblePassword(QLatin1String(TSshdServer::Password)))
                               .arg(server.Port());
  ExpectSummaries(location, QString::fromLocal8Bit(qgetenv("HOME")));
}

// A stop signal during an upload ends the run at once: psftp is stopped mid-transfer, and the
// server never holds the file under its real name, not even when the link moves again right
// after the signal. The upload stands still by construction: the relay freezes whatever
// connection has carried more towards the server than a login and a listing ever do.
TEST_F(RemoteEndToEnd, AStopSignalEndsAnSftpUploadAtOnce) {
  TSshdServer sshd;
  if (!sshd.Running()) GTEST_SKIP() << sshd.Error().toStdString();
  TStallingRelay relay(sshd.Port());
  ASSERT_TRUE(relay.Running());
  ASSERT_TRUE(sshd.TrustHostKey(relay.Port()));
  const QString source = Dir.filePath(QStringLiteral("S"));
  QDir().mkpath(source);
  Write(source + QStringLiteral("/big.bin"), QByteArray(4'000'000, 'u'));
  relay.Freeze("all>1000000");
  QProcess process;
  Start(process,
        {source,
         QStringLiteral("sftp://%1:%2@127.0.0.1:%3")
             .arg(QLatin1String(TSshdServer::User), ScramblePassword(QLatin1String(TSshdServer::Password)))
             .arg(relay.Port()),
         QStringLiteral("-COPY_LEFT_TO_RIGHT"), QStringLiteral("-NOGUI")},
        QString::fromLocal8Bit(qgetenv("HOME")));
  ASSERT_TRUE(process.waitForStarted(int(GenerousWait.count())));
  const bool frozen = WaitUntil([&] {
    return relay.Log().contains(QStringLiteral("froze")) || process.state() == QProcess::NotRunning;
  }) && relay.Log().contains(QStringLiteral("froze"));
  if (frozen) kill(pid_t(process.processId()), SIGTERM);
  relay.Freeze(QByteArray());
  const bool ended = process.waitForFinished(int(GenerousWait.count()));
  if (!ended) {
    process.kill();
    process.waitForFinished();
  }
  const QString err = QString::fromUtf8(process.readAllStandardError());
  ASSERT_TRUE(frozen) << "the upload never began: " << err.toStdString() << relay.Log().toStdString();
  EXPECT_TRUE(ended) << "the run went on after the signal";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(process.exitCode(), 0) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("Stopped by a signal"))) << err.toStdString();
  for (const QString& name : QDir(sshd.Home()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_TRUE(IsForvikTempName(name)) << name.toStdString() << " is on the server";
}

}  // namespace
