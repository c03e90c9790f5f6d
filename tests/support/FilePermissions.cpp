#include "support/FilePermissions.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const char* const kChildMark = "FORVIK_TEST_WITHOUT_DAC";

}  // namespace

bool PermissionsBind() {
  if (geteuid() != 0 || qEnvironmentVariableIsSet(kChildMark)) return true;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const QString filter =
      QStringLiteral("--gtest_filter=") + QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const QString dropped = QStringLiteral("-dac_override,-dac_read_search");
  child.start(QStringLiteral("setpriv"), {QStringLiteral("--inh-caps=") + dropped,
                                          QStringLiteral("--bounding-set=") + dropped, QStringLiteral("--"),
                                          QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), filter});
  EXPECT_TRUE(child.waitForFinished(300'000)) << "the child without read-past-permission rights did not end";
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
  EXPECT_EQ(child.exitCode(), 0) << output.constData();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
  return false;
}
