#pragma once
// Fetch threads (unit ThFetch): each lists one side's tree breadth-first through its own file
// space and records every directory it finds as a TDiskInfo. Threads share work: a thread whose
// queue has run dry takes the oldest directory still queued by another (GiveAwayNode), lists it
// under a record of its own and carries on from there; the owner skips it. When a thread has
// nothing left and nobody can give it work, it hands all its records to the coordinator's
// collected lists and ends.
//
// What holds:
// - A record's FFileList is the directory's files (key NameKey(name), object a TClWin32FindData,
//   owned by the list, with the listing's MD5 text and FContentsReadable set), or null. Null means one of:
//     FNotListable: the directory exists but could not be listed (FileNameFindFirst refused it,
//       the listing held an entry without a usable name, or it was still queued when its
//       thread had to stop): never "absent" or "empty"; the directories below it were not
//       listed either. File spaces deliver a listing whole or fail it in FileNameFindFirst, so
//       FileNameFindNext's false is the end, never an error, and no partial list is kept;
//     FGivenAway: another thread took it over; that thread's record of the same side and path
//       is listed or not listable;
//     neither: the empty root record of a thread that started without work.
//   Files are never left out by the filters, only masked; directories that fail the directory
//   filters, "." and "..", and hidden+system+reparse-point entries never become records.
// - Threads never free themselves: the coordinator owns them and joins and frees them only after
//   every thread of the scan has ended, so a thread (its mutex and its queue) stays valid while
//   another may still reach it.
// - Queue: FFetched[FNodeToProcess] is being listed; the entries after it are still to list, in
//   the order found; the first FNoNodesGivenAway of those are reserved by other threads. Every
//   read by another thread and every change of the queue happens under FMoveOnMutex.
// - Locks: a thread holds at most one fetch-thread mutex at a time (its own, or the owner's in
//   GiveAwayNode) and none while it calls GetOtherFetcher; gForvikMutex is taken alone.
// - A terminated thread hands nothing over; its records are freed with it.

#include "foundation/DirEntry.h"
#include "foundation/FileOpRecords.h"
#include "foundation/NameFilters.h"
#include "foundation/SortStringList.h"
#include "foundation/TObject.h"
#include "foundation/WinTypes.h"

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TFileSpace;
class TFetchCoordinator;
class TMutex;

// Progress tick, run on the coordinating thread.
using TReportType = std::function<void()>;
// Called once on the worker thread right after its root has been listed.
using TAfterFirstIterationCallBack = std::function<void(TObject* Sender, TPositionType Side)>;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// One directory of one side as a fetch thread found it.
class TDiskInfo : public TObject {
 public:
  explicit TDiskInfo(TPositionType Where) : FWhere(Where) {}

  TPositionType FWhere;
  QString FDirName;                         // empty for the root
  QString FParentPath;                      // "" for the root and its children, else "/a" or "/a/b"
  QString FFullPath;                        // FParentPath + "/" + FDirName; empty for the root
  QStringList FFullPathForSorting;          // the components of FFullPath
  std::unique_ptr<TSortStringList> FFileList;  // see the header comment
  DWORD FAttr = 0;                          // from the parent's listing (0 for the root)
  FILETIME FCreationTime;                   // UTC, from the parent's listing (null for the root)
  FILETIME FFileTime;
  bool FNotListable = false;
  bool FGivenAway = false;
};

using TDiskInfoList = std::vector<std::unique_ptr<TDiskInfo>>;

// The filters and mask settings in force, copied into every thread.
struct TFetchFilters {
  TFilterDefinition FGlobalFileFilters;
  TFilterDefinition FGlobalDirectoryFilters;
  TFilterDefinition FGlobalFileFiltersIn;
  TFilterDefinition FGlobalDirectoryFiltersIn;
  // Per side (TPositionType ptLeft, ptRight): mask the side's files that take no space on disk.
  std::array<bool, 2> FFilterSizeOnDisk{};
  bool FGlobalHideOldFiles = false;      // mask files older than FGlobalOldFilesAge days
  Cardinal FGlobalOldFilesAge = 0;
};

