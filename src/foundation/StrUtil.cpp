/*
 * Parses integers, cuts text at separator characters and turns text into identifiers. TryStrToInt
 * is the one number parser: CommaField and IsInteger go through it and so share its syntax and
 * range. MakeIdentifier leaves a valid name alone and otherwise runs its rewriting steps in a
 * fixed order.
 */
#include "foundation/StrUtil.h"

#include <QStringView>
#include <cstdint>

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiIdentChar(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_'; }

// Serves decimal parsing too: TryStrToInt refuses a digit not below its base, so "a" gives 10 and
// fails in base 10.
int HexDigitValue(char16_t c) {
  if (IsAsciiDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A valid identifier: a letter or "_" first, then letters, digits or "_" (Unicode categories).
bool IsValidIdentifier(const QString& S) {
  if (S.isEmpty() || !(S[0].isLetter() || S[0] == u'_')) return false;
  for (const QChar c : S)
    if (!(c.isLetter() || c.isDigit() || c == u'_')) return false;
  return true;
}

// Spells a leading number so that the identifier does not start with a digit.
void SpellLeadingDigit(QString& S) {
  static const char16_t* const Spelled[] = {u"zero", u"one", u"two", u"three", u"four"};
  for (qsizetype i = 0; i < S.size(); ++i) {
    const char16_t c = S[i].unicode();
    if (!IsAsciiIdentChar(c)) continue;
    // Only the first ASCII identifier character is examined: "3d" becomes "threed" and "7up"
    // becomes "i7up". Spelling a digit also drops whatever stood before it.
    if (IsAsciiDigit(c)) {
      // The code-page pass that follows here elsewhere is lossless: texts are UTF-8 on Linux.
      if (c <= u'4')
        S = QString::fromUtf16(Spelled[c - u'0']) + S.mid(i + 1);
      else
        S.prepend(u'i');
    }
    return;
  }
}

}  // namespace

bool TryStrToInt(QStringView S, int& Value) {
  qsizetype i = 0;
  const qsizetype n = S.size();
  while (i < n && S[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (S[i] == u'+' || S[i] == u'-')) negative = S[i++] == u'-';

  int base = 10;
  if (i < n && (S[i] == u'$' || S[i] == u'x' || S[i] == u'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  // Refuses empty or blank text, a lone sign and a bare prefix such as "$".
  if (i == n) return false;

  // Hexadecimal digits give the 32 bits of the value; decimal ones must fit the signed range.
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint64_t magnitude = 0;
  for (; i < n; ++i) {
    const int digit = HexDigitValue(S[i].unicode());
    if (digit < 0 || digit >= base) return false;
    magnitude = magnitude * std::uint64_t(base) + std::uint64_t(digit);
    // Checked after each digit, so the magnitude is at most 32 bits before the next multiplication
    // and the 64-bit value cannot overflow, however long the text is.
    if (magnitude > limit) return false;
  }
  const auto bits = std::uint32_t(magnitude);
  // Negating as unsigned avoids signed overflow: for "-2147483648" the bits 0x80000000 negate to
  // themselves, which is the smallest int.
  Value = int(negative ? 0u - bits : bits);
  return true;
}

TCharSet CharSetOf(std::string_view Chars) {
  TCharSet set;
  // Without the cast a negative char would become a huge index, and bitset::set would throw.
  for (const char c : Chars) set.set(static_cast<unsigned char>(c));
  return set;
}

QString CopyBeforeLast(const QString& S, QChar C) {
  const qsizetype i = S.lastIndexOf(C);
  return i < 0 ? QString() : S.left(i);
}

QString CopyAfterLast(const QString& S, QChar C) {
  const qsizetype i = S.lastIndexOf(C);
  return i < 0 ? QString() : S.mid(i + 1);
}

QString CopyAfterLastOf(const QString& S, const TCharSet& Chars) {
  for (qsizetype i = S.size() - 1; i >= 0; --i) {
    const char16_t c = S[i].unicode();
    // The size test must come first, since bitset::test throws for a code above 255.
    if (c < Chars.size() && Chars.test(c)) return S.mid(i + 1);
  }
  return QString();
}

QString CopyBeforeFirst(const QString& S, QChar C) {
  const qsizetype i = S.indexOf(C);
  return i < 0 ? QString() : S.left(i);
}

QString CopyAfterFirst(const QString& S, QChar C) {
  const qsizetype i = S.indexOf(C);
  return i < 0 ? QString() : S.mid(i + 1);
}

QString StripPrefix(const QString& Prefix, const QString& S) {
  return S.startsWith(Prefix, Qt::CaseSensitive) ? S.mid(Prefix.size()) : S;
}

int CommaField(const QString& S, int N) {
  if (N < 1) return -2147483647;
  const QStringView text(S);
  qsizetype start = 0;
  // For "a,12," field 2 starts at 2 and ends at 4, giving 12; field 3 starts at the end of the
  // text, is empty and gives 0.
  for (int field = 1; field < N; ++field) {
    const qsizetype comma = text.indexOf(u',', start);
    if (comma < 0) return 0;
    start = comma + 1;
  }
  qsizetype end = text.indexOf(u',', start);
  if (end < 0) end = text.size();
  int value = 0;
  return TryStrToInt(text.sliced(start, end - start), value) ? value : 0;
}

bool IsInteger(const QString& S) {
  int value = 0;
  return TryStrToInt(S, value);
}

QString CharSetToString(const TCharSet& Chars) {
  QString text;
  for (std::size_t code = 0; code < Chars.size(); ++code)
    if (Chars.test(code)) text += QChar(char16_t(code));
  return text;
}

void MakeIdentifier(QString& S) {
  if (S.isEmpty() || IsValidIdentifier(S)) return;
  const qsizetype percent = S.indexOf(u'%');
  // Must precede the filter below, which would drop the "%". "50%" becomes "50pct" and then
  // "i50pct"; "100%" ends as "one00pct".
  if (percent >= 0) S.replace(percent, 1, QStringLiteral("pct"));
  SpellLeadingDigit(S);

  QString kept;
  kept.reserve(S.size());
  for (const QChar c : S) {
    // U+0141 has the low byte 0x41 and is kept as "A". Text with nothing to keep, such as "-",
    // ends up empty.
    const char16_t low = c.unicode() & 0xFF;
    if (IsAsciiIdentChar(low)) kept += QChar(low);
  }
  S = kept;
}
