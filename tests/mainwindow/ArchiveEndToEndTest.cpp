// A folder compared with a ZIP archive and with a snapshot catalogue of itself, from the command
// line.

#include "filespaces/ZipArchive.h"
#include "foundation/FileNameCodec.h"

#include "UnattendedRun.h"

namespace {

class ArchiveCommandLine : public TUnattendedRun {
 protected:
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
