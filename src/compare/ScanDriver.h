#pragma once
// TScanDriver: the state of a scan beside the walks that do it: when it started, how many
// listings it has, whether it was stopped; the fetch threads of a multithreaded scan; and the
// pool that makes file digests ahead on worker threads. The pool lives while a TDigestUse is held
// (a walk, a classification) and is joined when the outermost goes. GUI thread only; the workers
// read only HaltNow.

#include "foundation/DigestPool.h"
#include "foundation/DigestReadAhead.h"
#include "foundation/WinTypes.h"

#include <atomic>
#include <memory>

class TFetchLaunchers;

class TScanDriver {
 public:
  explicit TScanDriver(const std::atomic<bool>& HaltNow);
  TScanDriver(const TScanDriver&) = delete;
  TScanDriver& operator=(const TScanDriver&) = delete;
  ~TScanDriver();

  TDateTime gScanStartTime = 0;
  bool gScanStartTaken = false;
  int gListingsRetrieved = 0;
  bool FScanStopped = false;  // the last scan was stopped before it finished

  // Up to FNumThreads fetch threads per side list both trees in a multithreaded scan.
  int FNumThreads = 4;
  // For tests: a side's first thread waits until every further thread has taken work.
  bool ForceFetchWorkSharing = false;
  std::unique_ptr<TFetchLaunchers> FFetchLaunchers;

  class TDigestUse {
   public:
    explicit TDigestUse(TScanDriver& Driver) : FDriver(Driver) { ++FDriver.FDigestUsers; }
    TDigestUse(const TDigestUse&) = delete;
    TDigestUse& operator=(const TDigestUse&) = delete;
    ~TDigestUse() {
      if (--FDriver.FDigestUsers == 0) FDriver.FDigestPool.reset();
    }

   private:
    TScanDriver& FDriver;
  };
  // Made on first use.
  TDigestPool& DigestPool();
  int FDigestUsers = 0;
  std::unique_ptr<TDigestPool> FDigestPool;
  // Digests queued across folders ahead of a walk of whole trees (TDigestReadAheadRun).
  std::unique_ptr<TDigestReadAhead> FDigestReadAhead;

 private:
  const std::atomic<bool>& FHaltNow;
};
