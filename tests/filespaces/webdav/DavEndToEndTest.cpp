// The built program compares a local folder with a WebDAV folder served by rclone over HTTPS, as
// a user runs it: a copy of build/forvik in a folder of its own (its settings folder), fresh HOME,
// TMPDIR and XDG_DATA_HOME, no display, TZ=Europe/Berlin.

#include "DavTestServers.h"
#include "foundation/Scramble.h"
#include "foundation/UrlParts.h"
#include "support/DefaultAcl.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// One time on each side of the change to summer time: Berlin is one hour ahead of UTC at T0 and
// two at T1. A conversion that used one offset for both would put one of them an hour off.
constexpr std::int64_t T0 = 1579168800;  // 2020-01-16 10:00 UTC, winter in Berlin
constexpr std::int64_t T1 = 1594893600;  // 2020-07-16 10:00 UTC, summer in Berlin

// Gives each test its own folder: the program copy in bin, the local tree L, and the tree below
// served that the server offers. Run starts the program on both trees, and Read fetches what it
// left behind.
class DavEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    Program = Path(QStringLiteral("bin/forvik"));
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("bin"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FORVIK_BINARY), Program));
    // Both trees get these files with the same bytes and times, so they must compare as equal. The
    // names bring in a space, letters outside ASCII, and # and %, which have a meaning of their
    // own in a URL.
    for (const char* tree : {"L", "served/tree"}) {
      Write(QLatin1String(tree) + QStringLiteral("/a.txt"), "same", T0);
      Write(QLatin1String(tree) + QStringLiteral("/sub/b c.txt"), "summer", T1);
      Write(QLatin1String(tree) + QStringLiteral("/sub/é€ 中#%.txt"), "names", T0);
    }
    Write(QStringLiteral("L/left.txt"), "left only", T0);
    Write(QStringLiteral("served/tree/right.txt"), "right only", T0);
    QString why;
    Server = TDavTestServer::StartServing(TDavTestServer::Rclone, Path(QStringLiteral("served")), QStringLiteral("s3cret"), why);
    if (!Server) GTEST_SKIP() << why.toStdString();
  }
  QString Path(const QString& Relative) const { return Dir.path() + u'/' + Relative; }
  void Write(const QString& Relative, const QByteArray& Contents, std::int64_t Time) {
    const QString path = Path(Relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Contents);
    file.close();
    // Set after the file is closed, as writing would move the modification time again. Whole
    // seconds on both sides leave no fraction to differ.
    const timespec times[2] = {{Time, 0}, {Time, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
  }
  struct TRun {
    // Stays -1 when the program crashed or had to be killed, so neither passes for an exit code of
    // its own.
    int Status = -1;
    QString Err;
    qint64 Ms = 0;
  };
  // Runs the program to its end and returns its exit code, error output and duration. TrustServer
  // decides whether it is told of the test certificate; without Switches it writes a summary and
  // logs its status.
  TRun Run(const QString& Password, bool TrustServer,
           const QStringList& Switches = {QStringLiteral("-SUMMARY=out.txt"), QStringLiteral("-LOGSTATUS")}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Taken out so that the machine's settings cannot leak in: no display is found, and the
    // server's certificate is trusted only if TrustServer adds it below.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SSL_CERT_FILE"})
      env.remove(QLatin1String(name));
    for (const char* folder : {"home", "tmp", "xdg"}) QDir().mkpath(Path(QLatin1String(folder)));
    env.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
    env.insert(QStringLiteral("TMPDIR"), Path(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("xdg")));
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    if (TrustServer) env.insert(QStringLiteral("SSL_CERT_FILE"), TDavTestCertificates::Get().Cert());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Dir.path());
    // The modifier runs in the child before the program starts, so the test's own umask stays as
    // it is. The mask is copied into the lambda.
    if (ChildUmask) process.setChildProcessModifier([mask = *ChildUmask] { umask(mask); });
    // The stored form of a password: scrambled, then escaped as a location part.
    const QString location =
        BuildUrl(QStringLiteral("dav"), QStringLiteral("127.0.0.1"), QStringLiteral("tree"), QStringLiteral("u"),
                 ScramblePassword(Password), 0);
    QElapsedTimer timer;
    timer.start();
    process.start(Program, QStringList{Path(QStringLiteral("L")), location, QStringLiteral("-TIMESTAMP"),
                                       QStringLiteral("-SIZE")} +
                               Switches + QStringList{QStringLiteral("-NOGUI")});
    TRun run;
    if (!process.waitForFinished(int(GenerousWait.count()))) {
      process.kill();
      // Waits for the killed process to be gone, so that it is not still running when the QProcess
      // is destroyed.
      process.waitForFinished();
      ADD_FAILURE() << "forvik did not end";
      return run;
    }
    run.Ms = timer.elapsed();
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
  }
  // A file that cannot be opened reads as empty, so a check that text is present fails on a
  // missing file instead of needing a test for it first.
  QString Read(const QString& Relative) const {
    QFile file(Path(Relative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir Dir;
  QString Program;
  std::unique_ptr<TDavTestServer> Server;
  std::optional<mode_t> ChildUmask;  // the program's umask when set
};

// Drops the file type and keeps the permission, set-id and sticky bits. A path that cannot be
// examined gives 07777.
mode_t ModeOf(const QString& Path) {
  struct stat st{};
  return stat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

TEST_F(DavEndToEnd, ComparesALocalFolderWithAWebDavFolder) {
  const TRun run = Run(QStringLiteral("s3cret"), true);
  EXPECT_EQ(run.Status, 0) << run.Err.toStdString() << Read(QStringLiteral("tmp/ForvikLog.txt")).toStdString();
  const QString summary = Read(QStringLiteral("out.txt"));
  for (const char* line : {"\"/a.txt\",Clean", "\"/sub/b c.txt\",Clean", "\"/sub/é€ 中#%.txt\",Clean",
                           "\"/left.txt\",Left Only", "\"/right.txt\",Right Only"})
    EXPECT_TRUE(summary.contains(QString::fromUtf8(line))) << line << "\n" << summary.toStdString();
  // The summer file is the telling one: an hour's error in its time would show it as newer on one
  // side.
  EXPECT_FALSE(summary.contains(QStringLiteral(",Left Newer")) || summary.contains(QStringLiteral(",Right Newer")));
  EXPECT_FALSE(Read(QStringLiteral("tmp/ForvikLog.txt")).contains(QStringLiteral("s3cret")));
}

TEST_F(DavEndToEnd, AWrongPasswordEndsTheRunWithTheServersAnswer) {
  const TRun run = Run(QStringLiteral("wrong"), true);
  EXPECT_NE(run.Status, 0);
  // A refused password has to end the run soon, not after a long series of retries.
  EXPECT_LT(run.Ms, 20000);
  // The error output carries only the general message; the server's status line has to be found in
  // the log.
  EXPECT_TRUE(run.Err.contains(QStringLiteral("One of the trees is not found!"))) << run.Err.toStdString();
  EXPECT_TRUE(Read(QStringLiteral("tmp/ForvikLog.txt")).contains(QStringLiteral("HTTP/1.1 401 Unauthorized")))
      << Read(QStringLiteral("tmp/ForvikLog.txt")).toStdString();
}

TEST_F(DavEndToEnd, AnUntrustedServerIsRefused) {
  // The password is right here, so the missing trust in the certificate is what must stop the run.
  const TRun run = Run(QStringLiteral("s3cret"), false);
  EXPECT_NE(run.Status, 0);
  const QString log = Read(QStringLiteral("tmp/ForvikLog.txt"));
  EXPECT_TRUE(log.contains(QStringLiteral("certificate"), Qt::CaseInsensitive)) << log.toStdString();
}

// A server that refuses one file's MOVE into place with 409, 423 or 500, drops the connection on
// another, and cannot make one folder (409): each of those files is one failure, named at the end
// (exit 3), and every other file is copied and every planned deletion made.
TEST_F(DavEndToEnd, OneFailedFileIsOneFailureAndTheRunGoesOn) {
  // Files f0 to f9, of which the rules below hit f1 to f4. The others, with left.txt, show that
  // the run goes on past the failures.
  for (int i = 0; i < 10; ++i) Write(QStringLiteral("L/f%1.txt").arg(i), "file " + QByteArray::number(i), T0);
  Write(QStringLiteral("L/bad/x.txt"), "in a folder the server cannot make", T0);
  // The first server is stopped before the proxy takes over the same folder.
  Server.reset();
  QString why;
  // The file rules match the destination of a MOVE, as an upload gets its final name that way; the
  // refusal thus comes after the bytes have been sent.
  Server = TDavTestServer::StartFaultProxy(
      Path(QStringLiteral("served")), QStringLiteral("s3cret"),
      R"([{"method": "MKCOL", "path": "/tree/bad/", "status": 409, "reason": "Conflict"},
          {"method": "MOVE", "destination": "/tree/f1.txt", "status": 409, "reason": "Conflict"},
          {"method": "MOVE", "destination": "/tree/f2.txt", "status": 423, "reason": "Locked"},
          {"method": "MOVE", "destination": "/tree/f3.txt", "status": 500, "reason": "Internal Server Error"},
          {"method": "MOVE", "destination": "/tree/f4.txt", "action": "drop"}])",
      why);
  if (!Server) GTEST_SKIP() << why.toStdString();
  const TRun run = Run(QStringLiteral("s3cret"), true,
                       {QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"), QStringLiteral("-QUIT_WHEN_CLEAN"),
                        QStringLiteral("-LOGSTATUS")});
  EXPECT_EQ(run.Status, 3) << run.Err.toStdString();
  // For x.txt it is the folder that has to be named, since making the folder is what failed.
  for (const char* failed : {"f1.txt", "f2.txt", "f3.txt", "f4.txt", "bad"})
    EXPECT_TRUE(run.Err.contains(QLatin1String(failed))) << failed << "\n" << run.Err.toStdString();
  for (int i : {0, 5, 6, 7, 8, 9})
    EXPECT_EQ(Read(QStringLiteral("served/tree/f%1.txt").arg(i)), QStringLiteral("file %1").arg(i)) << i;
  // A refused file must not appear under its final name, not even in part.
  for (int i : {1, 2, 3, 4}) EXPECT_FALSE(QFile::exists(Path(QStringLiteral("served/tree/f%1.txt").arg(i)))) << i;
  EXPECT_EQ(Read(QStringLiteral("served/tree/left.txt")), QStringLiteral("left only"));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("served/tree/right.txt")))) << "the planned deletion was made";
}