class TFetchThread final : public TObject {
 public:
  // Starts the thread at once. GlobalPath empty: the thread lists nothing until it takes over
  // work. FileSpace (not owned) serves this thread alone. vTickBack and TerminateHandler run on
  // the coordinating thread (through the coordinator's Queue); TerminateHandler is the last call
  // the thread queues, after it has stopped running.
  TFetchThread(const QString& GlobalPath, TPositionType Where, TFileSpace* FileSpace, const TFetchFilters& Filters,
               TFetchCoordinator& Coordinator,
               TAfterFirstIterationCallBack AfterFirstIteration, TReportType vTickBack,
               TNotifyEvent TerminateHandler);
  TFetchThread(const TFetchThread&) = delete;
  TFetchThread& operator=(const TFetchThread&) = delete;
  // Asks a running thread to terminate and waits for it.
  ~TFetchThread() override;

  // Run by a thread looking for work, on this (the owner's) object: reserves the oldest queued
  // directory and writes where it is: root, path below the root, times and attributes from its
  // parent's listing and side. False (nothing written) when nothing is queued,
  // this thread has finished or been terminated, or its mutex cannot be had within 3000 ms.
  bool GiveAwayNode(TFileSpace* FileSpace, QString& GlobalPath, QString& CurPath, FILETIME& CreationTime,
                    FILETIME& FileTime, DWORD& Attr, TPositionType& Where);

  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  bool Finished() const { return FFinished; }
  // True until the thread body has returned.
  bool Running() const { return FRunning; }
  void WaitFor();

  std::uint64_t Handle() const { return FHandle; }  // unique within the process, never 0
  TFileSpace* FileSpace() const { return FFileSpace; }
  int NodesTaken() const { return FNodesTaken; }  // directories taken over from other threads

  // After the thread has ended: the records it still holds (those of a hand-over that could not
  // get gForvikMutex, or of a terminated thread).
  TDiskInfoList TakeFetched();

 private:
  void Run();
  void Execute();
  bool TakeOverWork();
  void ListDirectory(const QString& Source);
  // Call only while an exception is being handled.
  void LogNotListable(const QString& Source) const;
  bool AddEntry(WIN32_FIND_DATAW& Data, const QString& MD5, const QString& Source, const TDiskInfo& Parent,
                TSortStringList& Files, TDiskInfoList& SubDirs);
  bool AdvanceNode(bool GiveAway);
  void FinishAndHandOver(std::unique_ptr<TDiskInfo> Pending = nullptr);
  void HandOverFetched();
  void TickBackSync();
  bool LockMoveOn();
  void LockMoveOnWithoutTimeOut();
  void ReleaseMoveOn();
  void SetCurPathFromQueue();
  std::unique_ptr<TDiskInfo> NewRecord(const QString& ParentPath, const QString& DirName) const;
  static void SplitPathForSorting(TDiskInfo& D);

  std::uint32_t FFindFirsts = 0;
  TReportType FTickBack;
  TAfterFirstIterationCallBack FAfterFirstIteration;
  TNotifyEvent FOnTerminate;
  TFetchCoordinator& FCoordinator;
  QString FGlobalPath;
  QString FCurPath;
  TDiskInfoList FFetched;
  int FNodeToProcess = 0;
  int FNodeGivenAway = -1;
  int FNoNodesGivenAway = 0;
  TPositionType FWhere;
  TFileSpace* const FFileSpace;
  const TFetchFilters FFilters;
  const std::uint64_t FHandle;
  std::unique_ptr<TMutex> FMoveOnMutex;
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FRunning{true};
  std::atomic<int> FNodesTaken{0};
  std::thread FThread;
};
