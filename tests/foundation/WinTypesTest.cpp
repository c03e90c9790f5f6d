/*
 * Checks the time conversions between Unix seconds, FILETIME ticks, SYSTEMTIME fields, fractional
 * day numbers and local time, then half-to-even rounding and the file name codec. Most time tests
 * convert a known date there and back, so an error in one direction is not hidden by the other.
 * The tests share no data, but the local time test changes the TZ variable of the whole process
 * and unsets it at the end.
 */
#include "foundation/FileNameCodec.h"
#include "foundation/WinTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

TEST(WinTypes, FileTimeOfUnixEpochAndBack) {
  const FILETIME ft = UnixTimeToFileTime(0);
  // 1601-01-01 to 1970-01-01 is 134774 days; times 86400 seconds and 10,000,000 ticks per second
  // this gives 116444736000000000.
  EXPECT_EQ(ft.ticks(), 116444736000000000ull);
  EXPECT_EQ(FileTimeToUnixTime(UnixTimeToFileTime(1700000000, 999)), 1700000000);
}

TEST(WinTypes, SystemTimeRoundTripAndInvalidDates) {
  // The weekday goes in as 0 and comes back as 4, so it is worked out from the date and not
  // carried through.
  SYSTEMTIME st{2024, 2, 0, 29, 23, 59, 58, 123};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(st, ft));
  const SYSTEMTIME back = FileTimeToSystemTime(ft);
  EXPECT_EQ(back.wYear, 2024);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  EXPECT_EQ(back.wDayOfWeek, 4);  // a Thursday
  EXPECT_EQ(back.wHour, 23);
  EXPECT_EQ(back.wMilliseconds, 123);
  // In turn: 29 February in a common year, month 13, a year before FILETIME begins in 1601, and
  // hour 24.
  for (SYSTEMTIME bad : {SYSTEMTIME{2023, 2, 0, 29}, SYSTEMTIME{2024, 13, 0, 1}, SYSTEMTIME{1600, 1, 0, 1},
                         SYSTEMTIME{2024, 1, 0, 1, 24}})
    EXPECT_FALSE(SystemTimeToFileTime(bad, ft));
}

TEST(WinTypes, DateTimeEpochIs1899) {
  SYSTEMTIME st{1899, 12, 0, 30};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(st, ft));
  EXPECT_DOUBLE_EQ(FileTimeToDateTime(ft), 0.0);
  // One and a half days after the epoch is 1899-12-31 12:00, hence three halves of a day in ticks.
  EXPECT_EQ(DateTimeToFileTime(1.5).ticks(), ft.ticks() + FileTimeTicksPerDay * 3 / 2);
}

TEST(WinTypes, LocalTimeUsesTheOffsetOfThatDate) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const FILETIME winter = UnixTimeToFileTime(1704067200);  // 2024-01-01 00:00 UTC
  const FILETIME summer = UnixTimeToFileTime(1719792000);  // 2024-07-01 00:00 UTC
  EXPECT_EQ(FileTimeToLocalFileTimeOnDate(winter).ticks() - winter.ticks(), 3600 * FileTimeTicksPerSecond);
  EXPECT_EQ(FileTimeToLocalFileTimeOnDate(summer).ticks() - summer.ticks(), 7200 * FileTimeTicksPerSecond);
  EXPECT_EQ(LocalFileTimeToFileTimeOnDate(FileTimeToLocalFileTimeOnDate(summer)), summer);
  unsetenv("TZ");
  tzset();
}

TEST(WinTypes, RoundIsHalfToEven) {
  const struct { double in; std::int64_t out; } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.6, 3}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.in), c.out) << c.in;
}

TEST(FileNameCodec, EveryByteStringRoundTrips) {
  const QByteArray cases[] = {"plain", "caf\xc3\xa9", "bad\xff\xfe", "\xc3", "\xed\xa0\x80", "\xf0\x9f\x98\x80 smile",
                              QByteArray(255, 'x')};
  for (const QByteArray& bytes : cases) EXPECT_EQ(EncodeFileName(DecodeFileName(bytes)), bytes);
  EXPECT_EQ(DecodeFileName(QByteArray("caf\xc3\xa9")), QString::fromUtf8("caf\xc3\xa9"));
  // A byte that is not valid UTF-8 becomes the lone surrogate 0xDC00 plus the byte, here 0xDC00 +
  // 0xFF, which lets encoding restore it exactly.
  EXPECT_EQ(DecodeFileName(QByteArray("a\xff")).at(1).unicode(), 0xDCFF);
}
