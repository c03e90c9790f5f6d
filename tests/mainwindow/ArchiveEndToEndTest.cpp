// A folder compared with a ZIP archive and with a snapshot catalogue of itself, run as a user runs
// it: the built program without a display, in a fresh settings folder and TMPDIR, under
// TZ=Europe/Berlin so that a time read in the wrong zone shows.

#include "filespaces/ZipArchive.h"
#include "foundation/FileNameCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

class ArchiveCommandLine : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    for (const char* folder : {"bin", "home", "tmp", "xdg"}) ASSERT_TRUE(QDir().mkpath(Path(folder)));
    Program = Path("bin/forvik");
    ASSERT_TRUE(QFile::copy(QStringLiteral(FORVIK_BINARY), Program)) << FORVIK_BINARY;
    // January and July: each side of a daylight-saving change.
    Put("L/a.txt", "alpha", QDateTime(QDate(2021, 1, 10), QTime(11, 0, 4), QTimeZone::utc()));
    Put("L/sub/b.txt", "bravo!", QDateTime(QDate(2021, 7, 10), QTime(10, 30, 8), QTimeZone::utc()));
    Put("L/sub/deeper/c.txt", "", QDateTime(QDate(2019, 3, 31), QTime(0, 30), QTimeZone::utc()));
  }

  QString Path(const char* Relative) const { return Dir.filePath(QLatin1String(Relative)); }

  void Put(const char* Relative, const QByteArray& Data, const QDateTime& Time) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path(Relative)).path()));
    QFile file(Path(Relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Data);
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(Time, QFileDevice::FileModificationTime));
  }

  // An archive holding the files of L with their times, plus "right-only.txt".
  void ZipCopyOfL(const char* Archive) {
    TZipArchive zip;
    ASSERT_TRUE(zip.Open(Path(Archive), true)) << zip.ErrorText().toStdString();
    for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}) {
      const QString local = Path("L/") + QLatin1String(name);
      const FILETIME time = UnixTimeToFileTime(QFileInfo(local).lastModified().toSecsSinceEpoch());
      ASSERT_TRUE(zip.AddFile(QLatin1String(name), EncodeFileName(local), time, 0x20, false));
    }
    Put("right-only.txt", "planted", QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2), QTimeZone::utc()));
    ASSERT_TRUE(zip.AddFile(QStringLiteral("right-only.txt"), EncodeFileName(Path("right-only.txt")),
                            UnixTimeToFileTime(1643767322), 0x20, false));
    ASSERT_TRUE(zip.Commit()) << zip.ErrorText().toStdString();
  }

  // The program's exit status; -1 when it crashed or did not end within a minute.
  int RunForvik(const QStringList& Args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), Path("home"));
    env.insert(QStringLiteral("TMPDIR"), Path("tmp"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path("xdg"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Dir.path());
    process.start(Program, Args);
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "forvik did not end";
      return -1;
    }
    Err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  // The summary's lines for files, without its header (which names the locations).
  QStringList SummaryLines(const char* Relative) const {
    QFile file(Path(Relative));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n"));
    lines.removeFirst();
    for (QString& line : lines) line = line.trimmed();
    return lines;
  }

  static QString StatusOf(const QStringList& Lines, const char* Name) {
    const QString prefix = QStringLiteral("\"/") + QLatin1String(Name) + QStringLiteral("\",");
    for (const QString& line : Lines)
      if (line.startsWith(prefix)) return line.mid(prefix.size());
    return QStringLiteral("(missing)");
  }

  QTemporaryDir Dir;
  QString Program;
  QString Err;
};

TEST_F(ArchiveCommandLine, AFolderComparedWithAZipArchiveOfItself) {
  ZipCopyOfL("copy.zip");
  Put("L/left-only.txt", "planted", QDateTime(QDate(2022, 1, 1), QTime(1, 1, 2), QTimeZone::utc()));
  const QStringList criteria = {QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE")};
  struct TCase {
    const char* Label;
    QString Location;
    QStringList Extra;
    const char* Summary;
  } cases[] = {
      {"plain archive path", Path("copy.zip"), {}, "plain.txt"},
      {"zip:// location", QStringLiteral("zip://") + Path("copy.zip"), {}, "zip.txt"},
      {"single-threaded", Path("copy.zip"), {QStringLiteral("-SINGLETHREADED")}, "single.txt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    ASSERT_EQ(RunForvik(QStringList{Path("L"), c.Location} + criteria + c.Extra +
                        QStringList{QStringLiteral("-SUMMARY=") + Path(c.Summary), QStringLiteral("-NOGUI")}),
              0)
        << Err.toStdString();
    const QStringList lines = SummaryLines(c.Summary);
    EXPECT_EQ(StatusOf(lines, "a.txt"), "Clean");
    EXPECT_EQ(StatusOf(lines, "sub/b.txt"), "Clean");
    EXPECT_EQ(StatusOf(lines, "sub/deeper/c.txt"), "Clean");
    EXPECT_EQ(StatusOf(lines, "left-only.txt"), "Left Only");
    EXPECT_EQ(StatusOf(lines, "right-only.txt"), "Right Only");
  }
  EXPECT_EQ(SummaryLines("plain.txt"), SummaryLines("single.txt"));
}

TEST_F(ArchiveCommandLine, ASnapshotReadBackMatchesItsTreeUntilAFileChanges) {
  ASSERT_EQ(RunForvik({QStringLiteral("-SNAPSHOT"), QStringLiteral("-MD5"), Path("L"), QStringLiteral("root"),
                       Path("L.kvb"), QStringLiteral("-NOGUI")}),
            0)
      << Err.toStdString();
  const auto compare = [&](const QStringList& Criteria, const char* Summary) {
    EXPECT_EQ(RunForvik(QStringList{Path("L"), Path("L.kvb")} + Criteria +
                        QStringList{QStringLiteral("-SUMMARY=") + Path(Summary), QStringLiteral("-NOGUI")}),
              0)
        << Err.toStdString();
    return SummaryLines(Summary);
  };
  for (const QStringList& criteria : {QStringList{QStringLiteral("-CONTENT")},
                                      QStringList{QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE"),
                                                  QStringLiteral("-ATTRIBUTE")}}) {
    SCOPED_TRACE(criteria.join(u' ').toStdString());
    const QStringList lines = compare(criteria, "clean.txt");
    for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}) EXPECT_EQ(StatusOf(lines, name), "Clean") << name;
  }

  // Same size and time, other bytes: only the content tells.
  Put("L/sub/b.txt", "BRAVO!", QDateTime(QDate(2021, 7, 10), QTime(10, 30, 8), QTimeZone::utc()));
  const QStringList lines = compare({QStringLiteral("-CONTENT")}, "changed.txt");
  EXPECT_NE(StatusOf(lines, "sub/b.txt"), "Clean");
  EXPECT_NE(StatusOf(lines, "sub/b.txt"), "(missing)");
  EXPECT_EQ(StatusOf(lines, "a.txt"), "Clean");
}

}  // namespace
