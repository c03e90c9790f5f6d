#pragma once
// The bytes of a snapshot catalogue: a ZIP archive whose entries carry a name, a size, an MS-DOS
// time and attributes but no data, and optionally an MD5 digest in an extra block "FK". The
// writer appends records in the order it is called: every local header, then every central
// header, then the end record; the caller sums the sizes the writers return.
//
// What holds:
// - Little-endian. Local header: version needed 10, method 0 (stored), CRC 0, compressed size 0,
//   no extra field. Central header: version made by 0x0B16, the same fields, internal attributes
//   1, the caller's external attributes, local-header offset 0 in every entry. A reader takes
//   the entries from the central directory.
// - Names are bytes: one leading "/" goes; the rest is the name as the file system holds it
//   (UTF-8, undecodable bytes kept as they are). Linux has no drives: ":" is a character of
//   names like any other, at every level.
//   Flags are 0, except 0x800 (UTF-8) on a name with non-ASCII bytes that are valid UTF-8.
// - A digest of 32 hexadecimal digits (either case) gives the 23-byte central extra field
//   0x4B46 ("FK"), 19, "MD5", 16 bytes; any other digest text gives no extra field.
// - Beyond the classic limits the standard ZIP64 forms are used, so that every entry reads back
//   with its real size: a file of 0xFFFFFFFF bytes or more gets 0xFFFFFFFF as its central size,
//   version needed 45 and a ZIP64 block (id 1, 8-byte size) in front of its "FK" block (its local
//   header keeps the low 32 bits), so a reader finds "FK" by its id; more than 65,535 entries, or
//   a size or offset of the central directory that does not fit 32 bits, add a ZIP64 end record
//   and its locator, and the classic end record holds 0xFFFF / 0xFFFFFFFF where a value does not
//   fit. A catalogue within the limits holds none of this.
// A name longer than 65,535 bytes cannot be written: the header writers raise EInOutError.

#include "foundation/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The entry name of Name, as bytes, and whether it carries the UTF-8 flag.
QByteArray SnapshotEntryName(const QString& Name, bool& Utf8);

// The MS-DOS date word (high half) and time word (low half) of a FILETIME read as a calendar
// time in UTC: seconds halved, milliseconds dropped; 0 for years outside 1980 to 2107 and for
// a FILETIME that is no valid calendar time.
std::uint32_t SnapshotDosDateTime(const FILETIME& Time);

// The 16 bytes of a digest of 32 hexadecimal digits; false (Bytes empty) for any other text.
bool SnapshotDigestBytes(const QString& MD5, QByteArray& Bytes);

class TSnapshotZipWriter {
 public:
  // A local header; returns its size, 30 + the name's byte length.
  std::uint32_t WriteLocalHeader(const QString& Name, std::int64_t Size, std::uint32_t DateTime, const QString& MD5);
  // A central header; returns its size, 46 + the name's byte length (+ 23 with a digest, + 12
  // with the ZIP64 block of a large file).
  std::uint32_t WriteCentralHeader(const QString& Name, std::int64_t Size, std::uint32_t DateTime, const QString& MD5,
                                   std::uint32_t ExternalAttributes);
  // The end record (22 bytes), after the ZIP64 end record and locator (76 bytes) when a value
  // does not fit the classic fields.
  void WriteEndRecord(std::uint64_t Count, std::uint64_t CentralSize, std::uint64_t CentralOffset);

  const QByteArray& Data() const { return FData; }

 private:
  QByteArray FData;
};
