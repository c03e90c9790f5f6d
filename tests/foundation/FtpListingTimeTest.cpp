/*
 * Checks how one FTP listing entry gets its final name and UTC write time, along with the age test
 * and the text and date conversions around it. Expected times are built from plain calendar
 * fields, and the fixture fixes zone and clock first because both decide the outcome. An entry
 * dated last year is tried in the current year. If that lands near enough to now it is converted
 * as local time, otherwise the server's hour offset is added. A time or year left at the front of
 * the name overrides both results.
 */
#include "foundation/FtpListingTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Calendar fields as a FILETIME, with no zone conversion.
FILETIME Fields(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  FILETIME ft;
  // The third member is the day of the week, left at 0. Fields that form no date fail the calling
  // test here.
  EXPECT_TRUE(SystemTimeToFileTime(SYSTEMTIME{Word(y), Word(mo), 0, Word(d), Word(h), Word(mi), Word(s), 0}, ft));
  return ft;
}

FILETIME LocalToUtc(const FILETIME& local) { return LocalFileTimeToFileTimeOnDate(local); }

FILETIME PlusHours(const FILETIME& ft, int hours) {
  // Widened before multiplying, since even one hour of ticks (36,000,000,000) overflows 32 bits.
  // Negative hours move back.
  return FILETIME::fromTicks(ft.ticks() + std::int64_t(hours) * 3600 * std::int64_t(FileTimeTicksPerSecond));
}

FILETIME PlusMinutes(const FILETIME& ft, int minutes) {
  return FILETIME::fromTicks(ft.ticks() + std::int64_t(minutes) * 60 * std::int64_t(FileTimeTicksPerSecond));
}

// Pins the zone (Central European, with summer time) and the clock; restores both afterwards.
class FtpListingTime : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string before SetZone runs, because setenv may invalidate the pointer getenv
    // returned.
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  }
  void TearDown() override {
    SetClockOverrideForTests(0);
    if (savedTz_)
      setenv("TZ", savedTz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    // The C library may keep using the old rules until tzset reads TZ again.
    tzset();
  }
  // Converts with the zone in force at the call, so a test that changes the zone must do so first.
  static void SetLocalNow(const FILETIME& local) { SetClockOverrideForTests(FileTimeToUnixTime(LocalToUtc(local))); }

  // Runs one entry through the adjustment and returns it. Creation time and size are filled in to
  // prove that only the name and write time may change.
  static WIN32_FIND_DATAW Adjust(const QString& name, const FILETIME& listed, int offset, TDateTime latency) {
    WIN32_FIND_DATAW fd;
    fd.cFileName = name;
    fd.ftLastWriteTime = listed;
    fd.ftCreationTime = listed;
    fd.setFileSize(123);
    AdjustFtpListingTime(fd, offset, latency);
    EXPECT_EQ(fd.ftCreationTime, listed);
    EXPECT_EQ(fd.fileSize(), 123);
    return fd;
  }

 private:
  // Empty when TZ was not set at all, which TearDown must tell apart from a TZ set to an empty
  // string.
  std::optional<std::string> savedTz_;
};

}  // namespace

TEST_F(FtpListingTime, YearMovedWhenTheTimeIsJustNow) {
  SetLocalNow(Fields(2024, 3, 5, 10, 0));
  // Two minutes before now, within the tolerance of Latency 0: this year, local time, no offset.
  EXPECT_EQ(Adjust("a", Fields(2023, 3, 5, 9, 58), -2, 0).ftLastWriteTime, Fields(2024, 3, 5, 8, 58));
  // Moved, it would lie months ahead: refused, and the server offset applies.
  EXPECT_EQ(Adjust("a", Fields(2023, 11, 20, 9, 58), -2, 0).ftLastWriteTime, Fields(2023, 11, 20, 7, 58));
  // Not last year: only the offset.
  EXPECT_EQ(Adjust("a", Fields(2022, 3, 5, 9, 58), 3, 0).ftLastWriteTime, Fields(2022, 3, 5, 12, 58));
  // Already the current year, so no move is tried even though the time is two minutes before now:
  // 09:58 plus 3 hours.
  EXPECT_EQ(Adjust("a", Fields(2024, 3, 5, 9, 58), 3, 0).ftLastWriteTime, Fields(2024, 3, 5, 12, 58));
}

