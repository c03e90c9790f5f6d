/*
 * Loads an ini file into memory, answers lookups and edits there, and writes the whole store back
 * on request. The bytes pass through DetectEncoding, Decode and SplitLines into FSections;
 * UpdateFile goes the other way through Text and Encode, using the encoding found at load. Lookups
 * by name go through FindSection, a linear search ignoring case, so the first match wins.
 * Comments, blank lines and repeated sections never enter the store, so a save leaves them out of
 * the file.
 */
#include "foundation/IniFile.h"

#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Trim(const QString& S) {
  // Cuts every code unit up to U+0020 at both ends, so tabs and NULs go too, but a no-break space
  // stays. Text of blanks only brings first up to last and gives an empty string.
  qsizetype first = 0, last = S.size();
  while (first < last && S[first].unicode() <= u' ') ++first;
  while (last > first && S[last - 1].unicode() <= u' ') --last;
  return S.mid(first, last - first);
}

// Splits "name=value" at its first "=", trimming both parts, as a loaded line is split.
TIniLine ParseIniLine(const QString& Line) {
  const qsizetype eq = Line.indexOf(u'=');
  // Returned as it came: SetBytes has already trimmed its lines, and WriteString always passes an
  // "=".
  if (eq < 0) return {Line, QString(), false};
  // Only the first "=" splits: "a = b=c" gives the name "a" and the value "b=c".
  return {Trim(Line.left(eq)), Trim(Line.mid(eq + 1)), true};
}

bool SameName(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

[[noreturn]] void RaiseFileError(const char* What, const QString& FileName, int Error) {
  throw EInOutError(QStringLiteral("%1 \"%2\". %3").arg(QLatin1StringView(What), FileName, qt_error_string(Error)),
                    Error);
}

QString DecodeUtf16(const QByteArray& Bytes, qsizetype Offset, bool LittleEndian) {
  // Unsigned bytes keep values from 0x80 up from being sign-extended, which would spoil the other
  // half of the unit when the two are combined.
  const auto* p = reinterpret_cast<const unsigned char*>(Bytes.constData()) + Offset;
  const qsizetype count = (Bytes.size() - Offset) / 2;  // a trailing odd byte is dropped
  QString text(count, Qt::Uninitialized);
  QChar* out = text.data();
  for (qsizetype i = 0; i < count; ++i, p += 2)
    out[i] = QChar(char16_t(LittleEndian ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1]));
  return text;
}

QByteArray EncodeUtf16(const QString& Text, bool LittleEndian) {
  QByteArray bytes;
  bytes.reserve(2 + Text.size() * 2);
  // The mark is written even for text loaded without one, so the next load finds the encoding from
  // the mark instead of from the first two bytes.
  bytes.append(LittleEndian ? "\xFF\xFE" : "\xFE\xFF", 2);
  for (QChar c : Text) {
    const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
    bytes.append(LittleEndian ? lo : hi);
    bytes.append(LittleEndian ? hi : lo);
  }
  return bytes;
}

// The encoding of a file's bytes and where its text starts.
TIniEncoding DetectEncoding(const QByteArray& Bytes, qsizetype& TextStart) {
  // Gives -1 past the end, so a file of one byte matches none of the two-byte marks below.
  const auto byte = [&](qsizetype i) { return i < Bytes.size() ? int(static_cast<unsigned char>(Bytes[i])) : -1; };
  TextStart = 2;
  if (byte(0) == 0xFF && byte(1) == 0xFE) return TIniEncoding::Utf16LE;
  if (byte(0) == 0xFE && byte(1) == 0xFF) return TIniEncoding::Utf16BE;
  TextStart = 3;
  if (Bytes.startsWith("\xEF\xBB\xBF")) return TIniEncoding::Utf8WithMark;
  TextStart = 0;
  if (Bytes.isEmpty()) return TIniEncoding::Utf16LE;  // a new file
  // A file starting 5B 00 ("[" in UTF-16LE) has its NUL second and is read as little-endian; 00 5B
  // is big-endian. Two NULs, or none, fall through to UTF-8.
  if (Bytes.size() >= 2 && (byte(0) == 0) != (byte(1) == 0))  // UTF-16 that lost its mark
    return byte(1) == 0 ? TIniEncoding::Utf16LE : TIniEncoding::Utf16BE;
  return TIniEncoding::Utf8;
}

