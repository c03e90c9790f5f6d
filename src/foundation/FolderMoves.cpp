#include "foundation/FolderMoves.h"

#include "foundation/FileSystemChanges.h"
#include "foundation/InotifyEvents.h"
#include "foundation/LocalPathAt.h"

#include <QList>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t SelfEvents = IN_MOVE_SELF | IN_DELETE_SELF;
// Watches no handle holds are kept up to a quarter of the user's watches, at most this many, so
// that a folder met again is not watched anew.
constexpr std::size_t ManyWatches = 16384;

std::size_t UnheldWatchesKept() {
  std::size_t userWatches = 8192;
  if (FILE* limit = std::fopen("/proc/sys/fs/inotify/max_user_watches", "re")) {
    if (std::fscanf(limit, "%zu", &userWatches) != 1) userWatches = 8192;
    std::fclose(limit);
  }
  return std::min(ManyWatches, userWatches / 4);
}

bool IdentityOf(int Fd, TFolderIdentity& Identity) {
  struct stat st{};
  if (fstat(Fd, &st) != 0) return false;
  Identity = {st.st_dev, st.st_ino};
  return true;
}

// Whether the folder Name in the folder open as AboveFd still has Identity.
bool StillNamed(int AboveFd, const char* Name, const TFolderIdentity& Identity) {
  struct stat st{};
  return fstatat(AboveFd, Name, &st, AT_SYMLINK_NOFOLLOW) == 0 && TFolderIdentity{st.st_dev, st.st_ino} == Identity;
}

// Whether Path names the folder with Identity; bFollow: also when Path itself is a link to it.
bool FoundAt(const QByteArray& Path, const TFolderIdentity& Identity, bool bFollow) {
  const int fd = OpenLongPath(Path, O_PATH | O_DIRECTORY | (bFollow ? 0 : O_NOFOLLOW));
  if (fd < 0) return false;
  TFolderIdentity found;
  const bool same = IdentityOf(fd, found) && found == Identity;
  close(fd);
  return same;
}

bool KernelSeesEveryChangeOf(int Fd) {
  struct statfs fs{};
  return fstatfs(Fd, &fs) == 0 && KernelSeesEveryChange(static_cast<unsigned long>(fs.f_type));
}

// Where the folder open as Fd is now, as the kernel names it; empty when it has no such path.
QByteArray CurrentPathOf(int Fd) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", Fd);
  QByteArray path(PATH_MAX, Qt::Uninitialized);
  const ssize_t got = readlink(link, path.data(), size_t(path.size()));
  if (got <= 0 || got >= path.size() || path[0] != '/') return {};
  path.truncate(got);
  return path;
}

void (*gBeforeRootWatch)() = nullptr;

std::uint64_t IdentityKey(const TFolderIdentity& Identity) {
  return std::uint64_t(Identity.Device) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(Identity.Inode);
}

}  // namespace

void SetBeforeRootWatchForTests(void (*Seam)()) { gBeforeRootWatch = Seam; }

int TFolderWatch::MovedLevel() const {
  int moved = -1;
  int level = 0;
  int rootLevel = 0;
  for (const TFolderWatch* watch = this; watch; watch = watch->Above.get()) {
    if (watch->Marks.load() != watch->Cleared.load() && !watch->FoundInPlace())
      moved = watch->AboveRoot ? rootLevel : level;
    if (!watch->AboveRoot) rootLevel = level++;
  }
  return moved;
}

bool TFolderWatch::FoundInPlace() const {
  const std::uint32_t marks = Marks.load();
  // The root as given may be a link, the user's choice; below it and above it no link stands for a folder.
  const bool root = !AboveRoot && (!Above || Above->AboveRoot);
  if (!FoundAt(Path, Identity, root)) return false;
  Cleared.store(marks);
  return true;
}

TFolderMoves::TFolderMoves()
    : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      FMounts(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)),
      FUnheldKept(UnheldWatchesKept()),
      FLetGoAt(FUnheldKept),
      FBudget(std::numeric_limits<std::size_t>::max()) {}

