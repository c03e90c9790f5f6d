#include "foundation/ReplaceFile.h"

#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FileOwnership.h"
#include "foundation/ForvikTempFiles.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit
constexpr int kMaxAttempts = 8;

[[noreturn]] void Fail(const QString& FileName, int Error) {
  throw EInOutError(QStringLiteral("Cannot write file \"") + FileName + QStringLiteral("\": ") +
                        QString::fromLocal8Bit(strerror(Error)),
                    Error);
}

bool WriteAll(int Fd, const QByteArray& Data) {
  qsizetype done = 0;
  while (done < Data.size()) {
    const ssize_t put = write(Fd, Data.constData() + done, std::size_t(Data.size() - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    done += put;
  }
  return true;
}

QByteArray FolderOf(const QByteArray& Path) {
  const qsizetype slash = Path.lastIndexOf('/');
  return slash < 0 ? QByteArray() : Path.left(slash + 1);
}

// The missing name a chain of links ends in; ELOOP when it does not end.
bool DanglingLinkEnd(QByteArray& Path) {
  for (int hops = 0; hops < kMaxLinks; ++hops) {
    struct stat st{};
    if (lstat(Path.constData(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) {
      errno = EEXIST;  // appeared meanwhile
      return false;
    }
    QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, Qt::Uninitialized);
    const ssize_t n = readlink(Path.constData(), target.data(), std::size_t(target.size()));
    if (n < 0) return false;
    target.truncate(n);
    Path = target.startsWith('/') ? target : FolderOf(Path) + target;
  }
  errno = ELOOP;
  return false;
}

// Writes Data in place into the FIFO or device Path.
void WriteInPlace(const QString& FileName, const QByteArray& Path, const QByteArray& Data) {
  const int fd = open(Path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(FileName, errno);
  int error = 0;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !WriteAll(fd, Data)) error = errno;
  if (close(fd) != 0 && !error && errno != EINTR) error = errno;
  if (error) Fail(FileName, error);
}

// A temporary file beside Target, then a rename over it; Replaced is the file it replaces.
void WriteAndRename(const QString& FileName, const QByteArray& Target, const struct stat* Replaced,
                    const QByteArray& Data, mode_t ModeIfNew) {
  QByteArray temp;
  const int fd = CreateForvikTempFile(AT_FDCWD, FolderOf(Target), temp, Replaced ? 0600 : ModeIfNew);
  if (fd < 0) Fail(FileName, errno);
  int error = 0;
  QByteArray acl;
  const bool moded = !Replaced || (ReadAccessAclAt(AT_FDCWD, Target.constData(), acl) &&
                                   TakeOwnerAndMode(fd, *Replaced, acl, Replaced->st_mode & 0777));
  if (!WriteAll(fd, Data) || !moded || fsync(fd) != 0) error = errno;
  if (!error && rename(temp.constData(), Target.constData()) != 0) error = errno;
  close(fd);  // after the rename: the lock marks the temporary file as in use until then
  if (error) {
    unlink(temp.constData());
    Fail(FileName, error);
  }
  const QByteArray folder = FolderOf(Target);
  const int dir = open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {  // the rename itself on disk; a folder that cannot be flushed changes nothing
    fsync(dir);
    close(dir);
  }
}

// One look at FileName and one write; false when a file appeared where none was.
bool WriteOnce(const QString& FileName, const QByteArray& Data, unsigned ModeIfNew) {
  QByteArray path = EncodeFileName(FileName);
  if (path.isEmpty()) Fail(FileName, ENOENT);
  struct stat st{};
  if (stat(path.constData(), &st) != 0) {
    if (errno != ENOENT) Fail(FileName, errno);
    if (!DanglingLinkEnd(path)) {
      if (errno == EEXIST) return false;
      Fail(FileName, errno);
    }
    WriteAndRename(FileName, path, nullptr, Data, mode_t(ModeIfNew & 0777));
    return true;
  }
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    WriteInPlace(FileName, path, Data);
    return true;
  }
  if (S_ISDIR(st.st_mode)) Fail(FileName, EISDIR);
  if (!S_ISREG(st.st_mode)) Fail(FileName, EINVAL);
  if (!(st.st_mode & S_IWUSR)) Fail(FileName, EACCES);
  if (char* real = realpath(path.constData(), nullptr)) {  // a link: the file it leads to
    path = real;
    std::free(real);
  }
  WriteAndRename(FileName, path, &st, Data, 0);
  return true;
}

}  // namespace

void ReplaceFileWith(const QString& FileName, const QByteArray& Data, unsigned ModeIfNew) {
  // A file another writer makes between the look and the write is replaced like any other.
  for (int attempt = 1; !WriteOnce(FileName, Data, ModeIfNew); ++attempt)
    if (attempt == kMaxAttempts) Fail(FileName, EEXIST);
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }
