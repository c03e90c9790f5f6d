/*
 * Finds the account's home in the password file, then starts a thread that takes a mount namespace
 * of its own, binds Home over that folder and runs Work there. The caller joins the thread before
 * it returns, so the captured references stay valid and Why needs no lock.
 */
#include "support/AccountHome.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace {

QString Failed(const char* What) {
  return QStringLiteral("%1: %2").arg(QLatin1String(What), QString::fromLocal8Bit(strerror(errno)));
}

}  // namespace

bool RunWithAccountHome(const QString& Home, const std::function<void()>& Work, QString& Why) {
  const passwd* account = getpwuid(getuid());
  if (!account || !account->pw_dir || !*account->pw_dir) {
    Why = QStringLiteral("the account has no home folder in the password file");
    return false;
  }
  // A copy, because getpwuid returns static storage that a later lookup may overwrite.
  const QByteArray accountHome = account->pw_dir;
  bool ran = false;
  std::thread worker([&] {
    // A mount namespace belongs to the thread that makes it (and what it starts).
    if (unshare(CLONE_NEWNS) != 0) {
      Why = Failed("no mount namespace of its own here (unshare)");
      return;
    }
    // With a shared root the bind mount below would spread back into the namespace the thread came
    // from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      Why = Failed("mount --make-rprivate /");
      return;
    }
    if (mount(QFile::encodeName(Home).constData(), accountHome.constData(), nullptr, MS_BIND, nullptr) != 0) {
      Why = Failed("mount --bind over the account's home");
      return;
    }
    ran = true;
    Work();
  });
  worker.join();
  return ran;
}
