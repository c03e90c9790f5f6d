/*
 * Polls a child process with a non-blocking waitpid from a repeating timer that ends itself after
 * the first result.
 */
#include "foundation/ProcessExitWatch.h"

#include <QTimer>
#include <sys/wait.h>

void WhenProcessEnds(THandle hProcess, std::function<void(int ExitStatus)> Done) {
  auto* timer = new QTimer;
  timer->setInterval(50);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, hProcess, Done = std::move(Done)] {
    int status = 0;
    const pid_t r = waitpid(pid_t(hProcess), &status, WNOHANG);
    if (r == 0) return;
    timer->stop();
    // Deferred, because this lambda and Done belong to the timer's connection.
    timer->deleteLater();
    Done(r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  });
  timer->start();
}
