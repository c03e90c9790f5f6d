#include "compare/FetchLaunchers.h"

#include <QCoreApplication>
#include <QThread>

TFetchLaunchers::TFetchLaunchers(const TFetchFilters& Filters, TReportType OnTick, std::function<void()> OnWake)
    : FOnWake(std::move(OnWake)), FScan(Filters) {
  FScan.OnTick = std::move(OnTick);
  const QCoreApplication* app = QCoreApplication::instance();
  if (!app || app->thread() != QThread::currentThread()) return;
  // On a worker thread: one wake-up at a time. The flag is cleared before the calls are served,
  // so a call queued during the serving posts the next one.
  FScan.OnCallQueued = [this] {
    if (FWakePosted.exchange(true)) return;
    QMetaObject::invokeMethod(
        &FMailbox,
        [this] {
          FWakePosted = false;
          FOnWake();
        },
        Qt::QueuedConnection);
  };
}

TFetchLaunchers::~TFetchLaunchers() = default;
