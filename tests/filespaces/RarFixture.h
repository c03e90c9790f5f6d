#pragma once
// Writers of small RAR4 and RAR5 archives with stored (uncompressed) members, for tests and the
// fake archiver. Entries are written in the order given; a folder has no data.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TRarFixtureEntry {
  std::string Path;                 // "/"-separated (RAR4 stores "\")
  std::optional<std::string> Data;  // nullopt: a folder
  std::int64_t MTime = 1577934245;  // Unix seconds; RAR4 keeps local DOS time in 2 s steps
  std::uint64_t ClaimedSize = 0;    // when not 0, the unpacked size the header claims
  bool BadCrc = false;              // store a wrong CRC for the data
  bool Encrypted = false;           // mark the member encrypted (its data stays plain)
  std::uint32_t UnixMode = 0;       // when not 0, a member made on UNIX with this mode
  std::uint32_t WindowsAttributes = 0;  // when not 0, these DOS attributes
};

// One volume of a multi-volume set: its main header marks it a volume (RAR5: with its number
// after the first; RAR4: the first-volume flag on the first), its end-of-archive record says
// whether another follows (RAR4: with the volume number).
struct TRarFixtureVolume {
  int Number = 0;            // counted from 0
  bool Last = true;          // no volume follows
  bool NewNumbering = true;  // RAR4: named name.partN.rar, not name.rar, name.r00
};

std::string RarFixture4(const std::vector<TRarFixtureEntry>& Entries,
                        const std::optional<TRarFixtureVolume>& Volume = std::nullopt);
std::string RarFixture5(const std::vector<TRarFixtureEntry>& Entries,
                        const std::optional<TRarFixtureVolume>& Volume = std::nullopt);
// Writes Bytes to Path; false on failure.
bool WriteFixtureFile(const std::string& Path, const std::string& Bytes);
