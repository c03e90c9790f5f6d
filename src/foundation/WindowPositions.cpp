/*
 * Stores a window's bounds and state as one quoted line of the settings file and reads them back.
 * Writing and reading each open their own TMemIniFile, so nothing is kept between calls. Both put
 * the same quotes around the window's name, which is how a read finds what a write stored.
 * EInOutError is turned into a false result.
 */
#include "foundation/WindowPositions.h"

#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/IniFile.h"
#include "foundation/StrUtil.h"

#include <QCoreApplication>
#include <climits>
#include <unistd.h>

namespace {

QString ProgramFilePath() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no terminating zero and cuts a long path silently, so a completely filled buffer
  // counts as failure.
  if (n <= 0 || n == ssize_t(sizeof buffer)) return QString();
  return DecodeFileName(buffer, n);
}

QString Quoted(const QString& S) { return u'"' + S + u'"'; }

// The profile-string read: one pair of enclosing double quotes goes.
QString Unquoted(const QString& S) {
  if (S.size() >= 2 && S.front() == u'"' && S.back() == u'"') return S.mid(1, S.size() - 2);
  return S;
}

// A name that a line "name"="value" holds unchanged and finds again.
bool IsStorableName(const QString& Name) {
  // Quotes, "=" and line ends are the syntax of the line itself; a name holding one would be read
  // back as something else.
  if (Name.isEmpty()) return false;
  for (QChar c : Name)
    if (c == u'"' || c == u'=' || c == u'\r' || c == u'\n') return false;
  return true;
}

}  // namespace

QString ProgramFileBaseName() {
  const QString path = ProgramFilePath();
  const QString name = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.lastIndexOf(u'.');
  // A dot in first place is part of the name, so ".tool" stays whole while "tool.bin" gives
  // "tool".
  return dot > 0 ? name.left(dot) : name;
}

QString WindowPosSection(const QString& ProgramBaseName) {
  return QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\") + ProgramBaseName + QStringLiteral("\\WindowPos");
}

QString FormatWindowPos(const TWindowPos& Pos) {
  return QString::asprintf("%d,%d,%d,%d,%d", Pos.Left, Pos.Top, Pos.Width, Pos.Height, Pos.State);
}

TWindowPos ParseWindowPos(const QString& Value) {
  return {CommaField(Value, 1), CommaField(Value, 2), CommaField(Value, 3), CommaField(Value, 4),
          CommaField(Value, 5)};
}

bool WriteWindowPos(const QString& FileName, const QString& Section, const QString& FormName, const TWindowPos& Pos) {
  if (!IsStorableName(FormName)) return false;
  try {
    TMemIniFile ini(FileName);
    ini.WriteString(Section, Quoted(FormName), Quoted(FormatWindowPos(Pos)));
    ini.UpdateFile();
    return true;
  } catch (const EInOutError&) {
    return false;
  }
}

bool ReadWindowPos(const QString& FileName, const QString& Section, const QString& FormName, TWindowPos& Pos) {
  QString value;
  try {
    value = Unquoted(TMemIniFile(FileName).ReadString(Section, Quoted(FormName), QString()));
  } catch (const EInOutError&) {
    return false;
  }
  // Pos is assigned only after this test, so the caller's defaults survive a false result.
  if (value.isEmpty()) return false;
  Pos = ParseWindowPos(value);
  return true;
}
