/*
 * Builds a ZIP archive of headers without file data in one growing byte buffer. Each header writer
 * turns the name into bytes and flags, appends its fields low byte first and returns the length it
 * added. The caller adds these lengths up and hands the totals to the end record, which cannot
 * check them against the buffer. Names are converted anew for both headers, so the same text must
 * be passed each time, and all local headers must come before the first central one.
 */
#include "compare/SnapshotZipWriter.h"

#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"

#include <QStringDecoder>
#include <cerrno>

namespace {

constexpr std::uint16_t VersionNeeded = 10;
constexpr std::uint16_t VersionNeededZip64 = 45;
constexpr std::uint16_t VersionMadeBy = 0x0B16;
// The low byte is the ZIP version: 0x2D is 45, the version that ZIP64 needs.
constexpr std::uint16_t VersionMadeByZip64 = 0x0B2D;
constexpr std::uint16_t Utf8Flag = 0x800;
constexpr std::uint16_t DigestBlockId = 0x4B46;  // "FK"
constexpr std::uint16_t Zip64BlockId = 0x0001;
constexpr std::uint32_t Max16 = 0xFFFF;
constexpr std::uint32_t Max32 = 0xFFFFFFFFu;
// Id 2, length 2, "MD5" 3 and digest 16 bytes; the ZIP64 block below is id 2, length 2 and size 8.
// Both must match what WriteCentralHeader appends.
constexpr std::uint64_t DigestExtraSize = 23;
constexpr std::uint64_t Zip64ExtraSize = 12;

// Only the low 16 bits are written, low byte first: 0x0B16 gives 16 0B. Put32 and Put64 build on
// this order.
void Put16(QByteArray& Out, std::uint32_t Value) {
  Out += char(Value & 0xFF);
  Out += char((Value >> 8) & 0xFF);
}

void Put32(QByteArray& Out, std::uint32_t Value) {
  Put16(Out, Value & 0xFFFF);
  Put16(Out, Value >> 16);
}

void Put64(QByteArray& Out, std::uint64_t Value) {
  Put32(Out, std::uint32_t(Value & Max32));
  Put32(Out, std::uint32_t(Value >> 32));
}

bool HasNonAscii(const QByteArray& Bytes) {
  for (const char c : Bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

int HexValue(QChar C) {
  const char16_t c = C.unicode();
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The entry's name bytes and flags, refusing a name the 16-bit length field cannot hold.
QByteArray NameBytes(const QString& Name, std::uint16_t& Flags) {
  bool utf8 = false;
  QByteArray bytes = SnapshotEntryName(Name, utf8);
  // Checked on the encoded bytes, not the characters, since one character can take several bytes.
  if (bytes.size() > qsizetype(Max16))
    throw EInOutError(QStringLiteral("Name too long for a snapshot entry: ") + Name, ENAMETOOLONG);
  Flags = utf8 ? Utf8Flag : 0;
  return bytes;
}

}  // namespace

QByteArray SnapshotEntryName(const QString& Name, bool& Utf8) {
  QString name = Name;
  if (name.startsWith(u'/')) name.remove(0, 1);
  QByteArray bytes = EncodeFileName(name);
  Utf8 = false;
  if (HasNonAscii(bytes)) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens when the result is turned into a QString, so hasError has an answer only
    // after this assignment; the text itself is not needed.
    const QString decoded = decoder(bytes);
    Utf8 = !decoder.hasError();
  }
  return bytes;
}

std::uint32_t SnapshotDosDateTime(const FILETIME& Time) {
  if (Time.dwHighDateTime & 0x80000000u) return 0;  // no calendar time
  const SYSTEMTIME t = FileTimeToSystemTime(Time);
  // The year field has 7 bits counted from 1980, so 2107 (127) is the last that fits.
  if (t.wYear < 1980 || t.wYear > 2107) return 0;
  // 13:45:31 gives 15 + 1440 + 26624 = 0x6DAF, and 9 March 2024 gives 9 + 96 + 22528 = 0x5869;
  // together 0x58696DAF.
  const std::uint32_t time = t.wSecond / 2 + t.wMinute * 32u + t.wHour * 2048u;
  const std::uint32_t date = t.wDay + t.wMonth * 32u + (t.wYear - 1980u) * 512u;
  return (date << 16) | time;
}

bool SnapshotDigestBytes(const QString& MD5, QByteArray& Bytes) {
  Bytes.clear();
  if (MD5.size() != 32) return false;
  // Gathered apart from Bytes, so a bad digit halfway leaves the caller's array empty rather than
  // half filled.
  QByteArray bytes;
  for (int i = 0; i < 32; i += 2) {
    const int high = HexValue(MD5[i]);
    const int low = HexValue(MD5[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes += char(high * 16 + low);
  }
  Bytes = bytes;
  return true;
}

std::uint32_t TSnapshotZipWriter::WriteLocalHeader(const QString& Name, std::int64_t Size, std::uint32_t DateTime,
                                                   const QString& /*MD5*/) {
  std::uint16_t flags = 0;
  const QByteArray name = NameBytes(Name, flags);
  Put32(FData, 0x04034B50);
  Put16(FData, VersionNeeded);
  Put16(FData, flags);
  Put16(FData, 0);  // stored
  Put32(FData, DateTime);
  Put32(FData, 0);  // CRC-32
  Put32(FData, 0);  // compressed size
  Put32(FData, std::uint32_t(std::uint64_t(Size) & Max32));
  Put16(FData, std::uint32_t(name.size()));
  Put16(FData, 0);  // extra field length
  FData += name;
  return std::uint32_t(30 + name.size());
}

std::uint32_t TSnapshotZipWriter::WriteCentralHeader(const QString& Name, std::int64_t Size, std::uint32_t DateTime,
                                                     const QString& MD5, std::uint32_t ExternalAttributes) {
  std::uint16_t flags = 0;
  const QByteArray name = NameBytes(Name, flags);
  QByteArray digest;
  const bool hasDigest = SnapshotDigestBytes(MD5, digest);
  // 0xFFFFFFFF itself counts as too large, because in the 32-bit field that value means "see the
  // ZIP64 block". A negative size is kept out before the unsigned cast would make it huge.
  const bool zip64 = Size >= 0 && std::uint64_t(Size) >= Max32;
  const std::uint64_t extraSize = (hasDigest ? DigestExtraSize : 0) + (zip64 ? Zip64ExtraSize : 0);
  Put32(FData, 0x02014B50);
  Put16(FData, zip64 ? VersionMadeByZip64 : VersionMadeBy);
  Put16(FData, zip64 ? VersionNeededZip64 : VersionNeeded);
  Put16(FData, flags);
  Put16(FData, 0);  // stored
  Put32(FData, DateTime);
  Put32(FData, 0);  // CRC-32
  Put32(FData, 0);  // compressed size
  Put32(FData, zip64 ? Max32 : std::uint32_t(std::uint64_t(Size) & Max32));
  Put16(FData, std::uint32_t(name.size()));
  Put16(FData, std::uint32_t(extraSize));
  Put16(FData, 0);  // comment length
  Put16(FData, 0);  // disk number start
  Put16(FData, 1);  // internal attributes
  Put32(FData, ExternalAttributes);
  Put32(FData, 0);  // local-header offset: 0 in every entry
  FData += name;
  if (zip64) {
    Put16(FData, Zip64BlockId);
    Put16(FData, 8);
    Put64(FData, std::uint64_t(Size));
  }
  if (hasDigest) {
    Put16(FData, DigestBlockId);
    // The length after id and length fields: 3 for "MD5" and 16 for the digest.
    Put16(FData, 19);
    FData += "MD5";
    FData += digest;
  }
  return std::uint32_t(46 + name.size() + qsizetype(extraSize));
}

void TSnapshotZipWriter::WriteEndRecord(std::uint64_t Count, std::uint64_t CentralSize, std::uint64_t CentralOffset) {
  const bool zip64 = Count > Max16 || CentralSize >= Max32 || CentralOffset >= Max32;
  if (zip64) {
    // The ZIP64 record follows the central directory directly, so it starts where that ends; the
    // locator needs this position.
    const std::uint64_t recordOffset = CentralOffset + CentralSize;
    Put32(FData, 0x06064B50);
    // The record is 56 bytes long, less the 12 of its signature and this field.
    Put64(FData, 44);  // the record's size after this field
    Put16(FData, VersionMadeByZip64);
    Put16(FData, VersionNeededZip64);
    Put32(FData, 0);  // this disk
    Put32(FData, 0);  // disk of the central directory
    Put64(FData, Count);
    Put64(FData, Count);
    Put64(FData, CentralSize);
    Put64(FData, CentralOffset);
    Put32(FData, 0x07064B50);
    Put32(FData, 0);  // disk of the ZIP64 end record
    Put64(FData, recordOffset);
    Put32(FData, 1);  // disks in all
  }
  // Each classic field is capped on its own: 70,000 entries with small sizes give 0xFFFF here but
  // the real size and offset below.
  const std::uint32_t count = Count > Max16 ? Max16 : std::uint32_t(Count);
  Put32(FData, 0x06054B50);
  Put16(FData, 0);
  Put16(FData, 0);
  Put16(FData, count);
  Put16(FData, count);
  Put32(FData, CentralSize >= Max32 ? Max32 : std::uint32_t(CentralSize));
  Put32(FData, CentralOffset >= Max32 ? Max32 : std::uint32_t(CentralOffset));
  Put16(FData, 0);
}
