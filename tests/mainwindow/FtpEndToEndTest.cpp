// A folder compared with an FTP server that holds a copy of it, from the command line, against a
// real pyftpdlib server on 127.0.0.1.

#include "filespacesuite/FtpTestServer.h"
#include "UnattendedRun.h"
#include "foundation/Registry.h"
#include "foundation/Scramble.h"
#include "support/QStringPrint.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <functional>
#include <sys/stat.h>

namespace {

// The commands in a test server's log, in order, each with the client address and port of the
// connection it came on.
QList<std::pair<QByteArray, QByteArray>> CommandsIn(const QByteArray& Log) {
  QList<std::pair<QByteArray, QByteArray>> commands;
  for (const QByteArray& line : Log.split('\n')) {
    const qsizetype arrow = line.indexOf("<- "), stamp = line.indexOf("] ");
    if (arrow < 0 || stamp < 0 || stamp > arrow) continue;
    commands.append({line.mid(stamp + 2, arrow - stamp - 2).trimmed(), line.mid(arrow + 3).trimmed()});
  }
  return commands;
}

class FtpCommandLine : public TUnattendedRun {
 protected:
  void SetUp() override {
    TUnattendedRun::SetUp();
    QString why;
    if (!TFtpTestServer::Available(&why)) GTEST_SKIP() << why.toStdString();
    StartServer({});
    Put("L/left-only.txt", "planted", QDateTime(QDate(2022, 1, 1), QTime(1, 1, 2), QTimeZone::utc()));
  }

