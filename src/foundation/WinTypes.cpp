/*
 * Converts among Unix time, FILETIME ticks, calendar fields and TDateTime days. Calendar
 * conversions go through a count of days since 1970, shifted by 134774 to FILETIME's start in
 * 1601. Zone conversions ask the C library for the offset in force at the instant concerned.
 * CurrentFileTimeUtc returns the override if one is set, else the system clock, and Now passes
 * that through the local conversion to TDateTime. The override is the only state that changes, and
 * it is atomic.
 */
#include "foundation/WinTypes.h"

#include <atomic>
#include <cmath>
#include <ctime>

namespace {

std::atomic<std::uint64_t> gClockOverride{0};  // FILETIME ticks; 0: the real clock

constexpr std::int64_t DaysFrom1601To1899 = 109205;  // 1601-01-01 .. 1899-12-30

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last.
  // 2000-03-01 then gives era 5, yoe 0, doy 0, and 5 * 146097 - 719468 = 11017 days.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + std::int64_t(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  // The subtraction before dividing makes negative day counts round down, so doe stays within
  // 0..146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // The corrections take out leap days before dividing by 365. For the last day of an era, doe
  // 146096, they give 145999 / 365 = 399, where the plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = std::int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = int(yy + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Offset of local time from UTC, in seconds, at the given UTC instant.
long LocalOffsetAtUtc(std::int64_t unixSeconds) {
  const time_t t = time_t(unixSeconds);
  struct tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

}  // namespace

FILETIME UnixTimeToFileTime(std::int64_t seconds, std::int64_t nanoseconds) {
  const std::int64_t ticks =
      (seconds + FileTimeUnixEpochSeconds) * std::int64_t(FileTimeTicksPerSecond) + nanoseconds / 100;
  // FILETIME is unsigned, so an instant before 1601 becomes 0 instead of wrapping to a far future
  // date.
  return FILETIME::fromTicks(ticks < 0 ? 0 : std::uint64_t(ticks));
}

std::int64_t FileTimeToUnixTime(const FILETIME& ft) {
  // The division is on ticks since 1601, so times before 1970 round down too: half a second before
  // 1970 gives -1, not 0.
  return std::int64_t(ft.ticks() / FileTimeTicksPerSecond) - FileTimeUnixEpochSeconds;
}

SYSTEMTIME FileTimeToSystemTime(const FILETIME& ft) {
  const std::uint64_t t = ft.ticks();
  const std::int64_t days = std::int64_t(t / FileTimeTicksPerDay);
  std::uint64_t rest = t % FileTimeTicksPerDay;
  int y;
  unsigned m, d;
  CivilFromDays(days - 134774, y, m, d);  // 134774 days from 1601-01-01 to 1970-01-01
  SYSTEMTIME st;
  st.wYear = Word(y);
  st.wMonth = Word(m);
  st.wDay = Word(d);
  st.wDayOfWeek = Word((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = Word(rest / (3600 * FileTimeTicksPerSecond));
  rest %= 3600 * FileTimeTicksPerSecond;
  st.wMinute = Word(rest / (60 * FileTimeTicksPerSecond));
  rest %= 60 * FileTimeTicksPerSecond;
  st.wSecond = Word(rest / FileTimeTicksPerSecond);
  rest %= FileTimeTicksPerSecond;
  // 10'000 ticks make a millisecond. What is left below that is dropped, so a trip through
  // SYSTEMTIME loses it.
  st.wMilliseconds = Word(rest / 10'000);
  return st;
}

bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& ft) {
  // The month is checked before DaysInMonth, which indexes its table with it. wDayOfWeek is
  // ignored, and ft stays untouched on failure.
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 ||
      st.wSecond > 59 || st.wMilliseconds > 999)
    return false;
  const std::int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + 134774;
  const std::uint64_t ticks = std::uint64_t(days) * FileTimeTicksPerDay +
                              (std::uint64_t(st.wHour) * 3600 + st.wMinute * 60 + st.wSecond) *
                                  FileTimeTicksPerSecond +
                              std::uint64_t(st.wMilliseconds) * 10'000;
  ft = FILETIME::fromTicks(ticks);
  return true;
}

FILETIME FileTimeToLocalFileTimeOnDate(const FILETIME& utc) {
  const std::int64_t offset = LocalOffsetAtUtc(FileTimeToUnixTime(utc));
  const std::int64_t ticks = std::int64_t(utc.ticks()) + offset * std::int64_t(FileTimeTicksPerSecond);
  return FILETIME::fromTicks(ticks < 0 ? 0 : std::uint64_t(ticks));
}

FILETIME LocalFileTimeToFileTimeOnDate(const FILETIME& local) {
  // Find the UTC instant whose local reading is `local`: guess with the offset at the local
  // reading taken as UTC, then correct once with the offset at the guess (covers DST edges).
  const std::int64_t localSeconds = FileTimeToUnixTime(local);
  long offset = LocalOffsetAtUtc(localSeconds);
  // Example in a zone that goes from +1 h to +2 h at 01:00 UTC: local 01:30 read as UTC gives +2
  // h, the guess 23:30 UTC gives +1 h, and the result is the correct 00:30 UTC.
  offset = LocalOffsetAtUtc(localSeconds - offset);
  const std::int64_t ticks = std::int64_t(local.ticks()) - std::int64_t(offset) * std::int64_t(FileTimeTicksPerSecond);
  return FILETIME::fromTicks(ticks < 0 ? 0 : std::uint64_t(ticks));
}

TDateTime FileTimeToDateTime(const FILETIME& ft) {
  // 1970-01-01 gives 134774 - 109205 = 25569. A double cannot hold present-day tick counts
  // exactly, so a round trip may differ by some ticks.
  return double(ft.ticks()) / double(FileTimeTicksPerDay) - double(DaysFrom1601To1899);
}

FILETIME DateTimeToFileTime(TDateTime dt) {
  const double ticks = (dt + double(DaysFrom1601To1899)) * double(FileTimeTicksPerDay);
  return FILETIME::fromTicks(ticks <= 0 ? 0 : std::uint64_t(std::llround(ticks)));
}

void SetClockOverrideForTests(std::int64_t unixSeconds) {
  // 0 means the real clock here, so 1970-01-01 00:00 itself can be set only through the FILETIME
  // overload.
  gClockOverride = unixSeconds ? UnixTimeToFileTime(unixSeconds).ticks() : 0;
}

void SetClockOverrideForTests(const FILETIME& utc) { gClockOverride = utc.ticks(); }

FILETIME CurrentFileTimeUtc() {
  // One load serves both test and result, so a change by another thread cannot come between them.
  if (const std::uint64_t fixed = gClockOverride.load()) return FILETIME::fromTicks(fixed);
  struct timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return UnixTimeToFileTime(ts.tv_sec, ts.tv_nsec);
}

TDateTime Now() { return FileTimeToDateTime(FileTimeToLocalFileTimeOnDate(CurrentFileTimeUtc())); }

// nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2, 3.5 gives
// 4.
std::int64_t Round(double x) { return std::int64_t(std::nearbyint(x)); }
