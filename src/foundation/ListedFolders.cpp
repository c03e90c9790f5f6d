#include "foundation/ListedFolders.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

struct TFolderTable {
  std::mutex Guard;
  std::unordered_map<std::uint64_t, TFolderIdentity> Identities;
  std::atomic<std::uint64_t> Forgotten{0};
};

TFolderTable& Table() {
  static TFolderTable table;
  return table;
}

}  // namespace

TFolderKey TFolderKey::Of(QByteArrayView Path) {
  TFolderKey key;
  qsizetype start = 0;
  while (start < Path.size()) {
    qsizetype end = Path.indexOf('/', start);
    if (end < 0) end = Path.size();
    if (end > start) key.Append(Path.sliced(start, end - start));
    start = end + 1;
  }
  return key;
}

void TFolderKey::Append(QByteArrayView Name) {
  // FNV-1a over "/" + name for each name.
  constexpr std::uint64_t kPrime = 1099511628211ull;
  FHash = (FHash ^ std::uint8_t('/')) * kPrime;
  for (const char c : Name) FHash = (FHash ^ std::uint8_t(c)) * kPrime;
}

void NoteListedFolder(TFolderKey Key, const TFolderIdentity& Identity) {
  TFolderTable& table = Table();
  const std::lock_guard lock(table.Guard);
  table.Identities[Key.Value()] = Identity;
}

void ForgetListedFolder(TFolderKey Key) {
  TFolderTable& table = Table();
  const std::lock_guard lock(table.Guard);
  table.Identities.erase(Key.Value());
  ++table.Forgotten;
}

std::optional<TFolderIdentity> ListedFolderIdentity(TFolderKey Key) {
  TFolderTable& table = Table();
  const std::lock_guard lock(table.Guard);
  const auto found = table.Identities.find(Key.Value());
  if (found == table.Identities.end()) return std::nullopt;
  return found->second;
}

std::uint64_t ListedFoldersForgotten() { return Table().Forgotten.load(); }