  // A fresh server that holds L as it is now, with its times, plus a file of its own.
  void StartServer(const TFtpTestServerOptions& Options) {
    Server.reset();
    Server = std::make_unique<TFtpTestServer>(Options);
    ASSERT_TRUE(Server->Running());
    QDirIterator files(Path("L"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString source = files.next();
      const QString target = QString::fromLocal8Bit(Server->Root()) + source.mid(Path("L").size());
      ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
      ASSERT_TRUE(QFile::copy(source, target));
      QFile copy(target);
      ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
      ASSERT_TRUE(copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime));
    }
    QFile planted(QString::fromLocal8Bit(Server->Root()) + QStringLiteral("/right-only.txt"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("planted");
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

// A server that lists its dates in German ("Dez", "M\u00e4r", "Mai", "Okt"): a right-to-left
// synchronization finds every file the server holds and deletes none of them locally.
TEST_F(FtpCommandLine, ARightToLeftSynchronizationWithAServerListingInGermanDeletesNothingItHolds) {
  const std::pair<const char*, int> dated[] = {{"L/dez.txt", 12}, {"L/sub/mai.txt", 5}, {"L/sub/okt.txt", 10}};
  for (const auto& [name, month] : dated)
    Put(name, name, QDateTime(QDate(2020, month, 13), QTime(9, 0), QTimeZone::utc()));
  StartServer({.MonthNames = "Jan Feb M\xc3\xa4r Apr Mai Jun Jul Aug Sep Okt Nov Dez"});
  ASSERT_TRUE(QFile::remove(Path("L/left-only.txt")));
  EXPECT_EQ(RunForvik({Path("L"), Location("p"), QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE"),
                       QStringLiteral("-SYNCHRONIZE_RIGHT_TO_LEFT"), QStringLiteral("-QUIT_WHEN_CLEAN"),
                       QStringLiteral("-NOGUI")}),
            0)
      << Err.toStdString();
  for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt", "dez.txt", "sub/mai.txt", "sub/okt.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(QFileInfo::exists(Path("L/") + QLatin1String(name)));
  }
  EXPECT_TRUE(QFileInfo::exists(Path("L/right-only.txt"))) << "the server's own file came down";
}

// The settings stored for the server (passive mode, its time zone, names as UTF-8) are in force
// in a run of the command line and in a run of a profile.
TEST_F(FtpCommandLine, TheServersStoredSettingsAreInForceInCommandLineAndProfileRuns) {
  const auto change = [this](const char* Key, const std::function<void(TRegistry&)>& Write) {
    TRegistry registry(Path("bin/Forvik.ini"));
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik") + (*Key ? u'\\' + QLatin1String(Key) : QString()),
                     true);
    Write(registry);
    registry.UpdateFile();
  };
  const auto store = [&](const char* Key, const char* Name, const QString& Value) {
    change(Key, [&](TRegistry& R) { R.WriteString(QLatin1String(Name), Value); });
  };
  const auto storeFlags = [&](bool Passive, bool ForceUtf8) {
    change("FTP Servers\\Passive", [&](TRegistry& R) { R.WriteBool(QStringLiteral("127.0.0.1"), Passive); });
    change("FTP Servers\\ForceUTF8", [&](TRegistry& R) { R.WriteBool(QStringLiteral("127.0.0.1"), ForceUtf8); });
  };
  const auto ftpLog = [this] {
    QString text;
    for (const QFileInfo& log : QDir(Path("tmp")).entryInfoList({QStringLiteral("ForvikLog_*.txt")})) {
      QFile file(log.filePath());
      if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll());
    }
    return text;
  };
  // Listed to the minute (older files are listed to the day), and whole hours apart count.
  Put("L/recent.txt", "recent", QDateTime::currentDateTimeUtc().addDays(-1));
  store("", "IgnoreDaylightSavingDifferences", QStringLiteral("No"));
  for (const bool profile : {false, true}) {
    SCOPED_TRACE(profile ? "a profile" : "the command line");
    // A fresh server each time, so its log holds this run alone.
    const auto summary = [&] {
      store("Profiles\\Work", "NameLeft", Path("L"));
      store("Profiles\\Work", "NameRight", Location("p"));
      const QStringList locations =
          profile ? QStringList{QStringLiteral("-PROFILE=Work")} : QStringList{Path("L"), Location("p")};
      EXPECT_EQ(RunForvik(locations + QStringList{QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE"),
                                                  QStringLiteral("-SUMMARY=") + Path("out.txt"),
                                                  QStringLiteral("-LOGSTATUS"), QStringLiteral("-NOGUI")}),
                0)
          << Err.toStdString();
      return SummaryLines("out.txt");
    };
    storeFlags(false, false);
    store("FTP Servers\\TimeZoneInfo", "127.0.0.1", QString());
    StartServer({});
    EXPECT_EQ(StatusOf(summary(), "recent.txt"), "Clean");
    EXPECT_FALSE(Server->Log().contains("<- EPSV") || Server->Log().contains("<- PASV")) << "active mode by default";
    EXPECT_FALSE(ftpLog().contains(QStringLiteral("Mapped \"")));

    storeFlags(true, true);
    store("FTP Servers\\TimeZoneInfo", "127.0.0.1", QStringLiteral("2"));
    StartServer({});
    EXPECT_EQ(StatusOf(summary(), "recent.txt"), "Right Newer") << "the server's times count two hours later";
    EXPECT_TRUE(Server->Log().contains("<- EPSV") || Server->Log().contains("<- PASV")) << Server->Log().toStdString();
    EXPECT_FALSE(Server->Log().contains("<- EPRT") || Server->Log().contains("<- PORT"));
    EXPECT_TRUE(ftpLog().contains(QStringLiteral("Mapped \"a.txt\" to \"a.txt\""))) << "names as UTF-8";
    ASSERT_TRUE(QDir(Path("tmp")).removeRecursively() && QDir().mkpath(Path("tmp")));
  }
}

// A target that loses a file and gains files and a folder: the deletion, the folder and the
// copies all happen, in active mode (the default) and in passive mode, also on a server that
// serves every connection from one thread. The folder is made on the connection that made the
// deletion: none was given up for want of an answer in between.
TEST_F(FtpCommandLine, ASynchronizationDeletesCreatesFoldersAndCopiesToTheServer) {
  const QDateTime time(QDate(2022, 3, 3), QTime(3, 3, 4), QTimeZone::utc());
  for (const char* name : {"L2/one.bin", "L2/two.bin", "L2/three.bin", "L2/sub/s.dat"}) Put(name, name, time);
  const struct {
    const char* What;
    bool Passive;
    bool Threaded;
  } cases[] = {{"active", false, true}, {"passive", true, true}, {"passive, one server thread", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TRegistry registry(Path("bin/Forvik.ini"));
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\Passive"), true);
    registry.WriteBool(QStringLiteral("127.0.0.1"), c.Passive);
    registry.UpdateFile();
    StartServer({.Threaded = c.Threaded});
    const QString target = QString::fromLocal8Bit(Server->Root()) + QStringLiteral("/R2");
    ASSERT_TRUE(QDir().mkpath(target));
    QFile gone(target + QStringLiteral("/gone.txt"));
    ASSERT_TRUE(gone.open(QIODevice::WriteOnly));
    gone.close();
    EXPECT_EQ(RunForvik({Path("L2"), Location("p") + QStringLiteral("R2"), QStringLiteral("-TIMESTAMP"),
                         QStringLiteral("-SIZE"), QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"),
                         QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")}),
              0)
        << Err.toStdString();
    QStringList found;
    QDirIterator files(target, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) found << files.next().mid(target.size() + 1);
    found.sort();
    EXPECT_EQ(found, QStringList({"one.bin", "sub/s.dat", "three.bin", "two.bin"}));
    QFile copied(target + QStringLiteral("/sub/s.dat"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "L2/sub/s.dat");
    QByteArray deletedOn, madeOn;
    for (const auto& [connection, command] : CommandsIn(Server->Log())) {
      if (command == "DELE /R2/gone.txt") deletedOn = connection;
      if (command == "MKD /R2/sub") madeOn = connection;
    }
    EXPECT_FALSE(deletedOn.isEmpty());
    EXPECT_EQ(madeOn, deletedOn) << Server->Log().toStdString();
  }
}

// Files that match the text-transfer masks ("*.txt") go in ASCII mode, so their line ends may
// change on the way; such a copy counts as equal by size while the times do, and a mirror
// settles. A "*.txt" file that holds a NUL byte goes in binary mode both ways and arrives byte for
// byte. Sizes still count for other files, and for text files whose times differ.
TEST_F(FtpCommandLine, TextFilesSettleAfterTheirLineEndsChangeAndBinaryLookingOnesArriveWhole) {
  const QDateTime time(QDate(2022, 4, 4), QTime(4, 4), QTimeZone::utc());
  const QString served = QString::fromLocal8Bit(Server->Root()) + QStringLiteral("/T/");
  const auto serve = [&](const char* Name, const QByteArray& Bytes, const QDateTime& Time) {
    QFile file(served + QLatin1String(Name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(Bytes), Bytes.size());
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(Time, QFileDevice::FileModificationTime));
  };
  const auto read = [](const QString& Name) {
    QFile file(Name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
  };
  // A run with Switch (none: a comparison alone), and its summary.
  const auto run = [&](const char* Switch) {
    QStringList args = {Path("T"), Location("p") + QStringLiteral("T"), QStringLiteral("-TIMESTAMP"),
                        QStringLiteral("-SIZE"), QStringLiteral("-SUMMARY=") + Path("out.txt"),
                        QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")};
    if (*Switch) args.append(QLatin1String(Switch));
    EXPECT_EQ(RunForvik(args), 0) << Switch << Err.toStdString();
    return SummaryLines("out.txt");
  };
  const QByteArray binaryLooking("x\0y\xff\r\nz\r\n\rend", 13);
  ASSERT_TRUE(QDir().mkpath(served) && QDir().mkpath(Path("T")));
  serve("crlf.txt", "one\r\ntwo\r\n", time);
  serve("cr.txt", "a\rb\rc", time);
  serve("nul.txt", binaryLooking, time);

  run("-SYNCHRONIZE_RIGHT_TO_LEFT");
  EXPECT_EQ(read(Path("T/crlf.txt")), "one\ntwo\n") << "text files still travel in ASCII mode";
  EXPECT_EQ(read(Path("T/nul.txt")), binaryLooking);

  Put("T/size.bin", "abc", time);
  serve("size.bin", "abcd", time);
  Put("T/newer.txt", "old", time);
  serve("newer.txt", "newer!", time.addDays(2));
  const QStringList second = run("");
  for (const char* name : {"crlf.txt", "cr.txt", "nul.txt"}) EXPECT_EQ(StatusOf(second, name), "Clean") << name;
  EXPECT_EQ(StatusOf(second, "size.bin"), "Something Different");
  EXPECT_EQ(StatusOf(second, "newer.txt"), "Right Newer");

  const QByteArray upBytes("q\0\xff\r\n", 5);
  Put("T/up.txt", upBytes, time);
  run("-COPY_LEFT_TO_RIGHT");
  EXPECT_EQ(read(served + QStringLiteral("up.txt")), upBytes);
  // The transfer type in force, per connection, at the upload that was renamed onto up.txt.
  QHash<QByteArray, QByteArray> type, storedWith;
  QByteArray upType;
  for (const auto& [connection, command] : CommandsIn(Server->Log())) {
    if (command.startsWith("TYPE ")) type[connection] = command.mid(5);
    if (command.startsWith("STOR ")) storedWith[connection] = type.value(connection);
    if (command == "RNTO /T/up.txt") upType = storedWith.value(connection);
  }
  EXPECT_EQ(upType, "I") << Server->Log().toStdString();
}

QByteArray ReadFile(const QString& Name) {
  QFile file(Name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// How many of Commands begin with Verb.
qsizetype CountOf(const QList<std::pair<QByteArray, QByteArray>>& Commands, const QByteArray& Verb) {
  return std::ranges::count_if(Commands, [&Verb](const auto& C) { return C.second.startsWith(Verb + ' '); });
}

// The reported two-way run, three times over, against a server that sets the times of uploads
// (its FEAT lists MFMT) and against one that does not: the local files keep their bytes, the text
// file's CR LF line ends included, and their times. The server that sets times carries the local
// times after the first run, so the later runs transfer nothing; from the other one the later
// runs fetch the copies uploaded by the first, and replace nothing with them.
TEST_F(FtpCommandLine, TwoWayRunsChangeNoLocalFileTheUserLeftAlone) {
  const QDateTime time(QDate(2026, 12, 1), QTime(10, 20, 30), QTimeZone::utc());
  const QByteArray binary("\0\1\r\n\xff\n", 6);
  for (const bool setsTimes : {true, false}) {
    SCOPED_TRACE(setsTimes ? "MFMT" : "no MFMT");
    ASSERT_TRUE(QDir(Path("TW")).removeRecursively());
    Put("TW/crlf.txt", "one\r\ntwo\r\n", time);
    Put("TW/b.dat", binary, time);
    StartServer({.SetsFileTimes = setsTimes});
    const QString served = QString::fromLocal8Bit(Server->Root()) + QStringLiteral("/tw/");
    ASSERT_TRUE(QDir().mkpath(served));
    qsizetype firstRunEnd = 0;
    for (int run = 1; run <= 3; ++run) {
      SCOPED_TRACE(run);
      EXPECT_EQ(RunForvik({Path("TW"), Location("p") + QStringLiteral("tw"), QStringLiteral("-SYNCHRONIZE_TWO_WAY"),
                           QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")}),
                0)
          << Err.toStdString();
      EXPECT_EQ(ReadFile(Path("TW/crlf.txt")), "one\r\ntwo\r\n");
      EXPECT_EQ(ReadFile(Path("TW/b.dat")), binary);
      EXPECT_EQ(QFileInfo(Path("TW/crlf.txt")).lastModified(), time);
      EXPECT_EQ(QFileInfo(Path("TW/b.dat")).lastModified(), time);
      EXPECT_EQ(QDir(Path("TW")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
      if (run == 1) firstRunEnd = CommandsIn(Server->Log()).size();
    }
    EXPECT_EQ(ReadFile(served + QStringLiteral("b.dat")), binary) << "the first run uploaded";
    const auto later = CommandsIn(Server->Log()).mid(firstRunEnd);
    EXPECT_EQ(CountOf(later, "STOR"), 0);
    if (setsTimes) {
      EXPECT_EQ(QFileInfo(served + QStringLiteral("crlf.txt")).lastModified(), time);
      EXPECT_EQ(QFileInfo(served + QStringLiteral("b.dat")).lastModified(), time);
      EXPECT_EQ(CountOf(later, "RETR"), 0) << Server->Log().toStdString();
    } else {
      EXPECT_NE(QFileInfo(served + QStringLiteral("b.dat")).lastModified(), time) << "the server keeps its own time";
      EXPECT_GT(CountOf(later, "RETR"), 0) << "the later runs find the server's copies newer";
    }
  }
}

// A mirror to a server that sets the times of uploads settles: the second run finds every file
// "Clean" and transfers nothing.
TEST_F(FtpCommandLine, ASecondMirrorToAServerThatSetsTimesTransfersNothing) {
  ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(Server->Root()) + QStringLiteral("/m")));
  const QStringList args = {Path("L"), Location("p") + QStringLiteral("m"), QStringLiteral("-SYNCHRONIZE_LEFT_TO_RIGHT"),
                            QStringLiteral("-SUMMARY=") + Path("out.txt"), QStringLiteral("-QUIT_WHEN_CLEAN"),
                            QStringLiteral("-NOGUI")};
  ASSERT_EQ(RunForvik(args), 0) << Err.toStdString();
  const qsizetype firstRunEnd = CommandsIn(Server->Log()).size();
  ASSERT_EQ(CountOf(CommandsIn(Server->Log()), "STOR"), 4);
  ASSERT_EQ(RunForvik(args), 0) << Err.toStdString();
  const QStringList lines = SummaryLines("out.txt");
  for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt", "left-only.txt"})
    EXPECT_EQ(StatusOf(lines, name), "Clean") << name;
  const auto later = CommandsIn(Server->Log()).mid(firstRunEnd);
  for (const char* verb : {"STOR", "RETR", "DELE", "MFMT"}) EXPECT_EQ(CountOf(later, verb), 0) << verb;
}

// A file fetched in ASCII mode replaces no local file whose bytes differ from the server's only by
// the line-end conversion; neither its bytes nor its time change. Other text, and a file with a
// NUL byte (which travels in binary mode) whose line ends differ, are fetched as usual.
TEST_F(FtpCommandLine, AnAsciiDownloadReplacesNoLocalFileThatDiffersOnlyInItsLineEnds) {
  const QDateTime older(QDate(2022, 5, 5), QTime(5, 5, 6), QTimeZone::utc());
  const QString served = QString::fromLocal8Bit(Server->Root()) + QStringLiteral("/T/");
  ASSERT_TRUE(QDir().mkpath(served));
  const struct {
    const char* Name;
    QByteArray Local;
    QByteArray Served;
    QByteArray After;
  } cases[] = {
      {"crlf.txt", "one\r\ntwo\r\n", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"lf.txt", "one\ntwo\n", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"cr.txt", "a\rb\rc", "a\nb\nc", "a\rb\rc"},
      {"other.txt", "one\r\ntwo\r\n", "one\r\nTWO\r\n", "one\nTWO\n"},
      {"nul.txt", QByteArray("x\0\r\n", 4), QByteArray("x\0\n", 3), QByteArray("x\0\n", 3)},
  };
  for (const auto& c : cases) {
    Put((QByteArrayLiteral("T/") + c.Name).constData(), c.Local, older);
    QFile file(served + QLatin1String(c.Name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(c.Served), c.Served.size());
    ASSERT_TRUE(file.setFileTime(older.addDays(3), QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(RunForvik({Path("T"), Location("p") + QStringLiteral("T"), QStringLiteral("-COPY_RIGHT_TO_LEFT"),
                       QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")}),
            0)
      << Err.toStdString();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString local = Path("T/") + QLatin1String(c.Name);
    EXPECT_EQ(ReadFile(local), c.After);
    if (c.After == c.Local) {
      EXPECT_EQ(QFileInfo(local).lastModified(), older) << "left as it was";
    }
  }
}

// With logging on, every FTP session says its goodbye while its space still stands: each QUIT
// the server heard, and its reply, is in a space's own log file, and the temporary folder holds
// nothing but the log files.
TEST_F(FtpCommandLine, ARunWithLoggingOnLogsEverySessionsGoodbyeInItsSpacesLog) {
  const QRegularExpression logFile(QStringLiteral("^ForvikLog(_\\d+)?\\.txt$"));
  for (const bool single : {false, true}) {
    SCOPED_TRACE(single ? "single-threaded" : "four fetch threads");
    StartServer({});  // a fresh server, so its log holds this run alone
    ASSERT_TRUE(QDir(Path("tmp")).removeRecursively() && QDir().mkpath(Path("tmp")));
    QStringList args = {Path("L"), Location("p"), QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE"),
                        QStringLiteral("-SUMMARY=") + Path("out.txt"), QStringLiteral("-QUIT_WHEN_CLEAN"),
                        QStringLiteral("-NOGUI"), QStringLiteral("-LOGSTATUS")};
    if (single) args << QStringLiteral("-SINGLETHREADED");
    EXPECT_EQ(RunForvik(args), 0) << Err.toStdString();
    QStringList strays;
    int goodbyes = 0, replies = 0;
    for (const QFileInfo& file : QDir(Path("tmp")).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
      if (!logFile.match(file.fileName()).hasMatch()) {
        strays << file.fileName();
        continue;
      }
      QFile log(file.filePath());
      ASSERT_TRUE(log.open(QIODevice::ReadOnly));
      for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.trimmed().endsWith(": QUIT")) ++goodbyes;
        if (line.contains(": 221 ")) ++replies;
      }
    }
    EXPECT_TRUE(strays.isEmpty()) << strays.join(u'|').toStdString();
    const int quits = int(Server->Log().count("<- QUIT"));
    EXPECT_GT(quits, 0);
    EXPECT_EQ(goodbyes, quits);
    EXPECT_EQ(replies, quits);
  }
}

// Server names that a local name cannot hold, one of them beginning with a letter and ":", come
// down under the names SanitizeFileName gives them and pair with those copies: a second mirror
// from the server leaves them alone, and a run both ways uploads nothing beside them.
TEST_F(FtpCommandLine, ServerNamesALocalNameCannotHoldPairWithTheirLocalCopies) {
  const QDateTime time(QDate(2022, 4, 4), QTime(4, 4), QTimeZone::utc());
  const QString served = QString::fromLocal8Bit(Server->Root()) + QStringLiteral("/N/");
  ASSERT_TRUE(QDir().mkpath(served) && QDir().mkpath(Path("N")));
  const std::pair<const char*, const char*> names[] = {{"x:y.txt", "x_y.txt"}, {"a:b?c.txt", "a_b_c.txt"}};
  for (const auto& [remote, local] : names) {
    QFile file(served + QLatin1String(remote));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(remote);
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  }
  const auto run = [&](const char* Switch) {
    EXPECT_EQ(RunForvik({Path("N"), Location("p") + QStringLiteral("N"), QStringLiteral("-TIMESTAMP"),
                         QStringLiteral("-SIZE"), QStringLiteral("-SUMMARY=") + Path("out.txt"),
                         QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI"), QLatin1String(Switch)}),
              0)
        << Switch << Err.toStdString();
  };
  const auto filesIn = [](const QString& Folder) {
    QStringList found = QDir(Folder).entryList(QDir::Files | QDir::Hidden);
    found.sort();
    return found;
  };
  const auto inode = [&](const char* Local) {
    struct stat st {};
    return stat(QFile::encodeName(Path("N/") + QLatin1String(Local)).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };

  run("-SYNCHRONIZE_RIGHT_TO_LEFT");
  ASSERT_EQ(filesIn(Path("N")), QStringList({"a_b_c.txt", "x_y.txt"}));
  ino_t inodes[2];
  for (int i = 0; i < 2; ++i) {
    QFile copy(Path("N/") + QLatin1String(names[i].second));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), names[i].first);
    inodes[i] = inode(names[i].second);
  }

  qsizetype heard = Server->Log().size();
  run("-SYNCHRONIZE_RIGHT_TO_LEFT");
  EXPECT_FALSE(Server->Log().mid(heard).contains("<- RETR")) << Server->Log().mid(heard).toStdString();
  EXPECT_EQ(filesIn(Path("N")), QStringList({"a_b_c.txt", "x_y.txt"}));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(inode(names[i].second), inodes[i]) << "the copy stays as it is";

  heard = Server->Log().size();
  run("-SYNCHRONIZE_TWO_WAY");
  EXPECT_FALSE(Server->Log().mid(heard).contains("<- STOR")) << Server->Log().mid(heard).toStdString();
  EXPECT_EQ(filesIn(served), QStringList({"a:b?c.txt", "x:y.txt"}));
  EXPECT_EQ(filesIn(Path("N")), QStringList({"a_b_c.txt", "x_y.txt"}));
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
