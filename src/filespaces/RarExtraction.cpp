/*
 * Extracts chosen members in one forward pass over the archive. ExtractRarMembers first resolves
 * the volume set and gathers recorded checksums and encrypted names from the volumes, then walks
 * the entries with one TRarReader, ticking wanted paths off a shrinking set. For a match,
 * OpenMemberFolder walks down to the target folder and WriteMember streams the data, which must
 * happen before the reader moves to the next entry. The first failure ends the pass, but members
 * finished before it stay on disk and in Extracted.
 */
#include "filespaces/RarExtraction.h"

#include "filespaces/ArchiveMemberPath.h"
#include "filespaces/ExtractTarget.h"
#include "filespaces/RarChecksums.h"
#include "filespaces/RarReader.h"
#include "filespaces/RarVolumeSet.h"
#include "foundation/FileNameCodec.h"
#include "foundation/ForvikTempFiles.h"

#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <optional>
#include <unistd.h>
#include <zlib.h>

namespace {

// A descriptor that closes itself.
class TFd {
 public:
  explicit TFd(int Fd = -1) : FFd(Fd) {}
  ~TFd() { Reset(-1); }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  void Reset(int Fd) {
    if (FFd >= 0) close(FFd);
    FFd = Fd;
  }
  int Get() const { return FFd; }
  // Gives up ownership, so the destructor will not close the number again; by then it could belong
  // to another open file.
  int Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }

 private:
  int FFd;
};

// Opens (making it when missing) the folder of MemberPath below Root; -1 when a level cannot be
// made or is not a real folder.
int OpenMemberFolder(int Root, const QString& MemberPath) {
  // For "a/b/c.txt" the loop handles "a" and "b" and leaves out "c.txt"; for a bare "c.txt" it
  // does not run and the duplicate of Root is returned.
  const QStringList parts = MemberPath.split(u'/');
  // Duplicated because the loop closes the level it leaves, and the caller still needs Root for
  // later members.
  int fd = dup(Root);
  for (qsizetype i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
    const QByteArray name = EncodeFileName(parts[i]);
    if (mkdirat(fd, name.constData(), 0700) != 0 && errno != EEXIST) {
      close(fd);
      return -1;
    }
    // An existing name passes mkdirat's EEXIST test whatever it is, so these flags are what refuse
    // a plain file or a symbolic link. A failure makes fd -1, which ends the loop and is returned.
    const int next = openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = next;
  }
  return fd;
}

// Writes the current member's data into Folder/Name through a temporary file, with the
// permission bits Mode; an error text on failure.
QString WriteMember(TRarReader& Reader, int Folder, const QByteArray& Name, const timespec& Modified, mode_t Mode,
                    std::optional<std::uint32_t> Crc, const std::function<void(std::int64_t)>& OnBytes,
                    const std::function<bool()>& Stop) {
  QByteArray temp;
  TFd out(CreateForvikTempFile(Folder, QByteArray(), temp));
  if (out.Get() < 0) return QStringLiteral("cannot create a file: ") + QString::fromLocal8Bit(strerror(errno));
  // A second descriptor keeps the lock from the close below until the name is gone.
  const TFd held(fcntl(out.Get(), F_DUPFD_CLOEXEC, 0));
  if (held.Get() < 0) {
    unlinkat(Folder, temp.constData(), 0);
    return QStringLiteral("cannot create a file: ") + QString::fromLocal8Bit(strerror(errno));
  }
  QString error;
  uLong crc = crc32(0L, Z_NULL, 0);
  char buffer[65536];
  while (error.isEmpty()) {
    // Asked before each block, so a stop takes effect after at most one 64 KiB block and ends like
    // an error, with the temporary file removed.
    if (Stop && Stop()) {
      error = QStringLiteral("stopped");
      break;
    }
    const long n = Reader.ReadData(buffer, sizeof buffer);
    if (n < 0) error = Reader.Error();
    if (n <= 0) break;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), uInt(n));
    // write may take less than it was given: if 40000 of 65536 bytes go out, the next turn writes
    // the remaining 25536 from buffer + 40000.
    for (long done = 0; done < n && error.isEmpty();) {
      const ssize_t w = write(out.Get(), buffer + done, std::size_t(n - done));
      if (w < 0) error = QStringLiteral("write error: ") + QString::fromLocal8Bit(strerror(errno));
      else done += w;
    }
    if (OnBytes && error.isEmpty()) OnBytes(n);
  }
  // Members without a recorded checksum skip this comparison and rest on the reader's own error
  // reports.
  if (error.isEmpty() && Crc && std::uint32_t(crc) != *Crc) error = QStringLiteral("CRC error in the data");
  if (error.isEmpty()) {
    // Set after the last write, since writing would move the modification time again; UTIME_OMIT
    // leaves the access time alone.
    const timespec times[2] = {{0, UTIME_OMIT}, Modified};
    fchmod(out.Get(), Mode);
    futimens(out.Get(), times);
    // Closed by hand before the rename because close can report a delayed write failure, which the
    // destructor would drop.
    if (close(out.Release()) != 0) error = QStringLiteral("write error");
  }
  // The rename stays within one folder, so it replaces an existing file of that name in a single
  // step. If it fails, the unlink below still finds the temporary name.
  if (error.isEmpty() && renameat(Folder, temp.constData(), Folder, Name.constData()) != 0)
    error = QStringLiteral("cannot store the file: ") + QString::fromLocal8Bit(strerror(errno));
  if (!error.isEmpty()) unlinkat(Folder, temp.constData(), 0);
  return error;
}

}  // namespace

