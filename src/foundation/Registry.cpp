/*
 * Offers registry-style keys and values on top of an ini file: a key is a section named by root
 * and path, and a value is a line with quoted name and data. SetRootKey and OpenKey set the state
 * from which CurrentSection forms the section for the value methods. DeleteKey and MoveKey take
 * their keys from the root instead, regardless of the open key.
 */
#include "foundation/Registry.h"

#include "foundation/NameCompare.h"
#include "foundation/StrUtil.h"

#include <cstdint>

namespace {

// Unquotes a stored text: the enclosing double quotes go, then the "\" before each double quote,
// then every other "\" escapes the character after it ("\r" and "\n" are the line breaks that
// QuoteRegValue escapes).
QString UnquoteRegValue(QString S) {
  if (S.size() > 1 && S.front() == u'"' && S.back() == u'"') S = S.mid(1, S.size() - 2);
  S.replace(QStringLiteral("\\\""), QStringLiteral("\""));
  QString out;
  out.reserve(S.size());
  for (qsizetype i = 0; i < S.size(); ++i) {
    if (S[i] != u'\\') {
      // A lone "\" at the very end has nothing to escape and is dropped.
      out += S[i];
    } else if (++i < S.size()) {
      const QChar c = S[i];
      out += c == u'r' ? QChar(u'\r') : c == u'n' ? QChar(u'\n') : c;
    }
  }
  return out;
}

}  // namespace

QString RootKeyName(HKEY RootKey) {
  static const char* const names[] = {"HKEY_CLASSES_ROOT",     "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS",            "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                      "HKEY_DYN_DATA"};
  // The range check guards the array index; SetRootKey takes the empty result as a sign to keep
  // the old root.
  if (RootKey < HKEY_CLASSES_ROOT || RootKey > HKEY_DYN_DATA) return QString();
  return QString::fromLatin1(names[RootKey - HKEY_CLASSES_ROOT]);
}

QString QuoteRegValue(const QString& S, QChar QuoteChar) {
  QString out;
  out.reserve(S.size() + 2);
  out += QuoteChar;
  for (QChar c : S) {
    // Backslashes are doubled so that UnquoteRegValue can tell them from escapes: C:\new is stored
    // as "C:\\new", not read back with a line break.
    if (c == u'\\') out += QStringLiteral("\\\\");
    else if (c == QuoteChar) (out += u'\\') += c;
    else if (c == u'\r') out += QStringLiteral("\\r");
    else if (c == u'\n') out += QStringLiteral("\\n");
    else out += c;
  }
  out += QuoteChar;
  return out;
}

TRegistry::TRegistry(const QString& IniFileName)
    : FIni(std::make_unique<TMemIniFile>(IniFileName)), FRootKey(QStringLiteral("HKEY_CURRENT_USER")) {}

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(HKEY Value) {
  const QString name = RootKeyName(Value);
  if (!name.isEmpty()) FRootKey = name;
}

bool TRegistry::OpenKey(const QString& Key, bool /*CanCreate*/) {
  // The stored key ends in "\", which GetKeyNames needs as its prefix and SectionOfKey takes off
  // again. No separator is put after the root, so Key must bring its own leading "\", as in
  // \Software\App.
  FCurrentKey = Key.endsWith(u'\\') ? Key : Key + u'\\';
  return true;
}

QString TRegistry::SectionOfKey(const QString& Key) const {
  return FRootKey + (Key.endsWith(u'\\') ? Key.chopped(1) : Key);
}

QString TRegistry::CurrentSection() const { return SectionOfKey(FCurrentKey); }

QString TRegistry::ReadString(const QString& Name) const {
  return UnquoteRegValue(FIni->ReadString(CurrentSection(), QuoteRegValue(Name), QString()));
}

int TRegistry::ReadInteger(const QString& Name) const {
  QString text = ReadString(Name);
  const qsizetype at = text.indexOf(QStringLiteral("dword:"));
  // "dword:0000000a" becomes "$0000000a", the hexadecimal notation handed to TryStrToInt.
  if (at >= 0) text.replace(at, 6, u'$');
  int value = 0;
  if (!TryStrToInt(text, value)) throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(Name));
  return value;
}

void TRegistry::WriteString(const QString& Name, const QString& Value) {
  FIni->WriteString(CurrentSection(), QuoteRegValue(Name), QuoteRegValue(Value));
}

void TRegistry::WriteInteger(const QString& Name, int Value) {
  // The cast keeps the bit pattern of negative numbers: -1 is written as dword:ffffffff, 10 as
  // dword:0000000a.
  FIni->WriteString(CurrentSection(), QuoteRegValue(Name),
                    QStringLiteral("dword:%1").arg(std::uint32_t(Value), 8, 16, QChar(u'0')));
}

bool TRegistry::DeleteValue(const QString& Name) {
  FIni->DeleteKey(CurrentSection(), QuoteRegValue(Name));
  return true;
}

bool TRegistry::DeleteKey(const QString& Key) {
  FIni->EraseSection(SectionOfKey(Key));
  return true;
}

void TRegistry::GetKeyNames(QStringList& Strings) const {
  QStringList names = FIni->ReadSections();
  const QString prefix = AsciiUpperCase(FRootKey + FCurrentKey);
  // Runs backwards so that removeAt does not shift entries still to be visited.
  for (qsizetype i = names.size() - 1; i >= 0; --i) {
    const QString& name = names[i];
    // Keeps direct subkeys only: with \Software open, \Software\App gives "App", while
    // \Software\App\Sub has a further "\" and goes. ASCII upper-casing keeps the length, so
    // prefix.size() also fits the original name.
    if (AsciiUpperCase(name).startsWith(prefix) && name.indexOf(u'\\', prefix.size()) < 0)
      names[i] = name.mid(prefix.size());
    else
      names.removeAt(i);
  }
  Strings = names;
}

void TRegistry::MoveKey(const QString& OldName, const QString& NewName, bool Delete) {
  const QString from = SectionOfKey(OldName), to = SectionOfKey(NewName);
  // Moving a key onto itself would copy it onto itself and then erase it.
  if (from.compare(to, Qt::CaseInsensitive) == 0) return;
  // Starts at the target's last line, or at -1 when it has none.
  int last = int(FIni->SectionLines(to).size()) - 1;  // where a continuation line goes
  for (const TIniLine& line : FIni->SectionLines(from)) {
    if (line.HasValue) {
      FIni->WriteString(to, line.Name, line.Value);
      // Lines without a value belong to the value before them, so the position follows that value,
      // wherever it stands in the target.
      last = FIni->IndexOfName(to, line.Name);
    } else {
      last = FIni->InsertLine(to, last, line);
    }
  }
  // Without Delete this is a plain copy that leaves the source in place.
  if (Delete) FIni->EraseSection(from);
}

// The writing methods do not call this themselves; the caller decides when.
void TRegistry::UpdateFile() { FIni->UpdateFile(); }
