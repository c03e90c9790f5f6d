#include "filespaces/FtpListParser.h"

#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

namespace {

// Permissions, links, owner, optional group, size, month, day, time or year, one blank, name.
const QRegularExpression& UnixLine() {
  static const QRegularExpression re(QStringLiteral(
      "^([-dlcbpsDL])[-rwxsStTlL]{9}\\S*\\s+\\d+\\s+\\S+(?:\\s+\\S+)?\\s+(\\d+)\\s+"
      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\s+(\\d{1,2})\\s+(?:(\\d{1,2}):(\\d{2})|(\\d{4})) (.+)$"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// Date, time with AM or PM, "<DIR>" or the size, name.
const QRegularExpression& DosLine() {
  static const QRegularExpression re(QStringLiteral(
      "^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AP]M)?\\s+(?:<DIR>\\s+(.+)|(\\d+) (.+))$"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

int MonthNumber(const QString& Name) {
  static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                     QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                     QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                     QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
  return int(months.indexOf(Name.toLower())) + 1;
}

bool ClockReading(const QDate& Date, int Hour, int Minute, FILETIME& Time) {
  if (!Date.isValid() || Hour > 23 || Minute > 59) return false;
  SYSTEMTIME st;
  st.wYear = Word(Date.year());
  st.wMonth = Word(Date.month());
  st.wDay = Word(Date.day());
  st.wHour = Word(Hour);
  st.wMinute = Word(Minute);
  return SystemTimeToFileTime(st, Time);
}

TFtpListLine UnixEntry(const QRegularExpressionMatch& M, const QDateTime& Now, QByteArray& Name,
                       WIN32_FIND_DATAW& Data) {
  const int month = MonthNumber(M.captured(3));
  const int day = M.captured(4).toInt();
  int year = Now.date().year();
  int hour = 0, minute = 0;
  if (M.capturedLength(7) > 0) {
    year = M.captured(7).toInt();
  } else {
    hour = M.captured(5).toInt();
    minute = M.captured(6).toInt();
    // Both as clock readings, whatever the zone's daylight time does.
    const QDateTime listed(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
    const QDateTime now(Now.date(), Now.time(), QTimeZone::utc());
    if (listed.isValid() && listed >= now.addDays(1)) --year;
  }
  QString name = M.captured(8);
  const QChar kind = M.captured(1).at(0).toLower();
  if (kind == u'l') {
    const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
    if (arrow > 0) name.truncate(arrow);
  }
  bool sizeOk = false;
  Data.setFileSize(M.captured(2).toLongLong(&sizeOk));
  if (!sizeOk || !ClockReading(QDate(year, month, day), hour, minute, Data.ftLastWriteTime))
    return TFtpListLine::Unparsed;
  Data.dwFileAttributes = kind == u'd' ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  Name = name.toLatin1();
  return TFtpListLine::Entry;
}

TFtpListLine DosEntry(const QRegularExpressionMatch& M, QByteArray& Name, WIN32_FIND_DATAW& Data) {
  int year = M.captured(3).toInt();
  if (M.capturedLength(3) == 2) year += year < 70 ? 2000 : 1900;
  int hour = M.captured(4).toInt();
  const QString half = M.captured(6).toUpper();
  if (!half.isEmpty()) {
    if (hour < 1 || hour > 12) return TFtpListLine::Unparsed;
    hour = hour % 12 + (half == u"PM" ? 12 : 0);
  }
  const bool directory = M.capturedLength(7) > 0;
  bool sizeOk = true;
  Data.setFileSize(directory ? 0 : M.captured(8).toLongLong(&sizeOk));
  if (!sizeOk || !ClockReading(QDate(year, M.captured(1).toInt(), M.captured(2).toInt()), hour,
                               M.captured(5).toInt(), Data.ftLastWriteTime))
    return TFtpListLine::Unparsed;
  Data.dwFileAttributes = directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  Name = (directory ? M.captured(7) : M.captured(9)).toLatin1();
  return TFtpListLine::Entry;
}

}  // namespace

TFtpListLine ParseFtpListLine(const QByteArray& Line, const QDateTime& Now, QByteArray& Name, WIN32_FIND_DATAW& Data) {
  QByteArray line = Line;
  while (line.endsWith('\r') || line.endsWith('\n')) line.chop(1);
  if (line.trimmed().isEmpty() || line.startsWith("total ")) return TFtpListLine::Ignored;
  Data = WIN32_FIND_DATAW();
  const QString text = QString::fromLatin1(line);  // one character per byte, so names come back whole
  if (const QRegularExpressionMatch m = UnixLine().match(text); m.hasMatch()) return UnixEntry(m, Now, Name, Data);
  if (const QRegularExpressionMatch m = DosLine().match(text); m.hasMatch()) return DosEntry(m, Name, Data);
  return TFtpListLine::Unparsed;
}
