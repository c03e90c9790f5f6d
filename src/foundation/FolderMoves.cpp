#include "foundation/FolderMoves.h"

#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t SelfEvents = IN_MOVE_SELF | IN_DELETE_SELF;
constexpr std::size_t FewWatches = 64;

// Whether the folder Name in the folder open as AboveFd still has Identity.
bool InPlace(int AboveFd, const QByteArray& Name, const TFolderIdentity& Identity) {
  struct stat st{};
  return fstatat(AboveFd, Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         TFolderIdentity{st.st_dev, st.st_ino} == Identity;
}

}  // namespace

int TFolderWatch::MovedLevel() const {
  int moved = -1;
  int level = 0;
  for (const TFolderWatch* watch = this; watch; watch = watch->Above.get(), ++level)
    if (watch->Moved) moved = level;
  return moved;
}

TFolderMoves::TFolderMoves() : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

TFolderMoves::~TFolderMoves() {
  if (FFd >= 0) close(FFd);
}

TFolderWatchPtr TFolderMoves::Watch(int Fd, const TFolderIdentity& Identity, int AboveFd, const TFolderWatchPtr& Above,
                                    const QByteArray& Name) {
  if (FFd < 0 || (Above && Above->Instance != FInstance)) return nullptr;
  LetGoOfUnheld();
  const QByteArray path = "/proc/self/fd/" + QByteArray::number(Fd);
  const int id = inotify_add_watch(FFd, path.constData(), SelfEvents | IN_ONLYDIR);
  if (id < 0) return nullptr;
  auto watch = std::make_shared<const TFolderWatch>(id, FInstance, Above);
  FWatches[id].push_back(watch);
  if (Above && !InPlace(AboveFd, Name, Identity)) watch->Moved = true;
  return watch;
}

bool TFolderMoves::EventsWaiting() const {
  // A TakeEvents that has read a move counts until it has marked it.
  pollfd queue{FFd, POLLIN, 0};
  return poll(&queue, 1, 0) != 0 || FTaking > 0;
}

void TFolderMoves::TakeEvents() {
  if (FFd < 0) return;
  ++FTaking;
  struct Done {
    std::atomic<int>& Taking;
    ~Done() { --Taking; }
  } done{FTaking};
  alignas(inotify_event) char events[4096];
  ssize_t got;
  while ((got = read(FFd, events, sizeof events)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      at += ssize_t(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) MarkAllMoved();
      else if (event->mask & (SelfEvents | IN_UNMOUNT | IN_IGNORED)) MarkMoved(event->wd);
      if (event->mask & IN_IGNORED) FWatches.erase(event->wd);
    }
  }
}

void TFolderMoves::Restart() {
  if (FFd >= 0) close(FFd);
  FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ++FInstance;
  FWatches.clear();
  FLetGoAt = FewWatches;
}

void TFolderMoves::MarkMoved(int Id) {
  const auto watched = FWatches.find(Id);
  if (watched == FWatches.end()) return;
  for (const auto& watch : watched->second)
    if (const TFolderWatchPtr held = watch.lock()) held->Moved = true;
}

void TFolderMoves::MarkAllMoved() {
  for (const auto& [id, watches] : FWatches) MarkMoved(id);
}

void TFolderMoves::LetGoOfUnheld() {
  if (FWatches.size() < FLetGoAt) return;
  for (auto watched = FWatches.begin(); watched != FWatches.end();) {
    auto& watches = watched->second;
    watches.erase(std::remove_if(watches.begin(), watches.end(), [](const auto& w) { return w.expired(); }),
                  watches.end());
    if (!watches.empty()) {
      ++watched;
      continue;
    }
    inotify_rm_watch(FFd, watched->first);  // its IN_IGNORED then finds no watch
    watched = FWatches.erase(watched);
  }
  FLetGoAt = 2 * FWatches.size() + FewWatches;
}