// A WebDAV listing tells no mode: a file the run brings to a local folder is made as cp makes a
// file of mode 0666 there, narrowed by the umask or by the folder's default ACL, never widened.
TEST_F(DavEndToEnd, AFileBroughtFromTheServerIsMadeAsCpMakesANewFile) {
  // From 0666, umask 022 leaves 0644, 002 leaves 0664 and 077 leaves 0600. On Linux a default ACL
  // takes the umask's place for new files, hence the last case; it stands at the end because the
  // ACL stays on L once set.
  const struct {
    mode_t Umask;
    bool DefaultAcl;
  } cases[] = {{022, false}, {002, false}, {077, false}, {022, true}};
  const QString plain = Path(QStringLiteral("plain.txt"));
  Write(QStringLiteral("plain.txt"), "plain", T0);
  // The test's own umask narrowed this file when it was made. cp starts from its source's mode, so
  // the full 0666 has to be set by hand.
  ASSERT_EQ(chmod(QFile::encodeName(plain).constData(), 0666), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("umask %1%2").arg(c.Umask, 3, 8, QLatin1Char('0'))
                     .arg(c.DefaultAcl ? QStringLiteral(" with a default ACL") : QString())
                     .toStdString());
    // Both files must be made anew in each pass: a file already there would keep its old mode, and
    // an unchanged right.txt would not be copied again.
    QFile::remove(Path(QStringLiteral("L/right.txt")));
    QFile::remove(Path(QStringLiteral("L/cp.txt")));
    if (c.DefaultAcl && !SetDefaultAcl(QFile::encodeName(Path(QStringLiteral("L"))), 7, 5, 0)) {
      // Only a file system without ACL support leads to a skip; any other error fails the test.
      ASSERT_EQ(errno, EOPNOTSUPP) << strerror(errno);
      GTEST_SKIP() << "the test folder's file system has no ACLs";
    }
    ChildUmask = c.Umask;
    const TRun run = Run(QStringLiteral("s3cret"), true,
                         {QStringLiteral("-SYNCHRONIZE_RIGHT_TO_LEFT"), QStringLiteral("-QUIT_WHEN_CLEAN")});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    ASSERT_EQ(Read(QStringLiteral("L/right.txt")), QStringLiteral("right only"));
    QProcess cp;
    // cp gets the same umask as the program, so the two modes can be compared.
    cp.setChildProcessModifier([mask = c.Umask] { umask(mask); });
    cp.start(QStringLiteral("cp"), {plain, Path(QStringLiteral("L/cp.txt"))});
    ASSERT_TRUE(cp.waitForFinished() && cp.exitCode() == 0);
    // Compared with what cp really made, not with a fixed number, so the same check also holds
    // where the ACL decides the mode.
    EXPECT_EQ(ModeOf(Path(QStringLiteral("L/right.txt"))), ModeOf(Path(QStringLiteral("L/cp.txt"))))
        << "cp gives " << std::oct << ModeOf(Path(QStringLiteral("L/cp.txt"))) << ", the run "
        << ModeOf(Path(QStringLiteral("L/right.txt")));
  }
}

}  // namespace
