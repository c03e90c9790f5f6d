#pragma once
// Test helper: archives written member by member with libzip, with the host, attributes, time and
// extra fields each case needs, and a work folder for the spaces that extract.

#include "support/LocalTreeFixture.h"
#include "foundation/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

struct TTestMember {
  QByteArray Name;  // a trailing "/" makes a directory member
  QByteArray Data;
  std::uint8_t Host = 3;                // ZIP_OPSYS_UNIX
  std::uint32_t External = 0100644u << 16;
  FILETIME LastWrite = SampleTime();
  QByteArray Extra;                      // central extra blocks: id (2 bytes LE), size, data, ...
};

// Writes the members into a new archive Path; false when libzip refuses.
bool WriteTestZip(const QByteArray& Path, const std::vector<TTestMember>& Members);
// Adds the members to the archive Path, which is made when missing.
bool AddToTestZip(const QByteArray& Path, const std::vector<TTestMember>& Members);
// An "FK" block holding "MD5" and the 16 bytes of Digest (32 hexadecimal digits).
QByteArray DigestBlock(const QByteArray& HexDigest);
// The names of the archive's members in archive order, as libzip reads them.
std::vector<QByteArray> MemberNames(const QByteArray& Path);
// Every file member's name with its bytes, in archive order; empty when the archive cannot be read.
std::vector<std::pair<QByteArray, QByteArray>> MemberContents(const QByteArray& Path);
// The host and external attributes libzip reads for the member Name.
bool MemberAttributes(const QByteArray& Path, const QByteArray& Name, std::uint8_t& Host, std::uint32_t& External);
