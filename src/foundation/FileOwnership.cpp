#include "foundation/FileOwnership.h"

#include <unistd.h>

bool TakeOwnerAndMode(int Fd, const struct stat& Replaced, mode_t Mode) {
  struct stat own{};
  if (fstat(Fd, &own) == 0 && (own.st_uid != Replaced.st_uid || own.st_gid != Replaced.st_gid)) {
    if (fchown(Fd, Replaced.st_uid, Replaced.st_gid) != 0 && own.st_gid != Replaced.st_gid)
      (void)fchown(Fd, uid_t(-1), Replaced.st_gid);  // not permitted: the group alone, where it is ours
  }
  return fchmod(Fd, Mode) == 0;
}
