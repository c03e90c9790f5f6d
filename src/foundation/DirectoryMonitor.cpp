/*
 * Turns raw change records of a watched tree into inspected, filtered modification records and
 * passes them to the monitor's handlers. The watcher thread sleeps in poll, reads a batch and
 * blocks in Synchronize until the owner thread has run HandleNotifyBatch, either from its event
 * loop or from WaitForEnd during a stop. Quick repeats of the last change are parked in FHeldBack
 * and delivered later by a timer, from a new look at the disk. The two threads share the pending
 * call under FSyncMutex, the error texts under their own mutexes, and two eventfds that wake
 * either side.
 */
#include "foundation/DirectoryMonitor.h"

#include "foundation/FileNameCodec.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// These four describe the last record that passed the repeat test, whichever monitor it came from.
// The starting -1 equals no action class, so the first record is not taken for a repeat.
int gLastChangeKind = -1;
QString gLastChangePath;
std::uint32_t gLastChangeSize = 0;
TDateTime gLastChangeTime = 0;

namespace {

// Repeats of one change within this window (in days) are dropped.
constexpr TDateTime RepeatWindow = 2.0 / 86400;

// Cuts every character up to U+0020 from both ends, so " \t/srv/data\n" becomes "/srv/data". A
// string of blanks only ends with begin equal to end and gives an empty result.
QString TrimControls(const QString& S) {
  qsizetype begin = 0, end = S.size();
  while (begin < end && S.at(begin).unicode() <= 0x20) ++begin;
  while (end > begin && S.at(end - 1).unicode() <= 0x20) --end;
  return S.mid(begin, end - begin);
}

bool DirectoryExists(const QString& Path) {
  struct stat st;
  return stat(EncodeFileName(Path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString LastComponent(const QString& Path) { return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1); }

// A root that already ends in "/" gets no second one: "./" and "a.txt" give "./a.txt", while
// "/srv" and "a.txt" give "/srv/a.txt". The result is also the key for repeats and held-back
// changes, so one entry must get one spelling.
QString JoinWatchedPath(const QString& Directory, const QString& RelPath) {
  return Directory.endsWith(QLatin1Char('/')) ? Directory + RelPath : Directory + QLatin1Char('/') + RelPath;
}

FILETIME ToFileTime(const statx_timestamp& t) { return UnixTimeToFileTime(t.tv_sec, t.tv_nsec); }

enum class TInspection { Found, Missing, LeftOut };

// Reads the entry at Path as a listing shows it. LeftOut: something a listing leaves out (a
// dangling link, a FIFO, socket or device); Data is only written when Found.
TInspection InspectEntry(const QString& Path, WIN32_FIND_DATAW& Data) {
  const QByteArray bytes = EncodeFileName(Path);
  constexpr unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  struct statx st;
  // The link itself is read first, so that a dangling link (LeftOut) can be told from an entry
  // that is gone (Missing). For a link, the second statx overwrites st, and size, times and type
  // below are then the target's.
  if (statx(AT_FDCWD, bytes.constData(), AT_SYMLINK_NOFOLLOW, mask, &st) != 0) return TInspection::Missing;
  DWORD attributes = 0;
  if (S_ISLNK(st.stx_mode)) {
    // A link shows its target; a link to a directory is marked so that no walk enters it.
    if (statx(AT_FDCWD, bytes.constData(), 0, mask, &st) != 0) return TInspection::LeftOut;
    if (S_ISDIR(st.stx_mode))
      attributes = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN;
  }
  if (S_ISDIR(st.stx_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else if (S_ISREG(st.stx_mode)) {
    attributes |= FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit counts: a file of mode 0444 is marked read-only, one of mode 0644
    // is not.
    if (!(st.stx_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    Data.setFileSize(std::int64_t(st.stx_size));
  } else {
    return TInspection::LeftOut;
  }
  // The name comes from Path, so a link keeps its own name although the other data is its
  // target's.
  Data.cFileName = LastComponent(Path);
  if (Data.cFileName.startsWith(QLatin1Char('.'))) attributes |= FILE_ATTRIBUTE_HIDDEN;
  Data.dwFileAttributes = attributes;
  Data.ftLastWriteTime = ToFileTime(st.stx_mtime);
  Data.ftLastAccessTime = ToFileTime(st.stx_atime);
  // A file system need not record a birth time; stx_mask tells whether this one did. The fallback
  // reads ftLastWriteTime, so that field must be set before this line.
  Data.ftCreationTime = (st.stx_mask & STATX_BTIME) ? ToFileTime(st.stx_btime) : Data.ftLastWriteTime;
  Data.dwReserved1 = st.stx_blocks != 0 ? 1 : 0;
  return TInspection::Found;
}

// A rename counts as a removal of the old name and an addition of the new one, which reaches the
// default branch.
TTypeOfModification TypeOfAction(DWORD Action) {
  switch (Action) {
    case FILE_ACTION_REMOVED:
    case FILE_ACTION_RENAMED_OLD_NAME: return TOM_Removed;
    case FILE_ACTION_MODIFIED: return TOM_Rewritten;
    default: return TOM_Added;
  }
}

void SignalEvent(int Fd) {
  const std::uint64_t one = 1;
  const ssize_t written = write(Fd, &one, sizeof one);
  (void)written;  // a full counter is still signalled
}

}  // namespace

bool MatchWildcardCase(const QString& Name, const QString& Mask) {
  qsizetype n = 0, m = 0, starM = -1, starN = 0;
  while (n < Name.size()) {
    // The mask's "*" is tested before the literal comparison, so a "*" that is part of the name
    // cannot use it up as an ordinary character.
    if (m < Mask.size() && Mask.at(m) == QLatin1Char('*')) {
      starM = m++;
      starN = n;
    } else if (m < Mask.size() && (Mask.at(m) == QLatin1Char('?') || Mask.at(m) == Name.at(n))) {
      ++m;
      ++n;
    } else if (starM >= 0) {
      // Lets the last "*" take one more character and tries again. For "abab" against "*ab", the
      // mask is used up after the first "ab"; two steps back here move the start to index 2, where
      // "ab" reaches the end of both.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < Mask.size() && Mask.at(m) == QLatin1Char('*')) ++m;
  // The name is used up; the mask must be too, apart from trailing "*", which match nothing.
  return m == Mask.size();
}

bool MatchesDirMasks(const QString& Name, const QString& Masks) {
  const QString name = Name.toUpper();
  for (const QString& mask : Masks.toUpper().split(QLatin1Char(';'))) {
    // With "obj;;bin" the mask "bin" is therefore not reached. Empty Masks split into one empty
    // mask and give false as well.
    if (mask.isEmpty()) return false;
    if (MatchWildcardCase(name, mask == QLatin1String("*.*") ? QStringLiteral("*") : mask)) return true;
  }
  return false;
}

// ---- TDirectoryMonitor ----

TDirectoryMonitor::TDirectoryMonitor() { FModificationList.OwnsObjects = true; }

// The handlers go first because stopping can still serve a waiting call. The thread holds its own
// copy of OnScanProgress, so that one is cleared separately; its other callbacks go through this
// monitor's members.
TDirectoryMonitor::~TDirectoryMonitor() {
  OnWatchedTreeChange = nullptr;
  OnScanProgress = nullptr;
  OnWatcherStopped = nullptr;
  FOnChange = nullptr;
  if (FWatchThread) FWatchThread->OnScanProgress = nullptr;
  StopWatchThread();
}

void TDirectoryMonitor::SetEnabled(bool Value) {
  if (Value != Enabled()) {
    if (Value)
      StartWatchThread();
    else
      StopWatchThread();
  }
  Change();
}

void TDirectoryMonitor::SetOptions(TDirWatchOptions Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  if (Enabled()) StartWatchThread();
  Change();
}

void TDirectoryMonitor::SetWatchSubTree(bool Value) {
  if (Value == FWatchSubtree) return;
  FWatchSubtree = Value;
  if (Enabled()) StartWatchThread();
  Change();
}

QString TDirectoryMonitor::DirectoryName() const {
  return FDirectoryName.isEmpty() ? QStringLiteral("./") : FDirectoryName;
}

void TDirectoryMonitor::SetDirectoryName(const QString& Value) {
  const QString name = TrimControls(Value);
  if (name != FDirectoryName) {
    FDirectoryName = name;
    // A restart onto a folder that does not exist stops the old watcher and starts none, so
    // Enabled turns false.
    if (Enabled()) StartWatchThread();
  }
  Change();
}

void TDirectoryMonitor::SetDirMasks(const QString& Value) {
  const QString masks = TrimControls(Value);
  // Masks are matched without regard to case, so a value that differs only in case changes nothing
  // and the old spelling stays.
  if (masks.compare(FDirMasks, Qt::CaseInsensitive) != 0) FDirMasks = masks;
  Change();
}

QString TDirectoryMonitor::ErrorMsg() const {
  std::lock_guard lock(FErrorMutex);
  return FErrorMsg;
}

bool TDirectoryMonitor::WatcherStopped() const { return FWatchThread && FWatchThread->ErrorClass(); }

void TDirectoryMonitor::StopWatching(const QString&) {}

DWORD TDirectoryMonitor::NotifyFilter() const {
  // The index is the ordinal of TDirWatchOption, so this table and that enum must keep the same
  // order. The option bits cannot be used as they are: options 0x81 (ordinals 0 and 7) give 0x1 |
  // 0x100 = 0x101.
  static constexpr DWORD bits[8] = {FILE_NOTIFY_CHANGE_FILE_NAME,  FILE_NOTIFY_CHANGE_DIR_NAME,
                                    FILE_NOTIFY_CHANGE_ATTRIBUTES, FILE_NOTIFY_CHANGE_SIZE,
                                    FILE_NOTIFY_CHANGE_LAST_WRITE, FILE_NOTIFY_CHANGE_LAST_ACCESS,
                                    FILE_NOTIFY_CHANGE_CREATION,   FILE_NOTIFY_CHANGE_SECURITY};
  DWORD filter = 0;
  for (int option = 0; option < 8; ++option)
    if (FOptions & (1u << option)) filter |= bits[option];
  return filter;
}

void TDirectoryMonitor::Change() {
  if (FOnChange) FOnChange(this);
}

void TDirectoryMonitor::StartWatchThread() {
  StopWatchThread();
  if (FDirectoryName.isEmpty() || !DirectoryExists(FDirectoryName)) return;
  // The constructor throws when the folder cannot be watched. FWatchThread is null by then, so
  // Enabled reads false after the exception.
  auto* thread = new TReadDirectoryChangesThread(
      DirectoryName(), NotifyFilter(), FWatchSubtree,
      [this](TObject* Sender) {
        const auto* watcher = static_cast<TReadDirectoryChangesThread*>(Sender);
        // The batch is passed by reference: the watcher thread waits in Synchronize until this
        // returns and cannot refill it meanwhile.
        HandleNotifyBatch(watcher->Directory(), watcher->IOResult());
      },
      [this](TObject* Sender) { HandleError(Sender); });
  thread->OnScanProgress = OnScanProgress;
  thread->OnStopped = [this](TObject*) {
    // ErrorMsg is already filled here, because Execute calls HandleError before it asks for this
    // call.
    if (OnWatcherStopped) OnWatcherStopped(this, ErrorMsg());
  };
  try {
    thread->Start();
  } catch (...) {
    // The thread never ran, so Release finds nothing to join and just frees the object.
    thread->Release();
    throw;
  }
  // The new thread's first synchronized call cannot run before this assignment, since the owner
  // thread that has to serve it is still in here.
  FWatchThread = thread;
}

void TDirectoryMonitor::StopWatchThread() {
  // Cleared first: a batch served while the thread ends may reach a handler that looks at Enabled.
  if (auto* thread = std::exchange(FWatchThread, nullptr)) thread->Release();
  // What a watcher held back is of its own watching: a new one starts from a new listing.
  FHeldBack.clear();
  if (FHeldBackTimer) FHeldBackTimer->stop();
}

// Runs on the watcher thread, which is why the monitor's message has a mutex.
void TDirectoryMonitor::HandleError(TObject* Sender) {
  const QString message = static_cast<TReadDirectoryChangesThread*>(Sender)->ErrorMsg();
  std::lock_guard lock(FErrorMutex);
  FErrorMsg = message;
}

// Below a directory (not the root itself) that exists and whose name matches the masks.
bool TDirectoryMonitor::IsBelowMaskedDirectory(const QString& Directory, const QString& RelPath) const {
  QString rel = RelPath;
  for (;;) {
    // Goes from the entry up to the first name below the root. With mask "obj", "a/obj/x.o" fails
    // on "x.o", is cut to "a/obj" and matches there. The disk is asked only after a name matched,
    // and a masked directory that is already gone hides nothing, so its own removal is reported.
    if (MatchesDirMasks(LastComponent(rel), FDirMasks) && DirectoryExists(JoinWatchedPath(Directory, rel)))
      return true;
    const qsizetype cut = rel.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return false;
    rel.truncate(cut);
  }
}

void TDirectoryMonitor::HandleNotifyBatch(const QString& Directory, const TFileNotifyBatch& Records) {
  std::unique_ptr<TModificationInfo> heldOldName;
  for (const TFileNotifyRecord& record : Records) {
    if (record.FileName.isEmpty()) continue;
    const DWORD action = record.Action;
    const QString fullPath = JoinWatchedPath(Directory, record.FileName);
    if (!FDirMasks.isEmpty() && IsBelowMaskedDirectory(Directory, record.FileName)) {
      // Renamed to a name left out: the old name is gone all the same.
      if (action == FILE_ACTION_RENAMED_NEW_NAME && heldOldName) ListRenamedOldName(std::move(heldOldName), fullPath);
      continue;
    }

    auto info = std::make_unique<TModificationInfo>();
    const bool removal = action == FILE_ACTION_REMOVED || action == FILE_ACTION_RENAMED_OLD_NAME;
    if (!removal && InspectEntry(fullPath, info->Win32FindData) != TInspection::Found) {
      // Nothing to name: gone since (its removal has a record of its own), never named (a file
      // being written without a name), or left out of listings. A rename's old name still goes.
      if (action == FILE_ACTION_RENAMED_NEW_NAME && heldOldName) ListRenamedOldName(std::move(heldOldName), fullPath);
      continue;
    }

    // An addition followed by a change, as when a new file is written, falls into one class: ADDED
    // and then MODIFIED at the same 100 bytes within the window is a repeat, but MODIFIED at 200
    // bytes is not.
    const int repeatClass = action == FILE_ACTION_ADDED              ? int(FILE_ACTION_MODIFIED)
                            : action == FILE_ACTION_RENAMED_OLD_NAME ? int(FILE_ACTION_REMOVED)
                                                                     : int(action);
    const std::uint32_t size = info->Win32FindData.nFileSizeLow;
    const TDateTime now = Now();
    // Only the last recorded change is compared, so changes alternating between two paths all
    // pass. A removal was not inspected and compares with size 0.
    const bool repeated = now - gLastChangeTime <= RepeatWindow && repeatClass == gLastChangeKind &&
                          fullPath == gLastChangePath && gLastChangeSize == size;
    // Stands before the repeat branch and the recording below, so a changed directory is neither
    // held back nor remembered as the last change.
    if (action == FILE_ACTION_MODIFIED && info->Win32FindData.isDirectory()) continue;
    if (repeated) {
      // The window runs from the last recorded change and repeats do not extend it. A file written
      // without pause is therefore still reported about every two seconds.
      HoldBackRepeat(fullPath, gLastChangeTime + RepeatWindow);
      continue;
    }

    FHeldBack.erase(fullPath);  // delivered as it is now
    gLastChangeTime = now;
    gLastChangeKind = repeatClass;
    gLastChangePath = fullPath;
    gLastChangeSize = size;
    if (removal) {
      info->Win32FindData.cFileName = LastComponent(fullPath);
      info->IsDir = false;
    } else {
      info->IsDir = info->Win32FindData.isDirectory();
    }
    info->TypeOfModification = TypeOfAction(action);

    if (action == FILE_ACTION_RENAMED_OLD_NAME) {
      // Kept until the new name arrives: only then are its folder and whether it was a directory
      // known.
      heldOldName = std::move(info);
      continue;
    }
    if (action == FILE_ACTION_RENAMED_NEW_NAME && heldOldName) {
      // The old name can no longer be inspected, so it takes the kind found under the new name.
      heldOldName->IsDir = info->IsDir;
      ListRenamedOldName(std::move(heldOldName), fullPath);
    }
    // The list owns its objects (set in the constructor), so release hands the record over and
    // Clear frees it.
    FModificationList.AddObject(fullPath, info.release());
  }
  FireWatchedTreeChange();
  if (FOnChange) FOnChange(this);
}

void TDirectoryMonitor::HoldBackRepeat(const QString& FullPath, TDateTime WindowEnd) {
  // Converts days to milliseconds; the clamp keeps the wait within 0 to 2000 ms even if Now()
  // jumps. A window that ends in 1.5 s gives 1500 + 50 = 1550 ms on the steady clock.
  const double msLeft = std::clamp((WindowEnd - Now()) * 86400000.0, 0.0, RepeatWindow * 86400000.0);
  // Just after the window: a change then is no repeat any more.
  const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(msLeft) + 50);
  auto [it, inserted] = FHeldBack.try_emplace(FullPath, due);
  // The later end wins, so an entry is not delivered inside a newer window of its own.
  if (!inserted) it->second = std::max(it->second, due);
  ScheduleHeldBackChanges();
}

// Arms the timer for the first held-back change whose window ends; idle when none is held.
void TDirectoryMonitor::ScheduleHeldBackChanges() {
  if (FHeldBack.empty()) {
    if (FHeldBackTimer) FHeldBackTimer->stop();
    return;
  }
  if (!FHeldBackTimer) {
    // Made on first need, on the owner thread, since a QTimer fires in the event loop of the
    // thread it lives in.
    FHeldBackTimer = std::make_unique<QTimer>();
    FHeldBackTimer->setSingleShot(true);
    QObject::connect(FHeldBackTimer.get(), &QTimer::timeout, FHeldBackTimer.get(),
                     [this] { DeliverHeldBackChanges(); });
  }
  auto first = FHeldBack.begin()->second;
  // The map is ordered by path, not by time, so the earliest end has to be searched for.
  for (const auto& [path, due] : FHeldBack) first = std::min(first, due);
  // Rounded up, because a timer that fires before the end would find nothing due. An end already
  // past gives a negative wait, which becomes 0.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(first - std::chrono::steady_clock::now());
  FHeldBackTimer->start(std::max<qint64>(wait.count(), 0));
}

// Delivers each held-back change whose window has ended, as its entry is now.
void TDirectoryMonitor::DeliverHeldBackChanges() {
  const auto now = std::chrono::steady_clock::now();
  for (auto it = FHeldBack.begin(); it != FHeldBack.end();) {
    if (it->second > now) {
      ++it;
      continue;
    }
    // A copy, because the key is destroyed with the map node that the next line erases.
    const QString fullPath = it->first;
    it = FHeldBack.erase(it);
    auto info = std::make_unique<TModificationInfo>();
    if (InspectEntry(fullPath, info->Win32FindData) == TInspection::Found) {
      info->IsDir = info->Win32FindData.isDirectory();
      // Changed directories are not reported as rewritten, so a directory held back here must have
      // been added or renamed.
      info->TypeOfModification = info->IsDir ? TOM_Added : TOM_Rewritten;
    } else {
      info->Win32FindData = WIN32_FIND_DATAW();
      info->Win32FindData.cFileName = LastComponent(fullPath);
      info->TypeOfModification = TOM_Removed;
    }
    FModificationList.AddObject(fullPath, info.release());
  }
  // Called after the loop, because a handler may stop or restart the monitor, which clears
  // FHeldBack and would invalidate the iterator. The schedule call below then works on whatever
  // the map holds by that time.
  FireWatchedTreeChange();
  if (FOnChange) FOnChange(this);
  ScheduleHeldBackChanges();
}

// The old name of a rename, listed in the folder of its new name.
void TDirectoryMonitor::ListRenamedOldName(std::unique_ptr<TModificationInfo> OldName, const QString& NewPath) {
  const QString folder = NewPath.left(NewPath.lastIndexOf(QLatin1Char('/')) + 1);
  const QString oldPath = folder + OldName->Win32FindData.cFileName;
  FModificationList.AddObject(oldPath, OldName.release());
}

void TDirectoryMonitor::FireWatchedTreeChange() {
  // Clears the list even when the handler throws, so a record is freed after one delivery attempt
  // and does not turn up again in the next batch.
  struct ClearOnExit {
    TSortStringList& List;
    ~ClearOnExit() { List.Clear(); }
  } clear{FModificationList};
  if (FModificationList.Count() > 0 && OnWatchedTreeChange) OnWatchedTreeChange(this, FModificationList);
}

// ---- TReadDirectoryChangesThread ----

TReadDirectoryChangesThread::TReadDirectoryChangesThread(const QString& aDir, DWORD aFilter, bool aWatchSubTree,
                                                         TNotifyEvent aNotifyProc, TNotifyEvent aErrorProc)
    : FWatcher(aDir, aFilter, aWatchSubTree),
      FDirectory(aDir),
      FOnError(std::move(aErrorProc)),
      FOnNotify(std::move(aNotifyProc)) {
  FStopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  FCallEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FStopEvent < 0 || FCallEvent < 0) {
    // errno is saved first because close may overwrite it. The descriptors are closed by hand
    // since no destructor runs for an object whose constructor throws.
    const int error = errno;
    if (FStopEvent >= 0) close(FStopEvent);
    if (FCallEvent >= 0) close(FCallEvent);
    throw EDirWatchError(QStringLiteral("Could not open directory \"%1\"\r\nError code: %2").arg(aDir).arg(error));
  }
  FCallNotifier = std::make_unique<QSocketNotifier>(FCallEvent, QSocketNotifier::Read);
  QObject::connect(FCallNotifier.get(), &QSocketNotifier::activated, FCallNotifier.get(), [this] {
    std::uint64_t count;
    const ssize_t drained = read(FCallEvent, &count, sizeof count);
    (void)drained;
    FInNotifier = true;
    // True means this object is already deleted, so FInNotifier may be written only when the
    // result is false.
    if (!ServePendingCall()) FInNotifier = false;
  });
}

TReadDirectoryChangesThread::~TReadDirectoryChangesThread() {
  // The notifier is silenced before its descriptor is closed, so Qt does not go on polling a
  // closed one, or another file that got the same number.
  QObject::disconnect(FCallNotifier.get(), nullptr, nullptr, nullptr);
  FCallNotifier->setEnabled(false);
  if (FInNotifier) FCallNotifier.release()->deleteLater();  // it is emitting the signal that brought us here
  close(FCallEvent);
  close(FStopEvent);
}

void TReadDirectoryChangesThread::Start() {
  FThread = std::thread([this] { Execute(); });
}

void TReadDirectoryChangesThread::Terminate() {
  // The flag is set before the event, so a thread woken by the event finds it. The event is not
  // read anywhere and stays signalled, which makes later polls return at once.
  FTerminated = true;
  SignalEvent(FStopEvent);
}

void TReadDirectoryChangesThread::Release() {
  Terminate();
  // Inside a call the watcher thread is waiting for that very call to return, so joining it here
  // would block both. ServePendingCall finishes the release instead.
  if (FInCall) {
    FReleaseAfterCall = true;
    return;
  }
  WaitForEnd();
  delete this;
}

QString TReadDirectoryChangesThread::ErrorMsg() const {
  std::lock_guard lock(FErrorMutex);
  return FErrorMsg;
}

void TReadDirectoryChangesThread::Execute() {
  const std::function<void()> scanDone = [this] {
    if (OnScanProgress) OnScanProgress(FDirectory, -1);
  };
  const std::function<void()> notify = [this] {
    if (FOnNotify) FOnNotify(this);
  };
  const std::function<void()> stopped = [this] {
    if (OnStopped) OnStopped(this);
  };
  bool started = false;
  while (!FTerminated) {
    try {
      if (!started) {
        // Set before the call, so that a scan handler that throws is not called a second time.
        started = true;
        Synchronize(scanDone);
      } else if (WaitUntilReadable()) {
        FIOResult.clear();
        if (FWatcher.ReadChanges(FIOResult) == TInotifyWatcher::TReadResult::Changes && !FIOResult.empty())
          Synchronize(notify);
        // Asked only after the hand-over, so changes read before a failure are still delivered.
        FWatcher.RaiseIfBroken();
      }
    } catch (const std::exception& e) {
      // Reading stops here; the thread idles until it is terminated.
      const auto* failure = dynamic_cast<const Exception*>(&e);
      {
        std::lock_guard lock(FErrorMutex);
        FErrorMsg = failure ? failure->Message : QString::fromLocal8Bit(e.what());
      }
      // Stored after the message: whoever sees a class finds the text already there. From now on
      // WaitUntilReadable waits for the stop event alone. An exception from the notify handler
      // arrives here too and ends the watching.
      FErrorClass = &typeid(e);
      qCWarning(lcDirectoryMonitor) << "Stopped watching" << FDirectory << ":" << ErrorMsg();
      if (FOnError) FOnError(this);
      // Needs its own try: an exception leaving a catch block is not caught by the same try
      // statement, and one that escapes a std::thread ends the process.
      try {
        Synchronize(stopped);
      } catch (const std::exception& stopFailure) {
        qCWarning(lcDirectoryMonitor) << "Announcing the stop of" << FDirectory << "failed:" << stopFailure.what();
      }
    }
  }
  if (OnTerminate) OnTerminate(this);
  {
    std::lock_guard lock(FSyncMutex);
    // Set under the mutex, so WaitForEnd cannot test the flag, miss the wake-up and then sleep for
    // good.
    FFinished = true;
  }
  FSyncCond.notify_all();
}

// Waits for changes or a stop; after an error only for a stop. True when changes can be read.
bool TReadDirectoryChangesThread::WaitUntilReadable() {
  pollfd fds[2] = {{FStopEvent, POLLIN, 0}, {FWatcher.Handle(), POLLIN, 0}};
  const nfds_t count = ErrorClass() ? 1 : 2;
  // There is no timeout. A poll interrupted by a signal gives false, and the loop in Execute calls
  // again.
  if (poll(fds, count, -1) < 0) return false;
  return !FTerminated && count == 2 && (fds[1].revents & POLLIN);
}

// Runs Method on the owner thread and waits until it has run there. An exception it raised there
// is raised here again.
void TReadDirectoryChangesThread::Synchronize(const std::function<void()>& Method) {
  std::unique_lock lock(FSyncMutex);
  // Method belongs to the caller's stack. The pointer stays valid because this function does not
  // return before the call is done.
  FPendingCall = &Method;
  FCallDone = false;
  SignalEvent(FCallEvent);
  FSyncCond.notify_all();  // a Release waiting on the owner thread serves the call as well
  FSyncCond.wait(lock, [this] { return FCallDone; });
  if (FCallFailed) {
    FCallFailed = false;
    // Only the message crosses the threads; whatever type was thrown on the owner thread, an
    // Exception comes out here.
    throw Exception(std::exchange(FCallFailure, QString()));
  }
}

// Runs the pending synchronized call, if any (owner thread). Returns true when this object was
// released during the call and is gone now.
bool TReadDirectoryChangesThread::ServePendingCall() {
  const std::function<void()>* call;
  {
    std::lock_guard lock(FSyncMutex);
    // Taken out under the lock, so the call runs once even when both WaitForEnd and the notifier
    // come for it. The one that is late finds null.
    call = std::exchange(FPendingCall, nullptr);
  }
  if (!call) return false;
  bool failed = false;
  QString failure;
  FInCall = true;
  try {
    (*call)();
  } catch (const Exception& e) {
    failed = true;
    failure = e.Message;
  } catch (const std::exception& e) {
    failed = true;
    failure = QString::fromLocal8Bit(e.what());
  }
  FInCall = false;
  {
    // The result is published whether or not the call failed; otherwise the watcher thread would
    // wait forever.
    std::lock_guard lock(FSyncMutex);
    FCallDone = true;
    FCallFailed = failed;
    FCallFailure = failure;
  }
  FSyncCond.notify_all();
  if (!std::exchange(FReleaseAfterCall, false)) return false;
  // The call has been answered by now, so the watcher thread can leave Synchronize and end, which
  // it could not while the call was running.
  WaitForEnd();
  delete this;
  return true;
}

// Waits for the thread to end, serving its synchronized calls meanwhile, then joins it.
void TReadDirectoryChangesThread::WaitForEnd() {
  if (!FThread.joinable()) return;
  std::unique_lock lock(FSyncMutex);
  while (!FFinished) {
    if (FPendingCall) {
      // ServePendingCall locks the same mutex, which is not recursive, so it has to be free here.
      // Waiting without serving would hang, since the watcher thread cannot end before its call
      // has run.
      lock.unlock();
      ServePendingCall();
      lock.lock();
      continue;
    }
    FSyncCond.wait(lock);
  }
  lock.unlock();
  // FFinished is set shortly before the thread function returns; the join makes sure that the
  // thread no longer uses this object when the caller deletes it.
  FThread.join();
}
