/*
 * Overfills a real inotify queue by creating and deleting one file in a temporary folder, then
 * drains it through ReadInotifyEvents and checks what the callback was given.
 */
#include "foundation/InotifyEvents.h"

#include <QTemporaryDir>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

struct TSeen {
  int Wd;
  std::uint32_t Mask;
  std::string Name;
  bool Overflow;
};

}  // namespace

// More changes than the queue holds: every event kept comes in the order made, over many reads,
// and then the overflow, as such; the queue read empty does not block.
TEST(InotifyEventsTest, EventsComeInOrderAndThenTheOverflow) {
  std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
  long queued = 0;
  if (!(limit >> queued) || queued > 1000000) GTEST_SKIP() << "the watch's queue is too long to overflow here";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Without IN_NONBLOCK, reading the drained queue would wait for a change that never comes.
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Opening and closing the file queue nothing under this mask, so creations and deletions
  // strictly alternate.
  const int wd = inotify_add_watch(fd, dir.path().toLocal8Bit().constData(), IN_CREATE | IN_DELETE);
  ASSERT_GE(wd, 0);
  const std::string file = dir.path().toStdString() + "/f";
  // Each round makes two events, so the limit is passed whether odd or even: 16384 gives 8193
  // rounds and 16386 events.
  for (long i = 0; i <= queued / 2; ++i) {
    const int made = open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(made, 0);
    close(made);
    ASSERT_EQ(unlink(file.c_str()), 0);
  }

  std::vector<TSeen> seen;
  const auto keep = [&](const TInotifyEvent& e) { seen.push_back({e.Wd, e.Mask, std::string(e.Name), e.Overflow}); };
  EXPECT_EQ(ReadInotifyEvents(fd, INT_MAX, keep), 0);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_TRUE(seen.back().Overflow);
  EXPECT_TRUE(seen.back().Mask & IN_Q_OVERFLOW);
  // Stops before the last entry, since the overflow belongs to no watch and carries no name.
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(seen[i].Overflow);
    EXPECT_EQ(seen[i].Wd, wd);
    EXPECT_EQ(seen[i].Mask, i % 2 == 0 ? IN_CREATE : IN_DELETE);
    ASSERT_EQ(seen[i].Name, "f");
  }
  seen.clear();
  EXPECT_EQ(ReadInotifyEvents(fd, INT_MAX, keep), 0);
  EXPECT_TRUE(seen.empty());
  close(fd);
}
