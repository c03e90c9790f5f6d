#include "foundation/ForvikTempFiles.h"

#include "foundation/LocalPathAt.h"

#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kPrefix[] = ".~forvik-";
constexpr char kSuffix[] = ".tmp";
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
constexpr std::size_t kRandomLength = 8;
constexpr std::size_t kNameLength = kPrefixLength + kRandomLength + kSuffixLength;

bool IsRandomPart(const char* Part) {
  for (std::size_t i = 0; i < kRandomLength; ++i)
    if (!((Part[i] >= 'a' && Part[i] <= 'z') || (Part[i] >= '0' && Part[i] <= '9'))) return false;
  return true;
}

void CloseKeepingErrno(int Fd) {
  const int saved = errno;
  close(Fd);
  errno = saved;
}

// The writer's lock on its temporary file; a file system without locks goes without.
bool LockTempFile(int Fd) {
  return flock(Fd, LOCK_EX) == 0 || errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
}

// Unnamed files are linked by their handle (AT_EMPTY_PATH) where the process may (it takes
// CAP_DAC_READ_SEARCH), else through /proc/self/fd, which needs no privilege.
bool CanLinkUnnamedFiles() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

// Cleared once a link by handle was refused where the one through /proc then worked.
std::atomic<bool> gLinkByHandle{true};

QByteArray ProcFdPath(int Fd) { return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(Fd); }

// The temporary names in the folder open (for reading) as Dir, which is closed.
std::vector<QByteArray> TempNamesIn(int Dir) {
  std::vector<QByteArray> names;
  thread_local std::vector<char> buffer(32 * 1024);  // one per thread, not per folder
  for (;;) {
    const ssize_t n = getdents64(Dir, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t offset = 0; offset < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buffer.data() + offset);
      offset += d->d_reclen;
      if (IsForvikTempName(d->d_name)) names.emplace_back(d->d_name);
    }
  }
  close(Dir);
  return names;
}

// Removes Name when it is a regular file nobody holds locked; the lock is kept until the name
// is gone, so a writer that takes it afterwards finds its file unlinked.
void RemoveIfLeftOver(int Dir, const char* Name) {
  const int fd = openat(Dir, Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held{}, named{};
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(Dir, Name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino)
    unlinkat(Dir, Name, 0);
  close(fd);
}

}  // namespace

bool IsForvikTempName(const char* Name) {
  return std::strlen(Name) == kNameLength && std::memcmp(Name, kPrefix, kPrefixLength) == 0 &&
         IsRandomPart(Name + kPrefixLength) &&
         std::memcmp(Name + kPrefixLength + kRandomLength, kSuffix, kSuffixLength) == 0;
}

bool IsForvikTempName(const QString& Name) {
  return std::size_t(Name.size()) == kNameLength && IsForvikTempName(Name.toLatin1().constData());
}

QByteArray NewForvikTempName() {
  QByteArray name(kPrefix);
  for (std::size_t i = 0; i < kRandomLength; ++i) name += kLetters[QRandomGenerator::global()->bounded(36)];
  return name + kSuffix;
}

int CreateForvikTempFile(int Dir, const QByteArray& FolderPrefix, QByteArray& Name, mode_t Mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray name = FolderPrefix + NewForvikTempName();
    const int fd = openat(Dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, Mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // A file system without locks still gets its temporary file; its leftovers then stay.
    if (!LockTempFile(fd)) {
      CloseKeepingErrno(fd);
      unlinkat(Dir, name.constData(), 0);
      return -1;
    }
    struct stat st{};
    if (fstat(fd, &st) == 0 && st.st_nlink > 0) {
      Name = name;
      return fd;
    }
    close(fd);  // taken for a leftover and removed between the creation and the lock
  }
  errno = EEXIST;
  return -1;
}

int CreateUnnamedFile(int Dir, mode_t Mode) {
  if (!CanLinkUnnamedFiles()) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return openat(Dir, ".", O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, Mode);
}

bool LinkUnnamedFile(int Fd, int Dir, const char* Name) {
  if (gLinkByHandle.load(std::memory_order_relaxed)) {
    if (linkat(Fd, "", Dir, Name, AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
  }
  if (linkat(AT_FDCWD, ProcFdPath(Fd).constData(), Dir, Name, AT_SYMLINK_FOLLOW) != 0) return false;
  gLinkByHandle.store(false, std::memory_order_relaxed);
  return true;
}

bool NameUnnamedFile(int Fd, int Dir, QByteArray& Name) {
  // Locked before it has a name, so no clean-up ever takes it for a leftover.
  if (!LockTempFile(Fd)) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray name = NewForvikTempName();
    if (LinkUnnamedFile(Fd, Dir, name.constData())) {
      Name = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void RemoveLeftoverTempFiles(const QByteArray& Folder) {
  const int dir = OpenLongPath(Folder.isEmpty() ? QByteArray(".") : Folder, O_PATH | O_DIRECTORY);
  if (dir < 0) return;
  RemoveLeftoverTempFilesAt(dir);
  close(dir);
}

void RemoveLeftoverTempFilesAt(int Dir) {
  const int reader = openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (reader < 0) return;
  for (const QByteArray& name : TempNamesIn(reader)) RemoveIfLeftOver(Dir, name.constData());
}

TLockedTempFile::~TLockedTempFile() {
  if (FFd >= 0) close(FFd);
}

bool TLockedTempFile::Create(const QByteArray& Target, mode_t Mode) {
  FFd = CreateForvikTempFile(AT_FDCWD, Target.left(Target.lastIndexOf('/') + 1), FPath);
  return FFd >= 0 && fchmod(FFd, Mode) == 0;
}
