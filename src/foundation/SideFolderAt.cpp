#include "foundation/SideFolderAt.h"

#include "foundation/FailureCause.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FolderHandles.h"
#include "foundation/LocalPathAt.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The next name of Path from At on (empty at its end), with At moved past it.
QByteArrayView NextName(QByteArrayView Path, qsizetype& At) {
  while (At < Path.size() && Path[At] == '/') ++At;
  const qsizetype start = At;
  while (At < Path.size() && Path[At] != '/') ++At;
  return Path.sliced(start, At - start);
}

// False (errno ChangedSinceComparison) when Fd is not the folder listed under Key. Identity:
// Fd's, when known; bKnown asks for it also where nothing was listed.
bool IsListedFolder(int Fd, TFolderKey Key, bool bKnown, TFolderIdentity& Identity) {
  const std::optional<TFolderIdentity> listed = ListedFolderIdentity(Key);
  Identity = {};
  if (!listed && !bKnown) return true;
  struct stat st{};
  if (fstat(Fd, &st) != 0) return false;
  Identity = {st.st_dev, st.st_ino};
  if (!listed || Identity == *listed) return true;
  return FailWith(ChangedSinceComparison);
}

// Path without its last Count names: a folder on its way.
QByteArray WithoutLastNames(QByteArray Path, std::size_t Count) {
  for (;; --Count) {
    while (Path.size() > 1 && Path.endsWith('/')) Path.chop(1);
    if (Count == 0) return Path;
    Path.truncate(std::max<qsizetype>(Path.lastIndexOf('/'), 1));
  }
}

// False, failed with MovedDuringRun, the folder noted.
bool Moved(const QByteArray& Folder) {
  NoteMovedFolder(DecodeFileName(Folder));
  return FailWith(MovedDuringRun);
}