TFolderMoves::~TFolderMoves() {
  if (FFd >= 0) close(FFd);
  if (FMounts >= 0) close(FMounts);
}

TFolderWatchPtr TFolderMoves::WatchRoot(int Fd, const TFolderIdentity& Identity, const QByteArray& Root) {
  if (gBeforeRootWatch) gBeforeRootWatch();
  if (FFd < 0 || FMounts < 0 || !KernelSeesEveryChangeOf(Fd)) return nullptr;
  const QByteArray current = CurrentPathOf(Fd);
  if (current.isEmpty()) return nullptr;
  TFolderWatchPtr above;
  if (current != "/" && !(above = WatchFoldersAbove(current))) return nullptr;
  TFolderWatchPtr root = AddWatch(Fd, Identity, Root, false, above);
  // A root moved after it was opened is no longer at its path.
  if (root && !FoundAt(Root, Identity, true)) root->Mark();
  return root;
}

TFolderWatchPtr TFolderMoves::WatchBelow(int Fd, const TFolderIdentity& Identity, int AboveFd,
                                         const TFolderWatchPtr& Above, const QByteArray& Name) {
  if (Identity.Device != Above->Identity.Device && !KernelSeesEveryChangeOf(Fd)) return nullptr;
  QByteArray path = Above->Path;
  if (!path.endsWith('/')) path += '/';
  path += Name;
  // A watch looked up after it was set answers for this open too, whenever it was made; any
  // other watch, new or not, for a move between this open and its setting.
  if (TFolderWatchPtr watched = WatchedAlready(Identity, path, Above)) return watched;
  TFolderWatchPtr watch = AddWatch(Fd, Identity, path, false, Above);
  if (!watch) return nullptr;
  if (!StillNamed(AboveFd, Name.constData(), Identity)) watch->Mark();
  watch->NoteLookedUp();
  return watch;
}

