#include "foundation/FileOwnership.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <unistd.h>

namespace {

// The umask without changing it: the kernel shows it in /proc/self/status; elsewhere it is read
// by setting it, once, before other threads could create files.
mode_t ReadUmask() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (!line.startsWith("Umask:")) continue;
      bool ok = false;
      const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
      if (ok) return mode_t(mask & 0777);
    }
  }
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

}  // namespace

mode_t NewFileMode(mode_t Mode) {
  static const mode_t mask = ReadUmask();
  return Mode & ~mask;
}

bool TakeOwnerAndMode(int Fd, const struct stat& Replaced, mode_t Mode) {
  struct stat own{};
  if (fstat(Fd, &own) == 0 && (own.st_uid != Replaced.st_uid || own.st_gid != Replaced.st_gid)) {
    if (fchown(Fd, Replaced.st_uid, Replaced.st_gid) != 0 && own.st_gid != Replaced.st_gid)
      (void)fchown(Fd, uid_t(-1), Replaced.st_gid);  // not permitted: the group alone, where it is ours
  }
  return fchmod(Fd, Mode) == 0;
}
