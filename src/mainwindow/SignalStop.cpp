#include "mainwindow/SignalStop.h"

#include "foundation/StopSignal.h"
#include "mainwindow/ForvikForm.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int gSignalPipe[2] = {-1, -1};

// The byte first: a copy that fails for the noted stop finds the GUI thread's notice waiting.
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(gSignalPipe[1], &byte, 1);
  NoteStopSignal();  // the copies on other threads stop at their next block
}

}  // namespace

void InstallSignalStop(TForvikForm& Form) {
  if (gSignalPipe[0] >= 0 || pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &Form);
  QObject::connect(notifier, &QSocketNotifier::activated, &Form, [&Form] {
    char bytes[16];
    while (read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
    }
    Form.StopBySignal();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal of an unattended run went away
}
