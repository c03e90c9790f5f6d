// A folder compared with an FTP server that holds a copy of it, from the command line, against a
// real pyftpdlib server on 127.0.0.1.

#include "filespacesuite/FtpTestServer.h"
#include "UnattendedRun.h"
#include "foundation/Scramble.h"

#include <QElapsedTimer>
#include <QUrl>

namespace {

class FtpCommandLine : public TUnattendedRun {
 protected:
  void SetUp() override {
    TUnattendedRun::SetUp();
    QString why;
    if (!TFtpTestServer::Available(&why)) GTEST_SKIP() << why.toStdString();
    Server = std::make_unique<TFtpTestServer>();
    ASSERT_TRUE(Server->Running());
    // The server holds L with its times, plus a file of its own.
    for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}) {
      const QString target = QString::fromLocal8Bit(Server->Root()) + u'/' + QLatin1String(name);
      ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
      ASSERT_TRUE(QFile::copy(Path("L/") + QLatin1String(name), target));
      QFile copy(target);
      ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
      ASSERT_TRUE(copy.setFileTime(QFileInfo(Path("L/") + QLatin1String(name)).lastModified(),
                                   QFileDevice::FileModificationTime));
    }
    QFile planted(QString::fromLocal8Bit(Server->Root()) + QStringLiteral("/right-only.txt"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("planted");
    Put("L/left-only.txt", "planted", QDateTime(QDate(2022, 1, 1), QTime(1, 1, 2), QTimeZone::utc()));
  }

  // The location with its password as Forvik stores passwords: scrambled, and percent-encoded.
  QString Location(const char* Password) const {
    return QStringLiteral("ftp://u:") +
           QString::fromLatin1(QUrl::toPercentEncoding(ScramblePassword(QLatin1String(Password)))) +
           QStringLiteral("@127.0.0.1:%1/").arg(Server->Port());
  }

  std::unique_ptr<TFtpTestServer> Server;
};

TEST_F(FtpCommandLine, AFolderComparedWithAServerThatHoldsItsCopy) {
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single ? "single-threaded" : "four fetch threads");
    const char* summary = single ? "single.txt" : "multi.txt";
    QStringList args = {Path("L"), Location("p"), QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE"),
                        QStringLiteral("-SUMMARY=") + Path(summary), QStringLiteral("-NOGUI")};
    if (single) args << QStringLiteral("-SINGLETHREADED");
    ASSERT_EQ(RunForvik(args), 0) << Err.toStdString();
    const QStringList lines = SummaryLines(summary);
    EXPECT_EQ(StatusOf(lines, "a.txt"), "Clean");
    EXPECT_EQ(StatusOf(lines, "sub/b.txt"), "Clean");
    EXPECT_EQ(StatusOf(lines, "sub/deeper/c.txt"), "Clean");
    EXPECT_EQ(StatusOf(lines, "left-only.txt"), "Left Only");
    EXPECT_EQ(StatusOf(lines, "right-only.txt"), "Right Only");
  }
  EXPECT_EQ(SummaryLines("multi.txt"), SummaryLines("single.txt"));
}

// The test server answers the LIST of a folder named "refused" with 550: the scan takes it as a
// folder it cannot read, never as an empty one whose files would be "Left Only".
TEST_F(FtpCommandLine, AFolderTheServerRefusesToListIsNotListableNeverEmpty) {
  const QDateTime time(QDate(2021, 5, 5), QTime(5, 5, 6), QTimeZone::utc());
  Put("L/refused/kept.txt", "kept", time);
  const QString onServer = QString::fromLocal8Bit(Server->Root()) + QStringLiteral("/refused");
  ASSERT_TRUE(QDir().mkpath(onServer));
  ASSERT_TRUE(QFile::copy(Path("L/refused/kept.txt"), onServer + QStringLiteral("/kept.txt")));
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single ? "single-threaded" : "four fetch threads");
    QStringList args = {Path("L"), Location("p"), QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE"),
                        QStringLiteral("-SUMMARY=") + Path("out.txt"), QStringLiteral("-NOGUI")};
    if (single) args << QStringLiteral("-SINGLETHREADED");
    RunForvik(args);
    const QStringList lines = SummaryLines("out.txt");
    EXPECT_TRUE(StatusOf(lines, "refused").startsWith(QStringLiteral("Right Not Listable"))) << lines.join(u'\n').toStdString();
    EXPECT_NE(StatusOf(lines, "refused/kept.txt"), "Left Only");
    EXPECT_EQ(StatusOf(lines, "a.txt"), "Clean") << "the rest is compared as usual";
  }
}

TEST_F(FtpCommandLine, AWrongPasswordSaysSoAndEndsAtOnce) {
  QElapsedTimer clock;
  clock.start();
  EXPECT_NE(RunForvik({Path("L"), Location("wrong"), QStringLiteral("-TIMESTAMP"),
                       QStringLiteral("-SUMMARY=") + Path("out.txt"), QStringLiteral("-NOGUI")}),
            0);
  EXPECT_LT(clock.elapsed(), 30000) << "an unattended run never waits on a server that refuses it";
  EXPECT_TRUE(Err.contains(QStringLiteral("Could not connect to FTP server 127.0.0.1 on port %1 as u\n")
                               .arg(Server->Port())))
      << Err.toStdString();
}

}  // namespace
