/*
 * Converts text between its plain form and two coded forms: percent escapes for URL paths and
 * entities for markup. Encoding walks the input once and copies whatever needs no escape. Decoding
 * first trims control characters and blanks from both ends. URLDecode then gathers escaped bytes
 * until literal text interrupts them and hands the run to AppendDecodedBytes, because one
 * character may span several escapes; HTMLDecode replaces one entity at a time.
 */
#include "filespaces/webdav/DavUrlCoding.h"

#include <QByteArray>
#include <cstdint>

namespace {

// Bytes from 128 on give false here, since the cast keeps them from turning negative; URLEncode
// tests for them itself.
bool IsEscapedAscii(char C) {
  switch (C) {
    case ' ':
    case '#':
    case '%':
    case '*':
    case '+':
    case '<':
    case '>':
    case '?':
      return true;
    default:
      return static_cast<unsigned char>(C) < 32;
  }
}

int HexValue(QChar C) {
  const char16_t u = C.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Length of the UTF-8 sequence that starts Bytes[At], or 0 when none does.
int Utf8SequenceLength(const QByteArray& Bytes, int At) {
  const auto lead = static_cast<unsigned char>(Bytes[At]);
  int length = 0;
  std::uint32_t code = 0;
  if (lead < 0x80) return 1;
  // The lead byte gives the length and the top bits. For E2 82 AC, 0xE2 & 0x0F is 2, then (2 << 6)
  // | 0x02 is 0x82, then (0x82 << 6) | 0x2C is 0x20AC, the euro sign.
  if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07;
  else return 0;
  // A sequence cut off by the end of Bytes counts as none, which also keeps the loop below inside
  // the array.
  if (At + length > Bytes.size()) return 0;
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(Bytes[At + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Indexed by length: the lowest code point that needs so many bytes. C0 80 yields 0, which is
  // below 0x80, so this overlong form is refused.
  static const std::uint32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < Smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Escaped bytes as UTF-8; a byte that starts no valid sequence stands for itself.
void AppendDecodedBytes(QString& Out, const QByteArray& Bytes) {
  for (int i = 0; i < Bytes.size();) {
    const int length = Utf8SequenceLength(Bytes, i);
    if (length == 0) {
      // A lone E9 becomes U+00E9. Moving on by one byte lets a valid sequence start right behind
      // it.
      Out += QChar(static_cast<unsigned char>(Bytes[i]));
      ++i;
    } else {
      Out += QString::fromUtf8(Bytes.constData() + i, length);
      i += length;
    }
  }
}

bool IsEntityEnd(QChar C) { return C == u';' || C == u' '; }

// The character of a numeric entity's digits ("65", "x41"); a blank when they do not read.
QString NumericEntity(const QString& Digits) {
  bool ok = false;
  const uint code = (Digits.startsWith(u'x') || Digits.startsWith(u'X')) ? Digits.mid(1).toUInt(&ok, 16)
                                                                         : Digits.toUInt(&ok, 10);
  if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return QStringLiteral(" ");
  const char32_t ucs4 = code;
  // A code above 0xFFFF becomes two QChars, so the result has to be a string.
  return QString::fromUcs4(&ucs4, 1);
}

// Names match case-sensitively; an empty result tells HTMLDecode that the name is unknown.
QString NamedEntity(const QString& Name) {
  static const struct {
    const char* Name;
    char16_t Char;
  } Names[] = {{"quot", u'"'}, {"lt", u'<'}, {"gt", u'>'}, {"apos", u'\''}, {"amp", u'&'}, {"nbsp", u' '}};
  for (const auto& entry : Names)
    if (Name == QLatin1String(entry.Name)) return QString(QChar(entry.Char));
  return {};
}

}  // namespace

void AddTrailingSlash(QString& S) {
  if (!S.endsWith(u'/')) S += u'/';
}

void RemoveTrailingSlash(QString& S) {
  if (S.endsWith(u'/') || S.endsWith(u'\\')) S.chop(1);
}

bool IsControlOrBlank(QChar C) { return C.unicode() <= 32; }

QString TrimCharSet(const QString& S, bool (*InSet)(QChar)) {
  qsizetype first = 0;
  qsizetype last = S.size();
  while (first < last && InSet(S[first])) ++first;
  while (last > first && InSet(S[last - 1])) --last;
  return S.mid(first, last - first);
}

QString NormalizeSlashes(const QString& S) {
  QString result = TrimCharSet(S, IsControlOrBlank);
  result.replace(u'\\', u'/');
  return result;
}

QString URLEncode(const QString& S) {
  static const char Hex[] = "0123456789ABCDEF";
  const QByteArray bytes = S.toUtf8();
  QString result;
  // Worst case: every byte becomes three characters.
  result.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 128 || IsEscapedAscii(c)) {
      result += u'%';
      result += QChar(Hex[byte >> 4]);
      result += QChar(Hex[byte & 15]);
    } else {
      result += QChar(byte);
    }
  }
  return result;
}

QString URLDecode(const QString& S) {
  const QString text = TrimCharSet(S, IsControlOrBlank);
  QString result;
  QByteArray pending;  // escaped bytes not yet decoded
  for (qsizetype i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the percent sign, so "%4" at the end of the text is
    // copied as it stands.
    if (text[i] == u'%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      // A bad digit gives 32, so the test below lets malformed escapes in and turns away only
      // "%00", which is then copied as text.
      const int value = (high < 0 || low < 0) ? 32 : high * 16 + low;
      if (value > 0) {
        if (high < 0 || low < 0) {
          // The gathered bytes precede this blank in the text, so they must be written out first.
          AppendDecodedBytes(result, pending);
          pending.clear();
          result += u' ';
        } else {
          pending += char(value);
        }
        i += 2;
        continue;
      }
    }
    // Literal text ends a run: in "%C3%A9x" the bytes C3 A9 are joined into one character before
    // the "x" is added.
    AppendDecodedBytes(result, pending);
    pending.clear();
    result += text[i];
  }
  AppendDecodedBytes(result, pending);
  return result;
}

QString HTMLEncode(const QString& S) {
  QString result;
  result.reserve(S.size());
  for (const QChar c : S) {
    switch (c.unicode()) {
      case u'"':
        result += QLatin1String("&quot;");
        break;
      case u'&':
        result += QLatin1String("&amp;");
        break;
      case u'<':
        result += QLatin1String("&lt;");
        break;
      case u'>':
        result += QLatin1String("&gt;");
        break;
      default:
        result += c;
    }
  }
  return result;
}

QString HTMLDecode(const QString& S) {
  const QString text = TrimCharSet(S, IsControlOrBlank);
  QString result;
  result.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i] != u'&') {
      result += text[i++];
      continue;
    }
    qsizetype end = i + 1;
    while (end < text.size() && !IsEntityEnd(text[end])) ++end;
    const QString body = text.mid(i + 1, end - i - 1);
    const qsizetype next = end < text.size() ? end + 1 : end;  // the terminator goes with the entity
    if (body.startsWith(u'#')) {
      result += NumericEntity(body.mid(1));
      i = next;
      continue;
    }
    const QString named = NamedEntity(body);
    if (named.isEmpty()) {
      // Only the ampersand is copied and scanning resumes right behind it, so "a & b" stays whole.
      result += text[i++];
      continue;
    }
    // The replacement is not scanned again: "&amp;lt;" gives "&lt;", not "<".
    result += named;
    i = next;
  }
  return result;
}
