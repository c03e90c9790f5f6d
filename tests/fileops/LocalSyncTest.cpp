// Synchronizations on local folders: targets that run through a symbolic link (which the scan
// never walks, so nothing may be written through one).

#include "fileops/SyncFixture.h"
#include "support/PutFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class LocalSync : public LocalSidesTest {
 protected:
  void Scan() {
    LocalSidesTest::Scan();
    E.TreeView1.Selected = E.TreeView1.Items.GetFirstNode();
  }
};

}  // namespace

TEST_F(LocalSync, NothingIsWrittenThroughASymbolicLinkOnTheTarget) {
  const QString outside = Dir.path() + "/outside";
  ASSERT_TRUE(QDir().mkpath(outside));
  PutFile(L + "/d/f.txt", "f");
  PutFile(L + "/g.txt", "g");
  ASSERT_EQ(symlink(QFile::encodeName(outside).constData(), QFile::encodeName(R + "/d").constData()), 0);
  Scan();
  EXPECT_TRUE(E.PerformSynchronization(LeftSide, false, false, 0x10, 0x4E, 0x10, 0x2, false));
  // Neither the plan nor its silent retry writes there.
  EXPECT_TRUE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  EXPECT_EQ(ReadFileBytes(R + "/g.txt"), "g");
  EXPECT_FALSE(E.gSynchronizationProblems.isEmpty());
}
