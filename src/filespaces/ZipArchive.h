#pragma once
// The libzip layer of the ZIP file space: one archive file, its members as the space lists them,
// extraction of one member into a local file, and changes.
//
// What holds:
// - An archive opens only when its central directory agrees with every local header (libzip's
//   consistency check), so a cut or damaged archive fails instead of listing other or fewer
//   members; a snapshot catalogue, whose local-header offsets are all 0, opens without it.
// - Member names are bytes (FileNameCodec.h) with "/" separators. A "\" in a name made by a DOS
//   or Windows host is read as "/". A member whose path has an empty, "." or ".." component or
//   begins with "/" cannot be extracted safely and is left out, as are symbolic links; each gets
//   a line in the rejected list. (libzip itself turns a NUL in a stored name into a blank.)
// - Times: a member's MS-DOS time is local time on its date, except in a snapshot catalogue,
//   whose writer stores UTC. A time before 1980 means "no time" (zero FILETIME).
// - Attributes: members made on a UNIX host take them from the mode as the local space does
//   (0x10, 0x20, 0x1 without the owner write bit, 0x2 for a name beginning with "."); other hosts
//   give the external attributes; a directory is always exactly 0x10. A member made on a UNIX
//   host also gives its permission bits (Mode).
// - Sizes are 64-bit.
// - Changes are collected and written by Commit: libzip writes a new archive beside the old one
//   and renames it into place, so an interrupted write never damages the archive. Written
//   members get the DOS host and DOS attributes (0x20, or 0x10 for directories) and a local
//   DOS time.
// One object serves one thread.

#include "foundation/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct zip;

struct TZipMember {
  QString Path;  // "/"-separated, no trailing "/"
  bool IsDirectory = false;
  std::int64_t Size = 0;
  FILETIME LastWrite;  // UTC, zero when the member has none
  DWORD Attributes = 0;
  std::uint32_t Mode = 0;  // the permission bits of a member made on a UNIX host; 0: none stored
  QByteArray Digest;   // the 16 bytes of an "FK" block, else empty
  std::uint64_t Index = 0;
};

class TZipArchive {
 public:
  TZipArchive() = default;
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;
  ~TZipArchive();

  // Opens FileName (a local path). ForWriting creates a missing archive. False with ErrorText().
  bool Open(const QString& FileName, bool ForWriting);
  // Every listable member in archive order; left-out members add a line each to Rejected.
  // nullopt, with ErrorText(), when a member's entry cannot be read: the list is whole or none.
  std::optional<std::vector<TZipMember>> ReadMembers(QStringList& Rejected);
  // Every member stored with no data and CRC 0 by the snapshot writer's host (0x0B); an empty
  // archive is not a catalogue.
  bool IsCatalogue() const { return FCatalogue; }

  // Writes the member's bytes to Fd, calling OnBytes after each block; false when a read fails,
  // the CRC does not match, the bytes fall short of the size, or OnBytes returns false.
  bool ExtractTo(std::uint64_t Index, int Fd, const std::function<bool(std::int64_t)>& OnBytes);

  // Changes, written by Commit. Paths are "/"-separated without a trailing "/".
  bool AddFile(const QString& Path, const QByteArray& LocalFile, const FILETIME& LastWrite, DWORD Attributes,
               bool Replace);
  bool AddDirectory(const QString& Path, const FILETIME& LastWrite);
  bool Rename(std::uint64_t Index, const QString& NewName);
  bool Delete(std::uint64_t Index);
  // The index of the member stored exactly as Name (a directory with its trailing "/"); -1 when none.
  std::int64_t Locate(const QString& Name) const;
  // Writes the changes; the archive is closed afterwards in every case. An archive whose last
  // member goes stays as an empty archive. OnProgress gets the
  // fraction written now and then; when it returns false the write stops and the archive stays
  // as it was.
  bool Commit(const std::function<bool(double Fraction)>& OnProgress = {});

  const QString& ErrorText() const { return FErrorText; }

 private:
  enum class TMemberRead { Listed, LeftOut, Unreadable };
  bool Fail(const QString& What);
  TMemberRead ReadMember(std::uint64_t Index, TZipMember& Member, QString& Rejection) const;
  std::int64_t LiveMembers() const;
  bool WriteEmptyArchive();

  zip* FZip = nullptr;
  QString FFileName;
  bool FCatalogue = false;
  QString FErrorText;
};

// The DOS date (high word) and time (low word) of a local time on the date of Utc; 0 before
// 1980 and after 2107.
std::uint32_t LocalDosDateTime(const FILETIME& Utc);
