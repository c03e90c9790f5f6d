/*
 * Turns one psftp listing line into a find-data record and writes names in the forms psftp's
 * commands take. A line must match a single pattern as a whole. Its time then comes from whichever
 * date form matched, and a line whose month, date or size cannot be used yields nothing rather
 * than a partial record. No state passes from line to line, but a date without a year is read
 * against the current clock.
 */
#include "filespaces/PsftpListing.h"

#include <QDate>
#include <QRegularExpression>

namespace {

int MonthOf(const QString& Name) {
  static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (Name == QLatin1String(Months[i])) return i + 1;
  return 0;
}

// Takes the fields as local clock time and returns UTC, or nullopt for an impossible reading such
// as 30 February or 24:00.
std::optional<FILETIME> LocalReading(int Year, int Month, int Day, int Hour, int Minute, int Second) {
  SYSTEMTIME st;
  st.wYear = Word(Year);
  st.wMonth = Word(Month);
  st.wDay = Word(Day);
  st.wHour = Word(Hour);
  st.wMinute = Word(Minute);
  st.wSecond = Word(Second);
  FILETIME local;
  if (!QDate::isValid(Year, Month, Day) || Hour > 23 || Minute > 59 || Second > 59 || !SystemTimeToFileTime(st, local))
    return std::nullopt;
  return LocalFileTimeToFileTimeOnDate(local);
}

// "Mon DD HH:MM" of this year, or of the last when that lies a day or more ahead.
std::optional<FILETIME> RecentReading(int Month, int Day, int Hour, int Minute) {
  const int year = QDate::currentDate().year();
  std::optional<FILETIME> t = LocalReading(year, Month, Day, Hour, Minute, 0);
  // On 1 January, "Dec 31 23:50" in the current year lies almost a year ahead, so the previous
  // year is taken; a time less than a day ahead keeps the current year. A date invalid this year
  // is also tried in the last, which finds "Feb 29" in the year after a leap year.
  if (!t || t->ticks() >= CurrentFileTimeUtc().ticks() + FileTimeTicksPerDay)
    t = LocalReading(year - 1, Month, Day, Hour, Minute, 0);
  return t;
}

}  // namespace

std::optional<WIN32_FIND_DATAW> ParsePsftpListingLine(const QString& Line) {
  static const QRegularExpression Fields(QStringLiteral(
      R"(^([-dlcbps][-rwxsStTl]{9}\S*)\s+\d+\s+\S+\s+\S+\s+(\d+)\s+)"
      R"((?:([A-Z][a-z]{2})\s+(\d{1,2})\s+(?:(\d{1,2}):(\d{2})|(\d{4}))|(\d{4})(\d{2})(\d{2}) (\d{2}):(\d{2}):(\d{2})) (.+)$)"));
  const QRegularExpressionMatch m = Fields.match(Line);
  if (!m.hasMatch()) return std::nullopt;
  std::optional<FILETIME> time;
  // Group 3 is filled only by the month-name forms, and group 7 only when a year stands in place
  // of the clock time.
  if (!m.captured(3).isEmpty()) {
    const int month = MonthOf(m.captured(3));
    const int day = m.captured(4).toInt();
    if (!month) return std::nullopt;
    time = m.captured(7).isEmpty() ? RecentReading(month, day, m.captured(5).toInt(), m.captured(6).toInt())
                                   : LocalReading(m.captured(7).toInt(), month, day, 0, 0, 0);
  } else {
    time = LocalReading(m.captured(8).toInt(), m.captured(9).toInt(), m.captured(10).toInt(), m.captured(11).toInt(),
                        m.captured(12).toInt(), m.captured(13).toInt());
  }
  if (!time) return std::nullopt;
  bool sizeOk = false;
  const qulonglong size = m.captured(2).toULongLong(&sizeOk);
  // The size is stored signed, so a number above the signed 64-bit maximum rejects the line
  // instead of turning negative.
  if (!sizeOk || size > qulonglong(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  QString name = m.captured(14);
  if (Line.startsWith(u'l')) {
    const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
    if (arrow > 0) name.truncate(arrow);
  }
  WIN32_FIND_DATAW data;
  data.cFileName = name;
  data.dwFileAttributes = Line.startsWith(u'd') ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  data.setFileSize(std::int64_t(size));
  data.dwReserved1 = size > 0 ? 1 : 0;
  data.ftLastWriteTime = *time;
  return data;
}

QString PsftpQuoted(const QString& Name) {
  QString quoted = Name;
  quoted.replace(u'"', QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

QString PsftpEscaped(const QString& Name) {
  QString escaped;
  for (const QChar c : Name) {
    // The backslash must be escaped too, or one in the name would act on the character after it:
    // "a[1]" becomes "a\[1\]".
    if (c == u'\\' || c == u'[' || c == u']' || c == u'*' || c == u'?') escaped += u'\\';
    escaped += c;
  }
  return escaped;
}