TRarExtraction ExtractRarMembers(const QString& ArchivePath, const QSet<QString>& Wanted, const QString& Folder,
                                 const std::function<void(std::int64_t Bytes)>& OnBytes,
                                 const std::function<bool()>& Stop) {
  TRarExtraction result;
  QSet<QString> left = Wanted;
  const TFd root(open(EncodeFileName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.Get() < 0) {
    result.Error = QStringLiteral("cannot open the folder ") + Folder;
    return result;
  }
  const TRarVolumeSet set = RarVolumeSetOf(ArchivePath);
  if (!set.Error.isEmpty()) {
    result.Error = set.Error;
    return result;
  }
  QSet<QString> encrypted;
  QHash<QString, std::uint32_t> checksums;
  for (const QString& volume : set.Volumes()) {
    const QHash<QString, std::uint32_t> sums = RarDataChecksums(volume, &encrypted);
    // The earliest volume's checksum is kept for a repeated path, which matches the extraction
    // loop taking the first suitable entry.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
      if (!checksums.contains(it.key())) checksums.insert(it.key(), it.value());
  }
  TRarReader reader(set.Runs);
  archive_entry* entry = nullptr;
  // Stops as soon as nothing is left to find, so the rest of the archive is not read.
  while (!left.isEmpty() && result.Error.isEmpty() && reader.Next(entry)) {
    const std::optional<QString> path = SafeMemberPath(TRarReader::PathOf(entry));
    // Folders, links and other special entries stay in the wanted set; unless a regular member of
    // the same path follows, they end up reported as not in the archive.
    if (!path || !left.contains(*path) || archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry))
      continue;
    // Ticked off before writing, so a later entry with the same path is passed over.
    left.remove(*path);
    if (archive_entry_is_encrypted(entry) || encrypted.contains(*path)) {
      result.Error = *path + QStringLiteral(": encrypted members cannot be read");
      break;
    }
    const TFd folder(OpenMemberFolder(root.Get(), *path));
    if (folder.Get() < 0) {
      result.Error = *path + QStringLiteral(": cannot make its folder");
      break;
    }
    const timespec modified{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)};
    const auto crc = checksums.constFind(*path);
    const QString error =
        WriteMember(reader, folder.Get(), EncodeFileName(path->section(u'/', -1)), modified,
                    MemberMode(std::uint32_t(archive_entry_perm(entry)), false),
                    crc == checksums.constEnd() ? std::nullopt : std::optional<std::uint32_t>(*crc), OnBytes, Stop);
    if (!error.isEmpty()) result.Error = *path + QStringLiteral(": ") + error;
    else result.Extracted.insert(*path);
  }
  // Next returns false both at the end and on damage; the reader's error tells them apart and must
  // be looked at before members are called absent.
  if (result.Error.isEmpty() && !reader.Error().isEmpty()) result.Error = reader.Error();
  if (result.Error.isEmpty() && !left.isEmpty()) result.Error = *left.begin() + QStringLiteral(": not in the archive");
  return result;
}
