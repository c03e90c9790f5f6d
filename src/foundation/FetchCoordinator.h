#pragma once
// What fetch threads need from the scan that runs them (TFetchCoordinator), and TFetchScan, a
// small coordinator that lists one or two roots with several fetch threads per side without a
// window: the thread that calls WaitFor runs the calls the threads queue (progress ticks, thread
// ends) until the last thread has ended, then joins and frees the threads and owns the collected
// records.
//
// Threads never wait for the coordinating thread: a tick or an end is queued and the thread goes
// on, so a busy or absent event loop cannot stall or deadlock a listing.
//
// Partner rule (GetOtherFetcher): the first launcher from IndexOther on whose thread is not the
// caller, whose file space declares the caller's kind, and that has never taken work from the
// caller (the caller skips a partner that has ended, and GiveAwayNode hands out its oldest
// queued directory). Threads of the other side qualify only for kinds that reach every root (the
// local one; a remote thread lists through its own connection, which may reach another server).

#include "foundation/FetchThread.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

class TFetchCoordinator {
 public:
  virtual ~TFetchCoordinator() = default;

  // Partner search, called on worker threads holding no fetch-thread mutex. OtherFetcher comes
  // in as the caller. True: OtherFetcher is the partner, IndexOther its launcher index and
  // HandleOther its handle; the caller tries it and asks again from IndexOther + 1. False: no
  // partner from IndexOther on (or the scan is stopping).
  virtual bool GetOtherFetcher(TFetchThread*& OtherFetcher, int& IndexOther, std::uint64_t& HandleOther) = 0;
  // The list that receives a side's handed-over records; guarded by gForvikMutex. A thread that
  // cannot get that mutex within 3000 ms keeps its records: the coordinator takes them with
  // TakeFetched once the thread has ended.
  virtual TDiskInfoList& CollectedList(TPositionType Side) = 0;
  // Runs Call later on the coordinating thread, in the order queued; returns at once
  // (TThread.Queue). The coordinator frees no thread before that thread's calls have run.
  virtual void Queue(std::function<void()> Call) = 0;
};

// One side of a TFetchScan.
struct TFetchSide {
  QString Root;                          // empty: the side is not listed
  std::vector<TFileSpace*> FileSpaces;   // one per thread, not owned; item 0 lists the root
};

class TFetchScan final : public TFetchCoordinator {
 public:
  explicit TFetchScan(const TFetchFilters& Filters);
  TFetchScan(const TFetchScan&) = delete;
  TFetchScan& operator=(const TFetchScan&) = delete;
  // Terminates what still runs, waits for it, frees the records.
  ~TFetchScan() override;

  // Runs on the thread in WaitFor after every tenth listing of a thread.
  TReportType OnTick;
  // For tests: a side's first thread waits after its root until each further thread of the side
  // has taken work or ended, so that work is shared from the first directory on.
  bool ForceWorkSharing = false;
  // Runs on a worker thread right after it has queued a call, holding no lock; set before Start.
  // A coordinating thread that waits in an event loop rather than in WaitFor is woken by it to
  // ServeQueuedCalls.
  std::function<void()> OnCallQueued;

  // Starts the first thread of each side that has a root; it starts the side's further threads
  // once its root is listed. Call once.
  void Start(const TFetchSide& Left, const TFetchSide& Right);
  // Runs the queued calls until every thread has ended; then joins and frees the threads and
  // takes over what they could not hand over. After a Terminate nothing is kept.
  // Rethrows an exception that OnTick raised (the scan is then terminated).
  void WaitFor();
  // Runs the calls queued so far on this thread, waiting up to MaxWaitMs for one when none is
  // queued. True once every thread has ended and its calls have run; WaitFor then only joins.
  // May be called again from inside a call it runs (a tick that processes events).
  bool ServeQueuedCalls(int MaxWaitMs);
  // Asks every thread to stop; safe on any thread.
  void Terminate();

  // After WaitFor: the records of a side, in the order handed over.
  TDiskInfoList& Collected(TPositionType Side) { return CollectedList(Side); }
  // Listings counted by the ticks (ten per tick).
  int ListingsRetrieved() const { return FListingsRetrieved; }

  bool GetOtherFetcher(TFetchThread*& OtherFetcher, int& IndexOther, std::uint64_t& HandleOther) override;
  TDiskInfoList& CollectedList(TPositionType Side) override;
  void Queue(std::function<void()> Call) override;

 private:
  struct TLauncher {
    TPositionType Side;
    std::unique_ptr<TFetchThread> Thread;
  };
  void Launch(const QString& Path, TPositionType Side, TFileSpace* FileSpace, bool First);
  void LaunchMoreFetchers(TObject* Sender, TPositionType Side);
  void WaitForFurtherThreadsToTakeWork(const std::vector<TFetchThread*>& Threads);
  void ShowProgress10Dirs();
  void FetchThreadTerminated(TObject* Sender);
  void RunQueuedCalls();
  void CollectLeftovers(std::vector<TLauncher>& Launchers);

  const TFetchFilters FFilters;
  TFetchSide FSides[2];
  std::atomic<bool> FHaltNow{false};
  int FListingsRetrieved = 0;  // touched on the waiting thread only

  std::mutex FLaunchersLock;  // guards FLaunchers and FStealHistory
  std::vector<TLauncher> FLaunchers;
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> FStealHistory;

  std::mutex FCallsLock;  // guards FCalls and FRunningThreads
  std::condition_variable FCallsWake;
  std::deque<std::function<void()>> FCalls;
  int FRunningThreads = 0;  // threads whose end has not been served yet
  std::exception_ptr FTickError;

  TDiskInfoList FCollectedLeft;
  TDiskInfoList FCollectedRight;
};
