#pragma once
// Windows-shaped value types that the rest of Forvik passes around, with their Linux meaning:
// FILETIME is 100 ns ticks since 1601-01-01 UTC; TDateTime is days since 1899-12-30 (local time
// unless a routine says otherwise); names are UTF-16 QStrings (see FileNameCodec.h for bytes).

#include <QString>
#include <cstdint>

using DWORD = std::uint32_t;
using Cardinal = std::uint32_t;
using Word = std::uint16_t;
using TDateTime = double;

struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;

  std::uint64_t ticks() const { return (std::uint64_t(dwHighDateTime) << 32) | dwLowDateTime; }
  static FILETIME fromTicks(std::uint64_t t) { return {DWORD(t & 0xFFFFFFFFu), DWORD(t >> 32)}; }
  friend bool operator==(const FILETIME& a, const FILETIME& b) { return a.ticks() == b.ticks(); }
  friend auto operator<=>(const FILETIME& a, const FILETIME& b) { return a.ticks() <=> b.ticks(); }
};

struct SYSTEMTIME {
  Word wYear = 0;
  Word wMonth = 0;
  Word wDayOfWeek = 0;
  Word wDay = 0;
  Word wHour = 0;
  Word wMinute = 0;
  Word wSecond = 0;
  Word wMilliseconds = 0;
};

// File attributes as the find functions report them.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_SPARSE_FILE = 0x200;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD FILE_ATTRIBUTE_COMPRESSED = 0x800;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x1000;
constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x2000;
constexpr DWORD FILE_ATTRIBUTE_ENCRYPTED = 0x4000;
constexpr DWORD FILE_ATTRIBUTE_VIRTUAL = 0x10000;
constexpr DWORD FILE_ATTRIBUTE_NO_SCRUB_DATA = 0x20000;
constexpr DWORD FILE_ATTRIBUTE_PINNED = 0x80000;
constexpr DWORD FILE_ATTRIBUTE_UNPINNED = 0x100000;
constexpr int MAX_PATH = 260;

// One entry as the find functions shape it. The name is a QString instead of a fixed
// 260-unit array, so that a listed entry costs what its name needs; there is no alternate (8.3)
// name, which Linux file systems do not have, and no reserved word that nothing reads.
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD dwReserved1 = 0;  // non-zero when the file takes space on disk
  QString cFileName;

  std::int64_t fileSize() const { return std::int64_t((std::uint64_t(nFileSizeHigh) << 32) | nFileSizeLow); }
  void setFileSize(std::int64_t size) {
    nFileSizeHigh = DWORD(std::uint64_t(size) >> 32);
    nFileSizeLow = DWORD(std::uint64_t(size) & 0xFFFFFFFFu);
  }
  bool isDirectory() const { return (dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

constexpr std::uint64_t FileTimeTicksPerSecond = 10'000'000;
constexpr std::uint64_t FileTimeTicksPerDay = FileTimeTicksPerSecond * 86'400;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t FileTimeUnixEpochSeconds = 11'644'473'600;

// UTC conversions between Unix time and FILETIME.
FILETIME UnixTimeToFileTime(std::int64_t seconds, std::int64_t nanoseconds = 0);
std::int64_t FileTimeToUnixTime(const FILETIME& ft);  // whole seconds, rounded down

// Calendar fields of a FILETIME, read as it stands (no zone conversion), and back.
// SystemTimeToFileTime returns false for an invalid date or time.
SYSTEMTIME FileTimeToSystemTime(const FILETIME& ft);
bool SystemTimeToFileTime(const SYSTEMTIME& st, FILETIME& ft);

// Local time <-> UTC with the offset in force on that date (not today's offset).
FILETIME FileTimeToLocalFileTimeOnDate(const FILETIME& utc);
FILETIME LocalFileTimeToFileTimeOnDate(const FILETIME& local);

// TDateTime (days since 1899-12-30) <-> FILETIME, no zone conversion.
TDateTime FileTimeToDateTime(const FILETIME& ft);
FILETIME DateTimeToFileTime(TDateTime dt);

// The local clock as TDateTime and the UTC clock as FILETIME; tests may replace the clock.
TDateTime Now();
FILETIME CurrentFileTimeUtc();
void SetClockOverrideForTests(std::int64_t unixSeconds);  // 0 restores the real clock
void SetClockOverrideForTests(const FILETIME& utc);       // to the 100 ns; NullFileTime restores

// Rounds to the nearest integer, halves to even.
std::int64_t Round(double x);
