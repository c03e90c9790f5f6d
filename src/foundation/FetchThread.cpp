#include "foundation/FetchThread.h"

#include "foundation/EntryList.h"
#include "foundation/EntryMasks.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/FileSpace.h"
#include "foundation/Mutex.h"
#include "foundation/NameCompare.h"
#include "foundation/StrUtil.h"

namespace {

constexpr Cardinal MutexTimeOut = 3000;

std::uint64_t NextThreadHandle() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

bool Matches(const QString& Name, const TFilterDefinition& Filter) {
  return MatchesFilter(Name, Filter.Filter, Filter.Lengths);
}

}  // namespace

TFetchThread::TFetchThread(const QString& GlobalPath, TPositionType Where, TFileSpace* FileSpace,
                           const TFetchFilters& Filters, TFetchCoordinator& Coordinator, TAfterFirstIterationCallBack AfterFirstIteration,
                           TReportType vTickBack, TNotifyEvent TerminateHandler)
    : FTickBack(std::move(vTickBack)),
      FAfterFirstIteration(std::move(AfterFirstIteration)),
      FOnTerminate(std::move(TerminateHandler)),
      FCoordinator(Coordinator),
      FGlobalPath(GlobalPath),
      FWhere(Where),
      FFileSpace(FileSpace),
      FFilters(Filters),
      FHandle(NextThreadHandle()),
      FMoveOnMutex(std::make_unique<TMutex>(TimeStampedName(QStringLiteral("MoveOnMutex") + QString::number(FHandle)))) {
  auto root = std::make_unique<TDiskInfo>(FWhere);
  SplitPathForSorting(*root);
  FFetched.push_back(std::move(root));
  FThread = std::thread([this] { Run(); });
}

TFetchThread::~TFetchThread() {
  Terminate();
  WaitFor();
}

void TFetchThread::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

TDiskInfoList TFetchThread::TakeFetched() {
  TDiskInfoList records = std::move(FFetched);
  FFetched.clear();
  return records;
}

void TFetchThread::Run() {
  try {
    Execute();
  } catch (...) {
    // Whatever broke off the listing (memory exhausted), the directory in hand was not listed.
    if (!FFinished) {
      TDiskInfo& current = *FFetched[std::size_t(FNodeToProcess)];
      if (!current.FFileList && !FGlobalPath.isEmpty()) current.FNotListable = true;
      FinishAndHandOver();
    }
  }
  FRunning = false;
  if (FOnTerminate) FCoordinator.Queue([this] { FOnTerminate(this); });
}

void TFetchThread::Execute() {
  while (!Terminated()) {
    if (!FGlobalPath.isEmpty()) {
      ListDirectory(FCurPath);
      if (!Terminated() && !Finished() && FFindFirsts % 10 == 0 && FTickBack)
        FCoordinator.Queue([this] { TickBackSync(); });
    }
    if (!Terminated() && FNodeToProcess == 0 && !FGlobalPath.isEmpty() && FAfterFirstIteration)
      FAfterFirstIteration(this, FWhere);

    bool advanced = false;
    if (!Terminated()) {
      if (!LockMoveOn()) {
        FinishAndHandOver();
        return;
      }
      advanced = AdvanceNode(false);
      ReleaseMoveOn();
    }
    if (advanced || Terminated()) {
      SetCurPathFromQueue();
      continue;
    }
    if (!TakeOverWork()) return;
  }
}

// Looks for a partner with queued work and takes its oldest directory. False when the thread
// has finished (and handed over); true to go on (with the directory taken, or terminated).
bool TFetchThread::TakeOverWork() {
  int IndexOther = -1;
  while (!Terminated()) {
    ++IndexOther;
    TFetchThread* OtherFetcher = this;
    std::uint64_t HandleOther = 0;
    if (!FCoordinator.GetOtherFetcher(OtherFetcher, IndexOther, HandleOther)) {
      FinishAndHandOver();
      return false;
    }
    if (!OtherFetcher->Running()) continue;
    if (Terminated()) return true;

    // Writing our own root, path and side is safe here: nothing is queued with us, so no other
    // thread reads them until the record below is appended under our mutex.
    FILETIME creationTime;
    FILETIME fileTime;
    DWORD attr = 0;
    if (!OtherFetcher->GiveAwayNode(FFileSpace, FGlobalPath, FCurPath, creationTime, fileTime, attr, FWhere))
      continue;
    ++FNodesTaken;
    std::unique_ptr<TDiskInfo> taken = NewRecord(CopyBeforeLast(FCurPath, u'/'), CopyAfterLast(FCurPath, u'/'));
    SplitPathForSorting(*taken);
    taken->FCreationTime = creationTime;
    taken->FFileTime = fileTime;
    taken->FAttr = attr;

    // Appending and advancing under one hold: nobody can reserve the directory in between.
    if (!LockMoveOn()) {
      FinishAndHandOver(std::move(taken));
      return false;
    }
    FFetched.push_back(std::move(taken));
    const bool advanced = !Terminated() && AdvanceNode(false);
    ReleaseMoveOn();
    if (Terminated()) return true;
    if (!advanced) {
      FinishAndHandOver();
      return false;
    }
    return true;  // FCurPath already names the directory taken over
  }
  return true;
}

