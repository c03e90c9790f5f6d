#pragma once
// Whether kept folders (FolderHandles.h) are still where they were kept. One inotify instance
// watches each of them for its own move or removal (IN_MOVE_SELF, IN_DELETE_SELF); the kernel
// queues the event as the other program's rename returns, so reading the queue before a change
// (TakeEvents) marks every folder moved until then, and the change that reads
// it after a move never goes through the moved folder's handle.
// - A folder is watched through its open handle, below the watch of the folder it was opened in,
//   and then looked at in its place once more: one moved before its watch was set counts as
//   moved too. A watch stands for its folder and every folder above it up to the side's root.
// - A watch lives as long as a watch below it or a handle holds it; those of none are let go
//   from time to time. It holds no descriptor of its folder.
// - Restart lets every watch go with the events queued: Forvik's own renames and removals of
//   folders, which it forgets (ListedFolders.h) and so lets every kept handle go, are never
//   taken for someone else's.
// Not thread-safe: the owner guards it; a watch's mark may be read on any thread.

#include "foundation/ListedFolders.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct TFolderWatch {
  TFolderWatch(int Id, std::uint64_t Instance, std::shared_ptr<const TFolderWatch> Above)
      : Id(Id), Instance(Instance), Above(std::move(Above)) {}
  // How many levels above this folder lies the highest one found moved (0: this one), or -1
  // while every folder up to the root is in place as far as the watches have said.
  int MovedLevel() const;

  const int Id;
  const std::uint64_t Instance;
  const std::shared_ptr<const TFolderWatch> Above;  // none for a side's root
  mutable std::atomic<bool> Moved{false};
};
using TFolderWatchPtr = std::shared_ptr<const TFolderWatch>;

class TFolderMoves {
 public:
  TFolderMoves();
  ~TFolderMoves();
  TFolderMoves(const TFolderMoves&) = delete;
  TFolderMoves& operator=(const TFolderMoves&) = delete;

  // The watch of the folder open as Fd with Identity, opened as Name in the folder open as
  // AboveFd and watched by Above (none of them for a side's root); nullptr when it cannot be
  // watched, or Above is not a watch of this instance.
  TFolderWatchPtr Watch(int Fd, const TFolderIdentity& Identity, int AboveFd, const TFolderWatchPtr& Above,
                        const QByteArray& Name);
  // Whether a move may be queued or being marked: false only when every move until now is marked.
  // Any thread, without the owner's guard; one system call.
  bool EventsWaiting() const;
  // Marks the folders moved or removed since the last call.
  void TakeEvents();
  // Lets every watch and every event queued go.
  void Restart();

 private:
  void MarkMoved(int Id);
  void MarkAllMoved();
  // Lets the watches no longer held go, once there are many of them.
  void LetGoOfUnheld();

  std::atomic<int> FFd{-1};
  std::atomic<int> FTaking{0};  // TakeEvents under way
  std::uint64_t FInstance = 0;
  std::unordered_map<int, std::vector<std::weak_ptr<const TFolderWatch>>> FWatches;
  std::size_t FLetGoAt = 64;
};