// Latency is in days, so 3.0 / 1440 is three minutes. The tolerance is those minutes plus 2, held
// between 0 and 10: 3 gives 5, 9 gives 10 rather than 11, and -3 gives 0.
TEST_F(FtpListingTime, ToleranceComesFromLatency) {
  const FILETIME now = Fields(2024, 6, 15, 12, 0);
  SetLocalNow(now);
  const struct {
    TDateTime latency;
    int tolerance;
  } cases[] = {
      {10000, 10}, {25000, 10}, {0, 2}, {3.0 / 1440, 5}, {7.0 / 1440, 9}, {9.0 / 1440, 10}, {-3.0 / 1440, 0},
  };
  for (const auto& c : cases) {
    // Moves into the future are judged by the tolerance alone.
    const FILETIME inside = PlusMinutes(Fields(2023, 6, 15, 12, 0), c.tolerance);
    // One minute past the tolerance the move is refused: the entry keeps 2023 and gets the 3 hour
    // offset.
    const FILETIME outside = PlusMinutes(inside, 1);
    EXPECT_EQ(Adjust("a", inside, 3, c.latency).ftLastWriteTime, LocalToUtc(PlusMinutes(now, c.tolerance)))
        << c.latency;
    EXPECT_EQ(Adjust("a", outside, 3, c.latency).ftLastWriteTime, PlusHours(outside, 3)) << c.latency;
  }
}

// Times before now are accepted up to 1439 minutes back. Midnight is refused although it lies just
// five hours back.
TEST_F(FtpListingTime, EarlierTodayCountsUnlessTheTimeIsMidnight) {
  SetLocalNow(Fields(2024, 6, 15, 5, 0));
  const struct {
    FILETIME listed;
    FILETIME moved;
    bool accepted;
  } cases[] = {
      {Fields(2023, 6, 15, 0, 0), Fields(2024, 6, 15, 0, 0), false},  // 00:00: the listing had no time
      {Fields(2023, 6, 15, 0, 1), Fields(2024, 6, 15, 0, 1), true},
      {Fields(2023, 6, 14, 5, 1), Fields(2024, 6, 14, 5, 1), true},   // 1439 minutes before now
      {Fields(2023, 6, 14, 5, 0), Fields(2024, 6, 14, 5, 0), false},  // a whole day before now
  };
  for (const auto& c : cases)
    EXPECT_EQ(Adjust("a", c.listed, 1, 10000).ftLastWriteTime, c.accepted ? LocalToUtc(c.moved) : PlusHours(c.listed, 1))
        << FileTimeDateText(c.listed).toStdString() << " " << FileTimeTimeText(c.listed).toStdString();
}

// 29 February 2024 is last year's date here, but 2025 has no such day, so the move fails and the
// offset applies.
TEST_F(FtpListingTime, LeapDayCannotMoveIntoAYearWithoutIt) {
  SetLocalNow(Fields(2025, 3, 1, 10, 0));
  const FILETIME leapDay = Fields(2024, 2, 29, 10, 0);
  EXPECT_EQ(Adjust("a", leapDay, 2, 0).ftLastWriteTime, PlusHours(leapDay, 2));
  // The name is still repaired; the fields cannot form a time, so the time stays as it was.
  const WIN32_FIND_DATAW fd = Adjust("12:30 a", leapDay, 2, 0);
  EXPECT_EQ(fd.cFileName, "a");
  EXPECT_EQ(fd.ftLastWriteTime, PlusHours(leapDay, 2));
}

// A leading time replaces hour and minute but keeps the listed seconds: 12:30 in summer becomes
// 10:30:17 UTC, and the 59 in 9:05:59 is dropped. A leading year followed by two blanks sets 1
// January and keeps the listed time of day. Both are converted as local time, without the offset;
// names left alone get the 2 hours added.
TEST_F(FtpListingTime, TimeOrYearLeftInTheName) {
  SetLocalNow(Fields(2024, 7, 10, 12, 0));
  const FILETIME listed = Fields(2024, 7, 1, 8, 0, 17);  // summer time: UTC+2
  const struct {
    const char* name;
    const char* expectedName;
    FILETIME expectedUtc;
  } cases[] = {
      {"12:30 x.txt", "x.txt", Fields(2024, 7, 1, 10, 30, 17)},
      {"9:05:59 two  blanks", "two  blanks", Fields(2024, 7, 1, 7, 5, 17)},
      {"bad:word x", "x", Fields(2024, 6, 30, 22, 0, 17)},  // does not convert: 00:00
      {"25:00 x", "x", Fields(2024, 6, 30, 22, 0, 17)},
      {"a:b", "a:b", PlusHours(listed, 2)},                 // a ":" but no blank
      {"12:30", "12:30", PlusHours(listed, 2)},
      {"plain name", "plain name", PlusHours(listed, 2)},
      {"1979  x", "1979  x", PlusHours(listed, 2)},
      {"2025  x", "2025  x", PlusHours(listed, 2)},         // later than the current year
      {"20x0  x", "20x0  x", PlusHours(listed, 2)},
      {"2020  x", "x", Fields(2020, 1, 1, 7, 0, 17)},       // 1 January: winter time, UTC+1
      {"2024  my  file", "my  file", Fields(2024, 1, 1, 7, 0, 17)},
  };
  for (const auto& c : cases) {
    const WIN32_FIND_DATAW fd = Adjust(c.name, listed, 2, 0);
    EXPECT_EQ(fd.cFileName, c.expectedName) << c.name;
    EXPECT_EQ(fd.ftLastWriteTime, c.expectedUtc) << c.name << ": " << FindDataText(fd).toStdString();
  }
}

