#pragma once
// What a child program's TCP connections have carried, as the kernel counts it for each socket
// (tcp_info through the socket-diagnostics netlink): the bytes its peers have acknowledged and
// the bytes it has received. That is progress on the wire, however far ahead of it the program
// reads or writes its files (its socket traffic is not in /proc/<pid>/io). Seen in the calling
// thread's network namespace. Any thread.

#include <cstdint>
#include <sys/types.h>

struct TConnectionTraffic {
  std::int64_t Sent = -1;      // acknowledged by the peers
  std::int64_t Received = -1;
  bool operator==(const TConnectionTraffic&) const = default;
};

// The sums over the TCP sockets Pid holds open; -1 each when it holds none or they cannot be seen.
TConnectionTraffic ChildConnectionTraffic(pid_t Pid);