TFolderWatchPtr TFolderMoves::WatchFoldersAbove(const QByteArray& Canonical) {
  int dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  TFolderIdentity identity;
  TFolderWatchPtr above = dir >= 0 && IdentityOf(dir, identity) ? AddWatch(dir, identity, "/", true, nullptr) : nullptr;
  QByteArray path;
  const QList<QByteArray> names = Canonical.split('/');
  for (qsizetype at = 1; above && at + 1 < names.size(); ++at) {
    const QByteArray& name = names[at];
    const int next = openat(dir, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    path += '/' + name;
    const TFolderIdentity aboveIdentity = identity;
    above = next >= 0 && IdentityOf(next, identity) &&
                    (identity.Device == aboveIdentity.Device || KernelSeesEveryChangeOf(next))
                ? AddWatch(next, identity, path, true, above)
                : nullptr;
    if (above && !StillNamed(dir, name.constData(), identity)) above->Mark();
    close(dir);
    dir = next;
  }
  if (dir >= 0) close(dir);
  return above;
}

TFolderWatchPtr TFolderMoves::WatchedAlready(const TFolderIdentity& Identity, const QByteArray& Path,
                                             const TFolderWatchPtr& Above) {
  const std::lock_guard lock(FGuard);
  TFolderWatchPtr watch = FindWatch(Identity, Path, Above);
  return watch && watch->WasLookedUp() ? watch : nullptr;
}

TFolderWatchPtr TFolderMoves::FindWatch(const TFolderIdentity& Identity, const QByteArray& Path,
                                        const TFolderWatchPtr& Above) const {
  if (const auto id = FIds.find(IdentityKey(Identity)); id != FIds.end())
    if (const auto watched = FWatches.find(id->second); watched != FWatches.end())
      for (const TFolderWatchPtr& watch : watched->second)
        if (watch->Identity == Identity && watch->Above == Above && watch->Path == Path) return watch;
  return nullptr;
}

TFolderWatchPtr TFolderMoves::AddWatch(int Fd, const TFolderIdentity& Identity, const QByteArray& Path,
                                       bool bAboveRoot, const TFolderWatchPtr& Above) {
  {
    const std::lock_guard lock(FGuard);
    // A folder watched at its place already: its watch has seen every move since it was set.
    if (TFolderWatchPtr watch = FindWatch(Identity, Path, Above)) return watch;
    if (FBudget == 0) return nullptr;
    --FBudget;
  }
  char proc[32];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", Fd);
  const int id = inotify_add_watch(FFd, proc, SelfEvents | IN_ONLYDIR);
  if (id < 0) return nullptr;
  auto watch = std::make_shared<const TFolderWatch>(id, Identity, Path, bAboveRoot, Above);
  const std::lock_guard lock(FGuard);
  LetGoOfUnheld();
  FWatches[id].push_back(watch);
  FIds[IdentityKey(Identity)] = id;
  return watch;
}

int TFolderMoves::OpenMountTable() {
  const std::lock_guard lock(FGuard);
  // A change before the open is told by the table opened with this object, whichever thread asks first.
  pollfd table{FMounts, POLLPRI, 0};
  if (poll(&table, 1, 0) > 0 && (table.revents & (POLLPRI | POLLERR))) ++FMountChanges;
  return open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
}

bool TFolderMoves::EventsWaiting(int MountTable) {
  pollfd queues[2] = {{FFd, POLLIN, 0}, {MountTable, POLLPRI, 0}};
  if (MountTable < 0) return true;
  poll(queues, 2, 0);
  if (queues[1].revents & (POLLPRI | POLLERR)) ++FMountChanges;
  // A ReadEvents that has read a move counts until it has marked it.
  return queues[0].revents != 0 || FReading > 0 || FMountChanges != FMountChangesRead;
}

bool TFolderMoves::ReadEvents() {
  ++FReading;
  struct Done {
    std::atomic<int>& Reading;
    ~Done() { --Reading; }
  } done{FReading};
  const std::lock_guard lock(FGuard);
  // A read that fails may have lost moves, as an overflow does: every folder is looked up again.
  if (FFd >= 0 && ReadInotifyEvents(FFd, std::numeric_limits<int>::max(), [this](const TInotifyEvent& event) {
        if (event.Overflow) MarkAllMoved();
        else if (event.Mask & (SelfEvents | IN_UNMOUNT | IN_IGNORED)) MarkMoved(event.Wd);
        if (event.Mask & IN_IGNORED) FWatches.erase(event.Wd);
      }) != 0)
    MarkAllMoved();
  const std::uint64_t mountChanges = FMountChanges;
  return FMountChangesRead.exchange(mountChanges) != mountChanges;
}

void TFolderMoves::LimitWatches(std::size_t Count) {
  const std::lock_guard lock(FGuard);
  FBudget = Count;
}

void TFolderMoves::MarkMoved(int Id) {
  const auto watched = FWatches.find(Id);
  if (watched == FWatches.end()) return;
  for (const TFolderWatchPtr& watch : watched->second) watch->Mark();
}

void TFolderMoves::MarkAllMoved() {
  for (const auto& [id, watches] : FWatches)
    for (const TFolderWatchPtr& watch : watches) watch->Mark();
}

void TFolderMoves::LetGoOfUnheld() {
  if (FWatches.size() < FLetGoAt) return;
  for (auto watched = FWatches.begin(); watched != FWatches.end();) {
    auto& watches = watched->second;
    // Held by this table alone: no handle, no watch below, no caller has it.
    std::erase_if(watches, [](const TFolderWatchPtr& w) { return w.use_count() == 1; });
    if (!watches.empty()) {
      ++watched;
      continue;
    }
    inotify_rm_watch(FFd, watched->first);  // its IN_IGNORED then finds no watch
    watched = FWatches.erase(watched);
  }
  std::erase_if(FIds, [this](const auto& id) { return !FWatches.contains(id.second); });
  FLetGoAt = 2 * FWatches.size() + FUnheldKept;
}
