#pragma once
// The fetch launchers of one multithreaded scan: a TFetchScan that runs up to four fetch threads
// per side (the launching, the partner search and the hand-over of the records are its own), and
// the way their queued calls (progress ticks, thread ends) reach the GUI thread. The engine serves
// them while it waits for the scan; when the process has a Qt event loop they are also posted to
// it, at most one wake-up pending at a time, so that any message loop on the GUI thread (a modal
// box, a close that waits for the scan) keeps the scan going.
//
// What holds: made, served and destroyed on the GUI thread; OnWake runs there only. The wake-ups
// are posted to an object that goes before the scan's threads could post again: the scan (which
// terminates and joins its threads) is destroyed first.

#include "foundation/FetchCoordinator.h"

#include <QObject>
#include <atomic>
#include <functional>

class TFetchLaunchers {
 public:
  // OnTick runs for every progress tick; OnWake when queued calls wait to be served.
  TFetchLaunchers(const TFetchFilters& Filters, TReportType OnTick, std::function<void()> OnWake);
  TFetchLaunchers(const TFetchLaunchers&) = delete;
  TFetchLaunchers& operator=(const TFetchLaunchers&) = delete;
  ~TFetchLaunchers();

  TFetchScan& Scan() { return FScan; }
  // Set once FetchLauncherReady has run for this scan.
  bool Ready = false;

 private:
  QObject FMailbox;  // lives on the GUI thread; receives the posted wake-ups
  std::atomic<bool> FWakePosted{false};
  std::function<void()> FOnWake;
  TFetchScan FScan;  // after the mailbox: destroyed (its threads joined) first
};
