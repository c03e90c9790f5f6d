/*
 * Runs a fixed list of file copies on worker threads while one caller collects the results. A
 * worker claims the next index under the mutex, copies without it, and writes size, cause and
 * state back under it, where Result reads them. The mutex guards the states and counters; FGiveUp
 * is atomic because running copies look at it without the lock.
 */
#include "fileops/CopyAhead.h"

#include "foundation/FailureCause.h"
#include "foundation/FolderHandles.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/StopSignal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>

TCopyAhead::TCopyAhead(std::vector<TCopyJob> Jobs, int Threads, TFolderHandles& Folders)
    : FJobs(std::move(Jobs)), FStates(FJobs.size(), TState::Waiting), FFolders(Folders) {
  // Threads start in the body, when the members they use are built. Eight threads asked for five
  // jobs give five workers.
  for (int i = 0; i < Threads && std::size_t(i) < FJobs.size(); ++i) FThreads.emplace_back([this] { Work(); });
}

TCopyAhead::~TCopyAhead() {
  Stop();
  for (std::thread& thread : FThreads) thread.join();
}

void TCopyAhead::Work() {
  const TFolderHandleScope folders(FFolders);  // each folder is opened once for all the workers
  std::unique_lock lock(FGuard);
  while (!StoppedHere() && FNext < FJobs.size()) {
    // With no result taken yet, job 63 is the last to start. After a wait the loop tests stop,
    // hold and room afresh.
    if (FHeld || FNext >= FTaken + MaxAhead) {
      ++FWorkersWaiting;
      FRoom.wait(lock);
      --FWorkersWaiting;
      continue;
    }
    const std::size_t index = FNext++;
    FStates[index] = TState::Running;
    // FJobs never changes its size, so this reference stays good while the lock is off.
    TCopyJob& job = FJobs[index];
    lock.unlock();
    std::int64_t size = job.Size;
    ClearFailureCause();
    const bool copied = CopyLocalFile(nullptr, job.Source, job.Target, job.FailIfExists, job.LastWriteTime, size,
                                      job.Attributes, &FGiveUp, {job.SourceRoot, job.TargetRoot}, job.Listed);
    // In words on this thread: a moved folder is noted on the thread that found it.
    if (!copied) NoteSystemFailure(errno);
    lock.lock();
    job.Size = size;
    job.Cause = copied ? QString() : FailureCause();
    FStates[index] = copied ? TState::Copied : TState::Failed;
    if (FAwaited == index) FEnded.notify_one();
  }
}

bool TCopyAhead::StoppedHere() {
  if (!FStopped && StopSignalled()) {
    FStopped = true;
    FGiveUp = true;
    FEnded.notify_all();
    FRoom.notify_all();
  }
  return FStopped;
}

bool TCopyAhead::Started(std::size_t Index) const {
  const std::lock_guard lock(FGuard);
  return FStates.at(Index) != TState::Waiting;
}

bool TCopyAhead::Result(std::size_t Index, std::int64_t& Size, const std::function<void()>& Wait) {
  std::unique_lock lock(FGuard);
  const auto ended = [&](std::size_t Job) {
    const TState state = FStates.at(Job);
    // A waiting job counts as ended only after a stop, since it will never start; a running one is
    // still waited for.
    return state == TState::Copied || state == TState::Failed || (state == TState::Waiting && StoppedHere());
  };
  // A result not there yet is waited for with the rest of its batch, so that the results after
  // it are there too: woken once for a batch, not for each.
  const std::size_t batchEnd = std::min(Index + ResultBatch, FJobs.size()) - 1;
  const bool waited = !ended(Index);
  while (waited && !(ended(Index) && (FHeld || FStopped || ended(batchEnd)))) {
    FAwaited = ended(batchEnd) ? Index : batchEnd;
    if (FEnded.wait_for(lock, std::chrono::milliseconds(WaitSliceMs)) != std::cv_status::timeout) continue;
    lock.unlock();
    Wait();
    lock.lock();
    if (ended(Index)) break;
  }
  FAwaited = SIZE_MAX;
  Size = FJobs[Index].Size;
  FTaken = std::max(FTaken, Index + 1);
  // Workers sleep until a whole batch fits: with FNext at 64, they wake when FTaken reaches 16.
  if (FWorkersWaiting > 0 && FNext + ResultBatch <= FTaken + MaxAhead) FRoom.notify_all();
  if (FStates[Index] == TState::Copied) return true;
  NoteFailureCause(FJobs[Index].Cause);
  return false;
}

// The flags change under the mutex, so a worker about to wait cannot miss the wake-up.
void TCopyAhead::Stop() {
  const std::lock_guard lock(FGuard);
  FStopped = true;
  FGiveUp = true;
  FEnded.notify_all();
  FRoom.notify_all();
}

void TCopyAhead::Hold(bool Held) {
  const std::lock_guard lock(FGuard);
  if (FHeld == Held) return;
  FHeld = Held;
  FRoom.notify_all();
}
