/*
 * Collects the stored CRC of each suitable member directly from the headers of a RAR file, keyed
 * by its checked member path. The signature chooses between two walkers, one for the older block
 * layout and one for RAR5. Each starts just behind the signature and jumps from header to header
 * over the packed data, which is never read. A walk ends at the first header it cannot read or
 * use, and the sums found up to there are returned, so a member absent from the result simply has
 * no known sum.
 */
#include "filespaces/RarChecksums.h"

#include "filespaces/ArchiveMemberPath.h"
#include "foundation/FileNameCodec.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

class THeaderFile {
 public:
  explicit THeaderFile(const QString& Path) : FFile(std::fopen(EncodeFileName(Path).constData(), "rb")) {}
  ~THeaderFile() {
    if (FFile) std::fclose(FFile);
  }
  THeaderFile(const THeaderFile&) = delete;
  THeaderFile& operator=(const THeaderFile&) = delete;
  // All or nothing: a short read, a failed seek or a file that did not open gives false. An
  // archive that cannot be opened thus ends as an empty result, without a check of its own.
  bool Read(std::string& Out, std::size_t Size, long Offset) {
    Out.resize(Size);
    return FFile && std::fseek(FFile, Offset, SEEK_SET) == 0 && std::fread(Out.data(), 1, Size, FFile) == Size;
  }

 private:
  std::FILE* FFile;
};

// Reads a little-endian number: bytes 34 12 give 0x1234. The cast keeps bytes above 0x7F from
// being sign-extended. The caller must make sure that At + Bytes lies within S.
std::uint64_t Le(const std::string& S, std::size_t At, int Bytes) {
  std::uint64_t v = 0;
  for (int i = Bytes - 1; i >= 0; --i) v = v << 8 | std::uint8_t(S[At + std::size_t(i)]);
  return v;
}

