#pragma once
// Whether kept folders (FolderHandles.h) are still where they were kept. One inotify instance,
// for the life of this object, watches each of them for its own move or removal (IN_MOVE_SELF,
// IN_DELETE_SELF); the kernel queues the event as the other program's rename returns, so reading
// the queue before a change (ReadEvents) marks every folder moved until then, and the change
// that reads it after a move never goes through the moved folder's handle unasked.
// - A folder is watched through its open handle, below the watch of the folder it was opened in,
//   and then looked up in its place once more: one moved before its watch was set is marked too.
//   A side's root is watched below the folders above it up to "/", each watched the same way, and
//   is looked up by its path once more after its watch is set. A watch stands for its folder and
//   every folder above it.
// - A mark is a hint, checked before it fails anything (TFolderWatch::MovedLevel): the marked
//   folder looked up by its path is still the folder watched (moved away and back, marked by an
//   overflow of the queue, moved through another mount of it) goes on unmarked.
// - Where a watch cannot be set there is none: no room for one (the system's limit, or the
//   budget LimitWatches sets), a file system whose changes this kernel does not see
//   (FileSystemChanges.h, asked of the root and of each folder on another device than its
//   parent), a root whose folders above cannot be watched.
// - A change of the mount table (/proc/self/mountinfo, each thread's own, asked in the same poll)
//   is told by ReadEvents: a kept handle may then stand for a folder hidden or detached.
// - A watch lives as long as a handle or a watch below holds it, and is kept for a folder met
//   again; those held by none are let go once there are many (a quarter of the user's watches). Forvik's own renames and removals mark their folders
//   like anyone's; the folders under a name Forvik gave find their place by their path.
// Any thread.

#include "foundation/ListedFolders.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct TFolderWatch {
  TFolderWatch(int Id, const TFolderIdentity& Identity, QByteArray Path, bool bAboveRoot,
               std::shared_ptr<const TFolderWatch> Above)
      : Id(Id), Identity(Identity), Path(std::move(Path)), AboveRoot(bAboveRoot), Above(std::move(Above)) {}
  // How many levels above this folder lies the highest one moved (0: this one; a folder above the
  // side's root counts as the root), or -1 while every folder up to "/" is in place. A marked
  // folder is looked up by its path first.
  int MovedLevel() const;
  void Mark() const { ++Marks; }
  // The folder was looked up by its name once the watch was set (marked if it was not there):
  // from then on the watch answers for every open of it, also one made before it was set.
  void NoteLookedUp() const { LookedUp = true; }
  bool WasLookedUp() const { return LookedUp; }

  const int Id;
  const TFolderIdentity Identity;
  const QByteArray Path;  // the side's root as given and the names below it; "/..." above the root
  const bool AboveRoot;
  const std::shared_ptr<const TFolderWatch> Above;  // none for "/"

 private:
  // Whether the folder is at its path still, its marks until now then cleared.
  bool FoundInPlace() const;
  mutable std::atomic<std::uint32_t> Marks{0};
  mutable std::atomic<std::uint32_t> Cleared{0};  // Marks when last found in place
  mutable std::atomic<bool> LookedUp{false};
};
using TFolderWatchPtr = std::shared_ptr<const TFolderWatch>;

// Tests: Seam runs as a side's root opened is about to be watched (nullptr: nothing).
void SetBeforeRootWatchForTests(void (*Seam)());

class TFolderMoves {
 public:
  TFolderMoves();
  ~TFolderMoves();
  TFolderMoves(const TFolderMoves&) = delete;
  TFolderMoves& operator=(const TFolderMoves&) = delete;

  // The watch of the side's root Root, open as Fd with Identity; nullptr where none can be set.
  TFolderWatchPtr WatchRoot(int Fd, const TFolderIdentity& Identity, const QByteArray& Root);
  // The watch of the folder open as Fd with Identity, opened as Name in the folder open as
  // AboveFd and watched by Above; nullptr where none can be set.
  TFolderWatchPtr WatchBelow(int Fd, const TFolderIdentity& Identity, int AboveFd, const TFolderWatchPtr& Above,
                             const QByteArray& Name);
  // The mount table for one thread's polls (EventsWaiting): each poll that sees a change takes it
  // off its own descriptor. Closed by the caller.
  int OpenMountTable();
  // Whether a move or a mount change may be queued or being marked: false only when every one
  // until now is read. MountTable: this thread's (OpenMountTable). One system call.
  bool EventsWaiting(int MountTable);
  // Marks the folders moved or removed since the last call; true when the mount table changed.
  bool ReadEvents();
  // At most Count more watches are set from now on.
  void LimitWatches(std::size_t Count);

 private:
  // The watch set already on the folder with Identity at Path below Above and looked up since, or none.
  TFolderWatchPtr WatchedAlready(const TFolderIdentity& Identity, const QByteArray& Path, const TFolderWatchPtr& Above);
  // WatchedAlready with FGuard held.
  TFolderWatchPtr FindWatch(const TFolderIdentity& Identity, const QByteArray& Path, const TFolderWatchPtr& Above) const;
  // The watch of the folder open as Fd, or of the one already watched at Path.
  TFolderWatchPtr AddWatch(int Fd, const TFolderIdentity& Identity, const QByteArray& Path, bool bAboveRoot,
                           const TFolderWatchPtr& Above);
  // The watches of the folders above the root whose path is Canonical, up to "/".
  TFolderWatchPtr WatchFoldersAbove(const QByteArray& Canonical);
  void MarkMoved(int Id);
  void MarkAllMoved();
  void LetGoOfUnheld();

  const int FFd;
  const int FMounts;  // /proc/self/mountinfo as this object began, POLLPRI once the table changed
  std::atomic<std::uint64_t> FMountChanges{0};
  std::atomic<std::uint64_t> FMountChangesRead{0};
  std::atomic<int> FReading{0};  // ReadEvents under way
  std::mutex FGuard;
  std::unordered_map<int, std::vector<TFolderWatchPtr>> FWatches;
  std::unordered_map<std::uint64_t, int> FIds;  // the watch of each folder identity (IdentityKey)
  const std::size_t FUnheldKept;
  std::size_t FLetGoAt;
  std::size_t FBudget;
};