QString Decode(const QByteArray& Bytes, TIniEncoding Encoding, qsizetype TextStart) {
  switch (Encoding) {
    case TIniEncoding::Utf16LE: return DecodeUtf16(Bytes, TextStart, true);
    case TIniEncoding::Utf16BE: return DecodeUtf16(Bytes, TextStart, false);
    case TIniEncoding::Utf8WithMark:
    case TIniEncoding::Utf8: break;
  }
  return DecodeFileName(Bytes.constData() + TextStart, Bytes.size() - TextStart);
}

QByteArray Encode(const QString& Text, TIniEncoding Encoding) {
  switch (Encoding) {
    case TIniEncoding::Utf16LE: return EncodeUtf16(Text, true);
    case TIniEncoding::Utf16BE: return EncodeUtf16(Text, false);
    case TIniEncoding::Utf8WithMark: return "\xEF\xBB\xBF" + EncodeFileName(Text);
    case TIniEncoding::Utf8: break;
  }
  return EncodeFileName(Text);
}

QStringList SplitLines(const QString& Text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = Text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = Text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.append(Text.mid(start, i - start));
    // CR LF counts as one line end; without this skip each such pair would add an empty line.
    if (c == u'\r' && i + 1 < n && Text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.append(Text.mid(start));
  return lines;
}

QByteArray ReadWholeFile(const QString& FileName, bool& Missing) {
  Missing = false;
  // O_NONBLOCK so that a FIFO planted under the name cannot block the open.
  const int fd = open(EncodeFileName(FileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // ENOTDIR means that a parent in the path is not a directory, so the file cannot exist and
    // counts as missing too.
    if (errno != ENOENT && errno != ENOTDIR) RaiseFileError("Cannot open file", FileName, errno);
    Missing = true;
    return QByteArray();
  }
  struct stat st{};
  // Errors are collected here and raised only after close, so that the exception does not leak the
  // descriptor.
  int error = 0;
  if (fstat(fd, &st) != 0) error = errno;
  else if (S_ISDIR(st.st_mode)) error = EISDIR;
  else if (!S_ISREG(st.st_mode)) error = EINVAL;
  else if (st.st_size > TMemIniFile::MaxFileSize) error = EFBIG;
  QByteArray bytes;
  if (!error) {
    bytes.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the size fstat gave
    // is reached; bytes appended to the file since then are not read.
    while (done < bytes.size()) {
      const ssize_t got = read(fd, bytes.data() + done, size_t(bytes.size() - done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) { error = errno; break; }
      if (got == 0) break;  // the file shrank meanwhile
      done += got;
    }
    bytes.truncate(done);
  }
  close(fd);
  if (error) RaiseFileError("Cannot open file", FileName, error);
  return bytes;
}

}  // namespace

TMemIniFile::TMemIniFile(const QString& FileName) : FFileName(FileName) {
  bool missing = false;
  const QByteArray bytes = ReadWholeFile(FileName, missing);
  // For a missing file the member defaults stand, and they match what empty content would give:
  // UTF-16LE, plain text, no sections.
  if (!missing) SetBytes(bytes);
}

void TMemIniFile::SetBytes(const QByteArray& Bytes) {
  FSections.clear();
  qsizetype textStart = 0;
  FEncoding = DetectEncoding(Bytes, textStart);
  const QString text = Decode(Bytes, FEncoding, textStart);
  // Either half of a surrogate pair counts as not plain, so one character above U+FFFF is enough
  // to clear the flag. Empty text is plain.
  FPlainText = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
    return (c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c.isSurrogate() ||
           c == QChar::ReplacementCharacter;
  });
  FLinesBeforeFirstSection.clear();
  const QStringList lines = SplitLines(text);
  qsizetype current = -1;  // index of the section taking lines; -1 before the first or in a duplicate
  for (const QString& raw : lines) {
    const QString line = Trim(raw);
    if (line.isEmpty() || line[0] == u';') continue;
    const bool sectionLine = line.size() >= 2 && line.front() == u'[' && line.back() == u']';
    if (!sectionLine && FSections.empty() && FLinesBeforeFirstSection.size() < kLinesBeforeFirstSectionKept)
      FLinesBeforeFirstSection.append(line);
    if (sectionLine) {
      const QString name = Trim(line.mid(1, line.size() - 2));
      // With current at -1 the lines of a repeated section are dropped until a header with a new
      // name comes.
      if (FindSection(name)) {
        current = -1;
      } else {
        AddSection(name);
        current = qsizetype(FSections.size()) - 1;
      }
      continue;
    }
    if (current >= 0) FSections[std::size_t(current)].Lines.push_back(ParseIniLine(line));
  }
}

// The pointer leads into the FSections vector: adding or erasing a section can invalidate it, so
// look it up again after either.
TMemIniFile::Section* TMemIniFile::FindSection(const QString& Name) {
  for (Section& s : FSections)
    if (SameName(s.Name, Name)) return &s;
  return nullptr;
}

const TMemIniFile::Section* TMemIniFile::FindSection(const QString& Name) const {
  return const_cast<TMemIniFile*>(this)->FindSection(Name);
}

TMemIniFile::Section& TMemIniFile::AddSection(const QString& Name) {
  FSections.push_back({Name, {}});
  return FSections.back();
}

int TMemIniFile::IndexOfName(const QString& SectionName, const QString& Ident) const {
  const Section* s = FindSection(SectionName);
  if (!s) return -1;
  // Lines without "=" are passed over even when their text equals Ident. The index holds only
  // until a line is inserted or deleted before it.
  for (std::size_t i = 0; i < s->Lines.size(); ++i)
    if (s->Lines[i].HasValue && SameName(s->Lines[i].Name, Ident)) return int(i);
  return -1;
}

QString TMemIniFile::ReadString(const QString& SectionName, const QString& Ident, const QString& Default) const {
  const int i = IndexOfName(SectionName, Ident);
  // An index of 0 or more proves that the section exists, so the result of FindSection needs no
  // null check here.
  return i < 0 ? Default : FindSection(SectionName)->Lines[std::size_t(i)].Value;
}

void TMemIniFile::WriteString(const QString& SectionName, const QString& Ident, const QString& Value) {
  // The line is what a loaded "Ident=Value" would give, so a name holding "=" splits as it will
  // when the file is read again.
  const TIniLine line = ParseIniLine(Ident + u'=' + Value);
  const int i = IndexOfName(SectionName, Ident);
  Section* s = FindSection(SectionName);
  if (!s) s = &AddSection(SectionName);
  if (i >= 0) s->Lines[std::size_t(i)] = line;
  else s->Lines.push_back(line);
}

int TMemIniFile::InsertLine(const QString& SectionName, int After, const TIniLine& Line) {
  Section* s = FindSection(SectionName);
  if (!s) s = &AddSection(SectionName);
  // After -1 gives position 0. Past the end it is clamped: with 3 lines, After 7 gives min(8, 3) =
  // 3, an append.
  const std::size_t at = std::min(std::size_t(After + 1), s->Lines.size());
  s->Lines.insert(s->Lines.begin() + std::ptrdiff_t(at), Line);
  return int(at);
}

void TMemIniFile::DeleteKey(const QString& SectionName, const QString& Ident) {
  const int i = IndexOfName(SectionName, Ident);
  // Only the first match goes; if the name occurs twice, the later line is the one found from then
  // on.
  if (i >= 0) {
    auto& lines = FindSection(SectionName)->Lines;
    lines.erase(lines.begin() + i);
  }
}

void TMemIniFile::EraseSection(const QString& SectionName) {
  for (auto it = FSections.begin(); it != FSections.end(); ++it) {
    if (SameName(it->Name, SectionName)) {
      FSections.erase(it);
      // Leaving at once matters: erase invalidates the iterator that the loop would advance.
      return;
    }
  }
}

QStringList TMemIniFile::ReadSections() const {
  QStringList names;
  names.reserve(qsizetype(FSections.size()));
  for (const Section& s : FSections) names.append(s.Name);
  return names;
}

std::vector<TIniLine> TMemIniFile::SectionLines(const QString& SectionName) const {
  const Section* s = FindSection(SectionName);
  return s ? s->Lines : std::vector<TIniLine>();
}

QString TMemIniFile::Text() const {
  QString text;
  for (const Section& s : FSections) {
    text += u'[' + s.Name + QStringLiteral("]\r\n");
    // A line without "=" is written as its bare text, so it loads again as a line without a value
    // rather than as one with an empty value.
    for (const TIniLine& line : s.Lines)
      text += (line.HasValue ? line.Name + u'=' + line.Value : line.Name) + QStringLiteral("\r\n");
    text += QStringLiteral("\r\n");
  }
  return text;
}

void TMemIniFile::UpdateFile() const { ReplaceFileWith(FFileName, Encode(Text(), FEncoding), 0600); }
