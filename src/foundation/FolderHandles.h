#pragma once
// Folder handles kept for the changes one thread makes while a TFolderHandleScope lives on it
// (a synchronization's run, a worker's copies): a folder below a side's root is opened from its
// parent's handle once, checked once against the identity it was listed with (ListedFolders.h),
// and its handle serves every later change in it (SideFolderAt.h). No path is walked again per
// file, and a folder put in a kept one's place since cannot redirect a change: every change is
// made relative to the handle of the folder that was checked.
// - A kept handle whose folder has been listed, made or renamed since with another identity is
//   closed and its folder opened anew; once Forvik removed or renamed any folder, every kept
//   handle goes (a handle of a folder gone is never used for one of the same name).
// - At most Capacity handles per thread, the least recently used closed first.
// - Without a scope on the thread nothing is kept: every change opens its folders anew.

#include "foundation/ListedFolders.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TFolderHandleScope {
 public:
  explicit TFolderHandleScope(std::size_t Capacity = 32);
  ~TFolderHandleScope();
  TFolderHandleScope(const TFolderHandleScope&) = delete;
  TFolderHandleScope& operator=(const TFolderHandleScope&) = delete;
};

// The handles of the scope that lives on this thread.
class TFolderHandles {
 public:
  explicit TFolderHandles(std::size_t Capacity) : FCapacity(Capacity) {}
  ~TFolderHandles();
  TFolderHandles(const TFolderHandles&) = delete;
  TFolderHandles& operator=(const TFolderHandles&) = delete;

  // The kept handle of the folder Key with its identity, or -1.
  int Find(TFolderKey Key, TFolderIdentity& Identity);
  // Keeps Fd (now owned here) as the handle of the folder Key that has Identity.
  void Keep(TFolderKey Key, int Fd, const TFolderIdentity& Identity);

 private:
  struct TKept {
    std::uint64_t Key;
    int Fd;
    TFolderIdentity Identity;
    std::uint64_t LastUse;
  };
  void CloseAll();
  void Close(std::size_t Index);

  std::size_t FCapacity;
  std::vector<TKept> FKept;
  std::uint64_t FClock = 0;
  std::uint64_t FForgotten = 0;  // ListedFoldersForgotten() when the handles were checked
};

// The handles kept on this thread, or nullptr without a scope.
TFolderHandles* ThreadFolderHandles();