void TFetchThread::ListDirectory(const QString& Source) {
  TDiskInfo& target = *FFetched[std::size_t(FNodeToProcess)];
  WIN32_FIND_DATAW data;
  QString md5;
  TFindHandle handle = INVALID_FIND_HANDLE;
  // A space raises for a refused or broken listing (a client failure, a component error): that
  // directory is not listable, and the thread goes on with the others.
  try {
    handle = FFileSpace->FileNameFindFirst(FGlobalPath + Source + QStringLiteral("/*.*"), FGlobalPath, data, md5, true);
  } catch (...) {
    LogNotListable(Source);
  }
  if (handle == INVALID_FIND_HANDLE) {
    target.FNotListable = true;
    return;
  }
  ++FFindFirsts;
  std::unique_ptr<TSortStringList> files(NewEntryList());
  TDiskInfoList subDirs;
  bool usable = true;
  try {
    do {
      if (!AddEntry(data, md5, Source, target, *files, subDirs)) {
        usable = false;
        break;
      }
    } while (FFileSpace->FileNameFindNext(handle, data, md5) && !Terminated() && !Finished());
  } catch (...) {
    LogNotListable(Source);
    usable = false;
  }
  try {
    FFileSpace->FileNameFindClose(handle);
  } catch (...) {
    LogNotListable(Source);
  }

  if (Terminated()) return;  // the partial list and what it found are dropped
  if (!usable) {
    target.FNotListable = true;  // nor are the directories it named taken as the full set
    return;
  }
  files->FinishBulk();
  target.FFileList = std::move(files);
  if (subDirs.empty()) return;
  // Losing found directories would make them look absent, so this append waits as long as it takes;
  // the mutex is only ever held for a few steps.
  LockMoveOnWithoutTimeOut();
  for (auto& dir : subDirs) FFetched.push_back(std::move(dir));
  ReleaseMoveOn();
}

// Logs the exception in flight, which made the directory Source not listable.
void TFetchThread::LogNotListable(const QString& Source) const {
  QString what;
  try {
    throw;
  } catch (const std::exception& e) {
    what = QString::fromStdString(e.what());
  } catch (...) {
    what = QStringLiteral("an exception of unknown type");
  }
  FFileSpace->Log(QStringLiteral("Not listable: ") + FGlobalPath + Source + QStringLiteral(": ") + what);
}

// Adds one listed entry: a file to Files (masked, never left out), a directory that passes the
// filters to SubDirs; a file's Data moves into its entry. False when the entry makes the listing
// unusable: a name that cannot be a name (empty, or a directory name holding "/").
bool TFetchThread::AddEntry(WIN32_FIND_DATAW& Data, const QString& MD5, const QString& Source,
                            const TDiskInfo& Parent, TSortStringList& Files, TDiskInfoList& SubDirs) {
  const QString& name = Data.cFileName;
  if (name.isEmpty()) return false;
  if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    constexpr DWORD linkMark = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN;
    if (name == u"." || name == u"..") return true;
    if ((Data.dwFileAttributes & linkMark) == linkMark) return true;
    if (!Matches(name, FFilters.FGlobalDirectoryFiltersIn) || Matches(name, FFilters.FGlobalDirectoryFilters))
      return true;
    if (name.contains(u'/')) return false;
    std::unique_ptr<TDiskInfo> dir = NewRecord(Source, name);
    // The parent's components plus the name: the same list SplitPathForSorting gives, sharing
    // the texts with the parent's record.
    dir->FFullPathForSorting = Parent.FFullPathForSorting;
    dir->FFullPathForSorting.append(name);
    dir->FCreationTime = Data.ftCreationTime;
    dir->FFileTime = Data.ftLastWriteTime;
    dir->FAttr = Data.dwFileAttributes;
    SubDirs.push_back(std::move(dir));
    return true;
  }
  QString key = NameKey(name);
  auto* entry = new TClWin32FindData;
  entry->Win32FindData = std::move(Data);
  // As the single-threaded listing has it: a digest the file space delivers (a snapshot
  // catalogue's) is kept, and the contents count as readable until a read fails.
  entry->FMD5 = MD5;
  entry->FContentsReadable = true;
  MaskFileEntry(*entry, {FFilters.FGlobalFileFiltersIn, FFilters.FGlobalFileFilters, FFilters.FGlobalHideOldFiles,
                         FFilters.FGlobalOldFilesAge, FFilters.FFilterSizeOnDisk[FWhere]});
  Files.AppendForBulk(std::move(key), entry);  // FinishBulk drops the later of two equal keys
  return true;
}

