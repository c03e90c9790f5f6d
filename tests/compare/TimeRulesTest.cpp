// When two times count as equal, FTP time precision, digests and time texts.

#include "TestEngine.h"
#include "compare/TimeRules.h"
#include "filespaces/FileSpaceFtp.h"
#include "filespaces/FileSpaceSftp.h"
#include "foundation/ScopedEnv.h"
#include "support/FileSpaceMemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class WithZone {
 public:
  explicit WithZone(const char* Zone) : FZone("TZ", Zone) { tzset(); }
  ~WithZone() { tzset(); }

 private:
  ScopedEnv FZone;
};

FILETIME Utc(int Y, int M, int D, int h, int m, int s, int ms = 0) {
  SYSTEMTIME st{};
  st.wYear = Word(Y);
  st.wMonth = Word(M);
  st.wDay = Word(D);
  st.wHour = Word(h);
  st.wMinute = Word(m);
  st.wSecond = Word(s);
  st.wMilliseconds = Word(ms);
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(st, ft));
  return ft;
}

// What a space of Kind declares: the server kinds' own declarations, else the kind alone.
TFileSpaceAbilities AbilitiesOf(TFileSpaceKind Kind) {
  if (Kind == TFileSpaceKind::Ftp) return TFileSpaceFtp().Abilities();
  if (Kind == TFileSpaceKind::Sftp) return TFileSpaceSftp().Abilities();
  return {.Kind = Kind};
}

// Both sides on in-memory trees whose spaces declare what spaces of the kinds given declare; no
// location names a kind.
void UseKinds(TTestEngine& Engine, TFileSpaceKind Left, TFileSpaceKind Right) {
  Engine.LeftTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  Engine.RightTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  Engine.UseRoots(Engine.LeftTree->Root(), Engine.RightTree->Root());
  dynamic_cast<TFileSpaceMemory&>(*Engine.Side(true).FileSpace[0]).DeclareAbilities(AbilitiesOf(Left));
  dynamic_cast<TFileSpaceMemory&>(*Engine.Side(false).FileSpace[0]).DeclareAbilities(AbilitiesOf(Right));
}

// The program's clock stands at a time for one scope.
class ClockAt {
 public:
  explicit ClockAt(const FILETIME& Now) { SetClockOverrideForTests(Now); }
  ~ClockAt() { SetClockOverrideForTests(0); }
  ClockAt(const ClockAt&) = delete;
  ClockAt& operator=(const ClockAt&) = delete;
};

FILETIME Plus(const FILETIME& T, double Seconds) {
  return FILETIME::fromTicks(std::uint64_t(std::int64_t(T.ticks()) + std::int64_t(Seconds * 1e7)));
}

}  // namespace

TEST(TimeStampsDiffer, ToleranceInTwoSecondStepsAndWholeHours) {
  struct Case {
    double Seconds;
    bool Dst;
    bool Differ;
  };
  const Case cases[] = {
      {0, false, false},        {5.999, false, false},    {6, false, true},         {-5.999, false, false},
      {3596, false, true},      {3599.9, false, true},    {3600, false, true},      {3600, true, false},
      {3596, true, false},      {3595.9, true, true},     {3605.999, true, false},  {3606, true, true},
      {7203, true, false},      {86400, true, false},     {86400.001, true, true},  {3 * 86400, true, true},
      {-3600, true, false},     {1800, true, true},
  };
  const FILETIME t = TestTime(0);
  for (const Case& c : cases) {
    EXPECT_EQ(TimeStampsDiffer(t, Plus(t, c.Seconds), c.Dst), c.Differ) << c.Seconds << " s, dst " << c.Dst;
    EXPECT_EQ(TimeStampsDiffer(Plus(t, c.Seconds), t, c.Dst), c.Differ) << "reversed " << c.Seconds;
  }
  // The whole range of times, 1601 to the end of FILETIME, without overflow.
  EXPECT_TRUE(TimeStampsDiffer(NullFileTime, FILETIME::fromTicks(~std::uint64_t(0)), true));
  EXPECT_FALSE(TimeStampsDiffer(FILETIME::fromTicks(~std::uint64_t(0)), FILETIME::fromTicks(~std::uint64_t(0)), false));
}

TEST(TruncateFtpTime, MinuteOrDayByStyleAndAge) {
  const WithZone zone("UTC");
  const ClockAt now(Utc(2024, 9, 1, 12, 0, 0));
  struct Case {
    FILETIME In;
    const char* Style;
    FILETIME Out;
  };
  const Case cases[] = {
      {Utc(2024, 9, 1, 12, 34, 56, 789), "MS-DOS", Utc(2024, 9, 1, 12, 34, 0)},
      {Utc(2024, 9, 1, 12, 34, 56, 789), "", Utc(2024, 9, 1, 12, 34, 0)},
      {Utc(2023, 12, 31, 23, 59, 0), "UNIX", Utc(2023, 12, 31, 0, 0, 0)},  // last year
      {Utc(2024, 8, 22, 8, 15, 30), "unix-like", Utc(2024, 8, 22, 8, 15, 0)},  // 10 days old
      {Utc(2024, 2, 14, 8, 15, 30), "UNIX", Utc(2024, 2, 14, 0, 0, 0)},   // 200 days old
      {Utc(2024, 9, 1, 12, 1, 0), "UNIX", Utc(2024, 9, 1, 0, 0, 0)},      // one minute ahead
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncateFtpTime(c.In, QString::fromLatin1(c.Style)), c.Out)
        << c.Style << " " << FileTimeToLocalText(c.In).toStdString();
  }
}

