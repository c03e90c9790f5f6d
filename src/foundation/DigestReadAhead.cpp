/*
 * A thread runs Walk, which lists a folder on both sides, merges the lists, hands the wanted files
 * to QueueFolder and then recurses into the shared subfolders. Each queued job is entered twice:
 * in FFolders by folder, so that Reached can drop what was passed, and in FByPath by path, so that
 * Take can find it. FByPath alone decides what still counts as queued. FMutex guards both and
 * FReached, and FRoom wakes the walk when room appears.
 */
#include "foundation/DigestReadAhead.h"

#include "foundation/EntryList.h"
#include "foundation/LocalDirReader.h"

#include <algorithm>

namespace {

// A side's folder as the comparison's lists hold it: files and walked subfolders, each sorted.
struct TFolderLists {
  std::unique_ptr<TSortStringList> Files{NewEntryList()};
  std::unique_ptr<TSortStringList> Folders{NewEntryList()};
};

// A missing path or a failed read gives two empty lists, so nothing is queued for that folder and
// the walk goes on elsewhere.
TFolderLists ListFolder(const std::optional<QByteArray>& Path, const TReadAheadRules& Rules) {
  TFolderLists lists;
  lists.Files->Duplicates = TDuplicates::dupIgnore;
  lists.Folders->Duplicates = TDuplicates::dupIgnore;
  std::vector<WIN32_FIND_DATAW> entries;
  if (!Path || !ReadLocalDirectoryAhead(*Path, entries)) return lists;
  for (const WIN32_FIND_DATAW& data : entries) {
    TSortStringList* list = !data.isDirectory() ? lists.Files.get() : Rules.WalksInto(data) ? lists.Folders.get() : nullptr;
    if (!list) continue;
    auto* entry = new TClWin32FindData;
    entry->Win32FindData = data;
    list->AppendForBulk(NameKey(data.cFileName), entry);
  }
  lists.Files->FinishBulk();
  lists.Folders->FinishBulk();
  return lists;
}

// Calls Both for each name the two sorted lists share, in their order.
template <class TBoth>
void ForSharedNames(const TSortStringList& A, const TSortStringList& B, TCompareFunc Compare, TBoth Both) {
  // With a, c on one side and b, c on the other, a is passed first, then b, and Both is called
  // once for c. Both lists have to be sorted in the order of Compare, or shared names would be
  // missed.
  int q = 0;
  int r = 0;
  while (q < A.Count() && r < B.Count()) {
    const QString& a = A.Strings(q);
    const QString& b = B.Strings(r);
    const int c = a == b ? 0 : Compare(a, b);
    if (c == 0) Both(*EntryAt(A, q), *EntryAt(B, r));
    if (c <= 0) ++q;
    if (c >= 0) ++r;
  }
}

// The root "" gives an empty list and "/a/b" gives two keys. They are made with NameKey as in
// Walk, so that the two can be compared.
QStringList KeysOf(const QString& TreePath) {
  QStringList keys;
  for (const QString& name : TreePath.split(u'/', Qt::SkipEmptyParts)) keys << NameKey(name);
  return keys;
}

}  // namespace

TDigestReadAhead::TDigestReadAhead(TDigestPool& Pool, const std::atomic<bool>& Stop, TReadAheadRules Rules)
    : FPool(Pool), FStop(Stop), FRules(std::move(Rules)) {
  FThread = std::thread([this] {
    try {
      Walk(QString(), {});
    } catch (...) {
      // Out of memory: the comparison reads what is not queued itself.
    }
  });
}

TDigestReadAhead::~TDigestReadAhead() {
  {
    const std::lock_guard lock(FMutex);  // a thread about to wait sees it
    FClosing = true;
  }
  FRoom.notify_all();
  FThread.join();
  // No lock is needed once the thread is joined, as nothing else adds to the map.
  for (const std::shared_ptr<TDigestJob>& job : std::as_const(FByPath)) FPool.Cancel(*job);
}

void TDigestReadAhead::Reached(const QString& TreePath) {
  {
    const std::lock_guard lock(FMutex);
    FReached = KeysOf(TreePath);
    // FFolders is in walk order, so it is enough to drop from the front. Reaching "/b" drops "/a"
    // and "/a/x" but keeps the jobs of "/b" itself, which can still be taken.
    while (!FFolders.empty() && Before(FFolders.front().Keys, *FReached)) {
      for (const std::shared_ptr<TDigestJob>& job : FFolders.front().Jobs) DropJob(job);
      FFolders.pop_front();
    }
  }
  FRoom.notify_all();
}

std::shared_ptr<TDigestJob> TDigestReadAhead::Take(const QByteArray& Path, std::int64_t Size) {
  std::shared_ptr<TDigestJob> job;
  {
    const std::lock_guard lock(FMutex);
    // The job stays listed in FFolders; DropJob later finds it gone from this map and leaves it
    // alone.
    job = FByPath.take(Path);
  }
  if (!job) return nullptr;
  FRoom.notify_all();
  if (job->Size == Size) return job;
  FPool.Cancel(*job);  // the file changed since it was listed ahead
  return nullptr;
}

