#pragma once
// Reading an inotify descriptor: each event queued is handed on as it was queued; what the
// events mean is the reader's own. Any thread, one reader of a descriptor at a time.

#include <cstdint>
#include <functional>
#include <string_view>

struct TInotifyEvent {
  int Wd;
  std::uint32_t Mask;
  std::uint32_t Cookie;
  std::string_view Name;  // without its padding; empty for a watched folder's own events
  bool Overflow;          // the queue was full: the system dropped events from here on
};

// Reads what is queued on Fd (opened with IN_NONBLOCK), in at most MaxReads reads, and hands each
// event to OnEvent in the order queued. Returns 0 once the queue is empty or MaxReads reads are
// done, else the errno of the read that failed.
int ReadInotifyEvents(int Fd, int MaxReads, const std::function<void(const TInotifyEvent&)>& OnEvent);
