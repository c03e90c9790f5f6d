#include "foundation/FolderHandles.h"

#include <algorithm>
#include <limits>
#include <unistd.h>

namespace {

thread_local TFolderHandles* tHandles = nullptr;
thread_local int tMountTable = -1;  // this thread's, for tHandles

// A kept handle's identity is compared again at its first use.
constexpr std::uint64_t NotChecked = std::numeric_limits<std::uint64_t>::max();

// The handles this thread found last (a side's source and target folder), taken again without
// the handles' lock while no folder identity changed since and the handle is still open.
struct TRecent {
  const TFolderHandles* Owner = nullptr;
  std::uint64_t Key = 0;
  std::uint64_t Changes = 0;
  std::uint64_t Generation = 0;
  std::weak_ptr<const TFolderHandle> Handle;
};
thread_local std::array<TRecent, 2> tRecent;
thread_local std::size_t tRecentNext = 0;

void ForgetRecent() { tRecent = {}; }

}  // namespace

TFolderHandleScope::TFolderHandleScope(std::size_t Capacity) : FOuter(tHandles), FOuterMountTable(tMountTable) {
  if (tHandles) return;  // a scope within another keeps using its handles
  FOwn = std::make_unique<TFolderHandles>(Capacity);
  Enter(*FOwn);
}

TFolderHandleScope::TFolderHandleScope(TFolderHandles& Shared) : FOuter(tHandles), FOuterMountTable(tMountTable) {
  Enter(Shared);
}

void TFolderHandleScope::Enter(TFolderHandles& Handles) {
  tHandles = &Handles;
  tMountTable = Handles.OpenMountTable();
}

TFolderHandleScope::~TFolderHandleScope() {
  ForgetRecent();
  if (tHandles != FOuter || tMountTable != FOuterMountTable) {
    if (tMountTable >= 0) close(tMountTable);
    tMountTable = FOuterMountTable;
  }
  tHandles = FOuter;
}

TFolderHandles* ThreadFolderHandles() { return tHandles; }

TFolderHandle::~TFolderHandle() { close(Fd); }

TFolderHandlePtr TFolderHandles::Find(TFolderKey Key) {
  // Forgetting a folder counts as a change too.
  const std::uint64_t changes = ListedFolderChanges();
  const std::uint64_t generation = FGeneration;
  for (const TRecent& recent : tRecent)
    if (recent.Owner == this && recent.Key == Key.Value() && recent.Changes == changes &&
        recent.Generation == generation)
      if (TFolderHandlePtr open = recent.Handle.lock()) return open;
  TFolderHandlePtr found = FindKept(Key);
  if (found) tRecent[tRecentNext++ % tRecent.size()] = {this, Key.Value(), changes, generation, found};
  return found;
}

TFolderHandlePtr TFolderHandles::FindKept(TFolderKey Key) {
  const std::lock_guard lock(FGuard);
  DropAllIfForgotten();
  const auto kept = std::find_if(FKept.begin(), FKept.end(), [&](const TKept& k) { return k.Key == Key.Value(); });
  if (kept == FKept.end()) return nullptr;
  const std::uint64_t changes = ListedFolderChanges();
  if (kept->Checked != changes) {
    const std::optional<TFolderIdentity> listed = ListedFolderIdentity(Key);
    if (listed && *listed != kept->Handle->Identity) {
      Drop(std::size_t(kept - FKept.begin()));
      return nullptr;
    }
    kept->Checked = changes;
  }
  kept->LastUse = ++FClock;
  return kept->Handle;
}

TFolderHandlePtr TFolderHandles::Keep(TFolderKey Key, int Fd, const TFolderIdentity& Identity,
                                      const TFolderHandle* Parent, const QByteArray& Name) {
  std::uint64_t forgotten;
  TFolderHandlePtr kept;
  {
    const std::lock_guard lock(FGuard);
    DropAllIfForgotten();
    forgotten = FForgotten;
    kept = FindSame(Key, Identity);
  }
  if (kept) {
    close(Fd);
    return kept;
  }
  // Nothing is kept that no watch stands for, nor below it: the next change opens it anew. The
  // watch is set without the lock the changes take.
  TFolderWatchPtr watch = !Parent        ? FMoves.WatchRoot(Fd, Identity, Name)
                          : Parent->Watch ? FMoves.WatchBelow(Fd, Identity, Parent->Fd, Parent->Watch, Name)
                                          : nullptr;
  auto handle = std::make_shared<const TFolderHandle>(Fd, Identity, std::move(watch));
  if (!handle->Watch) return handle;
  // The handles let go here are closed after the lock.
  TFolderHandlePtr replaced, oldest;
  const std::lock_guard lock(FGuard);
  DropAllIfForgotten();
  // A folder forgotten meanwhile may be this one.
  if (FForgotten != forgotten) return handle;
  if ((kept = FindSame(Key, Identity))) return kept;
  const auto same = std::find_if(FKept.begin(), FKept.end(), [&](const TKept& k) { return k.Key == Key.Value(); });
  if (same != FKept.end()) replaced = Drop(std::size_t(same - FKept.begin()));
  if (FKept.size() >= FCapacity) oldest = DropLeastRecentlyUsed();
  FKept.push_back({Key.Value(), handle, ++FClock, NotChecked, Parent == nullptr});
  return handle;
}

TFolderHandlePtr TFolderHandles::FindSame(TFolderKey Key, const TFolderIdentity& Identity) {
  const auto kept = std::find_if(FKept.begin(), FKept.end(), [&](const TKept& k) { return k.Key == Key.Value(); });
  if (kept == FKept.end() || kept->Handle->Identity != Identity) return nullptr;
  kept->LastUse = ++FClock;
  return kept->Handle;
}

void TFolderHandles::ReadMoves() {
  if (!FMoves.EventsWaiting(tMountTable)) return;
  const std::lock_guard lock(FGuard);
  DropAllIfForgotten();
  // A kept handle may stand for a folder a mount now hides, or one detached.
  if (FMoves.ReadEvents()) DropAll();
}

void TFolderHandles::DropAllIfForgotten() {
  const std::uint64_t forgotten = ListedFoldersForgotten();
  if (forgotten == FForgotten) return;
  // The watches stay: the events of Forvik's own renames and removals mark folders no handle
  // stands for now, and a folder kept again is found at its place.
  DropAll();
  FForgotten = forgotten;
}

void TFolderHandles::DropAll() {
  FKept.clear();
  ++FGeneration;
}

TFolderHandlePtr TFolderHandles::DropLeastRecentlyUsed() {
  const auto older = [](const TKept& a, const TKept& b) { return std::pair(a.Root, a.LastUse) < std::pair(b.Root, b.LastUse); };
  return Drop(std::size_t(std::min_element(FKept.begin(), FKept.end(), older) - FKept.begin()));
}

TFolderHandlePtr TFolderHandles::Drop(std::size_t Index) {
  TFolderHandlePtr dropped = std::move(FKept[Index].Handle);
  FKept[Index] = std::move(FKept.back());
  FKept.pop_back();
  return dropped;
}
