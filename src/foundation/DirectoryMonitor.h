#pragma once
// TDirectoryMonitor watches one local directory tree and reports its changes in batches of
// TModificationInfo records, each under the changed entry's full path, through OnWatchedTreeChange
// on the monitor's owner thread: the thread that enables it, which must run a Qt event loop. Its
// watcher thread, TReadDirectoryChangesThread, reads the changes with inotify (InotifyWatcher.h)
// and hands each batch over with a synchronized call: it waits until the owner thread has decoded
// and delivered it. Stopping a watcher serves a call in flight, so a stop never waits for a watcher
// that waits for the stopper. Everything here is for the owner thread only unless a member says
// otherwise.

#include "foundation/InotifyWatcher.h"
#include "foundation/SortStringList.h"
#include "foundation/TObject.h"
#include "foundation/WinTypes.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>

class QSocketNotifier;
class QTimer;
class TTreeNode;

enum TDirWatchOption : std::uint8_t {
  dw_file_name,
  dw_dir_name,
  dw_file_attr,
  dw_file_size,
  dw_file_write_date,
  dw_file_access_date,
  dw_file_creation_date,
  dw_file_security
};
// Set of TDirWatchOption: bit n for the option of ordinal n; all eight = 255.
using TDirWatchOptions = std::uint8_t;
constexpr TDirWatchOptions DirWatchOption(TDirWatchOption Option) { return TDirWatchOptions(1u << Option); }
constexpr TDirWatchOptions AllDirWatchOptions = 0xFF;

enum TTypeOfModification : std::uint8_t { TOM_Added = 0, TOM_Removed = 1, TOM_Rewritten = 2 };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TScanProgressEvent = std::function<void(const QString& RootNode, int ScanCount)>;
using TWatchedTreeChangeEvent = std::function<void(TObject* Sender, const TSortStringList& Modifications)>;
using TWatcherStoppedEvent = std::function<void(TObject* Sender, const QString& Reason)>;

// One change. A removed entry cannot be inspected: its find data is zero except cFileName.
class TModificationInfo : public TObject {
 public:
  bool IsDir = false;
  TTypeOfModification TypeOfModification = TOM_Added;
  WIN32_FIND_DATAW Win32FindData;
  TTreeNode* ParentNode = nullptr;  // the monitor leaves it null
};

// The repeat record of the decoder, one for the whole process (owner threads only).
extern int gLastChangeKind;
extern QString gLastChangePath;
extern std::uint32_t gLastChangeSize;
extern TDateTime gLastChangeTime;

// Whether Name matches one of the ";"-separated Masks, ignoring case. An empty mask ends the
// scan with false; "*.*" counts as "*".
bool MatchesDirMasks(const QString& Name, const QString& Masks);
// Wildcard match over the whole name: "*" any run (also none), "?" one character, any other
// character itself; a mismatch after a "*" resumes one character further from the last "*".
bool MatchWildcardCase(const QString& Name, const QString& Mask);

class TReadDirectoryChangesThread;

class TDirectoryMonitor : public TObject {
 public:
  TDirectoryMonitor();
  // Stops the watcher first. A batch still in flight is decoded but not delivered: the handlers'
  // owner may be half destroyed by now.
  ~TDirectoryMonitor() override;
  TDirectoryMonitor(const TDirectoryMonitor&) = delete;
  TDirectoryMonitor& operator=(const TDirectoryMonitor&) = delete;

  // Whether a watcher runs. Setting true starts one when DirectoryName names an existing directory
  // (throws EDirWatchError when it cannot be watched); false stops it. After a watcher error the
  // thread idles and Enabled still reads true; ErrorMsg tells why, and WatcherStopped holds.
  bool Enabled() const { return FWatchThread != nullptr; }
  // A watcher was started and has stopped reading: changes since then are not reported.
  bool WatcherStopped() const;
  void SetEnabled(bool Value);
  TDirWatchOptions Options() const { return FOptions; }
  void SetOptions(TDirWatchOptions Value);
  bool WatchSubTree() const { return FWatchSubtree; }
  void SetWatchSubTree(bool Value);
  // "./" when empty. A new value is trimmed of surrounding blanks and control characters; a
  // different folder (names are case-sensitive) restarts a running watcher.
  QString DirectoryName() const;
  void SetDirectoryName(const QString& Value);
  // ";"-separated masks of directory names whose changes (anywhere below them) are not reported.
  // Taken up from the next batch on.
  const QString& DirMasks() const { return FDirMasks; }
  void SetDirMasks(const QString& Value);
  // The last watcher error; any thread.
  QString ErrorMsg() const;
  // Does nothing: no handle is held per directory. Callers may use it before removing one.
  void StopWatching(const QString& FullPathFileDirName);
  // The FILE_NOTIFY_CHANGE_* bits of Options; all eight give 0x17F.
  DWORD NotifyFilter() const;

