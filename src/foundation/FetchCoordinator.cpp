/*
 * Runs a directory scan over one or two roots with several worker threads and passes their
 * callbacks to the thread that waits. Start launches one thread per side, which launches the
 * others after listing its root; idle threads then find partners through GetOtherFetcher. Workers
 * put ticks and ends into FCalls, and ServeQueuedCalls runs them until the count of running
 * threads is 0. WaitFor then joins the threads and settles the records. Where both locks are
 * needed, FLaunchersLock is taken before FCallsLock.
 */
#include "foundation/FetchCoordinator.h"

#include "foundation/FileSpace.h"
#include "foundation/Mutex.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

TFetchScan::TFetchScan(const TFetchFilters& Filters) : FFilters(Filters) {}

TFetchScan::~TFetchScan() {
  Terminate();
  try {
    WaitFor();
  } catch (...) {
    // An OnTick failure has already stopped the scan; a destructor cannot report it.
  }
}

void TFetchScan::Start(const TFetchSide& Left, const TFetchSide& Right) {
  FSides[ptLeft] = Left;
  FSides[ptRight] = Right;
  // A fetch thread runs from its constructor on, so it may look for partners or launch others
  // before its launcher is stored. Holding the lock makes it wait until both sides are entered.
  std::lock_guard lock(FLaunchersLock);
  for (const TPositionType side : {ptLeft, ptRight}) {
    const TFetchSide& s = FSides[side];
    if (s.Root.isEmpty() || s.FileSpaces.empty()) continue;
    // The further threads start once the root is listed; their logins need not wait for that.
    for (std::size_t k = 1; k < s.FileSpaces.size(); ++k)
      if (s.FileSpaces[k]) s.FileSpaces[k]->BeginLogin(s.Root);
    Launch(s.Root, side, s.FileSpaces[0], true);
  }
}

// Called with FLaunchersLock held.
void TFetchScan::Launch(const QString& Path, TPositionType Side, TFileSpace* FileSpace, bool First) {
  if (!FileSpace) return;
  TAfterFirstIterationCallBack launchMore;
  if (First && FSides[Side].FileSpaces.size() > 1)
    launchMore = [this](TObject* Sender, TPositionType S) { LaunchMoreFetchers(Sender, S); };
  {
    std::lock_guard calls(FCallsLock);
    // Counted before the thread exists, so its end can never be served ahead of its start. Further
    // threads are counted while the first one still is, which keeps the count from touching 0 in
    // between.
    ++FRunningThreads;
  }
  try {
    FLaunchers.push_back(TLauncher{
        Side, std::make_unique<TFetchThread>(
                  Path, Side, FileSpace, FFilters, *this, std::move(launchMore),
                  [this] { ShowProgress10Dirs(); }, [this](TObject* Sender) { FetchThreadTerminated(Sender); })});
  } catch (const std::system_error&) {
    // No thread could be started: fewer threads list the tree.
    std::lock_guard calls(FCallsLock);
    --FRunningThreads;
    // A waiter may be asleep with this thread as the last one counted.
    FCallsWake.notify_all();
  }
}

// On a side's first thread, right after its root: starts the side's further threads, which
// begin without work and take it from the running ones.
void TFetchScan::LaunchMoreFetchers(TObject* /*Sender*/, TPositionType Side) {
  std::vector<TFetchThread*> started;
  {
    std::lock_guard lock(FLaunchersLock);
    const std::vector<TFileSpace*>& spaces = FSides[Side].FileSpaces;
    for (std::size_t k = 1; k < spaces.size() && !FHaltNow; ++k) {
      // Launch reports nothing; an unchanged size means a null file space or a thread that could
      // not start.
      const std::size_t before = FLaunchers.size();
      Launch(QString(), Side, spaces[k], false);
      if (FLaunchers.size() > before) started.push_back(FLaunchers.back().Thread.get());
    }
  }
  // Called after the lock is released, because the threads waited for need FLaunchersLock in
  // GetOtherFetcher to take work.
  if (ForceWorkSharing) WaitForFurtherThreadsToTakeWork(started);
}

