#include "foundation/InotifyWatcher.h"

#include "foundation/FileNameCodec.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/InotifyEvents.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDirectoryMonitor, "forvik.monitor")

namespace {

std::atomic<int> gWatchLimitForTests{0};

// Enough reads for one batch; a steady flood is delivered in several batches.
constexpr int MaxReadsPerBatch = 16;
// How long a move's second half may lag behind its first half.
constexpr int MovePartnerWaitMs = 10;

QString OpenFailure(const QString& Directory, int ErrorCode) {
  return QStringLiteral("Could not open directory \"%1\"\r\nError code: %2").arg(Directory).arg(ErrorCode);
}

const QString ReadFailure = QStringLiteral("ReadDirectoryChanges call failed.");

QString RootGone(const QString& Directory) {
  return QStringLiteral("The watched folder \"%1\" was removed, moved or unmounted").arg(Directory);
}

QString ChangesDropped(const QString& Directory) {
  return QStringLiteral("Too many changes at once in \"%1\": the system dropped some").arg(Directory);
}

QString JoinRel(const QString& Dir, const QString& Name) {
  return Dir.isEmpty() ? Name : Dir + QLatin1Char('/') + Name;
}

bool IsAtOrBelow(const QString& Path, const QString& Dir) {
  return Path.size() >= Dir.size() && Path.startsWith(Dir) &&
         (Path.size() == Dir.size() || Path.at(Dir.size()) == QLatin1Char('/'));
}

}  // namespace

void SetInotifyWatchLimitForTests(int Limit) { gWatchLimitForTests = Limit; }

TInotifyWatcher::TInotifyWatcher(const QString& Directory, DWORD Filter, bool WatchSubTree)
    : FDirectory(Directory), FFilter(Filter), FWatchSubTree(WatchSubTree) {
  // Names are always watched: they keep the watches right even when they are not reported.
  FMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
          IN_EXCL_UNLINK;
  if (Filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) FMask |= IN_MODIFY;
  if (Filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION |
                FILE_NOTIFY_CHANGE_SECURITY))
    FMask |= IN_ATTRIB;

  FHandle = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FHandle < 0) throw EDirWatchError(OpenFailure(Directory, errno));
  FRootWd = AddWatch(QString());
  if (FRootWd < 0) {
    const int error = errno;
    close(FHandle);
    throw EDirWatchError(OpenFailure(Directory, error));
  }
  FPaths.emplace(FRootWd, QString());
  WatchSubdirectories();
  if (!FFailure.isEmpty()) {
    close(FHandle);
    throw EDirWatchError(FFailure);
  }
}

TInotifyWatcher::~TInotifyWatcher() { close(FHandle); }

QString TInotifyWatcher::FullPath(const QString& RelPath) const {
  if (RelPath.isEmpty()) return FDirectory;
  return FDirectory.endsWith(QLatin1Char('/')) ? FDirectory + RelPath : FDirectory + QLatin1Char('/') + RelPath;
}

// Returns the watch descriptor, or -1 with errno set. The root may be a link to a directory;
// below it links are never followed.
int TInotifyWatcher::AddWatch(const QString& RelPath) {
  const std::uint32_t mask = RelPath.isEmpty() ? FMask : FMask | IN_DONT_FOLLOW;
  const int wd = inotify_add_watch(FHandle, EncodeFileName(FullPath(RelPath)).constData(), mask);
  if (wd < 0) return -1;
  const int limit = gWatchLimitForTests.load();
  if (limit > 0 && !FPaths.contains(wd) && FPaths.size() >= std::size_t(limit)) {
    inotify_rm_watch(FHandle, wd);
    errno = ENOSPC;
    return -1;
  }
  return wd;
}

// Watches RelPath and every directory below it. With BackFill, each entry found is reported as
// created: it may have appeared before the watch that would have reported it.
void TInotifyWatcher::WatchTree(const QString& RelPath, TFileNotifyBatch* BackFill) {
  std::vector<QString> pending{RelPath};
  while (!pending.empty()) {
    const QString dir = std::move(pending.back());
    pending.pop_back();
    const int wd = AddWatch(dir);
    if (wd < 0) {
      if (errno == ENOSPC) {
        Fail(OpenFailure(FullPath(dir), ENOSPC));
        return;
      }
      // Gone again, replaced by a file or a link, or not readable: nothing to watch there.
      if (errno == EACCES) qCWarning(lcDirectoryMonitor) << "Cannot watch" << FullPath(dir) << ": access denied";
      continue;
    }
    const auto [it, inserted] = FPaths.try_emplace(wd, dir);
    if (!inserted) {
      const bool listedBefore = it->second == dir;
      it->second = dir;
      // Watched and listed before: everything since then has been reported by its watch.
      if (listedBefore && BackFill) continue;
    }
    std::vector<QString> subDirs;
    ListInto(dir, BackFill, subDirs);
    pending.insert(pending.end(), subDirs.rbegin(), subDirs.rend());
  }
}

