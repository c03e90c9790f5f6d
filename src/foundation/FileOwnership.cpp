#include "foundation/FileOwnership.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

// Reads the attribute through Get(Buffer, Size), which answers as getxattr does.
template <typename TGet>
bool ReadAcl(QByteArray& Acl, TGet Get) {
  Acl.clear();
  for (;;) {
    const ssize_t size = Get(nullptr, 0);
    if (size < 0) return errno == ENODATA || errno == ENOTSUP;
    Acl.resize(size);
    const ssize_t read = Get(Acl.data(), std::size_t(size));
    if (read >= 0) {
      Acl.truncate(read);
      return true;
    }
    if (errno != ERANGE) {  // ERANGE: it grew meanwhile
      Acl.clear();
      return errno == ENODATA || errno == ENOTSUP;
    }
  }
}

}  // namespace

bool ReadAccessAcl(int Fd, QByteArray& Acl) {
  return ReadAcl(Acl, [Fd](char* Buffer, std::size_t Size) { return fgetxattr(Fd, kAccessAcl, Buffer, Size); });
}

bool ReadAccessAclAt(int Dir, const char* Name, QByteArray& Acl) {
  const int fd = openat(Dir, Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    const bool read = ReadAccessAcl(fd, Acl);
    close(fd);
    return read;
  }
  // One that cannot be opened: the name itself, through the folder's descriptor as a path.
  const QByteArray path = Dir == AT_FDCWD ? QByteArray(Name) : "/proc/self/fd/" + QByteArray::number(Dir) + '/' + Name;
  return ReadAcl(Acl, [&path](char* Buffer, std::size_t Size) {
    return lgetxattr(path.constData(), kAccessAcl, Buffer, Size);
  });
}

bool TakeOwnerAndMode(int Fd, const struct stat& Replaced, const QByteArray& Acl, mode_t Mode) {
  struct stat own{};
  if (fstat(Fd, &own) == 0 && (own.st_uid != Replaced.st_uid || own.st_gid != Replaced.st_gid)) {
    if (fchown(Fd, Replaced.st_uid, Replaced.st_gid) != 0 && own.st_gid != Replaced.st_gid)
      (void)fchown(Fd, uid_t(-1), Replaced.st_gid);  // not permitted: the group alone, where it is ours
  }
  if (!Acl.isEmpty() && fsetxattr(Fd, kAccessAcl, Acl.constData(), std::size_t(Acl.size()), 0) != 0 &&
      errno != ENOTSUP)
    return false;
  return fchmod(Fd, Mode) == 0;
}
