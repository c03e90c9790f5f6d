// A folder compared with a ZIP archive, a RAR volume set and a snapshot catalogue of itself, and
// locations that are not what they are named, from the command line.

#include "filespaces/RarFixture.h"
#include "filespaces/ZipArchive.h"
#include "foundation/FileNameCodec.h"

#include "UnattendedRun.h"

#include <QDirIterator>
#include <map>

namespace {

// Builds its archives from the files under L, so a comparison of L with one of them comes out
// Clean except for what a test plants on purpose. The helpers use ASSERT, which on failure leaves
// only the helper itself; the calling test carries on.
class ArchiveCommandLine : public TUnattendedRun {
 protected:
  // An archive holding the files of L with their times, plus "right-only.txt".
  void ZipCopyOfL(const char* Archive) {
    TZipArchive zip;
    ASSERT_TRUE(zip.Open(Path(Archive), true)) << zip.ErrorText().toStdString();
    for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}) {
      const QString local = Path("L/") + QLatin1String(name);
      // The archive entry gets the file's own time in whole seconds, so that a later timestamp
      // comparison finds the two sides equal.
      const FILETIME time = UnixTimeToFileTime(QFileInfo(local).lastModified().toSecsSinceEpoch());
      ASSERT_TRUE(zip.AddFile(QLatin1String(name), EncodeFileName(local), time, 0x20, false));
    }
    // Written next to L and not inside it, so the file reaches the comparison only through the
    // archive.
    Put("right-only.txt", "planted", QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2), QTimeZone::utc()));
    // 1643767322 is 2022-02-02 02:02:02 UTC, the same moment that Put gave the file on disk.
    ASSERT_TRUE(zip.AddFile(QStringLiteral("right-only.txt"), EncodeFileName(Path("right-only.txt")),
                            UnixTimeToFileTime(1643767322), 0x20, false));
    ASSERT_TRUE(zip.Commit()) << zip.ErrorText().toStdString();
  }

  // A RAR5 volume set of L's files: data.part1.rar holds a.txt and sub/b.txt, data.part2.rar
  // holds sub/deeper/c.txt.
  void RarSetOfL() {
    // Uses EXPECT because ASSERT returns without a value and would not compile in a lambda that
    // returns an entry.
    const auto entry = [this](const char* Name) {
      QFile f(Path("L/") + QLatin1String(Name));
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      return TRarFixtureEntry{Name, f.readAll().toStdString(), QFileInfo(f).lastModified().toSecsSinceEpoch()};
    };
    const std::vector<TRarFixtureEntry> volumes[] = {{entry("a.txt"), entry("sub/b.txt")}, {entry("sub/deeper/c.txt")}};
    // The volumes are numbered from 0, and the flag is true only for the second, which ends the
    // set.
    for (int i : {0, 1})
      ASSERT_TRUE(WriteFixtureFile(QFile::encodeName(Path(i == 0 ? "data.part1.rar" : "data.part2.rar")).toStdString(),
                                   RarFixture5(volumes[i], TRarFixtureVolume{i, i == 1})));
  }

  // L's files with their bytes.
  std::map<QString, QByteArray> FilesOfL() const {
    // Keys are paths relative to L with the leading slash, such as "/sub/b.txt". A file that
    // cannot be opened is left out, so it shows up as a difference when two of these maps are
    // compared. Folders as such are not recorded.
    std::map<QString, QByteArray> files;
    QDirIterator it(Path("L"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (f.open(QIODevice::ReadOnly)) files[it.filePath().mid(Path("L").size())] = f.readAll();
    }
    return files;
  }
};

TEST_F(ArchiveCommandLine, ARarVolumeSetIsReadWholeOrRefusedAndAMirrorRunDeletesNothing) {
  RarSetOfL();
  const std::map<QString, QByteArray> before = FilesOfL();
  // The archive is the source and L the target, so whatever the reader fails to find in the
  // archive is at risk of being removed from L. The same arguments serve both runs.
  const QStringList run = {Path("L"), QStringLiteral("rar://") + Path("data.part1.rar"),
                           QStringLiteral("-SYNCHRONIZE_RIGHT_TO_LEFT"), QStringLiteral("-QUIT_WHEN_CLEAN"),
                           QStringLiteral("-SUMMARY=") + Path("whole.txt"), QStringLiteral("-NOGUI")};
  ASSERT_EQ(RunForvik(run), 0) << Err.toStdString();
  const QStringList lines = SummaryLines("whole.txt");
  for (const char* name : {"a.txt", "sub/b.txt", "sub/deeper/c.txt"}) EXPECT_EQ(StatusOf(lines, name), "Clean") << name;
  EXPECT_EQ(FilesOfL(), before);

  // Without the second volume, sub/deeper/c.txt exists only in L. A mirror run working from the
  // first volume alone would take it for a surplus file, so the run has to end with 1 before it
  // touches L.
  ASSERT_TRUE(QFile::remove(Path("data.part2.rar")));
  EXPECT_EQ(RunForvik(run), 1);
  EXPECT_TRUE(Err.contains(Path("data.part2.rar") + QStringLiteral(" is missing"))) << Err.toStdString();
  EXPECT_EQ(FilesOfL(), before);
}