// The folder Name in the folder open as Dir, never through a link (errno ELOOP).
int OpenLevel(int Dir, const QByteArray& Name) {
  const int next = openat(Dir, Name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (next >= 0) return next;
  // O_PATH | O_NOFOLLOW opens a link itself, which O_DIRECTORY then refuses.
  struct stat st{};
  const int error = errno;
  errno = fstatat(Dir, Name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? ELOOP : error;
  return -1;
}

// False: a level from First on that was listed or made is no longer there, so someone else moved
// or removed it (errno MovedDuringRun, the nearest to the root noted); else errno stays ENOENT.
bool MissingListedFolder(const QByteArray& Path, const std::vector<TFolderKey>& Keys, std::size_t First) {
  for (std::size_t level = First; level < Keys.size(); ++level)
    if (ListedFolderIdentity(Keys[level])) return Moved(WithoutLastNames(Path, Keys.size() - level));
  errno = ENOENT;
  return false;
}

void CloseKeepingErrno(int Fd) {
  const int saved = errno;
  close(Fd);
  errno = saved;
}

}  // namespace

TSideFolderAt::~TSideFolderAt() {
  if (FOwned) close(FDir);
}

bool TSideFolderAt::Open(const QByteArray& Root, const QByteArray& Path) { return OpenReadingMoves(Root, Path, true); }

bool TSideFolderAt::OpenLeavingMovesUnread(const QByteArray& Root, const QByteArray& Path) {
  return OpenReadingMoves(Root, Path, false);
}

bool TSideFolderAt::OpenReadingMoves(const QByteArray& Root, const QByteArray& Path, bool bReadMoves) {
  FPath = Path;
  qsizetype rootAt = 0, pathAt = 0;
  bool below = !Root.isEmpty();
  for (QByteArrayView name; below && !(name = NextName(Root, rootAt)).isEmpty();)
    below = NextName(Path, pathAt) == name;
  std::vector<QByteArrayView> names;
  for (QByteArrayView name; below && !(name = NextName(Path, pathAt)).isEmpty();) names.push_back(name);
  if (names.empty()) return OpenParentAsNamed(Path);
  FName = names.back().toByteArray();
  names.pop_back();
  return OpenBelow(Root, names, bReadMoves);
}

bool TSideFolderAt::OpenBelow(const QByteArray& Root, const std::vector<QByteArrayView>& Names, bool bReadMoves) {
  TFolderHandles* kept = ThreadFolderHandles();
  std::vector<TFolderKey> keys(Names.size() + 1, TFolderKey::Of(Root));
  for (std::size_t level = 1; level < keys.size(); ++level) {
    keys[level] = keys[level - 1];
    keys[level].Append(Names[level - 1]);
  }
  // The folders moved until now are marked before any handle is taken.
  if (kept && bReadMoves) kept->ReadMoves();
  FWatched = nullptr;
  // The deepest folder kept, then the levels below it; without kept handles, from the root.
  std::size_t done = kept ? keys.size() : 0;
  TFolderHandlePtr held;
  while (done > 0 && !(held = kept->Find(keys[done - 1]))) --done;
  // The deepest watched folder answers for those above it and for those opened below it by name.
  const auto watchedAt = [&](std::size_t Level) {
    FWatched = held->Watch;
    FLevelsBelowWatched = keys.size() - 1 - Level;
  };
  if (held) watchedAt(done - 1);
  int dir = held ? held->Fd : -1;
  TFolderIdentity identity = held ? held->Identity : TFolderIdentity{};
  for (; done < keys.size(); ++done) {
    const QByteArray name = done == 0 ? Root : Names[done - 1].toByteArray();
    const int next = done == 0 ? OpenLongPath(Root, O_PATH | O_DIRECTORY) : OpenLevel(dir, name);
    if (!kept && dir >= 0) CloseKeepingErrno(dir);
    if (next < 0 && errno == ENOENT) return MissingListedFolder(FPath, keys, done);
    if (next < 0) return false;
    if (!IsListedFolder(next, keys[done], kept != nullptr, identity)) {
      CloseKeepingErrno(next);
      return false;
    }
    dir = next;
    if (kept) {
      held = kept->Keep(keys[done], next, identity, held.get(), name);
      dir = held->Fd;
      if (held->Watch) watchedAt(done);
    }
  }
  UseFolder(dir, keys.back(), identity, !kept);
  FHeld = std::move(held);
  return NoneMovedOnTheWay();
}

void TSideFolderAt::UseFolder(int Fd, TFolderKey Key, const TFolderIdentity& Identity, bool Owned) {
  FDir = Fd;
  FOwned = Owned;
  FFolderKey = Key;
  FDevice = Identity.Device;
}

bool TSideFolderAt::OpenParentAsNamed(const QByteArray& Path) {
  QByteArray path = Path;
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
  FName = path.mid(slash + 1);
  const int dir = OpenLongPath(folder, O_PATH | O_DIRECTORY);
  if (dir < 0) return false;
  UseFolder(dir, TFolderKey::Of(folder), {}, true);
  return true;
}

TFolderKey TSideFolderAt::Key() const {
  TFolderKey key = FFolderKey;
  key.Append(FName);
  return key;
}

void TSideFolderAt::NoteFolderMade() const {
  struct stat st{};
  if (fstatat(FDir, FName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
    NoteListedFolder(Key(), {st.st_dev, st.st_ino});
}

bool TSideFolderAt::NoneMovedOnTheWay() const {
  const int moved = FWatched ? FWatched->MovedLevel() : -1;
  return moved < 0 || Moved(WithoutLastNames(FPath, FLevelsBelowWatched + std::size_t(moved) + 1));
}

bool TSideFolderAt::Failed() const {
  if (errno != ENOENT || FDir < 0) return false;
  if (ListedFolderIdentity(Key())) return Moved(WithoutLastNames(FPath, 0));
  struct stat st{};
  if (fstat(FDir, &st) == 0 && st.st_nlink == 0) return Moved(WithoutLastNames(FPath, 1));
  errno = ENOENT;
  return false;
}

QString SideFolderRefusal(int Error) {
  if (OwnCauseOf(Error) == ChangedSinceComparison) return QStringLiteral("changed since the comparison");
  if (Error == ELOOP) return QStringLiteral("runs through a symbolic link");
  return QString();
}
