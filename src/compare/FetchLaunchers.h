#pragma once
// The fetch launchers of one multithreaded scan: a TFetchScan that runs up to four fetch threads
// per side (the launching, the partner search and the hand-over of the records are its own), and
// the way their queued calls (progress ticks, thread ends) reach the GUI thread. The engine serves
// them while it waits for the scan; when the process has a Qt event loop, every queued call also
// wakes that loop (an eventfd watched by a socket notifier), so that any message loop on the GUI
// thread (a modal box, a close that waits for the scan) keeps the scan going.
//
// What holds: made, served and destroyed on the GUI thread; OnWake runs there only. Workers only
// write to the eventfd, which outlives them: the destructor ends and joins the scan's threads
// before it closes the eventfd.

#include "foundation/FetchCoordinator.h"

#include <QSocketNotifier>
#include <functional>
#include <memory>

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
  int FWakeEvent = -1;  // eventfd; -1 without an event loop
  std::unique_ptr<QSocketNotifier> FWakeNotifier;
  std::function<void()> FOnWake;
  TFetchScan FScan;  // its threads are ended and joined before the eventfd is closed
};