void TDigestReadAhead::Walk(const QString& TreePath, const QStringList& Keys) {
  {
    const std::lock_guard lock(FMutex);
    // Tested before listing, so that a subtree the comparison has left behind costs no directory
    // reads.
    if (Closing() || SubtreePassed(Keys)) return;
  }
  const TFolderLists left = ListFolder(FRules.FolderPath(true, TreePath), FRules);
  const TFolderLists right = FRules.OneSide ? TFolderLists() : ListFolder(FRules.FolderPath(false, TreePath), FRules);
  std::vector<TWanted> wanted;
  const auto want = [&](bool IsLeft, const WIN32_FIND_DATAW& Data) {
    if (std::optional<QByteArray> path = FRules.FilePath(IsLeft, TreePath, Data.cFileName))
      wanted.push_back({std::move(*path), Data.fileSize()});
  };
  if (FRules.OneSide) {
    for (int i = 0; i < left.Files->Count(); ++i) {
      const WIN32_FIND_DATAW& data = EntryAt(*left.Files, i)->Win32FindData;
      if (FRules.NeedsDigests(data, data)) want(true, data);
    }
  } else {
    ForSharedNames(*left.Files, *right.Files, FRules.Compare, [&](const TClWin32FindData& A, const TClWin32FindData& B) {
      if (!FRules.NeedsDigests(A.Win32FindData, B.Win32FindData)) return;
      want(true, A.Win32FindData);
      want(false, B.Win32FindData);
    });
  }
  // A folder's files are queued before its subfolders are walked, which keeps FFolders in the
  // order that Reached relies on.
  QueueFolder(Keys, wanted);
  const auto walk = [&](const TClWin32FindData& Folder) {
    if (Closing()) return;
    const QString& name = Folder.Win32FindData.cFileName;
    Walk(TreePath + u'/' + name, Keys + QStringList{NameKey(name)});
  };
  if (FRules.OneSide) {
    for (int i = 0; i < left.Folders->Count(); ++i) walk(*EntryAt(*left.Folders, i));
  } else {
    ForSharedNames(*left.Folders, *right.Folders, FRules.Compare,
                   [&](const TClWin32FindData& A, const TClWin32FindData&) { walk(A); });
  }
}

// Files are queued in batches as room allows. With MaxAhead 3 and five wanted files, three are
// queued at first, then one more for each one taken. The lock is released between batches, and the
// pool's own lock is taken inside it by Submit, never the other way round.
void TDigestReadAhead::QueueFolder(const QStringList& Keys, const std::vector<TWanted>& Wanted) {
  std::size_t next = 0;
  while (next < Wanted.size()) {
    std::unique_lock lock(FMutex);
    FRoom.wait(lock, [this] { return Closing() || FByPath.size() < FRules.MaxAhead; });
    // The comparison queues the digests of the folder it is in, and of those it passed, itself.
    if (Closing() || (FReached && !Before(*FReached, Keys))) return;
    // After a wait in mid-folder, the folder's last record is continued rather than a second one
    // begun.
    if (FFolders.empty() || FFolders.back().Keys != Keys) FFolders.push_back({Keys, {}});
    std::vector<std::shared_ptr<TDigestJob>>& jobs = FFolders.back().Jobs;
    for (; next < Wanted.size() && FByPath.size() < FRules.MaxAhead; ++next) {
      const TWanted& file = Wanted[next];
      if (FByPath.contains(file.Path)) continue;
      std::shared_ptr<TDigestJob> job = FPool.Submit(file.Path, file.Size);
      FByPath.insert(file.Path, job);
      jobs.push_back(std::move(job));
    }
  }
}

// The first keys that differ decide, so "/a/b" comes before "/b"; if none do, the shorter path is
// first, so "/a" comes before "/a/b".
bool TDigestReadAhead::Before(const QStringList& A, const QStringList& B) const {
  const qsizetype shared = std::min(A.size(), B.size());
  for (qsizetype i = 0; i < shared; ++i) {
    if (A[i] == B[i]) continue;
    const int c = FRules.Compare(A[i], B[i]);
    if (c != 0) return c < 0;
  }
  return A.size() < B.size();
}

bool TDigestReadAhead::Closing() const { return FClosing.load() || FStop.load(); }

bool TDigestReadAhead::SubtreePassed(const QStringList& Keys) const {
  if (!FReached || !Before(Keys, *FReached)) return false;
  // With "/a/c" reached, "/a/b" is passed, but "/a" is not, although it comes earlier: its
  // subfolder "/a/d" may still lie ahead.
  return !(Keys.size() <= FReached->size() && FReached->mid(0, Keys.size()) == Keys);  // no forebear of it
}

void TDigestReadAhead::DropJob(const std::shared_ptr<TDigestJob>& Job) {
  const auto it = FByPath.constFind(Job->Path);
  // The job itself is compared, not just its path, because the same path can have been taken and
  // queued again as another job.
  if (it == FByPath.constEnd() || it.value() != Job) return;  // taken
  FPool.Cancel(*Job);
  FByPath.erase(it);
}
