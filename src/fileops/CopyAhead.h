#pragma once
// Local file copies carried out ahead of the command that needs them, on worker threads: the
// kernel's work for each file (create, write, rename into place) then runs for several files at
// once, while the command still takes every result in its own order and does all its
// bookkeeping on its own thread. A copy is CopyLocalFile without a file space: no progress of
// its own.
//
// What holds:
// - Jobs start in their order, so the jobs started are always the first ones, and at most
//   MaxAhead jobs beyond the last result taken; Stop starts no further job and makes the running
//   ones give up within a round (failing, each target as it was). The destructor stops and
//   waits for them.
// - A stop signal (StopSignal.h) stops them as Stop does, without the calling thread: the running
//   copies give up at their next block, and no job starts after it.
// - While held (a pause), no further job starts; the running ones end their file.
// - The first copy into a folder removes the leftovers there (LocalFileCopy.h) on its worker,
//   beside the other workers' copies.
// - The workers share the folder handles given (FolderHandles.h), which outlive the copies: those
//   of the command, so that a folder it opened or made is opened once for all of them.

#include "foundation/FolderHandles.h"
#include "foundation/RowPromise.h"
#include "foundation/WinTypes.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct TCopyJob {
  QByteArray Source;
  QByteArray Target;
  bool FailIfExists = false;
  FILETIME LastWriteTime;
  std::int64_t Size = 0;  // the listed size; the bytes copied once the job has ended
  DWORD Attributes = 0;
  QByteArray SourceRoot;  // the sides' roots (SideFolderAt.h); empty: the paths' own folders
  QByteArray TargetRoot;
  TListedPair Listed;  // the source and the target as their rows showed them (RowPromise.h)
  QString Cause;  // why a copy failed (FailureCause.h)
};

class TCopyAhead {
 public:
  TCopyAhead(std::vector<TCopyJob> Jobs, int Threads, TFolderHandles& Folders);
  ~TCopyAhead();
  TCopyAhead(const TCopyAhead&) = delete;
  TCopyAhead& operator=(const TCopyAhead&) = delete;

  std::size_t Count() const { return FJobs.size(); }
  bool Started(std::size_t Index) const;
  // Waits for job Index to end (or, once stopped, for a job that never started: false), calling
  // Wait every WaitSliceMs meanwhile: whether the copy succeeded, with Size the bytes copied; a
  // failure's cause is noted on the calling thread (FailureCause.h). A job still running when
  // called is taken once its batch has ended, or at the next slice.
  bool Result(std::size_t Index, std::int64_t& Size, const std::function<void()>& Wait);
  void Stop();
  // Holds the jobs not yet begun (true) or lets them start again (false).
  void Hold(bool Held);

  static constexpr int WaitSliceMs = 20;
  static constexpr std::size_t MaxAhead = 64;
  // A result that has to be waited for is taken with the next ones of its batch, or after a
  // slice at most: the taker and the workers wake each other once per batch.
  static constexpr std::size_t ResultBatch = 16;

 private:
  enum class TState : std::uint8_t { Waiting, Running, Copied, Failed };
  void Work();
  // FStopped, set first when a stop signal came; called with FGuard held.
  bool StoppedHere();

  std::vector<TCopyJob> FJobs;
  std::vector<TState> FStates;
  std::size_t FNext = 0;   // the next job to start
  std::size_t FTaken = 0;  // one past the last job whose result was taken
  bool FStopped = false;
  bool FHeld = false;
  std::atomic<bool> FGiveUp{false};  // FStopped, for the running copies
  mutable std::mutex FGuard;
  // Each side is woken only when it waits: the taker for the job it waits on, the workers for room.
  std::condition_variable FEnded;  // the awaited job ended, or the stop
  std::condition_variable FRoom;   // results were taken (a batch), the hold changed, or the stop
  std::size_t FAwaited = SIZE_MAX;  // the job the taker waits on
  int FWorkersWaiting = 0;
  TFolderHandles& FFolders;
  std::vector<std::thread> FThreads;
};
