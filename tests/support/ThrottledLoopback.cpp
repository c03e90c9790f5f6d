#include "support/ThrottledLoopback.h"

#include "filespaces/ChildProgram.h"

#include <QFileInfo>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <sched.h>
#include <thread>

namespace {

// Runs a tool of iproute2 in the calling thread's namespace: empty when it succeeded, else what
// it said.
QString RunTool(const QString& Tool, const QStringList& Args) {
  QString program = FindProgramOnPath(Tool);
  if (program.isEmpty() && QFileInfo(QStringLiteral("/usr/sbin/") + Tool).isExecutable())
    program = QStringLiteral("/usr/sbin/") + Tool;
  if (program.isEmpty()) return Tool + QStringLiteral(" is not installed (iproute2)");
  QByteArray output;
  if (RunInSession(program, Args, QString(), output) == 0) return {};
  return Tool + u' ' + Args.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(output).trimmed();
}

}  // namespace

bool RunOnThrottledLoopback(std::int64_t BitsPerSecond, const std::function<void()>& Work, QString& Why,
                            TSocketBuffers Buffers) {
  bool ran = false;
  std::thread worker([&] {
    // A namespace is a property of the thread: only this one (and what it starts) moves.
    if (unshare(CLONE_NEWNET) != 0) {
      Why = QStringLiteral("no network namespace of its own here (unshare: %1)").arg(QString::fromLocal8Bit(strerror(errno)));
      return;
    }
    // Packets no larger than the bucket's burst, a queue that holds a quarter second, and socket
    // buffers as asked.
    const std::int64_t queue = std::max<std::int64_t>(BitsPerSecond / 8 / 4, 32768);
    Why = RunTool(QStringLiteral("ip"), {"link", "set", "lo", "mtu", "1500", "up"});
    if (Why.isEmpty())
      Why = RunTool(QStringLiteral("tc"), {"qdisc", "add", "dev", "lo", "root", "tbf", "rate",
                                          QString::number(BitsPerSecond) + QStringLiteral("bit"), "burst", "16kb",
                                          "limit", QString::number(queue)});
    for (const char* buffer : {"tcp_wmem", "tcp_rmem"})
      if (Why.isEmpty() && Buffers == TSocketBuffers::Small)
        Why = RunTool(QStringLiteral("sh"), {"-c", QStringLiteral("echo 4096 16384 65536 > /proc/sys/net/ipv4/") +
                                                      QLatin1String(buffer)});
    if (!Why.isEmpty()) return;
    ran = true;
    Work();
  });
  worker.join();
  return ran;
}
