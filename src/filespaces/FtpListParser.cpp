#include "filespaces/FtpListParser.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTime>
#include <QTimeZone>
#include <sys/stat.h>

namespace {

// Month names as servers list them in English, German, French, Spanish, Italian and Dutch, in
// their short and their full forms (a trailing dot is taken off before the look-up).
const QHash<QString, int>& MonthNames() {
  static const QHash<QString, int> names = [] {
    const char* const months[12] = {
        "jan janv january januar janvier ene enero gen gennaio januari jän jänner",
        "feb febr february februar févr février febrero febbraio februari fév",
        "mar march mär mrz märz mars marzo mrt maart",
        "apr april avr avril abr abril aprile",
        "may mai mayo mag maggio mei",
        "jun june juni juin junio giu giugno",
        "jul july juli juil juillet julio lug luglio",
        "aug august août aoû ago agosto augustus",
        "sep sept september septembre septiembre set settembre",
        "oct october okt oktober octobre octubre ott ottobre",
        "nov november novembre noviembre",
        "dec december dez dezember déc décembre dic diciembre dicembre"};
    QHash<QString, int> table;
    for (int month = 0; month < 12; ++month)
      for (const QString& name : QString::fromUtf8(months[month]).split(u' ')) table.insert(name, month + 1);
    return table;
  }();
  return names;
}

// The month a listed token names: its bytes as UTF-8, or else as Latin-1; 0 for none.
int MonthNumber(const QString& Token) {
  const QByteArray bytes = Token.toLatin1();
  QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = strict.decode(bytes);
  if (strict.hasError()) text = QString::fromLatin1(bytes);
  while (text.endsWith(u'.')) text.chop(1);
  return MonthNames().value(text.toLower(), 0);
}

// Permissions, links, owner, optional group, size, then the date: "Mon DD", "DD[.] Mon" or
// "YYYY-MM-DD", each followed by the time or (not after an ISO date) the year; one blank, name.
// A month is a word of letters (bytes of other scripts included) that MonthNumber must know.
const QRegularExpression& UnixLine() {
  static const QRegularExpression re(QStringLiteral(
      "^([-dlcbpsDL])[-rwxsStTlL]{9}\\S*\\s+\\d+\\s+\\S+(?:\\s+\\S+)?\\s+(\\d+)\\s+"
      "(?:([^\\s\\d]+)\\s+(\\d{1,2})|(\\d{1,2})\\.?\\s+([^\\s\\d]+))"
      "\\s+(?:(\\d{1,2}):(\\d{2})|(\\d{4})) (.+)$"));
  return re;
}

const QRegularExpression& UnixIsoLine() {
  static const QRegularExpression re(QStringLiteral(
      "^([-dlcbpsDL])[-rwxsStTlL]{9}\\S*\\s+\\d+\\s+\\S+(?:\\s+\\S+)?\\s+(\\d+)\\s+"
      "(\\d{4})-(\\d{2})-(\\d{2})\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d+)?)?(?:\\s+[-+]\\d{4})? (.+)$"));
  return re;
}

// Date, time with AM or PM, "<DIR>" or the size, name.
const QRegularExpression& DosLine() {
  static const QRegularExpression re(QStringLiteral(
      "^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AP]M)?\\s+(?:<DIR>\\s+(.+)|(\\d+) (.+))$"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// The block count a UNIX listing starts with, in the languages above.
const QRegularExpression& TotalLine() {
  static const QRegularExpression re(QStringLiteral("^(?:total|insgesamt|totale|totaal)\\s+\\d+\\S*$"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

bool ClockReading(const QDate& Date, int Hour, int Minute, int Second, FILETIME& Time) {
  if (!Date.isValid() || Hour > 23 || Minute > 59 || Second > 59) return false;
  SYSTEMTIME st;
  st.wYear = Word(Date.year());
  st.wMonth = Word(Date.month());
  st.wDay = Word(Date.day());
  st.wHour = Word(Hour);
  st.wMinute = Word(Minute);
  st.wSecond = Word(Second);
  return SystemTimeToFileTime(st, Time);
}

// Kind, size and name of a UNIX line (captures 1, 2 and NameCapture); false when they do not read.
bool UnixKindSizeName(const QRegularExpressionMatch& M, int NameCapture, QByteArray& Name, WIN32_FIND_DATAW& Data) {
  QString name = M.captured(NameCapture);
  const QChar kind = M.captured(1).at(0).toLower();
  if (kind == u'l') {
    const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
    if (arrow > 0) name.truncate(arrow);
  }
  bool sizeOk = false;
  Data.setFileSize(M.captured(2).toLongLong(&sizeOk));
  Data.dwFileAttributes = kind == u'd' ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  Name = name.toLatin1();
  return sizeOk;
}

TFtpListLine UnixEntry(const QRegularExpressionMatch& M, const QDateTime& Now, QByteArray& Name,
                       WIN32_FIND_DATAW& Data) {
  const bool monthFirst = M.capturedLength(3) > 0;
  const int month = MonthNumber(M.captured(monthFirst ? 3 : 6));
  const int day = M.captured(monthFirst ? 4 : 5).toInt();
  if (month == 0) return TFtpListLine::Unparsed;
  int year = Now.date().year();
  int hour = 0, minute = 0;
  if (M.capturedLength(9) > 0) {
    year = M.captured(9).toInt();
  } else {
    hour = M.captured(7).toInt();
    minute = M.captured(8).toInt();
    // Both as clock readings, whatever the zone's daylight time does.
    const QDateTime listed(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
    const QDateTime now(Now.date(), Now.time(), QTimeZone::utc());
    if (listed.isValid() && listed >= now.addDays(1)) --year;
  }
  if (!UnixKindSizeName(M, 10, Name, Data) ||
      !ClockReading(QDate(year, month, day), hour, minute, 0, Data.ftLastWriteTime))
    return TFtpListLine::Unparsed;
  return TFtpListLine::Entry;
}

TFtpListLine UnixIsoEntry(const QRegularExpressionMatch& M, QByteArray& Name, WIN32_FIND_DATAW& Data) {
  const QDate date(M.captured(3).toInt(), M.captured(4).toInt(), M.captured(5).toInt());
  if (!UnixKindSizeName(M, 9, Name, Data) ||
      !ClockReading(date, M.captured(6).toInt(), M.captured(7).toInt(), M.captured(8).toInt(), Data.ftLastWriteTime))
    return TFtpListLine::Unparsed;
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
                               M.captured(5).toInt(), 0, Data.ftLastWriteTime))
    return TFtpListLine::Unparsed;
  Data.dwFileAttributes = directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  Name = (directory ? M.captured(7) : M.captured(9)).toLatin1();
  return TFtpListLine::Entry;
}

}  // namespace

TFtpListLine ParseFtpListLine(const QByteArray& Line, const QDateTime& Now, QByteArray& Name, WIN32_FIND_DATAW& Data) {
  QByteArray line = Line;
  while (line.endsWith('\r') || line.endsWith('\n')) line.chop(1);
  const QString text = QString::fromLatin1(line);  // one character per byte, so names come back whole
  if (line.trimmed().isEmpty() || TotalLine().match(text).hasMatch()) return TFtpListLine::Ignored;
  Data = WIN32_FIND_DATAW();
  if (const QRegularExpressionMatch m = UnixIsoLine().match(text); m.hasMatch()) return UnixIsoEntry(m, Name, Data);
  if (const QRegularExpressionMatch m = UnixLine().match(text); m.hasMatch()) return UnixEntry(m, Now, Name, Data);
  if (const QRegularExpressionMatch m = DosLine().match(text); m.hasMatch()) return DosEntry(m, Name, Data);
  return TFtpListLine::Unparsed;
}

DWORD ListedUnixMode(const QString& Line) {
  if (Line.size() < 10 || (Line.at(0) != u'-' && Line.at(0) != u'd')) return 0;
  DWORD mode = Line.at(0) == u'd' ? S_IFDIR : S_IFREG;
  static constexpr char kGranted[] = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i) {
    const QChar c = Line.at(i + 1);
    const bool execute = i % 3 == 2 && (c == u's' || c == u't');
    if (c == QLatin1Char(kGranted[i]) || execute) mode |= DWORD(0400 >> i);
  }
  return mode;
}
