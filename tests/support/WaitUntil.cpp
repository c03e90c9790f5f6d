#include "support/WaitUntil.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <thread>

bool WaitUntil(const std::function<bool()>& Done, std::chrono::milliseconds Bound) {
  const QDeadlineTimer deadline(Bound);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the interval of the checks
  }
  return true;
}

bool ServeEventsUntil(const std::function<bool()>& Done, std::chrono::milliseconds Bound) {
  const QDeadlineTimer deadline(Bound);
  QTimer tick;  // wakes the wait for events now and then: Done may change without one
  tick.start(5);
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}
