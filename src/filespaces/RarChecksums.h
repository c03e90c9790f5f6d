#pragma once
// The CRC32 that a RAR archive's headers record for each file member's data, read from the
// headers themselves: libarchive checks it for compressed members only, so a stored member with
// damaged data would otherwise pass. RAR4 and RAR5 archives with plain headers; members whose
// names are in RAR4's packed Unicode form, split members and archives with encrypted headers
// give no entry. Any thread.

#include <QHash>
#include <QString>
#include <cstdint>

// Checked member path (ArchiveMemberPath.h) -> CRC32 of its data; the first member of a name wins.
QHash<QString, std::uint32_t> RarDataChecksums(const QString& ArchivePath);
