/*
 * Builds RAR4 and RAR5 archives as byte strings and can write such a string to disk. Both builders
 * emit a signature, a main header, then a header and the raw data for each entry, and finally an
 * end record. Block4 and Header5 frame the headers and put the checksum in front, using Put for
 * fixed-width numbers and VInt for variable-length ones. Sizes and checksums follow from the data
 * unless an entry asks for false ones.
 */
#include "RarFixture.h"

#include <cstdio>
#include <ctime>

namespace {

std::uint32_t Crc32(const std::string& Data) {
  static std::uint32_t table[256] = {};
  // Entry 0 is zero even in a filled table, so entry 1 is the one that shows whether the table has
  // been built.
  if (!table[1])
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : Data) crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Appends the low Bytes bytes of V, lowest first: 0x1234 in two bytes becomes 34 12.
void Put(std::string& S, std::uint64_t V, int Bytes) {
  for (int i = 0; i < Bytes; ++i) S.push_back(char((V >> (8 * i)) & 0xFF));
}

// Seven bits per byte, lowest group first, with the top bit set while more follow: 300 becomes AC
// 02. The loop tests at its end so that 0 still yields one byte.
std::string VInt(std::uint64_t V) {
  std::string s;
  do {
    s.push_back(char((V & 0x7F) | (V > 0x7F ? 0x80 : 0)));
    V >>= 7;
  } while (V);
  return s;
}

// Packs local time into DOS fields, so the result depends on TZ. tm_year counts from 1900 and DOS
// from 1980, hence the 80. Seconds are halved: 03:04:05 is stored as 03:04:04.
std::uint32_t DosTime(std::int64_t T) {
  const std::time_t t = T;
  std::tm m{};
  localtime_r(&t, &m);
  return std::uint32_t(m.tm_year - 80) << 25 | std::uint32_t(m.tm_mon + 1) << 21 | std::uint32_t(m.tm_mday) << 16 |
         std::uint32_t(m.tm_hour) << 11 | std::uint32_t(m.tm_min) << 5 | std::uint32_t(m.tm_sec / 2);
}

std::string Block4(int Type, std::uint32_t Flags, const std::string& Body) {
  std::string rest;
  Put(rest, std::uint64_t(Type), 1);
  Put(rest, Flags, 2);
  // The size counts the whole header: two bytes of checksum, one of type, two of flags, two of
  // size, then the body. The main header with its 6-byte body says 13. Member data is not counted;
  // the caller appends it.
  Put(rest, 7 + Body.size(), 2);
  rest += Body;
  std::string out;
  Put(out, Crc32(rest) & 0xFFFF, 2);
  return out + rest;
}

// Extra, when not empty, is the header's extra area (flag 1).
std::string Header5(std::uint64_t Type, std::uint64_t Flags, const std::string& Fields,
                    std::optional<std::uint64_t> DataSize, const std::string& Extra = {}) {
  // Only flag 1 is added here. A caller that passes DataSize must set flag 2 itself, or a reader
  // would take the size for the first field.
  std::string h = VInt(Type) + VInt(Flags | (Extra.empty() ? 0 : 1)) + (Extra.empty() ? "" : VInt(Extra.size())) +
                  (DataSize ? VInt(*DataSize) : std::string()) + Fields + Extra;
  // The size excludes itself but the checksum covers it, so it has to be prepended before Crc32
  // runs.
  h = VInt(h.size()) + h;
  std::string out;
  Put(out, Crc32(h), 4);
  return out + h;
}

}  // namespace

