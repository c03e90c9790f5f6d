/*
 * Makes file permissions apply to a root process in two ways: by lowering capabilities of the
 * current thread for a scope, or by running the current test again in a child started without
 * them. The child is recognized by an environment variable, which keeps it from starting a child
 * of its own.
 */
#include "support/FilePermissions.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <cstdint>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const char* const kChildMark = "FORVIK_TEST_WITHOUT_DAC";

// Raises or lowers the two read-past-permission capabilities in the calling thread's effective set.
bool SetReadPastPermissions(bool Effective) {
  // Pid 0 means the calling thread. The sets are read first and written back with two bits
  // changed, so the other capabilities keep their state.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const unsigned cap : {unsigned(CAP_DAC_OVERRIDE), unsigned(CAP_DAC_READ_SEARCH)}) {
    // Version 3 spreads the capabilities over 32-bit words: the number divided by 32 picks the
    // word, the remainder the bit.
    const std::uint32_t bit = 1u << (cap % 32);
    data[cap / 32].effective = Effective ? data[cap / 32].effective | bit : data[cap / 32].effective & ~bit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

TPermissionsBindOnThisThread::TPermissionsBindOnThisThread() {
  // FDropped is true only when the lowering succeeded, so the destructor raises nothing that this
  // object did not lower.
  FDropped = geteuid() == 0 && SetReadPastPermissions(false);
  FBound = geteuid() != 0 || FDropped;
}

TPermissionsBindOnThisThread::~TPermissionsBindOnThisThread() {
  if (FDropped) SetReadPastPermissions(true);
}

bool PermissionsBind() {
  // The child still has user id 0, so the mark has to tell it from its parent.
  if (geteuid() != 0 || qEnvironmentVariableIsSet(kChildMark)) return true;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const QString filter =
      QStringLiteral("--gtest_filter=") + QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // A program executed by root gains what its inheritable and bounding sets allow, so both must
  // lack the capabilities.
  const QString dropped = QStringLiteral("-dac_override,-dac_read_search");
  // The link is resolved here, because within setpriv /proc/self/exe would name setpriv itself.
  child.start(QStringLiteral("setpriv"), {QStringLiteral("--inh-caps=") + dropped,
                                          QStringLiteral("--bounding-set=") + dropped, QStringLiteral("--"),
                                          QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), filter});
  EXPECT_TRUE(child.waitForFinished(300'000)) << "the child without read-past-permission rights did not end";
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
  EXPECT_EQ(child.exitCode(), 0) << output.constData();
  // An exit code of 0 is not enough: a filter that matches nothing, or a skipped test, also ends
  // with 0.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
  return false;
}