  // Decodes one batch of records of the tree watched at Directory and delivers it through
  // OnWatchedTreeChange; the watcher's batches come through here. Every record delivered names
  // its entry: an addition or a change whose entry cannot be inspected is left out. A change
  // dropped as a repeat is held back: once its repeat window has ended, its entry is delivered
  // as it is then (changed, or removed when gone), unless a later record of it came first.
  void HandleNotifyBatch(const QString& Directory, const TFileNotifyBatch& Records);

  // Called with the monitor and the batch; the records are freed when it returns, so a handler
  // copies what it keeps. A handler may stop or restart the monitor, but must not destroy it.
  TWatchedTreeChangeEvent OnWatchedTreeChange;
  // Called once per watcher thread start, with the watched directory and -1.
  TScanProgressEvent OnScanProgress;
  // Called once when a watcher stops reading (its root removed or replaced, watches or the
  // system's queue exhausted), with the reason (ErrorMsg). May stop or restart the monitor.
  TWatcherStoppedEvent OnWatcherStopped;

 protected:
  virtual void Change();
  TNotifyEvent FOnChange;

 private:
  void StartWatchThread();
  void StopWatchThread();
  void HandleError(TObject* Sender);
  void ListRenamedOldName(std::unique_ptr<TModificationInfo> OldName, const QString& NewPath);
  void HoldBackRepeat(const QString& FullPath, TDateTime WindowEnd);
  void DeliverHeldBackChanges();
  void ScheduleHeldBackChanges();
  void FireWatchedTreeChange();
  bool IsBelowMaskedDirectory(const QString& Directory, const QString& RelPath) const;

  TReadDirectoryChangesThread* FWatchThread = nullptr;
  TDirWatchOptions FOptions = AllDirWatchOptions;
  mutable std::mutex FErrorMutex;
  QString FErrorMsg;
  bool FWatchSubtree = true;
  QString FDirectoryName;
  QString FDirMasks;
  TSortStringList FModificationList;
  // Changes dropped as repeats: full path -> when its window ends.
  std::map<QString, std::chrono::steady_clock::time_point> FHeldBack;
  std::unique_ptr<QTimer> FHeldBackTimer;
};

// The watcher thread of one monitor. Constructed and released on the owner thread.
class TReadDirectoryChangesThread : public TObject {
 public:
  // Opens the watches at once: throws EDirWatchError "Could not open directory ..." when aDir
  // cannot be watched, leaving nothing behind. The thread runs from Start on. aNotifyProc runs on
  // the owner thread once per batch; aErrorProc on the watcher thread when reading fails.
  TReadDirectoryChangesThread(const QString& aDir, DWORD aFilter, bool aWatchSubTree, TNotifyEvent aNotifyProc,
                              TNotifyEvent aErrorProc);
  TReadDirectoryChangesThread(const TReadDirectoryChangesThread&) = delete;
  TReadDirectoryChangesThread& operator=(const TReadDirectoryChangesThread&) = delete;

  void Start();
  // Ends the thread and frees this object, serving its pending synchronized calls while it waits.
  // Called from inside such a call, it finishes as soon as the call returns.
  void Release();

  const QString& Directory() const { return FDirectory; }
  // The batch being delivered; valid during the notify call.
  const TFileNotifyBatch& IOResult() const { return FIOResult; }
  // The class and message of the failure that stopped reading; null and empty while healthy. Any thread.
  const std::type_info* ErrorClass() const { return FErrorClass.load(); }
  QString ErrorMsg() const;

  TNotifyEvent OnTerminate;           // set before Start; the thread's last act, on the watcher thread
  TScanProgressEvent OnScanProgress;  // set before Start; runs on the owner thread
  TNotifyEvent OnStopped;             // set before Start; runs on the owner thread once reading stops

 private:
  ~TReadDirectoryChangesThread() override;
  void Execute();
  void Terminate();
  bool WaitUntilReadable();
  void Synchronize(const std::function<void()>& Method);
  bool ServePendingCall();
  void WaitForEnd();

  TInotifyWatcher FWatcher;
  TFileNotifyBatch FIOResult;
  QString FDirectory;
  std::atomic<const std::type_info*> FErrorClass{nullptr};
  mutable std::mutex FErrorMutex;
  QString FErrorMsg;
  TNotifyEvent FOnError;
  TNotifyEvent FOnNotify;
  std::atomic<bool> FTerminated{false};
  int FStopEvent = -1;   // wakes the watcher's wait when written
  int FCallEvent = -1;   // wakes the owner thread when a call is pending
  std::unique_ptr<QSocketNotifier> FCallNotifier;
  std::thread FThread;

  // The synchronized call handed to the owner thread, guarded by FSyncMutex.
  std::mutex FSyncMutex;
  std::condition_variable FSyncCond;
  const std::function<void()>* FPendingCall = nullptr;
  bool FCallDone = false;
  bool FCallFailed = false;
  QString FCallFailure;
  bool FFinished = false;

  // Owner thread only.
  bool FInCall = false;
  bool FReleaseAfterCall = false;
  bool FInNotifier = false;
};
