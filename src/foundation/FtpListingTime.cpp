#include "foundation/FtpListingTime.h"

#include <QStringView>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

namespace {

constexpr std::uint64_t TicksPerHour = 3600 * FileTimeTicksPerSecond;
constexpr std::int64_t MinutesPerDay = 1440;
constexpr TDateTime LatencyNotMeasured = 10000;
constexpr std::int64_t MaxToleranceMinutes = 10;
constexpr int FirstListingYear = 1980;

FILETIME AddHours(const FILETIME& ft, int hours) {
  const std::uint64_t t = ft.ticks();
  const std::uint64_t delta = std::uint64_t(std::abs(std::int64_t(hours))) * TicksPerHour;
  if (hours < 0) return FILETIME::fromTicks(t < delta ? 0 : t - delta);
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return FILETIME::fromTicks(t > max - delta ? max : t + delta);
}

std::int64_t WholeMinutes(const FILETIME& ft) { return std::int64_t(ft.ticks() / 10'000 / 60'000); }

// How far, in minutes, a moved time may lie from now and still count as written just now.
std::int64_t ToleranceMinutes(TDateTime Latency) {
  if (!(Latency < LatencyNotMeasured)) return MaxToleranceMinutes;
  const double minutes = std::clamp(Latency * MinutesPerDay, -100.0, 100.0);
  return std::clamp<std::int64_t>(Round(minutes) + 2, 0, MaxToleranceMinutes);
}

// Whether a time listed with last year's date, moved to this year (Moved, local), shows a file
// written just now: within the tolerance of now, or less than a day before now at a time of
// day other than 00:00.
bool IsWrittenJustNow(const FILETIME& Moved, const SYSTEMTIME& MovedFields, const FILETIME& NowLocal,
                      TDateTime Latency) {
  const std::int64_t ahead = WholeMinutes(Moved) - WholeMinutes(NowLocal);
  if (std::abs(ahead) <= ToleranceMinutes(Latency)) return true;
  return ahead < 0 && -ahead < MinutesPerDay && (MovedFields.wHour != 0 || MovedFields.wMinute != 0);
}

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The default time format: h:mm or h:mm:ss, one or two digits each. False when it does not
// convert.
bool ParseTimeOfDay(QStringView Text, int& Hour, int& Minute) {
  int fields[3] = {};
  int count = 0;
  qsizetype i = 0;
  for (;;) {
    if (count == 3) return false;
    int value = 0;
    int digits = 0;
    for (; i < Text.size() && digits < 2 && IsAsciiDigit(Text[i]); ++i, ++digits)
      value = value * 10 + (Text[i].unicode() - u'0');
    if (digits == 0) return false;
    fields[count++] = value;
    if (i == Text.size()) break;
    if (Text[i++] != u':') return false;
  }
  if (count < 2 || fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return false;
  Hour = fields[0];
  Minute = fields[1];
  return true;
}

// The decimal number Text when it lies in [Low, High]; -1 otherwise.
int YearInRange(QStringView Text, int Low, int High) {
  if (Text.isEmpty() || Text.size() > 5) return -1;
  int value = 0;
  for (const QChar c : Text) {
    if (!IsAsciiDigit(c)) return -1;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value >= Low && value <= High ? value : -1;
}

// Takes a time of day or a year that the listing left at the front of the name back out of it.
// Fields are the listed calendar fields (year already moved, when it was); the found time or
// year replaces their part, and the result, read as local time, replaces the last-write time.
// When the fields cannot form a time (29 February moved to a year without it), the name is still
// repaired and the last-write time stays as it was.
void TakeTimeOutOfName(WIN32_FIND_DATAW& FindData, SYSTEMTIME Fields, int CurrentYear) {
  const QString& name = FindData.cFileName;
  const qsizetype doubleBlank = name.indexOf(u"  ");
  if (doubleBlank < 0 && !name.contains(u':')) return;
  const qsizetype blank = name.indexOf(u' ');
  const QStringView firstWord = QStringView(name).left(std::max<qsizetype>(blank, 0));

  qsizetype restStart;
  if (firstWord.contains(u':')) {
    int hour = 0;
    int minute = 0;
    if (!ParseTimeOfDay(firstWord, hour, minute)) hour = minute = 0;
    Fields.wHour = Word(hour);
    Fields.wMinute = Word(minute);
    restStart = blank + 1;
  } else if (const int year = YearInRange(firstWord, FirstListingYear, CurrentYear);
             doubleBlank >= 0 && year > 0) {
    Fields.wYear = Word(year);
    Fields.wMonth = 1;
    Fields.wDay = 1;
    restStart = doubleBlank + 2;
  } else {
    return;
  }
  FindData.cFileName = name.mid(restStart);
  FILETIME local;
  if (SystemTimeToFileTime(Fields, local)) FindData.ftLastWriteTime = LocalFileTimeToFileTimeOnDate(local);
}

}  // namespace

void AdjustFtpListingTime(WIN32_FIND_DATAW& FindData, int TimeZoneOffset, TDateTime Latency) {
  const FILETIME listed = FindData.ftLastWriteTime;
  SYSTEMTIME fields = FileTimeToSystemTime(listed);
  const FILETIME nowLocal = FileTimeToLocalFileTimeOnDate(CurrentFileTimeUtc());
  const int currentYear = FileTimeToSystemTime(nowLocal).wYear;

  FindData.ftLastWriteTime = AddHours(listed, TimeZoneOffset);
  if (fields.wYear + 1 == currentYear) {
    // The listing functions guessed last year for a date without one; a time of just now says
    // the file is from this year. An accepted move is local time and takes no server offset.
    fields.wYear = Word(currentYear);
    FILETIME moved;
    if (SystemTimeToFileTime(fields, moved) && IsWrittenJustNow(moved, fields, nowLocal, Latency))
      FindData.ftLastWriteTime = LocalFileTimeToFileTimeOnDate(moved);
  }
  TakeTimeOutOfName(FindData, fields, currentYear);
}

// Entry times are UTC, so the threshold is taken from the UTC clock.
bool IsOlderThanDays(const FILETIME& FileTime, Cardinal Days) {
  const std::uint64_t now = CurrentFileTimeUtc().ticks();
  const std::uint64_t threshold = Days > now / FileTimeTicksPerDay ? 0 : now - Days * FileTimeTicksPerDay;
  return FileTime.ticks() <= threshold;
}

QString FileTimeDateText(const FILETIME& FileTime) {
  const SYSTEMTIME st = FileTimeToSystemTime(FileTime);
  return QString::asprintf("%d%.2d%.2d", st.wYear, st.wMonth, st.wDay);
}

QString FileTimeTimeText(const FILETIME& FileTime) {
  const SYSTEMTIME st = FileTimeToSystemTime(FileTime);
  return QString::asprintf("%.2d:%.2d:%.2d", st.wHour, st.wMinute, st.wSecond);
}

QString FindDataText(const WIN32_FIND_DATAW& FindData) {
  if (FindData.isDirectory()) return FindData.cFileName + QStringLiteral(": DIR");
  return FindData.cFileName + QStringLiteral(": FILE, ") + FileTimeDateText(FindData.ftLastWriteTime) +
         QStringLiteral(", ") + FileTimeTimeText(FindData.ftLastWriteTime) + QStringLiteral(", ") +
         QString::number(FindData.fileSize());
}

TDateTime SystemTimeToDateTimeSafe(const SYSTEMTIME& ST) {
  using namespace std::chrono;
  constexpr sys_days DateTimeEpoch = 1899y / December / 30;
  constexpr double MSecsPerDay = 86'400'000.0;
  constexpr TDateTime LatestDateTime = double((sys_days(9999y / December / 31) - DateTimeEpoch).count()) +
                                       (MSecsPerDay - 1) / MSecsPerDay;

  if (ST.wYear < 1 || ST.wYear > 9999 || ST.wMonth > 12 || ST.wDay > 31) return LatestDateTime;
  const year_month_day ymd{year{ST.wYear}, month{ST.wMonth}, day{ST.wDay}};
  if (!ymd.ok()) return LatestDateTime;
  const double date = double((sys_days(ymd) - DateTimeEpoch).count());
  if (ST.wHour > 23 || ST.wMinute > 59 || ST.wSecond > 59 || ST.wMilliseconds > 999) return date;
  const double time =
      (double(ST.wHour) * 3'600'000 + ST.wMinute * 60'000 + ST.wSecond * 1'000 + ST.wMilliseconds) / MSecsPerDay;
  // Before the epoch the date part is negative and the time counts towards zero.
  return date >= 0 ? date + time : date - time;
}