TEST_F(ArchiveCommandLine, AFileNamedLikeAnArchiveThatIsNoneIsAnErrorAndNothingChanges) {
  // This file lies beside the false archives. Should a run fall back to the folder that holds
  // them, the mirror would bring it into L and the comparison of the maps would fail.
  Put("backup/backup-only.txt", "backup", QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2), QTimeZone::utc()));
  Put("backup/work.rar", "", QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2), QTimeZone::utc()));
  Put("backup/x.ZIP", "not a zip at all", QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2), QTimeZone::utc()));
  // Begins with the signature of a ZIP entry but ends before the directory that closes a real
  // archive, so looking at the first bytes alone would accept it.
  Put("backup/cut.zip", "PK\x03\x04 cut short", QDateTime(QDate(2022, 2, 2), QTime(2, 2, 2), QTimeZone::utc()));
  const std::map<QString, QByteArray> before = FilesOfL();
  struct TCase {
    QString Location;
    const char* Said;
  } cases[] = {
      {Path("backup/work.rar"), "Not a ZIP or RAR archive: "},
      {Path("backup/x.ZIP"), "Not a ZIP or RAR archive: "},
      {QStringLiteral("rar://") + Path("backup/work.rar"), "not a RAR archive"},
      {QStringLiteral("zip://") + Path("backup/x.ZIP"), "Cannot read the archive "},
      {QStringLiteral("zip://") + Path("backup/cut.zip"), "Cannot read the archive "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Location.toStdString());
    EXPECT_EQ(RunForvik({Path("L"), c.Location, QStringLiteral("-SYNCHRONIZE_RIGHT_TO_LEFT"),
                         QStringLiteral("-QUIT_WHEN_CLEAN"), QStringLiteral("-NOGUI")}),
              1);
    EXPECT_TRUE(Err.contains(QLatin1String(c.Said))) << Err.toStdString();
    EXPECT_EQ(FilesOfL(), before);
  }
}

TEST_F(ArchiveCommandLine, AFolderComparedWithAZipArchiveOfItself) {
  ZipCopyOfL("copy.zip");
  // Planted after the archive was made, so it exists on the left only; made earlier it would still
  // be missing there, because ZipCopyOfL adds a fixed list of names.
  Put("L/left-only.txt", "planted", QDateTime(QDate(2022, 1, 1), QTime(1, 1, 2), QTimeZone::utc()));
  const QStringList criteria = {QStringLiteral("-TIMESTAMP"), QStringLiteral("-SIZE")};
  // Each case writes its own summary file, so that the plain and the single-threaded results are
  // both still there for the final comparison.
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
  // Compares all lines in order: the number of threads must affect neither the statuses nor the
  // sequence of the report.
  EXPECT_EQ(SummaryLines("plain.txt"), SummaryLines("single.txt"));
}

TEST_F(ArchiveCommandLine, ASnapshotReadBackMatchesItsTreeUntilAFileChanges) {
  // Taken while L is untouched, so the catalogue still describes the old sub/b.txt when that file
  // is rewritten further down.
  ASSERT_EQ(RunForvik({QStringLiteral("-SNAPSHOT"), QStringLiteral("-MD5"), Path("L"), QStringLiteral("root"),
                       Path("L.kvb"), QStringLiteral("-NOGUI")}),
            0)
      << Err.toStdString();
  // Exit code 0 means that the run finished, not that the sides match: the last call expects it as
  // well, although sub/b.txt differs by then.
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
  // A file without a line in the summary would not be Clean either, so this check makes sure that
  // it was really compared.
  EXPECT_NE(StatusOf(lines, "sub/b.txt"), "(missing)");
  EXPECT_EQ(StatusOf(lines, "a.txt"), "Clean");
}

}  // namespace
