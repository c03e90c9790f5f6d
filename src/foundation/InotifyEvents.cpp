#include "foundation/InotifyEvents.h"

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Holds many events per read; at least one with the longest name.
constexpr std::size_t ReadBufferSize = 64 * 1024;

}  // namespace

int ReadInotifyEvents(int Fd, int MaxReads, const std::function<void(const TInotifyEvent&)>& OnEvent) {
  alignas(inotify_event) char buffer[ReadBufferSize];
  for (int reads = 0; reads < MaxReads;) {
    const ssize_t length = read(Fd, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0) return errno == EAGAIN ? 0 : errno;
    if (length == 0) return 0;
    ++reads;
    // The kernel hands whole events only; a tail too short for its header or name ends the read.
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + event->len);
      if (at > length) break;
      OnEvent({event->wd, event->mask, event->cookie, {event->name, strnlen(event->name, event->len)},
               (event->mask & IN_Q_OVERFLOW) != 0});
    }
  }
  return 0;
}
