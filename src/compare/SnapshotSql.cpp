// The SQL script of a snapshot: a table "test" and one insert per recorded directory and file.
// UTF-8 without a byte-order mark (names keep their bytes), CR LF line ends, written whole
// through a temporary file. Every value is a quoted text with "'" doubled. A file's date is its
// UTC calendar time in the user's short date and long time formats, the time left out at
// exactly midnight.

#include "compare/Snapshots.h"
#include "foundation/ReplaceFile.h"
#include "compare/SnapshotFolder.h"
#include "foundation/FileNameCodec.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

QString Quoted(QString Value) { return u'\'' + Value.replace(u'\'', QLatin1String("''")) + u'\''; }

// The locale's long time format without its time-zone field: the time written is a UTC calendar
// time, which the local zone's name would misstate.
QString LongTimeFormat(const QLocale& Locale) {
  QString format;
  bool quoted = false;
  for (const QChar c : Locale.timeFormat(QLocale::LongFormat)) {
    if (c == u'\'') quoted = !quoted;
    if (quoted || c != u't') format += c;
  }
  return format.simplified();
}

// A FILETIME that is no calendar time reads as the last moment of the year 9999.
QString SqlDateText(const FILETIME& Time) {
  SYSTEMTIME t = FileTimeToSystemTime(Time);
  if ((Time.dwHighDateTime & 0x80000000u) || t.wYear > 9999) t = SYSTEMTIME{9999, 12, 0, 31, 23, 59, 59, 999};
  const QLocale locale;
  QString text = locale.toString(QDate(t.wYear, t.wMonth, t.wDay), QLocale::ShortFormat);
  if (t.wHour || t.wMinute || t.wSecond || t.wMilliseconds)
    text += u' ' + locale.toString(QTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds), LongTimeFormat(locale));
  return text;
}

void AppendInsert(QByteArray& Out, const QStringList& Values) {
  QStringList quoted;
  for (const QString& value : Values) quoted.append(Quoted(value));
  Out +=
      EncodeFileName(QStringLiteral("insert into test (source, dir, name, ext, date, length, attrib, md5) values (") +
                     quoted.join(u',') + QStringLiteral(");"));
  Out += "\r\n";
}

}  // namespace

bool TSnapshots::WriteSqlSnapshot(const QString& Folder, const QString& RootName, const QString& FileName,
                                  const TCompareRows& Rows, const std::vector<TTreeNode*>& Nodes) {
  const QString source = RootName.isEmpty() ? Folder : RootName;
  ForceSnapshotFolder(FileName);
  QByteArray out =
      "create table test (source varchar(32), dir varchar(512), name varchar(256), ext varchar(32), "
      "date varchar(32), length bigint, attrib int, md5 varchar(32));\r\n";
  for (const TTreeNode* node : Nodes)
    if (node->Parent())
      AppendInsert(out, {source, NodePath(node, u'/').mid(1) + u'/', QString(), QString(), QString(),
                         QStringLiteral("0"), QStringLiteral("16"), QString()});
  for (const std::unique_ptr<CompareData>& row : Rows) {
    const QString name = CopyAfterLast(row->Name, u'/');
    AppendInsert(out,
                 {source, CopyBeforeLast(row->Name, u'/'), name, ExtractUrlExt(name).mid(1),
                  SqlDateText(row->Left().Time), QString::number(row->Left().Size),
                  QString::number(row->Left().Attrib), row->Left().MD5});
  }
  try {
    ReplaceFileWith(FileName, out);
  } catch (const Exception& e) {
    Log(e.Message);
    MessageBox(QStringLiteral("Failed to save text snapshot in ") + FileName + u'.', QStringLiteral("Forvik"),
               MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}