// The root's subtree, without reporting anything; stops at the first failure.
void TInotifyWatcher::WatchSubdirectories() {
  if (!FWatchSubTree) return;
  std::vector<QString> subDirs;
  ListInto(QString(), nullptr, subDirs);
  for (const QString& dir : subDirs) {
    if (!FFailure.isEmpty()) return;
    WatchTree(dir, nullptr);
  }
}

void TInotifyWatcher::ListInto(const QString& RelPath, TFileNotifyBatch* BackFill, std::vector<QString>& SubDirs) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (RelPath.isEmpty() ? 0 : O_NOFOLLOW);
  const int fd = open(EncodeFileName(FullPath(RelPath)).constData(), flags);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      isDir = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    const QString child = JoinRel(RelPath, DecodeFileName(name, qsizetype(strlen(name))));
    if (BackFill) Emit(*BackFill, FILE_ACTION_ADDED, child, isDir);
    if (isDir && FWatchSubTree) SubDirs.push_back(child);
  }
  closedir(dir);
}

void TInotifyWatcher::RenameSubtree(const QString& From, const QString& To) {
  for (auto& [wd, path] : FPaths)
    if (IsAtOrBelow(path, From)) path = To + path.mid(From.size());
}

// A folder renamed or moved onto an empty folder replaces it with no event of the replaced one's
// own but its watch's end: a watched folder at the new name is reported gone before the new one comes.
void TInotifyWatcher::ReportReplacedFolder(const QString& RelPath, TFileNotifyBatch& Batch) {
  if (std::ranges::any_of(FPaths, [&](const auto& Watched) { return Watched.second == RelPath; }))
    Emit(Batch, FILE_ACTION_REMOVED, RelPath, true);
}

void TInotifyWatcher::UnwatchSubtree(const QString& RelPath) {
  for (auto it = FPaths.begin(); it != FPaths.end();) {
    if (IsAtOrBelow(it->second, RelPath)) {
      inotify_rm_watch(FHandle, it->first);
      it = FPaths.erase(it);
    } else {
      ++it;
    }
  }
}

void TInotifyWatcher::Fail(const QString& Message) {
  if (FFailure.isEmpty()) FFailure = Message;
}

void TInotifyWatcher::RaiseIfBroken() const {
  if (!FFailure.isEmpty()) throw EDirWatchError(FFailure);
}

// Reads what is queued, after waiting up to TimeoutMs for something to arrive. Returns whether the
// system dropped changes.
bool TInotifyWatcher::ReadEvents(std::vector<TEvent>& Events, int TimeoutMs) {
  if (TimeoutMs > 0) {
    pollfd pfd{FHandle, POLLIN, 0};
    if (poll(&pfd, 1, TimeoutMs) <= 0) return false;
  }
  bool dropped = false;
  const int error = ReadInotifyEvents(FHandle, MaxReadsPerBatch, [&](const TInotifyEvent& event) {
    if (event.Overflow) dropped = true;
    else
      Events.push_back({event.Wd, event.Mask, event.Cookie,
                        DecodeFileName(event.Name.data(), qsizetype(event.Name.size())), false});
  });
  if (error != 0) {
    Fail(ReadFailure);
    qCWarning(lcDirectoryMonitor) << "Reading the changes of" << FDirectory << "failed:" << strerror(error);
  }
  return dropped;
}

TInotifyWatcher::TReadResult TInotifyWatcher::ReadChanges(TFileNotifyBatch& Batch) {
  FLastAction.clear();
  std::vector<TEvent> events;
  bool dropped = ReadEvents(events, 0);
  // A rename's two halves may straddle a read: give the second one a moment.
  if (!dropped && !events.empty() && (events.back().Mask & IN_MOVED_FROM))
    dropped = ReadEvents(events, MovePartnerWaitMs);

  if (dropped) {
    // What was lost cannot be told: watching stops, and the tree is listed instead.
    qCWarning(lcDirectoryMonitor) << "Too many changes at once in" << FDirectory
                                  << "- the system dropped some; none of this batch is reported";
    Batch.clear();
    Fail(ChangesDropped(FDirectory));
    return TReadResult::Overflow;
  }
  Translate(events, Batch);
  return TReadResult::Changes;
}

