/*
 * Reads the two date formats of WebDAV replies into day counts since 1899-12-30, with the time of
 * day as the fraction. Both parsers build a UTC value through EncodeDate and leave the shift to
 * local time to UTCToLocal; DavTimeToFileTime adds the same bias back. A result of 0 stands for
 * "no date" throughout, and DavTimeToFileTime relies on that.
 */
#include "filespaces/webdav/DavDates.h"

#include <QDate>
#include <QDateTime>
#include <QVector>
#include <cmath>
#include <ctime>

namespace {

const char* const Months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const Weekdays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Returns 1 to 12, or 0 for a word that is no month, which ParseHTTPDate uses to tell the two
// field orders apart.
int MonthOf(const QString& S) {
  for (int i = 0; i < 12; ++i)
    if (S.compare(QLatin1String(Months[i]), Qt::CaseInsensitive) == 0) return i + 1;
  return 0;
}

bool IsWeekday(const QString& S) {
  for (const char* day : Weekdays)
    if (S.compare(QLatin1String(day), Qt::CaseInsensitive) == 0) return true;
  return false;
}

int NumberOr0(const QString& S) {
  bool ok = false;
  const int value = S.trimmed().toInt(&ok);
  return ok ? value : 0;
}

// 6 November 1994 gives 34644. The year is tested separately because QDate also accepts years
// outside 1 to 9999.
TDateTime EncodeDate(int Year, int Month, int Day) {
  const QDate date(Year, Month, Day);
  if (Year < 1 || Year > 9999 || !date.isValid())
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return double(QDate(1899, 12, 30).daysTo(date));
}

// Hours, minutes and seconds of a time text as a fraction of a day; 0 when it does not read.
TDateTime TimeOf(QString Text) {
  // Cuts a zone word: "08:49:37 GMT" becomes "08:49:37", which gives 31777 / 86400.
  const qsizetype blank = Text.lastIndexOf(u' ');
  if (blank >= 0) Text = Text.left(blank);
  const QStringList fields = Text.split(u':');
  int h = 0, m = 0, s = 0;
  // Four digits without colons are hours and minutes: "0849" is 08:49.
  if (fields.size() == 1 && fields[0].size() == 4) {
    h = NumberOr0(fields[0].left(2));
    m = NumberOr0(fields[0].mid(2));
  } else if (fields.size() == 2 || fields.size() == 3) {
    h = NumberOr0(fields[0]);
    m = NumberOr0(fields[1]);
    if (fields.size() == 3) s = NumberOr0(fields[2]);
  } else {
    return 0;
  }
  // Clamping lets a leap second through: 60 reads as 59.
  h = std::clamp(h, 0, 23);
  m = std::clamp(m, 0, 59);
  s = std::clamp(s, 0, 59);
  return (h * 3600 + m * 60 + s) / 86400.0;
}

}  // namespace

QStringList SplitQuoted(const QString& S, const QString& Separators) {
  QStringList items;
  qsizetype i = 0;
  while (i < S.size() && S[i].unicode() >= 1 && S[i].unicode() <= 32) ++i;
  QString item;
  QChar quote;
  for (; i < S.size(); ++i) {
    const QChar c = S[i];
    if (!quote.isNull()) {
      if (c == quote) {
        quote = QChar();
        if (!item.isEmpty()) items.append(item);
        item.clear();
      } else {
        item += c;
      }
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (Separators.contains(c)) {
      if (!item.isEmpty()) items.append(item);
      item.clear();
    } else {
      item += c;
    }
  }
  return items;
}

TDateTime ParseHTTPDate(const QString& S) {
  QString text = S.trimmed();
  if (text.isEmpty()) return 0;
  qsizetype cut = text.indexOf(u',');
  if (cut < 0) cut = text.indexOf(u' ');
  // Cut only when the first word is a weekday, so the day number in "06 Nov 1994" stays.
  if (cut >= 0 && IsWeekday(text.left(cut))) text = text.mid(cut + 1).trimmed();
  // "06 Nov 1994 08:49:37 GMT" gives four items; the zone, which no blank follows, is left out by
  // SplitQuoted.
  const QStringList fields = SplitQuoted(text, QStringLiteral(" "));
  if (fields.size() < 3 || fields[0].contains(u'-')) return 0;
  int day = 0, month = 0, year = 0;
  QString time;
  if ((month = MonthOf(fields[1])) != 0) {
    day = NumberOr0(fields[0]);
    year = NumberOr0(fields[2]);
    if (fields.size() == 4) time = fields[3];
    else if (fields.size() > 4) time = fields[3] + u' ' + fields[4];
  } else if ((month = MonthOf(fields[0])) != 0 && fields.size() >= 4) {
    day = NumberOr0(fields[1]);
    time = fields[2];
    year = NumberOr0(fields[3]);
  } else {
    return 0;
  }
  // An impossible day such as 31 Feb raises here, whereas ISODateToLocal catches the same
  // exception and returns 0.
  return EncodeDate(year, month, day) + (time.isEmpty() ? 0.0 : TimeOf(time));
}

TDateTime HTTPDateToLocal(const QString& S) { return UTCToLocal(ParseHTTPDate(S)); }

TDateTime ISODateToLocal(const QString& S) {
  if (S.size() < 19) return 0;
  bool ok[6];
  const int year = S.mid(0, 4).toInt(&ok[0]);
  const int month = S.mid(5, 2).toInt(&ok[1]);
  const int day = S.mid(8, 2).toInt(&ok[2]);
  const int hour = S.mid(11, 2).toInt(&ok[3]);
  const int minute = S.mid(14, 2).toInt(&ok[4]);
  const int second = S.mid(17, 2).toInt(&ok[5]);
  for (const bool read : ok)
    if (!read) return 0;
  // The tests below zero are needed because toInt accepts a sign, so "-1" fits a two-character
  // field.
  if (hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0) return 0;
  try {
    return UTCToLocal(EncodeDate(year, month, day) + (hour * 3600 + minute * 60 + second) / 86400.0);
  } catch (const EConvertError&) {
    return 0;
  }
}

int LocalBiasMinutes() {
  // Read afresh each time (a fraction of a microsecond): a copy kept would outlive a change of zone.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff counts seconds east of UTC, hence the minus: 7200 becomes -120.
  return int(-local.tm_gmtoff / 60);
}

TDateTime UTCToLocal(TDateTime T) { return T - LocalBiasMinutes() / 1440.0; }

FILETIME DavTimeToFileTime(TDateTime Local) {
  if (Local <= 0) return {};
  const FILETIME utc = DateTimeToFileTime(Local + LocalBiasMinutes() / 1440.0);
  constexpr std::uint64_t TicksPerMillisecond = 10'000;
  // A day count held as a double is off by some ticks of 100 ns. Rounding to the nearest
  // millisecond removes that, so equal server times compare equal: 29,996 ticks become 30,000.
  return FILETIME::fromTicks((utc.ticks() + TicksPerMillisecond / 2) / TicksPerMillisecond * TicksPerMillisecond);
}