// A remote side's listing gives minutes, or only the day for old files (in the zone the listing
// is read in); the other side's time is cut to that precision before the two are compared.
TEST(FindDataTimesDiffer, RemoteSidesCompareAtTheirListingsPrecision) {
  using K = TFileSpaceKind;
  const struct {
    const char* What;
    const char* Zone;
    K Left, Right;
    const char* RightServerType;
    const char* RightLocation;  // what the right location's text says; null: the memory root
    FILETIME LeftTime, RightTime;
    bool Differ;
  } cases[] = {
      {"ftp: same minute", "UTC", K::Local, K::Ftp, "", nullptr, Utc(2024, 8, 30, 12, 34, 50),
       Utc(2024, 8, 30, 12, 34, 0), false},
      {"ftp: next minute", "UTC", K::Local, K::Ftp, "", nullptr, Utc(2024, 8, 30, 12, 35, 1),
       Utc(2024, 8, 30, 12, 34, 0), true},
      // A UNIX-style server gives old files their day only.
      {"ftp unix: old file, same day", "UTC", K::Local, K::Ftp, "unix", nullptr, Utc(2023, 3, 1, 17, 5, 0),
       Utc(2023, 3, 1, 0, 0, 0), false},
      // Without a side that declares the FTP kind the times are taken as they are, whatever a
      // location's text says.
      {"memory side named ftp://", "UTC", K::Local, K::Memory, "unix", "ftp://host/data",
       Utc(2023, 3, 1, 17, 5, 0), Utc(2023, 3, 1, 0, 0, 0), true},
      {"sftp: same minute", "UTC", K::Sftp, K::Local, "", nullptr, Utc(2024, 8, 30, 12, 34, 0),
       Utc(2024, 8, 30, 12, 34, 50), false},
      {"sftp: next minute", "UTC", K::Sftp, K::Local, "", nullptr, Utc(2024, 8, 30, 12, 34, 0),
       Utc(2024, 8, 30, 12, 35, 1), true},
      // psftp lists old files with their day only, as a UNIX FTP server does.
      {"sftp: old file, same day", "UTC", K::Sftp, K::Local, "", nullptr, Utc(2023, 3, 1, 0, 0, 0),
       Utc(2023, 3, 1, 17, 5, 0), false},
      // "Dec 24  2019" read as Berlin midnight is 23:00 UTC the day before.
      {"sftp: the listing's local day", "Europe/Berlin", K::Local, K::Sftp, "", nullptr,
       Utc(2019, 12, 24, 9, 0, 0), Utc(2019, 12, 23, 23, 0, 0), false},
      {"sftp: the next local day", "Europe/Berlin", K::Local, K::Sftp, "", nullptr, Utc(2019, 12, 24, 23, 30, 0),
       Utc(2019, 12, 23, 23, 0, 0), true},
  };
  const ClockAt now(Utc(2024, 9, 1, 12, 0, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const WithZone zone(c.Zone);
    TTestEngine engine;
    UseKinds(engine, c.Left, c.Right);
    engine.Side(false).ServerListingStyle = QString::fromLatin1(c.RightServerType);
    if (c.RightLocation) engine.Side(false).Root = QString::fromLatin1(c.RightLocation);
    WIN32_FIND_DATAW left, right;
    left.ftLastWriteTime = c.LeftTime;
    right.ftLastWriteTime = c.RightTime;
    EXPECT_EQ(engine.Classifier.FindDataTimesDiffer(left, right), c.Differ);
  }
}

TEST(FileTimeToLocalText, OffsetOfThatDate) {
  {
    const WithZone zone("Europe/Berlin");
    EXPECT_EQ(FileTimeToLocalText(Utc(2020, 6, 15, 12, 0, 5)), QStringLiteral("20200615 14:00:05"));
    EXPECT_EQ(FileTimeToLocalText(Utc(2020, 1, 15, 23, 30, 0)), QStringLiteral("20200116 00:30:00"));
  }
  const WithZone zone("UTC");
  EXPECT_EQ(FileTimeToLocalText(NullFileTime), QStringLiteral("16010101 00:00:00"));
}

TEST(FileMD5, DigestsProgressAndFailures) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto write = [&](const QString& Name, const QByteArray& Data) {
    QFile file(dir.filePath(Name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Data);
    return dir.filePath(Name);
  };
  TTestEngine engine;
  engine.StatusLine.gLastStatusText = QStringLiteral("before");
  EXPECT_EQ(engine.Classifier.FileMD5(write(QStringLiteral("empty"), {}), 0),
            QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_EQ(engine.StatusLine.gLastStatusText, QStringLiteral("before"));  // no progress for no bytes
  EXPECT_EQ(engine.Classifier.FileMD5(write(QStringLiteral("abc"), "abc"), 3),
            QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_EQ(engine.Classifier.FileMD5(dir.filePath(QStringLiteral("missing")), 3), QString());
  EXPECT_EQ(engine.Classifier.FileMD5(dir.path(), 0), QString());  // opens, but every read fails

  // The first block of a 1 MiB file is a quarter of it; the name is quoted, quotes doubled. The
  // clock stands still, so the later blocks' texts fall to the throttle.
  const QString big = write(QStringLiteral("a\"b.bin"), QByteArray(1 << 20, 'x'));
  SetClockOverrideForTests(TestTime(0));
  engine.StatusLine.gLastStatusTime = 0;
  EXPECT_EQ(engine.Classifier.FileMD5(big, 1 << 20).size(), 32);
  EXPECT_EQ(engine.StatusLine.gLastStatusText, u'"' + dir.path() + QStringLiteral("/a\"\"b.bin\": 25%"));
  // A file listed as empty that has grown since: unreadable for the comparison, and no
  // percentage (no division by zero).
  engine.StatusLine.gLastStatusTime = 0;
  engine.StatusLine.gLastStatusText = QStringLiteral("before");
  EXPECT_EQ(engine.Classifier.FileMD5(big, 0), QString());
  EXPECT_EQ(engine.StatusLine.gLastStatusText, QStringLiteral("before"));
  SetClockOverrideForTests(0);
}

TEST(FileMD5, ReadsExactlyTheListedSizeAndNoMore) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("f"));
  const struct {
    const char* Why;
    std::int64_t Real, Listed;
    bool Digest;
  } cases[] = {
      {"as listed", 300000, 300000, true},
      {"exactly one block", 0x40000, 0x40000, true},
      {"shrank since the listing", 1000, 300000, false},
      {"grew by one byte", 0x40001, 0x40000, false},
      {"grew a lot", 2 << 20, 1000, false},
  };
  TTestEngine engine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(c.Real, 'y'));
    file.close();
    EXPECT_EQ(engine.Classifier.FileMD5(path, c.Listed).size(), c.Digest ? 32 : 0);
  }

  // A sparse file that keeps growing while it is read (free for anyone to make) ends the read.
  ASSERT_EQ(truncate(QFile::encodeName(path).constData(), 1 << 20), 0);
  std::int64_t length = 1 << 20;
  int blocks = 0;
  engine.OnProcessMessages = [&] {
    ++blocks;
    length += 1 << 20;
    ASSERT_EQ(truncate(QFile::encodeName(path).constData(), length), 0);
  };
  EXPECT_EQ(engine.Classifier.FileMD5(path, 1 << 20), QString());
  EXPECT_LE(blocks, 5) << "1 MiB in blocks of 256 KiB, then one byte too many";
}