void TInotifyWatcher::Translate(std::vector<TEvent>& Events, TFileNotifyBatch& Batch) {
  for (std::size_t i = 0; i < Events.size(); ++i) {
    const TEvent& event = Events[i];
    if (event.Consumed) continue;
    if (event.Wd == FRootWd && (event.Mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))) {
      Fail(RootGone(FDirectory));
      qCWarning(lcDirectoryMonitor) << "Watched directory" << FDirectory << "was removed, moved or unmounted";
      return;
    }
    if (event.Mask & IN_IGNORED) {
      FPaths.erase(event.Wd);
      continue;
    }
    const auto dir = FPaths.find(event.Wd);
    if (dir == FPaths.end() || event.Name.isEmpty()) continue;  // a directory's own events come from its parent
    const QString path = JoinRel(dir->second, event.Name);
    const bool isDir = (event.Mask & IN_ISDIR) != 0;
    if (event.Mask & IN_CREATE) {
      Emit(Batch, FILE_ACTION_ADDED, path, isDir);
      if (isDir && FWatchSubTree) WatchTree(path, &Batch);
    } else if (event.Mask & IN_DELETE) {
      Emit(Batch, FILE_ACTION_REMOVED, path, isDir);
    } else if (event.Mask & IN_MOVED_FROM) {
      TranslateMove(Events, i, Batch);
    } else if (event.Mask & IN_MOVED_TO) {
      // Moved in from outside. Its contents are reported too: entries made in it before its
      // watch exists could not be told from those it brought along.
      if (isDir) ReportReplacedFolder(path, Batch);
      Emit(Batch, FILE_ACTION_ADDED, path, isDir);
      if (isDir && FWatchSubTree) WatchTree(path, &Batch);
    } else if (event.Mask & (IN_MODIFY | IN_ATTRIB)) {
      Emit(Batch, FILE_ACTION_MODIFIED, path, isDir);
    }
  }
}

void TInotifyWatcher::TranslateMove(std::vector<TEvent>& Events, std::size_t Index, TFileNotifyBatch& Batch) {
  const TEvent& from = Events[Index];
  const QString fromPath = JoinRel(FPaths.at(from.Wd), from.Name);
  const bool isDir = (from.Mask & IN_ISDIR) != 0;
  for (std::size_t j = Index + 1; j < Events.size(); ++j) {
    TEvent& to = Events[j];
    if (to.Consumed || !(to.Mask & IN_MOVED_TO) || to.Cookie != from.Cookie) continue;
    to.Consumed = true;
    const auto toDir = FPaths.find(to.Wd);
    if (toDir == FPaths.end()) break;
    const QString toPath = JoinRel(toDir->second, to.Name);
    // The decoder lists a rename's old name in the new name's folder, and holds it until the new
    // name comes: only a rename within one folder, between two names that are reported, may be
    // sent as a rename.
    const bool asRename = to.Wd == from.Wd && !IsForvikTempName(from.Name) && !IsForvikTempName(to.Name);
    if (isDir) ReportReplacedFolder(toPath, Batch);
    Emit(Batch, asRename ? FILE_ACTION_RENAMED_OLD_NAME : FILE_ACTION_REMOVED, fromPath, isDir);
    Emit(Batch, asRename ? FILE_ACTION_RENAMED_NEW_NAME : FILE_ACTION_ADDED, toPath, isDir);
    if (isDir && FWatchSubTree) RenameSubtree(fromPath, toPath);
    return;
  }
  // Moved out of the tree (or out of sight): its watches go.
  Emit(Batch, FILE_ACTION_REMOVED, fromPath, isDir);
  if (isDir) UnwatchSubtree(fromPath);
}

// Appends one record when the filter asks for it. A record equal to the last one of the same path
// in this batch adds nothing (the decoder inspects each entry once, after the batch) and is left out.
// Forvik's temporary files are no entries of the tree: a rename of one into place reports only the
// new name.
void TInotifyWatcher::Emit(TFileNotifyBatch& Batch, DWORD Action, const QString& RelPath, bool IsDir) {
  if (Action != FILE_ACTION_MODIFIED &&
      !(FFilter & (IsDir ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)))
    return;
  if (IsForvikTempName(RelPath.mid(RelPath.lastIndexOf(QLatin1Char('/')) + 1))) return;
  DWORD& last = FLastAction[RelPath];
  if (last == Action) return;
  last = Action;
  Batch.push_back({Action, RelPath});
}
