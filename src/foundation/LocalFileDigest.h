#pragma once
// The MD5 digest (RFC 1321) of a local file, read whole in large sequential blocks. Any thread.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// Bytes of a file read per block.
constexpr std::int64_t DigestBlockSize = 0x40000;

// Called after each block with the bytes read so far; false ends the read (a stop).
using TDigestContinue = std::function<bool(std::int64_t Done)>;

// The digest of the regular file at Path (bytes for the kernel) as 32 lower-case hexadecimal
// digits, or nullopt: Path is no regular file (a FIFO, a device or a socket is never opened for
// reading), cannot be opened, fails to read, is not exactly Size bytes long while it is read (it
// shrank, or grows), or Continue ended the read. A digest stands only for a file read whole.
std::optional<QString> DigestLocalFile(const QByteArray& Path, std::int64_t Size, const TDigestContinue& Continue);
