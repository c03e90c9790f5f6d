#pragma once
// Folder handles kept for the changes made while a TFolderHandleScope lives on a thread (a
// synchronization's run, the workers of a copy ahead): a folder below a side's root is opened
// from its parent's handle once, checked once against the identity it was listed with
// (ListedFolders.h), and its handle serves every later change in it (SideFolderAt.h). No path is
// walked again per file, and a folder put in a kept one's place since cannot redirect a change:
// every change is made relative to the handle of the folder that was checked.
// - A kept handle whose folder has been listed, made or renamed since with another identity is
//   let go and its folder opened anew; once Forvik removed or renamed any folder, every kept
//   handle goes (a handle of a folder gone is never used for one of the same name).
// - At most Capacity handles are kept, the least recently used let go first; a side's root goes
//   last, since every walk from the root begins there. A handle let go stays open while a change
//   still uses it.
// - The handles of a scope are its thread's, or those of one TFolderHandles shared by several
//   threads (each folder then opened once for all of them).
// - Without a scope on the thread nothing is kept: every change opens its folders anew.
// - A kept handle stands for its folder at its place (FolderMoves.h): once that folder or one
//   above it up to "/" was moved, renamed or removed by someone else, its watch says so to every
//   change that asks after that (ReadMoves), so only the changes already under way went through
//   it. A folder that cannot be watched, or whose folder above has no watch, is not kept; once
//   the mount table changed, every kept handle goes.

#include "foundation/FolderMoves.h"
#include "foundation/ListedFolders.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TFolderHandles;

class TFolderHandleScope {
 public:
  // Handles of this thread's own (those of a scope already on it, if any).
  explicit TFolderHandleScope(std::size_t Capacity = 32);
  // The handles Shared, for as long as the scope lives.
  explicit TFolderHandleScope(TFolderHandles& Shared);
  ~TFolderHandleScope();
  TFolderHandleScope(const TFolderHandleScope&) = delete;
  TFolderHandleScope& operator=(const TFolderHandleScope&) = delete;

 private:
  void Enter(TFolderHandles& Handles);

  TFolderHandles* FOuter;
  int FOuterMountTable;
  std::unique_ptr<TFolderHandles> FOwn;
};

// A folder's open handle with its identity; closed once neither the handles nor a change hold it.
struct TFolderHandle {
  TFolderHandle(int Fd, const TFolderIdentity& Identity, TFolderWatchPtr Watch = nullptr)
      : Fd(Fd), Watch(std::move(Watch)), Identity(Identity) {}
  ~TFolderHandle();
  TFolderHandle(const TFolderHandle&) = delete;
  TFolderHandle& operator=(const TFolderHandle&) = delete;

  const int Fd;
  // The watch on the folder and those above it (FolderMoves.h); none for a handle not kept.
  const TFolderWatchPtr Watch;
  const TFolderIdentity Identity;
};
using TFolderHandlePtr = std::shared_ptr<const TFolderHandle>;

// Handles for one thread or shared by several: any thread.
class TFolderHandles {
 public:
  explicit TFolderHandles(std::size_t Capacity) : FCapacity(Capacity) {}
  TFolderHandles(const TFolderHandles&) = delete;
  TFolderHandles& operator=(const TFolderHandles&) = delete;

  // The kept handle of the folder Key, or none.
  TFolderHandlePtr Find(TFolderKey Key);
  // Keeps Fd (now owned here) as the handle of the folder Key that has Identity, opened as Name in
  // the folder of Parent, or for a side's root (no Parent) the root's path Name; the handle kept
  // for it (one another thread kept first for the same folder, Fd then closed). A folder that
  // cannot be watched gets a handle of its own that is not kept.
  TFolderHandlePtr Keep(TFolderKey Key, int Fd, const TFolderIdentity& Identity, const TFolderHandle* Parent,
                        const QByteArray& Name);
  // Marks the watches of the folders moved until now, and lets every handle go once the mount
  // table changed: called before a change finds its handles and asks their watches
  // (TFolderWatch::MovedLevel).
  void ReadMoves();
  // The mount table a thread that enters a scope of these handles polls (TFolderMoves).
  int OpenMountTable() { return FMoves.OpenMountTable(); }
  // At most Count more watches are set (TFolderMoves::LimitWatches).
  void LimitWatches(std::size_t Count) { FMoves.LimitWatches(Count); }
  // Counts the times every handle went at once.
  std::uint64_t Generation() const { return FGeneration; }

 private:
  struct TKept {
    std::uint64_t Key;
    TFolderHandlePtr Handle;
    std::uint64_t LastUse;
    std::uint64_t Checked;  // ListedFolderChanges() when the identity was last compared
    bool Root;  // a side's root
  };
  TFolderHandlePtr FindKept(TFolderKey Key);
  // The kept handle of Key with Identity; with FGuard held.
  TFolderHandlePtr FindSame(TFolderKey Key, const TFolderIdentity& Identity);
  // Lets every handle go once a folder was forgotten since they were checked; with FGuard held.
  void DropAllIfForgotten();
  void DropAll();
  // Lets the handle at Index go, handing it to the caller to close after the lock.
  TFolderHandlePtr Drop(std::size_t Index);
  // Lets the least recently used handle go (as Drop), a root's only where nothing else is kept.
  TFolderHandlePtr DropLeastRecentlyUsed();

  std::mutex FGuard;
  std::size_t FCapacity;
  std::vector<TKept> FKept;
  std::uint64_t FClock = 0;
  std::uint64_t FForgotten = 0;  // ListedFoldersForgotten() when the handles were checked
  std::atomic<std::uint64_t> FGeneration{0};
  TFolderMoves FMoves;
};

// The handles of the scope that lives on this thread, or nullptr without a scope.
TFolderHandles* ThreadFolderHandles();