bool TFetchThread::AdvanceNode(bool GiveAway) {
  const int b = FNodeToProcess + FNoNodesGivenAway + 1;
  if (b >= int(FFetched.size())) return false;
  if (GiveAway) {
    ++FNoNodesGivenAway;
    FNodeGivenAway = FNodeToProcess + FNoNodesGivenAway;
  } else {
    FNodeToProcess = b;
    FNoNodesGivenAway = 0;
  }
  return true;
}

bool TFetchThread::GiveAwayNode(TFileSpace* /*FileSpace*/, QString& GlobalPath, QString& CurPath,
                                FILETIME& CreationTime, FILETIME& FileTime, DWORD& Attr, TPositionType& Where) {
  if (Finished()) return false;
  if (!LockMoveOn()) return false;
  const bool given = !Terminated() && !Finished() && AdvanceNode(true);
  if (given) {
    TDiskInfo& dir = *FFetched[std::size_t(FNodeGivenAway)];
    dir.FGivenAway = true;
    GlobalPath = FGlobalPath;
    CurPath = dir.FParentPath + u'/' + dir.FDirName;
    CreationTime = dir.FCreationTime;
    FileTime = dir.FFileTime;
    Attr = dir.FAttr;
    Where = FWhere;
  }
  ReleaseMoveOn();
  return given;
}

// Ends the search for work: from now on nobody reserves from this queue. Directories still queued
// and not reserved were never listed and go over as not listable; Pending is a directory taken
// over that could not be queued.
void TFetchThread::FinishAndHandOver(std::unique_ptr<TDiskInfo> Pending) {
  FFinished = true;
  if (Terminated()) return;
  // Once FFinished is set, holding the mutex once is enough: a taker that got it before has
  // released it, and one that gets it later sees FFinished and reads nothing.
  LockMoveOnWithoutTimeOut();
  if (Pending) FFetched.push_back(std::move(Pending));
  for (std::size_t i = std::size_t(FNodeToProcess) + 1; i < FFetched.size(); ++i) {
    TDiskInfo& dir = *FFetched[i];
    if (!dir.FGivenAway && !dir.FFileList) dir.FNotListable = true;
  }
  ReleaseMoveOn();
  HandOverFetched();
}

void TFetchThread::HandOverFetched() {
  if (Terminated()) return;
  QString sMes;
  TMutex& collectedMutex = gForvikMutex();
  // Without the mutex the records stay here and the coordinator takes them after the thread has
  // ended, so no listing is lost.
  if (!collectedMutex.Get(MutexTimeOut, sMes)) return;
  TDiskInfoList& left = FCoordinator.CollectedList(ptLeft);
  TDiskInfoList& right = FCoordinator.CollectedList(ptRight);
  for (auto& dir : FFetched) (dir->FWhere == ptLeft ? left : right).push_back(std::move(dir));
  FFetched.clear();
  collectedMutex.Release();
}

// Runs later than queued: "not finished" was tested when the tick was queued (the thread may
// have finished since, which would otherwise drop its last ticks).
void TFetchThread::TickBackSync() {
  if (FTickBack && !Terminated()) FTickBack();
}

bool TFetchThread::LockMoveOn() {
  QString sMes;
  return FMoveOnMutex->Get(MutexTimeOut, sMes);
}

void TFetchThread::LockMoveOnWithoutTimeOut() {
  while (!LockMoveOn()) {
  }
}

void TFetchThread::ReleaseMoveOn() { FMoveOnMutex->Release(); }

void TFetchThread::SetCurPathFromQueue() {
  if (FNodeToProcess < int(FFetched.size())) {
    FCurPath = FFetched[std::size_t(FNodeToProcess)]->FFullPath;  // FParentPath + "/" + FDirName
  } else {
    FCurPath.clear();
  }
}

// A record of the directory DirName below ParentPath, without its path components.
std::unique_ptr<TDiskInfo> TFetchThread::NewRecord(const QString& ParentPath, const QString& DirName) const {
  auto dir = std::make_unique<TDiskInfo>(FWhere);
  dir->FDirName = DirName;
  dir->FParentPath = ParentPath;
  dir->FFullPath = ParentPath + u'/' + DirName;
  return dir;
}

void TFetchThread::SplitPathForSorting(TDiskInfo& D) {
  D.FFullPathForSorting = D.FFullPath.isEmpty() ? QStringList() : D.FFullPath.mid(1).split(u'/');
}
