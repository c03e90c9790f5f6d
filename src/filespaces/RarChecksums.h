#pragma once
// The CRC32 that a RAR archive's headers record for each file member's data, read from the
// headers themselves: libarchive checks it for compressed members only, so a stored member with
// damaged data would otherwise pass. RAR4 and RAR5 archives with plain headers; members whose
// names are in RAR4's packed Unicode form, split members and archives with encrypted headers
// give no entry. The same headers tell which RAR5 members are encrypted (an encryption record in
// their extra area), which libarchive 3.6 reads past as if the data were plain. Any thread.

#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>

// Checked member path (ArchiveMemberPath.h) -> CRC32 of its data; the first member of a name
// wins. Encrypted, when given, receives the paths of RAR5 members whose data is encrypted.
QHash<QString, std::uint32_t> RarDataChecksums(const QString& ArchivePath, QSet<QString>* Encrypted = nullptr);
