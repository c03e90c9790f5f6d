#pragma once
// Digests of local files made ahead on worker threads: one per core, at most eight, started as
// jobs arrive and all joined when the pool goes. One thread takes the results in its own order:
// it waits for a job a worker has begun, or claims one that no worker has begun and reads it
// itself. Claim and WaitFor: that thread only; Submit and Cancel: any thread, while the pool lives.

#include "foundation/LocalFileDigest.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct TDigestJob {
  enum class TState : std::uint8_t { Queued, Running, Finished, Claimed, Cancelled };
  TDigestJob(QByteArray P, std::int64_t S) : Path(std::move(P)), Size(S) {}
  const QByteArray Path;  // bytes for the kernel
  const std::int64_t Size;
  std::atomic<std::int64_t> Done{0};  // bytes read so far
  std::atomic<bool> Unwanted{false};  // a running read ends at its next block
  // Under the pool's lock:
  TState State = TState::Queued;
  std::optional<QString> Digest;  // once Finished: DigestLocalFile's result
};

class TDigestPool {
 public:
  // Stop: once set, every read under way ends at its next block and no other begins.
  explicit TDigestPool(const std::atomic<bool>& Stop, int Threads = DefaultThreads());
  TDigestPool(const TDigestPool&) = delete;
  TDigestPool& operator=(const TDigestPool&) = delete;
  // Queued jobs are dropped, running reads end at their next block, every thread is joined.
  ~TDigestPool();

  // One per core the process may use, at most eight.
  static int DefaultThreads();

  std::shared_ptr<TDigestJob> Submit(QByteArray Path, std::int64_t Size);
  // True when no worker has begun Job: it is the caller's to read from then on.
  bool Claim(TDigestJob& Job);
  // Waits at most Bound for a job a worker has to finish; true when it has.
  bool WaitFor(const TDigestJob& Job, std::chrono::milliseconds Bound);
  // Job's result is not wanted: it is dropped when queued, ended at its next block when running.
  void Cancel(TDigestJob& Job);

 private:
  void Work();

  const std::atomic<bool>& FStop;
  const int FMaxThreads;
  std::atomic<bool> FClosing{false};
  std::mutex FMutex;
  std::condition_variable FWork;      // a job was queued, or the pool closes
  std::condition_variable FFinished;  // the awaited job finished
  const TDigestJob* FAwaited = nullptr;
  std::deque<std::shared_ptr<TDigestJob>> FQueue;
  std::vector<std::thread> FThreads;
};
