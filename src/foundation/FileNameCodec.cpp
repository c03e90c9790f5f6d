/*
 * Converts file names between raw bytes and UTF-16. Decoding copies a leading ASCII run, then asks
 * ValidSequenceLength at each position whether to decode a whole sequence or escape one byte.
 * Encoding reverses this, so both directions must agree on the escape range.
 */
#include "foundation/FileNameCodec.h"

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at p (1..4), or 0 when the bytes there are not one.
int ValidSequenceLength(const unsigned char* p, qsizetype left) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  int len;
  char32_t min;
  if ((c & 0xE0) == 0xC0) { len = 2; min = 0x80; }
  else if ((c & 0xF0) == 0xE0) { len = 3; min = 0x800; }
  else if ((c & 0xF8) == 0xF0) { len = 4; min = 0x10000; }
  else return 0;
  if (left < len) return 0;
  // Keeps the lead byte's payload bits: mask 0x1F, 0x0F or 0x07 for length 2, 3 or 4.
  char32_t cp = c & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Overlong forms must fail, or their bytes would not survive the round trip: C0 AF gives 0x2F,
  // below min 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

QString DecodeFileName(const char* bytes, qsizetype length) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  qsizetype i = 0;
  while (i < length && p[i] < 0x80) ++i;
  if (i == length) return QString::fromLatin1(bytes, length);  // plain ASCII, the common case

  QString out;
  out.reserve(length);
  out.append(QLatin1StringView(bytes, i));
  while (i < length) {
    const int len = ValidSequenceLength(p + i, length - i);
    if (len == 0) {
      out.append(QChar(char16_t(EscapeBase + p[i])));
      ++i;
    } else {
      out.append(QString::fromUtf8(bytes + i, len));
      i += len;
    }
  }
  return out;
}

QByteArray EncodeFileName(const QString& name) {
  QByteArray out;
  out.reserve(name.size());
  const QChar* s = name.constData();
  const qsizetype n = name.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = s[i].unicode();
    if (u < 0x80) {
      out.append(char(u));
    } else if (u >= 0xDC80 && u <= 0xDCFF) {
      out.append(char(u - EscapeBase));  // an escaped raw byte
    } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
      out.append(QString(s + i, 2).toUtf8());
      // Skips the low half, which may lie in the escape range: U+1F480 is D83D DC80, and DC80
      // alone would become byte 0x80.
      ++i;
    } else {
      out.append(QString(s + i, 1).toUtf8());
    }
  }
  return out;
}