void TFetchScan::WaitForFurtherThreadsToTakeWork(const std::vector<TFetchThread*>& Threads) {
  // A thread that finds no partner finishes without taking a node, so Finished must end the wait
  // too.
  const auto settled = [](const TFetchThread* t) { return t->NodesTaken() > 0 || t->Finished(); };
  while (!FHaltNow && !std::all_of(Threads.begin(), Threads.end(), settled))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool TFetchScan::GetOtherFetcher(TFetchThread*& OtherFetcher, int& IndexOther, std::uint64_t& HandleOther) {
  TFetchThread* const self = OtherFetcher;
  if (FHaltNow) {
    OtherFetcher = nullptr;
    return false;
  }
  std::lock_guard lock(FLaunchersLock);
  const int count = int(FLaunchers.size());
  if (count < 2 || IndexOther >= count) return false;
  const auto mine = std::find_if(FLaunchers.begin(), FLaunchers.end(),
                                 [self](const TLauncher& l) { return l.Thread.get() == self; });
  if (mine == FLaunchers.end() || !self->FileSpace()) return false;
  const TFileSpaceAbilities mineCan = self->FileSpace()->Abilities();
  for (int k = std::max(IndexOther, 0); k < count; ++k) {
    const TLauncher& candidate = FLaunchers[std::size_t(k)];
    TFetchThread* other = candidate.Thread.get();
    if (!other || other == self || !other->FileSpace() || other->FileSpace()->Abilities().Kind != mineCan.Kind)
      continue;
    // A caller that cannot reach every root could not list the other side's directories through
    // its own file space.
    if (candidate.Side != mine->Side && !mineCan.ReachesEveryRoot) continue;
    const auto history = FStealHistory.find(other->Handle());
    if (history != FStealHistory.end() &&
        std::find(history->second.begin(), history->second.end(), self->Handle()) != history->second.end())
      continue;  // it has taken work from the caller before
    // Entered when the partner is offered, even if it then has nothing to give. Example: once
    // thread 2 is offered thread 1, the history of 2 holds 1, so a later search by 1 skips 2 and
    // work does not pass back and forth between them.
    std::vector<std::uint64_t>& taken = FStealHistory[self->Handle()];
    if (std::find(taken.begin(), taken.end(), other->Handle()) == taken.end()) taken.push_back(other->Handle());
    IndexOther = k;
    OtherFetcher = other;
    HandleOther = other->Handle();
    return !FHaltNow;
  }
  return false;
}

TDiskInfoList& TFetchScan::CollectedList(TPositionType Side) {
  return Side == ptLeft ? FCollectedLeft : FCollectedRight;
}

void TFetchScan::Queue(std::function<void()> Call) {
  {
    std::lock_guard lock(FCallsLock);
    FCalls.push_back(std::move(Call));
    FCallsWake.notify_all();
  }
  if (OnCallQueued) OnCallQueued();
}

void TFetchScan::ShowProgress10Dirs() {
  FListingsRetrieved += 10;
  if (OnTick) OnTick();
}

void TFetchScan::FetchThreadTerminated(TObject* /*Sender*/) {
  // Runs as a queued call, after the ticks that thread queued earlier. The thread itself may still
  // be returning, which is why WaitFor joins it as well.
  std::lock_guard lock(FCallsLock);
  --FRunningThreads;
}

void TFetchScan::Terminate() {
  // Set before taking the lock: a launch loop in LaunchMoreFetchers either sees the flag and
  // stops, or its new threads are already in FLaunchers for the loop below.
  FHaltNow = true;
  std::lock_guard lock(FLaunchersLock);
  for (TLauncher& launcher : FLaunchers) launcher.Thread->Terminate();
}

// Runs queued calls on this thread until no thread is running any more.
void TFetchScan::RunQueuedCalls() {
  while (!ServeQueuedCalls(1000)) {
  }
}

bool TFetchScan::ServeQueuedCalls(int MaxWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(MaxWaitMs);
  std::unique_lock lock(FCallsLock);
  for (;;) {
    if (!FCalls.empty()) {
      // Taken off the queue before it runs, so a nested ServeQueuedCalls cannot run it twice. The
      // lock is dropped meanwhile because calls such as FetchThreadTerminated take it themselves.
      const std::function<void()> call = std::move(FCalls.front());
      FCalls.pop_front();
      lock.unlock();
      try {
        call();
      } catch (...) {
        // Only the first exception is kept, for WaitFor to rethrow. Serving goes on, since the
        // ends of the stopping threads must still be counted.
        if (!FTickError) FTickError = std::current_exception();
        Terminate();
      }
      lock.lock();
      continue;
    }
    if (FRunningThreads == 0) return true;
    // The deadline limits waiting only; a call that arrived at the last moment is still served.
    if (FCallsWake.wait_until(lock, deadline) == std::cv_status::timeout && FCalls.empty())
      return FRunningThreads == 0;
  }
}

void TFetchScan::WaitFor() {
  RunQueuedCalls();
  std::vector<TLauncher> launchers;
  {
    std::lock_guard lock(FLaunchersLock);
    launchers = std::move(FLaunchers);
    FLaunchers.clear();
  }
  // Joining comes before CollectLeftovers, which reads the threads' records without a lock.
  for (TLauncher& launcher : launchers) launcher.Thread->WaitFor();
  if (FHaltNow) {
    FCollectedLeft.clear();
    FCollectedRight.clear();
  } else {
    CollectLeftovers(launchers);
  }
  launchers.clear();
  // Thrown last, when threads and records are settled; the exchange clears the error, so a second
  // WaitFor, as in the destructor, does not throw it again.
  if (FTickError) std::rethrow_exception(std::exchange(FTickError, nullptr));
}

// Takes the records of threads whose hand-over could not get gForvikMutex.
void TFetchScan::CollectLeftovers(std::vector<TLauncher>& Launchers) {
  // The record's own FWhere picks the list, not the launcher's Side, because a thread may have
  // taken directories from the other side.
  for (TLauncher& launcher : Launchers)
    for (auto& dir : launcher.Thread->TakeFetched()) CollectedList(dir->FWhere).push_back(std::move(dir));
}
