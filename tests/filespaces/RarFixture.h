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

std::string RarFixture4(const std::vector<TRarFixtureEntry>& Entries);
std::string RarFixture5(const std::vector<TRarFixtureEntry>& Entries);
// Writes Bytes to Path; false on failure.
bool WriteFixtureFile(const std::string& Path, const std::string& Bytes);
