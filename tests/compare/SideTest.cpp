// A side's own routines: starting its monitor, and the spaces it hands to fetch threads, which must
// reach nothing of the window.

#include "compare/EngineControls.h"
#include "compare/Side.h"
#include "foundation/InotifyWatcher.h"
#include "support/FileSpaceMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Side, AMonitorThatCannotWatchItsRootSaysWhyAndStaysOffUntilItCan) {
  // QCoreApplication keeps references to argc and argv, so they are declared before it and outlive
  // it. One is made only if none exists, as a process can have just one.
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  QTemporaryDir dir;
  for (const char* folder : {"a", "b"}) ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(folder)));
  TSide side(true);
  side.Root = dir.path();

  // The root, a and b need three watches, so a limit of 2 lets the start fail partway. Setting 0
  // afterwards lifts the limit, and the same side can then start its monitor.
  SetInotifyWatchLimitForTests(2);  // three folders to watch
  const QString error = side.StartMonitor(QString());
  SetInotifyWatchLimitForTests(0);
  EXPECT_TRUE(error.startsWith(QStringLiteral("Could not open directory \"") + dir.path())) << error.toStdString();
  EXPECT_FALSE(side.Monitor.Enabled());

  // An empty text means success; a failure returns its reason.
  EXPECT_EQ(side.StartMonitor(QStringLiteral("tmp*")), QString());
  EXPECT_TRUE(side.Monitor.Enabled());
  EXPECT_EQ(side.Monitor.DirectoryName(), dir.path());
  EXPECT_EQ(side.Monitor.DirMasks(), QStringLiteral("tmp*"));
}

// Item 0 belongs to the window. Asking for three spaces hands out items 1 to 3, without panel and
// gauge, and leaves item 4 as it was.
TEST(Side, FetchThreadsGetTheirOwnItemsCutOffFromTheWindowAndGiveThemBack) {
  auto tree = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  TTextPanel panel;
  int ticks = 0;
  TSide side(false);
  side.Root = tree->Root();
  for (auto& space : side.FileSpace) {
    space = std::make_unique<TFileSpaceMemory>(tree);
    space->SetStatusPanel(&panel);
    space->SetProgressBar([&ticks](int Delta) { ticks += Delta; });
  }
  ASSERT_TRUE(side.SpacesReady());

  // The pointers are borrowed: the side still owns the spaces, so they dangle once DropFetchSpaces
  // has run.
  const TFetchSide fetch = side.FetchSide(3);
  EXPECT_EQ(fetch.Root, tree->Root());
  ASSERT_EQ(fetch.FileSpaces.size(), 3u);
  for (std::size_t k = 0; k < fetch.FileSpaces.size(); ++k) {
    EXPECT_EQ(fetch.FileSpaces[k], side.FileSpace[k + 1].get()) << k;
    EXPECT_EQ(fetch.FileSpaces[k]->StatusPanel(), nullptr) << k;
    EXPECT_FALSE(fetch.FileSpaces[k]->ProgressBar()) << k;
  }
  // The window's item, and the item no thread took, keep the window's panel and gauge.
  for (const std::size_t k : {std::size_t(0), std::size_t(4)}) {
    EXPECT_EQ(side.FileSpace[k]->StatusPanel(), &panel) << k;
    EXPECT_TRUE(side.FileSpace[k]->ProgressBar()) << k;
  }

  // Everything but the window's item is destroyed, and SpacesReady is false until the spaces are
  // made again.
  side.DropFetchSpaces();
  EXPECT_TRUE(side.Space());
  for (std::size_t k = 1; k < side.FileSpace.size(); ++k) EXPECT_FALSE(side.FileSpace[k]) << k;
  EXPECT_FALSE(side.SpacesReady());
}
