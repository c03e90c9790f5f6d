/*
 * Gives central directory entries with non-ASCII UTF-8 names an extra field that repeats the name
 * with its checksum. It finds the end record in the file's tail, copies the directory entry by
 * entry with the fields added, and writes member data, new directory and adjusted end record to a
 * new file. That file replaces the archive in the final commit, so a failure before it leaves the
 * archive as it was. The result is also true for archives left alone because nothing needs a field
 * or the sizes do not fit.
 */
#include "filespaces/ZipUnicodePaths.h"

#include "foundation/FileNameCodec.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint32_t EntrySignature = 0x02014b50;
constexpr std::uint16_t UnicodePathId = 0x7075;
constexpr qsizetype EndSize = 22;
constexpr qsizetype EntrySize = 46;

// Low byte first: 50 4B 01 02 gives 0x02014B50. The caller makes sure the bytes lie within B.
std::uint32_t Get(const QByteArray& B, qsizetype At, int Bytes) {
  std::uint32_t v = 0;
  for (int i = Bytes - 1; i >= 0; --i) v = v << 8 | std::uint8_t(B[At + i]);
  return v;
}

void Set(QByteArray& B, qsizetype At, std::uint32_t V, int Bytes) {
  for (int i = 0; i < Bytes; ++i) B[At + i] = char((V >> (8 * i)) & 0xFF);
}

void Append(QByteArray& B, std::uint32_t V, int Bytes) {
  for (int i = 0; i < Bytes; ++i) B.append(char((V >> (8 * i)) & 0xFF));
}

bool NeedsField(const QByteArray& Name, const QByteArray& Extra) {
  bool ascii = true;
  for (const char c : Name) ascii = ascii && std::uint8_t(c) < 0x80;
  if (ascii) return false;
  // The decoder works lazily; making a QString forces the decoding, without which hasError would
  // have nothing to report.
  QStringDecoder utf8(QStringDecoder::Utf8);
  (void)QString(utf8(Name));
  if (utf8.hasError()) return false;
  for (qsizetype at = 0; at + 4 <= Extra.size(); at += 4 + Get(Extra, at + 2, 2))
    if (Get(Extra, at, 2) == UnicodePathId) return false;
  return true;
}

QByteArray UnicodePathField(const QByteArray& Name) {
  QByteArray field;
  Append(field, UnicodePathId, 2);
  // The 5 is one version byte and four CRC bytes. A two-byte name gives the length 7 and a field
  // of 11 bytes in all.
  Append(field, std::uint32_t(5 + Name.size()), 2);
  Append(field, 1, 1);
  Append(field, std::uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(Name.constData()), uInt(Name.size()))), 4);
  return field + Name;
}

}  // namespace

bool AddZipUnicodePaths(const QString& ArchivePath, QString& Error) {
  QFile archive(ArchivePath);
  if (!archive.open(QIODevice::ReadOnly)) {
    Error = archive.errorString();
    return false;
  }
  const qint64 size = archive.size();
  // The record's 22 bytes and the longest comment, 65535, make 65557 bytes, so the tail holds the
  // record wherever it starts.
  const qint64 tailStart = std::max<qint64>(0, size - (EndSize + 0xFFFF));
  archive.seek(tailStart);
  const QByteArray tail = archive.read(size - tailStart);
  qsizetype end = -1;
  // Goes backwards and accepts a signature when its comment length ends exactly at the end of the
  // file, so the same four bytes inside a comment do not pass on their own.
  for (qsizetype at = tail.size() - EndSize; at >= 0 && end < 0; --at)
    if (Get(tail, at, 4) == EndSignature && at + EndSize + Get(tail, at + 20, 2) == tail.size()) end = at;
  if (end < 0) {
    Error = QStringLiteral("no end of central directory");
    return false;
  }
  const std::uint32_t entries = Get(tail, end + 10, 2);
  const std::uint32_t directorySize = Get(tail, end + 12, 4);
  const std::uint32_t directoryOffset = Get(tail, end + 16, 4);
  if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) return true;  // ZIP64
  if (qint64(directoryOffset) + directorySize > tailStart + end) {
    Error = QStringLiteral("a damaged central directory");
    return false;
  }
  archive.seek(directoryOffset);
  const QByteArray directory = archive.read(directorySize);
  QByteArray rewritten;
  bool changed = false;
  qsizetype at = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    if (at + EntrySize > directory.size() || Get(directory, at, 4) != EntrySignature) {
      Error = QStringLiteral("a damaged central directory");
      return false;
    }
    const qsizetype nameLength = Get(directory, at + 28, 2);
    const qsizetype extraLength = Get(directory, at + 30, 2);
    const qsizetype commentLength = Get(directory, at + 32, 2);
    const qsizetype length = EntrySize + nameLength + extraLength + commentLength;
    if (at + length > directory.size()) {
      Error = QStringLiteral("a damaged central directory");
      return false;
    }
    QByteArray entry = directory.mid(at, length);
    const QByteArray name = entry.mid(EntrySize, nameLength);
    const QByteArray field = UnicodePathField(name);
    // The extra length has 16 bits; an entry whose field would not fit stays as it was.
    if (NeedsField(name, entry.mid(EntrySize + nameLength, extraLength)) && extraLength + field.size() <= 0xFFFF) {
      entry.insert(EntrySize + nameLength + extraLength, field);
      Set(entry, 30, std::uint32_t(extraLength + field.size()), 2);
      changed = true;
    }
    rewritten += entry;
    at += length;
  }
  if (!changed) return true;
  if (qint64(directoryOffset) + rewritten.size() > 0xFFFFFFFFLL) return true;
  QByteArray endRecord = tail.mid(end);
  // The directory still starts at the same offset and has as many entries, so its size alone
  // changes.
  Set(endRecord, 12, std::uint32_t(rewritten.size()), 4);
  QSaveFile file(ArchivePath);
  // Unbuffered because copy_file_range writes to the descriptor directly, and the later writes
  // must follow at its position.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    Error = file.errorString();
    return false;
  }
  // The members' data and headers are copied as they are, by the kernel where it can.
  loff_t from = 0;
  for (qint64 left = directoryOffset; left > 0;) {
    const ssize_t n = copy_file_range(archive.handle(), &from, file.handle(), nullptr, std::size_t(left), 0);
    // A call may copy less than asked, so the loop goes on with the rest; 0 means the input ended
    // early.
    if (n <= 0) {
      Error = QStringLiteral("cannot copy the archive");
      file.cancelWriting();
      return false;
    }
    left -= n;
  }
  if (file.write(rewritten) != rewritten.size() || file.write(endRecord) != endRecord.size() || !file.commit()) {
    Error = file.errorString();
    return false;
  }
  return true;
}
