#include "foundation/FolderHandles.h"

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

// The handles of the outermost scope on the thread; a scope within it keeps using them.
thread_local std::unique_ptr<TFolderHandles> tHandles;
thread_local int tScopes = 0;

}  // namespace

TFolderHandleScope::TFolderHandleScope(std::size_t Capacity) {
  if (tScopes++ == 0) tHandles = std::make_unique<TFolderHandles>(Capacity);
}

TFolderHandleScope::~TFolderHandleScope() {
  if (--tScopes == 0) tHandles.reset();
}

TFolderHandles* ThreadFolderHandles() { return tHandles.get(); }

TFolderHandles::~TFolderHandles() { CloseAll(); }

int TFolderHandles::Find(TFolderKey Key, TFolderIdentity& Identity) {
  const std::uint64_t forgotten = ListedFoldersForgotten();
  if (forgotten != FForgotten) {
    CloseAll();
    FForgotten = forgotten;
    return -1;
  }
  const auto kept = std::find_if(FKept.begin(), FKept.end(), [&](const TKept& k) { return k.Key == Key.Value(); });
  if (kept == FKept.end()) return -1;
  const std::optional<TFolderIdentity> listed = ListedFolderIdentity(Key);
  if (listed && *listed != kept->Identity) {
    Close(std::size_t(kept - FKept.begin()));
    return -1;
  }
  kept->LastUse = ++FClock;
  Identity = kept->Identity;
  return kept->Fd;
}

void TFolderHandles::Keep(TFolderKey Key, int Fd, const TFolderIdentity& Identity) {
  if (FKept.size() >= FCapacity) {
    const auto oldest = std::min_element(FKept.begin(), FKept.end(),
                                         [](const TKept& a, const TKept& b) { return a.LastUse < b.LastUse; });
    Close(std::size_t(oldest - FKept.begin()));
  }
  FKept.push_back({Key.Value(), Fd, Identity, ++FClock});
}

void TFolderHandles::CloseAll() {
  for (const TKept& kept : FKept) close(kept.Fd);
  FKept.clear();
}

void TFolderHandles::Close(std::size_t Index) {
  close(FKept[Index].Fd);
  FKept[Index] = FKept.back();
  FKept.pop_back();
}
