/*
 * Creates a folder without group and other write, then adds back the withheld bits that the umask
 * permits.
 */
#include "foundation/FolderModes.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool MakeFolderLike(int Dir, const char* Name, mode_t Mode) {
  const mode_t held = Mode & (S_IWGRP | S_IWOTH);
  if (mkdirat(Dir, Name, Mode & 07777 & ~held) != 0) return false;
  // Mode 0777 under umask 002 holds 022 and allows 020: without a default ACL, 0755 becomes 0775.
  const mode_t allowed = held ? held & ~ProcessUmask() : 0;
  if (allowed == 0) return true;
  // The folder stands; bits that cannot come back leave it narrower, never wider.
  const int fd = openat(Dir, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st{};
  // Building on the bits read back keeps an inherited set-group-ID bit.
  if (fstat(fd, &st) == 0 && (allowed & ~st.st_mode) != 0) (void)fchmod(fd, (st.st_mode & 07777) | allowed);
  close(fd);
  return true;
}

mode_t ProcessUmask() {
  char status[4096];
  // umask() tells the mask only by replacing it, which would disturb other threads creating files.
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd < 0 ? -1 : read(fd, status, sizeof status - 1);
  if (fd >= 0) close(fd);
  if (got <= 0) return 022;
  status[got] = '\0';
  const char* line = std::strstr(status, "\nUmask:");
  unsigned mask = 0;
  return line && std::sscanf(line + 7, "%o", &mask) == 1 ? mode_t(mask & 0777) : mode_t(022);
}
