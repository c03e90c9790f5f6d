#pragma once
// The inotify side of the directory monitor. A TInotifyWatcher holds one watch per directory of the
// watched tree (the root alone without WatchSubTree; links below the root are never followed) and
// keeps them right as directories are created, renamed, moved in, moved out and removed. Each read
// is turned into the notification records a Windows watcher gives, paths relative to the root and
// "/"-separated:
//   created 1; removed 2; modified or attributes changed 3; renamed within one folder 4 (old name)
//   directly followed by 5 (new name); moved between folders 2 at the old path and 1 at the new;
//   moved out 2; moved in 1. Forvik's own temporary files (ForvikTempFiles.h) are left out, and a
//   rename from or to one is a removal and an addition. A directory that is created or moved in gets its watches and is
//   listed at once, and what is already inside it is reported as created, so nothing that appeared
//   before its watch is missed. A queue overflow reports nothing and ends watching: what was lost
// cannot be told.
// Access times are never watched. One thread at a time may use a watcher.

#include "foundation/Exceptions.h"
#include "foundation/WinTypes.h"

#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <unordered_map>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcDirectoryMonitor)

constexpr DWORD FILE_ACTION_ADDED = 1;
constexpr DWORD FILE_ACTION_REMOVED = 2;
constexpr DWORD FILE_ACTION_MODIFIED = 3;
constexpr DWORD FILE_ACTION_RENAMED_OLD_NAME = 4;
constexpr DWORD FILE_ACTION_RENAMED_NEW_NAME = 5;

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x1;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x2;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x4;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x8;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x10;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x20;
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x40;
constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x100;

// Every failure of a watcher.
class EDirWatchError : public Exception {
 public:
  using Exception::Exception;
};

// One change: a FILE_ACTION_* value and the changed entry's path relative to the watched root.
struct TFileNotifyRecord {
  DWORD Action = 0;
  QString FileName;
};
using TFileNotifyBatch = std::vector<TFileNotifyRecord>;

class TInotifyWatcher {
 public:
  enum class TReadResult { Changes, Overflow };

  // Watches Directory for the changes that Filter's FILE_NOTIFY_CHANGE_* bits select. Throws
  // EDirWatchError "Could not open directory ..." with the directory and the error code when the
  // root or, with WatchSubTree, a directory below it cannot be watched for want of watches.
  TInotifyWatcher(const QString& Directory, DWORD Filter, bool WatchSubTree);
  ~TInotifyWatcher();
  TInotifyWatcher(const TInotifyWatcher&) = delete;
  TInotifyWatcher& operator=(const TInotifyWatcher&) = delete;

  // The descriptor to poll for readability.
  int Handle() const { return FHandle; }

  // Appends the records of what is queued now (does not block for long). Overflow: the system
  // dropped changes; Batch is left empty and watching cannot go on (RaiseIfBroken).
  TReadResult ReadChanges(TFileNotifyBatch& Batch);

  // Throws EDirWatchError once watching cannot go on: the root was removed, moved or unmounted,
  // the system dropped changes, or a new directory could not be watched for want of watches.
  // Records read before are valid.
  void RaiseIfBroken() const;

 private:
  struct TEvent {
    int Wd;
    std::uint32_t Mask;
    std::uint32_t Cookie;
    QString Name;
    bool Consumed;
  };

  QString FullPath(const QString& RelPath) const;
  int AddWatch(const QString& RelPath);
  void WatchTree(const QString& RelPath, TFileNotifyBatch* BackFill);
  void WatchSubdirectories();
  void ListInto(const QString& RelPath, TFileNotifyBatch* BackFill, std::vector<QString>& SubDirs);
  void RenameSubtree(const QString& From, const QString& To);
  void UnwatchSubtree(const QString& RelPath);
  void ReportReplacedFolder(const QString& RelPath, TFileNotifyBatch& Batch);
  void Fail(const QString& Message);
  bool ReadEvents(std::vector<TEvent>& Events, int TimeoutMs);
  void Translate(std::vector<TEvent>& Events, TFileNotifyBatch& Batch);
  void TranslateMove(std::vector<TEvent>& Events, std::size_t Index, TFileNotifyBatch& Batch);
  void Emit(TFileNotifyBatch& Batch, DWORD Action, const QString& RelPath, bool IsDir);

  QString FDirectory;
  DWORD FFilter;
  bool FWatchSubTree;
  std::uint32_t FMask;
  int FHandle = -1;
  int FRootWd = -1;
  std::unordered_map<int, QString> FPaths;  // watch descriptor -> directory relative to the root
  QHash<QString, DWORD> FLastAction;        // per batch: the last action recorded for each path
  QString FFailure;                         // why watching cannot go on; empty while healthy
};

// Tests only: a watcher fails to add more than Limit watches, as when the system has none left
// (ENOSPC). 0 lifts the limit.
void SetInotifyWatchLimitForTests(int Limit);
