#include "foundation/ListedFolders.h"

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

// Fetch threads note folders all at once: the table is split by key so that they rarely wait
// for one another.
constexpr std::size_t ShardCount = 64;

// Room for the folders of a large tree from the start: growing a table means touching every entry.
constexpr std::size_t FoldersPerShardAtStart = 4096;

struct TFolderShard {
  TFolderShard() { Identities.reserve(FoldersPerShardAtStart); }
  std::mutex Guard;
  std::unordered_map<std::uint64_t, TFolderIdentity> Identities;
};

struct TFolderTable {
  std::array<TFolderShard, ShardCount> Shards;
  std::atomic<std::uint64_t> Forgotten{0};
  std::atomic<std::uint64_t> Changes{0};
};

TFolderTable& Table() {
  static TFolderTable table;
  return table;
}

TFolderShard& ShardOf(TFolderKey Key) { return Table().Shards[Key.Value() % ShardCount]; }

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
  TFolderShard& shard = ShardOf(Key);
  const std::lock_guard lock(shard.Guard);
  const auto [noted, added] = shard.Identities.try_emplace(Key.Value(), Identity);
  if (!added && noted->second == Identity) return;
  noted->second = Identity;
  ++Table().Changes;
}

void ForgetListedFolder(TFolderKey Key) {
  {
    TFolderShard& shard = ShardOf(Key);
    const std::lock_guard lock(shard.Guard);
    shard.Identities.erase(Key.Value());
  }
  ++Table().Changes;
  ++Table().Forgotten;
}

std::optional<TFolderIdentity> ListedFolderIdentity(TFolderKey Key) {
  TFolderShard& shard = ShardOf(Key);
  const std::lock_guard lock(shard.Guard);
  const auto found = shard.Identities.find(Key.Value());
  if (found == shard.Identities.end()) return std::nullopt;
  return found->second;
}

std::uint64_t ListedFoldersForgotten() { return Table().Forgotten.load(); }

std::uint64_t ListedFolderChanges() { return Table().Changes.load(); }