// A RAR5 variable-length integer at At, which moves past it; nullopt past the end.
std::optional<std::uint64_t> VInt(const std::string& S, std::size_t& At) {
  // Each byte adds seven bits, lowest first, and its top bit says that another follows: 0x85 0x01
  // gives 5 + (1 << 7) = 133. The shift limit stops an endless run of continued bytes after ten.
  std::uint64_t v = 0;
  for (int shift = 0; At < S.size() && shift < 64; shift += 7) {
    const std::uint8_t b = std::uint8_t(S[At++]);
    v |= std::uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
  return std::nullopt;
}

void Remember(QHash<QString, std::uint32_t>& Sums, const QString& Name, std::uint32_t Crc) {
  const std::optional<QString> path = SafeMemberPath(Name);
  // The first member of a path wins, and a name that does not give a safe path is dropped.
  if (path && !Sums.contains(*path)) Sums.insert(*path, Crc);
}

void ReadRar4(THeaderFile& File, QHash<QString, std::uint32_t>& Sums) {
  std::string h;
  for (long at = 7; File.Read(h, 7, at);) {
    const int type = std::uint8_t(h[2]);
    const std::uint32_t flags = std::uint32_t(Le(h, 3, 2));
    const std::uint32_t size = std::uint32_t(Le(h, 5, 2));
    // The size includes these 7 bytes, so a smaller one is malformed; a size of 0 without data
    // would keep the walk on the same spot.
    if (size < 7 || type == 0x7B) return;
    if (type == 0x73 && (flags & 0x80)) return;  // encrypted headers
    std::string block;
    if (!File.Read(block, size, at)) return;
    std::uint64_t data = 0;
    if (type == 0x74 && size >= 32) {
      const bool large = flags & 0x100;
      const std::size_t nameAt = large ? 40 : 32;
      const std::size_t nameSize = std::size_t(Le(block, 26, 2));
      data = Le(block, 7, 4) | (large && size >= 40 ? Le(block, 32, 4) << 32 : 0);
      const bool directory = (flags & 0xE0) == 0xE0;
      // A name that would run past its block becomes empty, and the member is then skipped.
      const std::string name = nameAt + nameSize <= block.size() ? block.substr(nameAt, nameSize) : std::string();
      // A NUL within a name flagged as Unicode means that a packed form follows the plain one. It
      // is not decoded here, so such a member gets no sum.
      const bool packedUnicode = (flags & 0x200) && name.find('\0') != std::string::npos;
      if (!directory && !(flags & 0x03) && !packedUnicode && !name.empty())
        Remember(Sums, (flags & 0x200) ? QString::fromUtf8(name) : DecodeFileName(QByteArray::fromStdString(name)),
                 std::uint32_t(Le(block, 16, 4)));
    } else if (flags & 0x8000) {
      data = Le(block, 7, 4);
    }
    // A 45-byte header at 7 with 1000 bytes of data puts the next header at 1052.
    at += long(size + data);
  }
}

// Whether a RAR5 extra area holds an encryption record (type 1).
bool HasEncryptionRecord(const std::string& Extra) {
  for (std::size_t at = 0; at < Extra.size();) {
    const std::optional<std::uint64_t> size = VInt(Extra, at);
    // The type is read through a second position, because the record's size counts from the type
    // on; at must stay there for the jump to the next record.
    std::size_t q = at;
    const std::optional<std::uint64_t> type = VInt(Extra, q);
    if (!size || !type || *size > Extra.size() - at) return false;
    if (*type == 1) return true;
    at += std::size_t(*size);
  }
  return false;
}

void ReadRar5(THeaderFile& File, QHash<QString, std::uint32_t>& Sums, QSet<QString>* Encrypted) {
  std::string head;
  // Seven bytes hold the 4 bytes before the size and up to three bytes of the size itself. The
  // retry with five serves a short header at the very end of the file, where seven are no longer
  // left.
  for (long at = 8; File.Read(head, 7, at) || File.Read(head, 5, at);) {
    std::size_t p = 4;
    const std::optional<std::uint64_t> size = VInt(head, p);
    if (!size || *size > (1u << 21)) return;
    std::string h;
    if (!File.Read(h, std::size_t(*size), at + long(p))) return;
    std::size_t q = 0;
    const std::optional<std::uint64_t> type = VInt(h, q);
    const std::optional<std::uint64_t> flags = VInt(h, q);
    if (!type || !flags || *type == 5 || *type == 4) return;
    // Each VInt call moves q, so the fields must be read in their stored order, including those
    // whose value is not used.
    const std::uint64_t extra = (*flags & 1) ? VInt(h, q).value_or(0) : 0;
    const std::uint64_t data = (*flags & 2) ? VInt(h, q).value_or(0) : 0;
    if (*type == 2) {
      const std::uint64_t fileFlags = VInt(h, q).value_or(0);
      VInt(h, q);  // unpacked size
      VInt(h, q);  // attributes
      if (fileFlags & 2) q += 4;
      std::optional<std::uint32_t> crc;
      // Taken only when all four bytes lie within the header, since Le does not check its bounds.
      if ((fileFlags & 4) && q + 4 <= h.size()) crc = std::uint32_t(Le(h, q, 4));
      if (fileFlags & 4) q += 4;
      VInt(h, q);  // compression
      VInt(h, q);  // host
      const std::uint64_t nameSize = VInt(h, q).value_or(0);
      const bool split = (*flags & 0x18) != 0;
      const QString name = q + nameSize <= h.size() ? QString::fromUtf8(h.substr(q, std::size_t(nameSize))) : QString();
      // The extra area is the tail of the header, so it is cut from the end; the test against
      // h.size() keeps that start from wrapping below zero.
      const bool encrypted = extra > 0 && extra <= h.size() && HasEncryptionRecord(h.substr(h.size() - extra));
      if (encrypted && Encrypted) {
        if (const std::optional<QString> path = SafeMemberPath(name)) Encrypted->insert(*path);
      } else if (!(fileFlags & 1) && crc && !split && !name.isEmpty()) {
        Remember(Sums, name, *crc);
      }
    }
    // The size counts from behind its own field, hence the added p: with p = 5, a size of 30 and
    // 1000 bytes of data, a header at 8 is followed by one at 1043.
    at += long(p + *size + data);
  }
}

}  // namespace

QHash<QString, std::uint32_t> RarDataChecksums(const QString& ArchivePath, QSet<QString>* Encrypted) {
  QHash<QString, std::uint32_t> sums;
  THeaderFile file(ArchivePath);
  std::string signature;
  // The explicit lengths keep the closing NUL of each signature, which a string built from the
  // bare literal would lose.
  if (file.Read(signature, 8, 0) && signature == std::string("Rar!\x1a\x07\x01\x00", 8))
    ReadRar5(file, sums, Encrypted);
  else if (file.Read(signature, 7, 0) && signature == std::string("Rar!\x1a\x07\x00", 7)) ReadRar4(file, sums);
  return sums;
}