// Stop during a content comparison: the digest under way ends at its next block, none is made.
TEST(FileMD5, AStopEndsTheReadAtOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("f"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(4 << 20, 'z'));
  file.close();
  TTestEngine engine;
  int blocks = 0;
  engine.OnProcessMessages = [&] {
    ++blocks;
    engine.FHaltNow = true;
  };
  EXPECT_EQ(engine.Classifier.FileMD5(path, 4 << 20), QString());
  EXPECT_EQ(blocks, 1) << "16 blocks of 256 KiB; the stop came after the first";
  engine.FHaltNow = false;
  engine.OnProcessMessages = nullptr;
  EXPECT_EQ(engine.Classifier.FileMD5(path, 4 << 20).size(), 32);
}

TEST(FileMD5OnSpace, KeepsTheProgressSinkAfterAFailedCopy) {
  TTestEngine engine;
  engine.LeftTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  engine.RightTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  ASSERT_TRUE(engine.LeftTree->AddFile(QStringLiteral("a.txt"), "abc"));
  ASSERT_TRUE(engine.LeftTree->AddFile(QStringLiteral("b.txt"), "abc"));
  ASSERT_TRUE(engine.LeftTree->SetReadFails(QStringLiteral("b.txt")));
  engine.UseRoots(QStringLiteral("mem://left"), QStringLiteral("mem://right"));
  TFileSpace* space = engine.Side(true).FileSpace[0].get();
  QString md5 = QStringLiteral("stale");
  const TEntryMetadata entry{3, NullFileTime, NullFileTime, FILE_ATTRIBUTE_ARCHIVE};
  engine.Classifier.FileMD5OnSpace(md5, space, QStringLiteral("mem://left/b.txt"), entry, true);
  EXPECT_EQ(md5, QString());
  EXPECT_TRUE(bool(space->ProgressBar()));
  engine.Classifier.FileMD5OnSpace(md5, space, QStringLiteral("mem://left/a.txt"), entry, true);
  EXPECT_EQ(md5, QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_TRUE(bool(space->ProgressBar()));
}