// June 2024 is months ahead of the clock, so the move alone would be refused. The time in the name
// still builds on 2024, and 12:30 is converted as local time instead of getting the -5 offset.
TEST_F(FtpListingTime, NameRepairKeepsTheMovedYearEvenWhenTheMoveWasRefused) {
  SetLocalNow(Fields(2024, 3, 1, 10, 0));
  const WIN32_FIND_DATAW fd = Adjust("12:30 x", Fields(2023, 6, 15, 8, 0), -5, 0);
  EXPECT_EQ(fd.cFileName, "x");
  EXPECT_EQ(fd.ftLastWriteTime, LocalToUtc(Fields(2024, 6, 15, 12, 30)));
}

// The limit is inclusive: exactly one day old counts as older than 1 day, one tick younger does
// not. The answers must be the same in every zone tried, as both sides are UTC.
TEST_F(FtpListingTime, IsOlderThanDays) {
  const FILETIME now = Fields(2024, 6, 15, 12, 0);
  SetClockOverrideForTests(FileTimeToUnixTime(now));  // the clock is UTC
  const FILETIME dayAgo = FILETIME::fromTicks(now.ticks() - FileTimeTicksPerDay);
  for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "UTC0"}) {
    SetZone(zone);
    EXPECT_TRUE(IsOlderThanDays(now, 0)) << zone;
    EXPECT_TRUE(IsOlderThanDays(FILETIME::fromTicks(now.ticks() - 1), 0)) << zone;
    EXPECT_FALSE(IsOlderThanDays(FILETIME::fromTicks(now.ticks() + 1), 0)) << zone;
    EXPECT_TRUE(IsOlderThanDays(dayAgo, 1)) << zone;
    EXPECT_FALSE(IsOlderThanDays(FILETIME::fromTicks(dayAgo.ticks() + 1), 1)) << zone;
  }
  // So many days exceed the range of 64-bit ticks. The limit must stop at tick 0 instead of
  // wrapping round, so tick 0 passes and tick 1 does not.
  EXPECT_TRUE(IsOlderThanDays(FILETIME::fromTicks(0), 4294967295u));
  EXPECT_FALSE(IsOlderThanDays(FILETIME::fromTicks(1), 4294967295u));
}

TEST(FtpListingTimeTexts, FindDataText) {
  WIN32_FIND_DATAW file;
  file.cFileName = "a.txt";
  file.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  file.ftLastWriteTime = Fields(2024, 1, 5, 14, 30, 0);
  file.setFileSize(5);
  EXPECT_EQ(FindDataText(file), "a.txt: FILE, 20240105, 14:30:00, 5");
  // A size beyond 32 bits must be printed in full.
  file.setFileSize(5'000'000'000);
  file.ftLastWriteTime = Fields(1999, 2, 3, 4, 5, 6);
  EXPECT_EQ(FindDataText(file), "a.txt: FILE, 19990203, 04:05:06, 5000000000");

  // The copy still carries a time and a size, which the text for a directory leaves out.
  WIN32_FIND_DATAW dir = file;
  dir.cFileName = "sub";
  dir.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  EXPECT_EQ(FindDataText(dir), "sub: DIR");
}

// Day 0 is 30 December 1899 and the fraction is the time of day. An invalid date gives the latest
// value, 31 December 9999 at 23:59:59.999. For 29 December 1899 at 06:00 the quarter day is
// subtracted from -1, giving -1.25.
TEST(FtpListingTimeTexts, SystemTimeToDateTimeSafe) {
  constexpr double MSecsPerDay = 86'400'000.0;
  const double latest = 2958465 + (MSecsPerDay - 1) / MSecsPerDay;
  const struct {
    SYSTEMTIME st;
    double expected;
  } cases[] = {
      {{2024, 13, 0, 1}, latest},
      {{2023, 2, 0, 29}, latest},
      {{0, 1, 0, 1}, latest},
      {{2024, 3, 0, 0}, latest},
      {{2024, 3, 0, 5, 25, 0, 0, 0}, 45356},      // invalid time: the date alone
      {{2024, 3, 0, 5, 10, 0, 0, 1000}, 45356},
      {{2024, 3, 0, 5, 10, 30, 0, 0}, 45356 + 10.5 / 24},
      {{1899, 12, 0, 30, 12, 0, 0, 0}, 0.5},
      {{1899, 12, 0, 29, 6, 0, 0, 0}, -1.25},     // before the epoch the time counts towards zero
      {{1, 1, 0, 1}, -693593},
      {{9999, 12, 0, 31, 23, 59, 59, 999}, latest},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(SystemTimeToDateTimeSafe(c.st), c.expected)
        << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay << " " << c.st.wHour;
}
