/*
 * Collects, under one mutex, the file systems and folders a command has touched until
 * SyncWrittenFileSystems flushes and forgets them. For each device one duplicated descriptor is
 * held open, so the flush does not depend on the caller's file staying open.
 */
#include "foundation/WrittenFileSystems.h"

#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TCommandWrites {
  std::mutex Guard;
  std::map<dev_t, int> FileSystems;  // device -> a descriptor on it, for syncfs
  QSet<std::uint64_t> Folders;
};

TCommandWrites& Writes() {
  static TCommandWrites writes;
  return writes;
}

}  // namespace

void NoteWrittenFileSystem(int Fd) {
  struct stat st{};
  if (fstat(Fd, &st) == 0) NoteWrittenFileSystem(Fd, st.st_dev);
}

void NoteWrittenFileSystem(int Fd, dev_t Device) {
  TCommandWrites& writes = Writes();
  std::lock_guard guard(writes.Guard);
  if (writes.FileSystems.count(Device)) return;
  // The duplicate belongs to the map; SyncWrittenFileSystems closes it after the flush.
  const int kept = fcntl(Fd, F_DUPFD_CLOEXEC, 0);
  if (kept >= 0) writes.FileSystems.emplace(Device, kept);
}

bool SyncWrittenFileSystems(int& Error) {
  // The map is swapped out under the lock and flushed outside it, so other threads need not wait
  // for a slow disk to note their writes.
  std::map<dev_t, int> fileSystems;
  {
    TCommandWrites& writes = Writes();
    std::lock_guard guard(writes.Guard);
    fileSystems.swap(writes.FileSystems);
    writes.Folders.clear();
  }
  Error = 0;
  for (const auto& [device, fd] : fileSystems) {
    // The loop goes on after a failure, so the remaining file systems are still flushed and each
    // descriptor is closed; the first errno is kept.
    if (syncfs(fd) != 0 && !Error) Error = errno;
    close(fd);
  }
  return Error == 0;
}

int WrittenFileSystemCount() {
  TCommandWrites& writes = Writes();
  std::lock_guard guard(writes.Guard);
  return int(writes.FileSystems.size());
}

void NoteFolderMadeByCommand(std::uint64_t Folder) {
  TCommandWrites& writes = Writes();
  std::lock_guard guard(writes.Guard);
  writes.Folders.insert(Folder);
}

bool FirstCopyIntoFolder(std::uint64_t Folder) {
  TCommandWrites& writes = Writes();
  std::lock_guard guard(writes.Guard);
  if (writes.Folders.contains(Folder)) return false;
  writes.Folders.insert(Folder);
  return true;
}
