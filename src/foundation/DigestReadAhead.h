#pragma once
// Digests of the file pairs of two local trees queued on a digest pool ahead of a comparison that
// walks the same trees in the same order: a folder before its subfolders, names in entry-list
// order (NewEntryList's sort, merged with the given comparer). A thread of its own lists both
// sides' folders and queues the digests of the pairs that need them, at most MaxAhead files more
// than the comparison has taken. The comparison says which folder it has reached, which drops
// what it passed without taking, and takes each file's digest by path and size. A tree compared
// with itself has one side: each file is queued once. The thread ends at a stop, and is joined
// when the object goes. Reached and Take: the comparison's thread only.

#include "foundation/DigestPool.h"
#include "foundation/NameCompare.h"
#include "foundation/WinTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct TReadAheadRules {
  // The bytes for the kernel of a side's folder at TreePath ("" or "/a/b"), or of the file Name in
  // it; nullopt when there are none.
  std::function<std::optional<QByteArray>(bool IsLeft, const QString& TreePath)> FolderPath;
  std::function<std::optional<QByteArray>(bool IsLeft, const QString& TreePath, const QString& Name)> FilePath;
  // A listed folder entry the comparison walks into.
  std::function<bool(const WIN32_FIND_DATAW& Entry)> WalksInto;
  // Both files of a pair need their digests.
  std::function<bool(const WIN32_FIND_DATAW& Left, const WIN32_FIND_DATAW& Right)> NeedsDigests;
  TCompareFunc Compare = nullptr;
  bool OneSide = false;  // a tree compared with itself
  int MaxAhead = 2048;
};

class TDigestReadAhead {
 public:
  TDigestReadAhead(TDigestPool& Pool, const std::atomic<bool>& Stop, TReadAheadRules Rules);
  TDigestReadAhead(const TDigestReadAhead&) = delete;
  TDigestReadAhead& operator=(const TDigestReadAhead&) = delete;
  // The thread joined; digests queued and not taken are cancelled.
  ~TDigestReadAhead();

  // The comparison begins the folder at TreePath: the digests of folders before it not taken are
  // cancelled, and no more are queued for it or them.
  void Reached(const QString& TreePath);
  // The digest queued for the file at Path of Size bytes, now the caller's; null when none was.
  std::shared_ptr<TDigestJob> Take(const QByteArray& Path, std::int64_t Size);

 private:
  struct TFolderJobs {
    QStringList Keys;
    std::vector<std::shared_ptr<TDigestJob>> Jobs;
  };
  struct TWanted {
    QByteArray Path;
    std::int64_t Size;
  };

  void Walk(const QString& TreePath, const QStringList& Keys);
  void QueueFolder(const QStringList& Keys, const std::vector<TWanted>& Wanted);
  // Pre-order of two folders given by their names' keys.
  bool Before(const QStringList& A, const QStringList& B) const;
  bool Closing() const;
  // Under FMutex: the folder and all below it lie behind the comparison.
  bool SubtreePassed(const QStringList& Keys) const;
  void DropJob(const std::shared_ptr<TDigestJob>& Job);

  TDigestPool& FPool;
  const std::atomic<bool>& FStop;
  const TReadAheadRules FRules;
  std::mutex FMutex;
  std::condition_variable FRoom;  // a digest was taken or dropped, or the object goes
  std::atomic<bool> FClosing{false};
  std::optional<QStringList> FReached;  // the comparison's folder, once it has one
  std::deque<TFolderJobs> FFolders;      // in walk order
  QHash<QByteArray, std::shared_ptr<TDigestJob>> FByPath;  // queued, not taken
  std::thread FThread;
};
