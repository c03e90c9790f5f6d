/*
 * Submit queues a job and a worker running Work takes it from Queued through Running to Finished,
 * while Claim and Cancel can take it out of Queued first. They change only its state and leave it
 * in the queue, where Work skips it later. FMutex guards the states, the queue and FAwaited, but
 * is not held during a read.
 */
#include "foundation/DigestPool.h"

#include <algorithm>
#include <sched.h>

TDigestPool::TDigestPool(const std::atomic<bool>& Stop, int Threads) : FStop(Stop), FMaxThreads(std::max(1, Threads)) {}

TDigestPool::~TDigestPool() {
  {
    const std::lock_guard lock(FMutex);
    FClosing = true;
    FQueue.clear();
  }
  // The threads are joined without the lock, because a worker needs it to store its result and to
  // see FClosing.
  FWork.notify_all();
  for (std::thread& thread : FThreads) thread.join();
}

// The cores this process may run on (taskset, cgroups' cpusets), not all the machine's.
int TDigestPool::DefaultThreads() {
  cpu_set_t cores;
  const int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores)
                                                                      : int(std::thread::hardware_concurrency());
  // Sixteen cores give 8; an unknown count, reported as 0, gives 1.
  return std::clamp(count, 1, 8);
}

std::shared_ptr<TDigestJob> TDigestPool::Submit(QByteArray Path, std::int64_t Size) {
  auto job = std::make_shared<TDigestJob>(std::move(Path), Size);
  {
    const std::lock_guard lock(FMutex);
    FQueue.push_back(job);
    if (int(FThreads.size()) < FMaxThreads) FThreads.emplace_back([this] { Work(); });
  }
  FWork.notify_one();
  return job;
}

bool TDigestPool::Claim(TDigestJob& Job) {
  const std::lock_guard lock(FMutex);
  if (Job.State != TDigestJob::TState::Queued) return false;
  Job.State = TDigestJob::TState::Claimed;
  return true;
}

bool TDigestPool::WaitFor(const TDigestJob& Job, std::chrono::milliseconds Bound) {
  std::unique_lock lock(FMutex);
  // Workers signal only for the job noted here. One that is already finished returns at once,
  // since the predicate is tested before sleeping.
  FAwaited = &Job;
  const bool finished =
      FFinished.wait_for(lock, Bound, [&Job] { return Job.State == TDigestJob::TState::Finished; });
  FAwaited = nullptr;
  return finished;
}

void TDigestPool::Cancel(TDigestJob& Job) {
  const std::lock_guard lock(FMutex);
  Job.Unwanted = true;
  if (Job.State == TDigestJob::TState::Queued) Job.State = TDigestJob::TState::Cancelled;
}

void TDigestPool::Work() {
  std::unique_lock lock(FMutex);
  for (;;) {
    FWork.wait(lock, [this] { return FClosing || !FQueue.empty(); });
    if (FClosing) return;
    const std::shared_ptr<TDigestJob> job = std::move(FQueue.front());
    FQueue.pop_front();
    if (job->State != TDigestJob::TState::Queued) continue;  // claimed or cancelled meanwhile
    job->State = TDigestJob::TState::Running;
    lock.unlock();
    const auto goOn = [this, &job](std::int64_t Done) {
      job->Done.store(Done, std::memory_order_relaxed);
      return !FStop.load(std::memory_order_relaxed) && !FClosing.load(std::memory_order_relaxed) &&
             !job->Unwanted.load(std::memory_order_relaxed);
    };
    // Asking goOn first spares opening a file nobody wants. A stopped read still ends as Finished,
    // with no digest, so that a waiter wakes.
    std::optional<QString> digest = goOn(0) ? DigestLocalFile(job->Path, job->Size, goOn) : std::nullopt;
    lock.lock();
    job->Digest = std::move(digest);
    job->State = TDigestJob::TState::Finished;
    if (job.get() == FAwaited) FFinished.notify_all();
  }
}
