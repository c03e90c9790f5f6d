#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}