std::string RarFixture4(const std::vector<TRarFixtureEntry>& Entries, const std::optional<TRarFixtureVolume>& Volume) {
  // The length is given because the signature ends in a zero byte, which would otherwise be
  // dropped.
  std::string out("Rar!\x1a\x07\x00", 7);
  std::uint32_t mainFlags = 0;
  if (Volume) mainFlags = 0x0001 | (Volume->Number == 0 ? 0x0100 : 0) | (Volume->NewNumbering ? 0x0010 : 0);
  out += Block4(0x73, mainFlags, std::string(6, '\0'));
  for (const TRarFixtureEntry& e : Entries) {
    std::string name = e.Path;
    for (char& c : name)
      if (c == '/') c = '\\';
    const std::string data = e.Data.value_or(std::string());
    bool ascii = true;
    for (unsigned char c : name) ascii = ascii && c < 0x80;
    // A claimed size changes just the unpacked size. The packed size stays the real data length,
    // so a reader still finds the next header.
    const std::uint64_t size = e.ClaimedSize ? e.ClaimedSize : data.size();
    const bool large = size > 0xFFFFFFFFu;
    std::uint32_t flags = 0x8000 | (e.Data ? 0 : 0xE0) | (ascii ? 0 : 0x200) | (large ? 0x100 : 0) |
                          (e.Encrypted ? 0x04 : 0);
    std::string body;
    Put(body, data.size(), 4);
    Put(body, size & 0xFFFFFFFFu, 4);
    Put(body, e.UnixMode ? 3 : 2, 1);  // host: UNIX or Win32
    // Flipping one bit guarantees a checksum that differs from the right one.
    Put(body, Crc32(data) ^ (e.BadCrc ? 1u : 0u), 4);
    Put(body, DosTime(e.MTime), 4);
    Put(body, 20, 1);
    Put(body, 0x30, 1);
    Put(body, name.size(), 2);
    // A UNIX mode wins over Windows attributes; with neither, a file gets 0x20 and a folder 0x10.
    Put(body, e.UnixMode ? e.UnixMode : e.WindowsAttributes ? e.WindowsAttributes : (e.Data ? 0x20 : 0x10), 4);
    if (large) {
      Put(body, 0, 4);
      Put(body, size >> 32, 4);
    }
    body += name;
    out += Block4(0x74, flags, body) + data;
  }
  if (!Volume) return out + Block4(0x7B, 0x4000, std::string());
  std::string number;
  Put(number, std::uint64_t(Volume->Number), 2);
  return out + Block4(0x7B, 0x4000 | 0x0008 | (Volume->Last ? 0 : 0x0001), number);
}

std::string RarFixture5(const std::vector<TRarFixtureEntry>& Entries, const std::optional<TRarFixtureVolume>& Volume) {
  std::string out("Rar!\x1a\x07\x01\x00", 8);
  std::string archiveFlags = VInt(0);
  if (Volume)
    archiveFlags = Volume->Number == 0 ? VInt(0x0001) : VInt(0x0001 | 0x0002) + VInt(std::uint64_t(Volume->Number));
  out += Header5(1, 0, archiveFlags, std::nullopt);
  for (const TRarFixtureEntry& e : Entries) {
    const std::string data = e.Data.value_or(std::string());
    const bool dir = !e.Data;
    // These flags announce which fields follow: 3 is a folder with a time, 6 a file with a time
    // and a checksum. They must agree with the two Put calls below.
    std::string f = VInt(dir ? 3 : 6) + VInt(e.ClaimedSize ? e.ClaimedSize : data.size());
    const std::uint32_t attributes = e.UnixMode ? e.UnixMode : e.WindowsAttributes ? e.WindowsAttributes
                                                                                    : (dir ? 0x10 : 0x20);
    f += VInt(attributes);
    Put(f, std::uint64_t(e.MTime), 4);
    if (!dir) Put(f, Crc32(data) ^ (e.BadCrc ? 1u : 0u), 4);
    f += VInt(0) + VInt(e.UnixMode ? 1 : 0) + VInt(e.Path.size()) + e.Path;
    // An encryption record: AES-256, no password check, KDF count 15, zero salt and IV.
    const std::string crypt = VInt(1) + VInt(0) + VInt(0) + '\x0f' + std::string(32, '\0');
    out += Header5(2, 2, f, data.size(), e.Encrypted ? VInt(crypt.size()) + crypt : std::string()) + data;
  }
  return out + Header5(5, 0, VInt(Volume && !Volume->Last ? 0x0001 : 0), std::nullopt);
}

bool WriteFixtureFile(const std::string& Path, const std::string& Bytes) {
  std::FILE* f = std::fopen(Path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
  // Closing comes first in the expression so that the file is closed after a short write too, and
  // a failure to flush counts as failure.
  return std::fclose(f) == 0 && ok;
}
