/*
 * Finds the RAR signature near the start of a file and follows the chain of block headers to the
 * end-of-archive record, filling a TRarHeaders on the way. RarHeadersOf picks Walk5 or Walk4 by
 * signature; both read a header, check its CRC, take what they need and jump over its data area.
 * An empty returned text means the chain was whole, and the first problem ends the walk. Fields
 * gathered before a problem stay filled in, so Problem has to be checked first.
 */
#include "filespaces/RarHeaderCheck.h"

#include "foundation/FileNameCodec.h"

#include <QByteArray>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr char Signature4[] = "Rar!\x1a\x07\x00";
constexpr char Signature5[] = "Rar!\x1a\x07\x01\x00";
constexpr std::int64_t SelfExtractorLimit = 1 << 20;  // a signature is looked for this far in
constexpr std::int64_t Rar5HeaderLimit = 2 << 20;      // the format's own bound on a header

// Reads by absolute offset from a file whose size is taken once on opening. If that size cannot be
// had it stays 0, and every read comes back empty.
class TFileReader {
 public:
  explicit TFileReader(const QString& Path) : FFd(open(EncodeFileName(Path).constData(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (FFd >= 0 && fstat(FFd, &st) == 0) FSize = st.st_size;
  }
  ~TFileReader() {
    if (FFd >= 0) close(FFd);
  }
  bool Opened() const { return FFd >= 0; }
  std::int64_t Size() const { return FSize; }
  // Exactly Count bytes at Offset, or an empty array.
  QByteArray At(std::int64_t Offset, std::int64_t Count) const {
    if (Offset < 0 || Count <= 0 || Offset + Count > FSize) return {};
    QByteArray bytes(qsizetype(Count), Qt::Uninitialized);
    // pread may deliver fewer bytes than asked, so the rest is requested again; an error or an
    // early end discards what was read.
    for (std::int64_t done = 0; done < Count;) {
      const ssize_t n = pread(FFd, bytes.data() + done, std::size_t(Count - done), off_t(Offset + done));
      if (n <= 0) return {};
      done += n;
    }
    return bytes;
  }

 private:
  int FFd;
  std::int64_t FSize = 0;
};

// Covers the bytes from From up to, but not including, To; the caller keeps both inside Bytes.
std::uint32_t Crc(const QByteArray& Bytes, qsizetype From, qsizetype To) {
  return std::uint32_t(
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(Bytes.constData() + From), uInt(To - From)));
}

// Lowest byte first: 34 12 gives 0x1234. There is no bounds check, so callers make sure that At +
// Count lies within Bytes.
std::uint64_t Little(const QByteArray& Bytes, qsizetype At, int Count) {
  std::uint64_t v = 0;
  for (int i = Count - 1; i >= 0; --i) v = v << 8 | std::uint8_t(Bytes[At + i]);
  return v;
}

// A RAR5 variable-length number at Pos (advanced past it); false when it does not end in Bytes.
bool VInt(const QByteArray& Bytes, qsizetype& Pos, std::uint64_t& Value) {
  // Seven bits per byte, lowest group first, with the top bit meaning that more follow: 96 01
  // gives 0x16 + (1 << 7) = 150. The shift limit allows ten bytes at most.
  Value = 0;
  for (int shift = 0; shift < 64 && Pos < Bytes.size(); shift += 7) {
    const std::uint8_t b = std::uint8_t(Bytes[Pos++]);
    Value |= std::uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

// The fields of a RAR5 main header from P on.
bool ReadMain5(const QByteArray& Header, qsizetype P, TRarHeaders& H) {
  // P is a copy, so reading on here does not move the caller's position.
  std::uint64_t flags = 0, number = 0;
  if (!VInt(Header, P, flags)) return false;
  H.Volume = flags & 0x1;
  H.Solid = flags & 0x4;
  if (flags & 0x2) {  // a volume number: every volume but the first
    if (!VInt(Header, P, number)) return false;
    H.VolumeNumber = number;
    H.FirstVolume = false;
  } else if (H.Volume) {
    H.VolumeNumber = 0;
  }
  return true;
}

// Counts a member header; SplitBefore: it carries on a member of the volume before.
void CountMember(TRarHeaders& H, bool& First, bool SplitBefore) {
  // Just the first member header of the file can carry on from the volume before in a way that
  // matters to the set, so later ones leave ContinuesMember alone.
  if (First) H.ContinuesMember = SplitBefore;
  First = false;
  if (!SplitBefore) ++H.Members;
}

QString Walk5(const TFileReader& File, std::int64_t Pos, TRarHeaders& H) {
  bool firstMember = true;
  while (true) {
    // Four CRC bytes and up to three size bytes, enough for any size below 2 MiB; a size needing a
    // fourth byte fails in VInt. Near the end of the file fewer bytes are asked for, and five is
    // the least that can hold a CRC and a size.
    const QByteArray head = File.At(Pos, std::min<std::int64_t>(7, File.Size() - Pos));
    if (head.size() < 5) return QStringLiteral("the archive ends before its end-of-archive record");
    qsizetype p = 4;
    std::uint64_t size = 0;
    if (!VInt(head, p, size) || size == 0 || size > std::uint64_t(Rar5HeaderLimit))
      return QStringLiteral("a damaged header at offset %1").arg(Pos);
    // The size counts from behind the size field, so p is added: a one-byte size of 13 makes a
    // header of 5 + 13 = 18 bytes.
    const QByteArray header = File.At(Pos, std::int64_t(p) + std::int64_t(size));
    if (header.isEmpty()) return QStringLiteral("the archive ends inside a header at offset %1").arg(Pos);
    // The checksum covers the size field too, which is why it starts at byte 4 and not at p.
    if (Little(header, 0, 4) != Crc(header, 4, header.size()))
      return QStringLiteral("a header with a wrong checksum at offset %1").arg(Pos);
    std::uint64_t type = 0, flags = 0, extra = 0, data = 0;
    // These fields lie one behind the other and the two sizes are present only when their flag is
    // set, so the order of the calls matters. An absent size stays 0.
    if (!VInt(header, p, type) || !VInt(header, p, flags) || ((flags & 1) && !VInt(header, p, extra)) ||
        ((flags & 2) && !VInt(header, p, data)))
      return QStringLiteral("a damaged header at offset %1").arg(Pos);
    if (type == 1 && !ReadMain5(header, p, H)) return QStringLiteral("a damaged header at offset %1").arg(Pos);
    if (type == 2) CountMember(H, firstMember, flags & 0x8);
    // Reaching this record is the one way to succeed; bytes behind it are not looked at.
    if (type == 5) {
      std::uint64_t end = 0;
      if (!VInt(header, p, end)) return QStringLiteral("a damaged header at offset %1").arg(Pos);
      H.MoreVolumes = end & 0x1;
      return {};
    }
    if (type == 4) return QStringLiteral("the archive's headers are encrypted");
    Pos += header.size();
    // Compared with what remains, not added to Pos first, so a huge recorded size cannot overflow
    // the position.
    if (data > std::uint64_t(File.Size() - Pos))
      return QStringLiteral("the archive ends inside the data of the header at offset %1").arg(Pos - header.size());
    Pos += std::int64_t(data);
  }
}

// The end-of-archive record of a RAR4 file: whether a volume follows, and the volume number it
// may hold after an optional data CRC.
void ReadEnd4(const QByteArray& Header, std::uint64_t Flags, TRarHeaders& H) {
  H.MoreVolumes = Flags & 0x1;
  // The number sits at byte 7, or at 11 when the four CRC bytes come first, so in that case the
  // header must have 13 bytes to hold it.
  const qsizetype at = 7 + ((Flags & 0x2) ? 4 : 0);
  if ((Flags & 0x8) && Header.size() >= at + 2) H.VolumeNumber = Little(Header, at, 2);
}

QString Walk4(const TFileReader& File, std::int64_t Pos, TRarHeaders& H) {
  bool firstMember = true;
  bool markedFirst = false;
  while (true) {
    const QByteArray head = File.At(Pos, 7);
    if (head.isEmpty()) return QStringLiteral("the archive ends before its end-of-archive record");
    const int type = std::uint8_t(head[2]);
    const std::uint64_t flags = Little(head, 3, 2);
    const std::int64_t size = std::int64_t(Little(head, 5, 2));
    // The size includes these seven bytes; without this test a size of 0 would leave Pos where it
    // is and the loop would not end.
    if (size < 7) return QStringLiteral("a damaged header at offset %1").arg(Pos);
    const QByteArray header = File.At(Pos, size);
    if (header.isEmpty()) return QStringLiteral("the archive ends inside a header at offset %1").arg(Pos);
    // RAR4 keeps just the low 16 bits of the CRC32, taken over everything behind the CRC field
    // itself.
    if (Little(header, 0, 2) != (Crc(header, 2, header.size()) & 0xFFFF))
      return QStringLiteral("a header with a wrong checksum at offset %1").arg(Pos);
    if (type == 0x7B) {
      // Must come before the next assignment, which uses VolumeNumber. An unmarked volume with
      // number 2 is not the first; one without a number is judged by ContinuesMember.
      ReadEnd4(header, flags, H);
      // Without the first-volume flag (older RAR), the number or a carried-on member tells.
      H.FirstVolume = !H.Volume || markedFirst || (H.VolumeNumber ? *H.VolumeNumber == 0 : !H.ContinuesMember);
      return {};
    }
    if (type == 0x73) {
      if (flags & 0x80) return QStringLiteral("the archive's headers are encrypted");
      H.Volume = flags & 0x1;
      H.Solid = flags & 0x8;
      H.NewNumbering = flags & 0x10;
      markedFirst = flags & 0x100;
    }
    std::uint64_t data = 0;
    const bool fileLike = type == 0x74 || type == 0x7A;
    if (type == 0x74) CountMember(H, firstMember, flags & 0x1);
    // Blocks of types 0x74 and 0x7A have a data size whatever the 0x8000 flag says; other blocks
    // have one only with the flag.
    if ((flags & 0x8000) || fileLike) {
      if (size < 11) return QStringLiteral("a damaged header at offset %1").arg(Pos);
      data = Little(header, 7, 4);
      if (fileLike && (flags & 0x100)) {
        if (size < 36) return QStringLiteral("a damaged header at offset %1").arg(Pos);
        // The upper half of a 64-bit size: a high part of 1 and a low part of 0 mean 4 GiB.
        data |= Little(header, 32, 4) << 32;
      }
    }
    Pos += size;
    if (data > std::uint64_t(File.Size() - Pos))
      return QStringLiteral("the archive ends inside the data of the header at offset %1").arg(Pos - size);
    Pos += std::int64_t(data);
  }
}

}  // namespace

TRarHeaders RarHeadersOf(const QString& Path) {
  TRarHeaders h;
  const TFileReader file(Path);
  if (!file.Opened()) {
    h.Problem = QStringLiteral("cannot open the file");
    return h;
  }
  // Reads up to 1 MiB, so an archive behind a self-extractor stub is found when its signature lies
  // within that range.
  const QByteArray start = file.At(0, std::min(file.Size(), SelfExtractorLimit));
  // The six bytes both signatures share; the bytes after them decide the version. The walk starts
  // right behind the whole signature, 8 bytes on for RAR5 and 7 for RAR4.
  const qsizetype at = start.indexOf(QByteArray::fromRawData(Signature4, 6));
  h.Rar5 = at >= 0 && start.mid(at, 8) == QByteArray::fromRawData(Signature5, 8);
  if (at < 0) h.Problem = QStringLiteral("not a RAR archive (no RAR signature)");
  else if (h.Rar5) h.Problem = Walk5(file, at + 8, h);
  else if (start.mid(at, 7) == QByteArray::fromRawData(Signature4, 7)) h.Problem = Walk4(file, at + 7, h);
  else h.Problem = QStringLiteral("an unknown RAR version");
  return h;
}
