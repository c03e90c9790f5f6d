/*
 * Finds a process's TCP counters by matching socket inodes. ChildConnectionTraffic collects the
 * inodes from /proc, then AddFamily has the kernel dump its TCP sockets, first IPv4 and then IPv6,
 * over one netlink socket and adds up those whose inode is in the set. The sums start at -1 and
 * become counts with the first match, so no connection stays distinct from zero bytes.
 */
#include "filespaces/ConnectionTraffic.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The inodes of the sockets Pid holds open.
std::set<std::uint32_t> SocketInodes(pid_t Pid) {
  std::set<std::uint32_t> inodes;
  const QByteArray folder = "/proc/" + QByteArray::number(Pid) + "/fd";
  DIR* fds = opendir(folder.constData());
  if (!fds) return inodes;
  while (const dirent* fd = readdir(fds)) {
    char target[64] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back supply it. A target
    // of "socket:[4711]" yields inode 4711.
    const ssize_t n = readlink((folder + '/' + fd->d_name).constData(), target, sizeof target - 1);
    if (n > 0 && std::strncmp(target, "socket:[", 8) == 0) inodes.insert(std::uint32_t(std::strtoul(target + 8, nullptr, 10)));
  }
  closedir(fds);
  return inodes;
}

// Adds the counts of the TCP sockets of Family among Inodes; false when the kernel did not answer.
bool AddFamily(int Netlink, std::uint8_t Family, const std::set<std::uint32_t>& Inodes, TConnectionTraffic& Sum) {
  struct {
    nlmsghdr Header;
    inet_diag_req_v2 Request;
  } ask{};
  ask.Header.nlmsg_len = sizeof ask;
  ask.Header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.Header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.Request.sdiag_family = Family;
  ask.Request.sdiag_protocol = IPPROTO_TCP;
  ask.Request.idiag_states = ~0u;
  // Attribute numbers start at 1 but the request's bits at 0, hence the shift by one less.
  ask.Request.idiag_ext = 1 << (INET_DIAG_INFO - 1);
  if (send(Netlink, &ask, sizeof ask, 0) != ssize_t(sizeof ask)) return false;
  alignas(nlmsghdr) char buffer[32768];
  // A dump may span several datagrams, so reading goes on until the kernel sends NLMSG_DONE.
  while (true) {
    ssize_t length = recv(Netlink, buffer, sizeof buffer, 0);
    if (length <= 0) return false;
    for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, length); h = NLMSG_NEXT(h, length)) {
      if (h->nlmsg_type == NLMSG_DONE) return true;
      if (h->nlmsg_type == NLMSG_ERROR) return false;
      const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
      if (!Inodes.contains(socket->idiag_inode)) continue;
      // What remains of the message after both headers is the room for attributes.
      int rest = int(h->nlmsg_len - NLMSG_LENGTH(sizeof *socket));
      for (auto* a = reinterpret_cast<rtattr*>(const_cast<inet_diag_msg*>(socket) + 1); RTA_OK(a, rest);
           a = RTA_NEXT(a, rest)) {
        if (a->rta_type != INET_DIAG_INFO) continue;
        tcp_info info{};
        // The running kernel's tcp_info may be shorter or longer than the one compiled in: the
        // smaller size is copied, and fields it lacks stay 0.
        std::memcpy(&info, RTA_DATA(a), std::min<std::size_t>(RTA_PAYLOAD(a), sizeof info));
        // From -1, sockets with 500 and 200 bytes give 500, then 700.
        Sum.Sent = std::max<std::int64_t>(Sum.Sent, 0) + std::int64_t(info.tcpi_bytes_acked);
        Sum.Received = std::max<std::int64_t>(Sum.Received, 0) + std::int64_t(info.tcpi_bytes_received);
      }
    }
  }
}

}  // namespace

TConnectionTraffic ChildConnectionTraffic(pid_t Pid) {
  TConnectionTraffic sum;
  if (Pid <= 0) return sum;
  const std::set<std::uint32_t> inodes = SocketInodes(Pid);
  if (inodes.empty()) return sum;
  const int netlink = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (netlink < 0) return sum;
  for (const std::uint8_t family : {std::uint8_t(AF_INET), std::uint8_t(AF_INET6)})
    if (!AddFamily(netlink, family, inodes, sum)) break;
  close(netlink);
  return sum;
}
