#include "foundation/FolderModes.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool MakeFolderLike(int Dir, const char* Name, mode_t Mode) {
  const mode_t held = Mode & (S_IWGRP | S_IWOTH);
  if (mkdirat(Dir, Name, Mode & 07777 & ~held) != 0) return false;
  const mode_t allowed = held & ~ProcessUmask();
  if (allowed == 0) return true;
  // The folder stands; bits that cannot come back leave it narrower, never wider.
  const int fd = openat(Dir, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st{};
  if (fstat(fd, &st) == 0 && (allowed & ~st.st_mode) != 0) (void)fchmod(fd, (st.st_mode & 07777) | allowed);
  close(fd);
  return true;
}

mode_t ProcessUmask() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
      if (!line.startsWith("Umask:")) continue;
      bool ok = false;
      const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
      if (ok) return mode_t(mask & 0777);
    }
  }
  return 022;
}
