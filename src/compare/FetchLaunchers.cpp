#include "compare/FetchLaunchers.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

TFetchLaunchers::TFetchLaunchers(const TFetchFilters& Filters, TReportType OnTick, std::function<void()> OnWake)
    : FOnWake(std::move(OnWake)), FScan(Filters) {
  FScan.OnTick = std::move(OnTick);
  const QCoreApplication* app = QCoreApplication::instance();
  if (!app || app->thread() != QThread::currentThread()) return;
  FWakeEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FWakeEvent < 0) return;  // the waiting scan still serves every call
  FWakeNotifier = std::make_unique<QSocketNotifier>(FWakeEvent, QSocketNotifier::Read);
  // The count is read (and so reset) before the calls are served: a call queued meanwhile wakes
  // the loop again.
  QObject::connect(FWakeNotifier.get(), &QSocketNotifier::activated, FWakeNotifier.get(), [this] {
    std::uint64_t count = 0;
    if (read(FWakeEvent, &count, sizeof count) < 0) count = 0;
    FOnWake();
  });
  FScan.OnCallQueued = [this] {
    const std::uint64_t one = 1;
    if (write(FWakeEvent, &one, sizeof one) < 0) {
      // A full counter already wakes the loop.
    }
  };
}

TFetchLaunchers::~TFetchLaunchers() {
  // The scan's threads end and are joined before the eventfd they write to goes.
  FScan.Terminate();
  try {
    FScan.WaitFor();
  } catch (...) {
    // A failed tick has stopped the scan already; a destructor cannot report it.
  }
  FWakeNotifier.reset();
  if (FWakeEvent >= 0) close(FWakeEvent);
}
