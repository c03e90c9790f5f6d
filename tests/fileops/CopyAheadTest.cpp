// Copies run ahead on worker threads: each result, taken in order, is the one a copy on the
// calling thread gives; a stop leaves exactly the first jobs begun, the running ones give up,
// and nothing is left of those that did not end before it.

#include "compare/TestEngine.h"
#include "fileops/CopyAhead.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/StopSignal.h"
#include "support/PutFile.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const FILETIME Time = UnixTimeToFileTime(1'600'000'000);

class CopyAheadTest : public testing::Test {
 protected:
  QByteArray Path(const QString& Name) const { return QFile::encodeName(Dir.filePath(Name)); }
  TCopyJob Job(const QString& Source, const QString& Target, bool FailIfExists = false) const {
    return {Path(Source), Path(Target), FailIfExists, Time, QFileInfo(Dir.filePath(Source)).size(), 0};
  }
  // The folder's names, temporary files of copies included.
  QStringList Names(const QString& Folder) const {
    return QDir(Dir.filePath(Folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  QTemporaryDir Dir;
  TFolderHandles Folders{8};
};

}  // namespace

TEST_F(CopyAheadTest, ResultsInOrderAsACopyOnTheCallingThreadGivesThem) {
  const QByteArray big(300'000, 'b');  // beyond one chunk: copied in the kernel
  PutFile(Dir.filePath("L/new.txt"), "new");
  PutFile(Dir.filePath("L/newer.txt"), "newer");
  PutFile(Dir.filePath("R/newer.txt"), "old", -100);
  PutFile(Dir.filePath("L/kept.txt"), "left");
  PutFile(Dir.filePath("R2/kept.txt"), "right");
  PutFile(Dir.filePath("L/big.bin"), big);
  const struct {
    TCopyJob Job;
    bool Copied;
    std::int64_t Size;
    QString Target;
    QByteArray Bytes;  // of the target afterwards; empty: no target
  } cases[] = {
      {Job("L/new.txt", "R/new.txt"), true, 3, "R/new.txt", "new"},
      {Job("L/newer.txt", "R/newer.txt"), true, 5, "R/newer.txt", "newer"},
      {Job("L/kept.txt", "R2/kept.txt", true), false, 4, "R2/kept.txt", "right"},  // fail-if-exists
      {Job("L/missing.txt", "R2/missing.txt"), false, 0, "R2/missing.txt", ""},
      {Job("L/big.bin", "R/big.bin"), true, 300'000, "R/big.bin", big},
  };
  std::vector<TCopyJob> jobs;
  for (const auto& c : cases) jobs.push_back(c.Job);
  TCopyAhead ahead(std::move(jobs), 3, Folders);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.Target.toStdString());
    std::int64_t size = -1;
    EXPECT_EQ(ahead.Result(i, size, [] {}), c.Copied);
    EXPECT_EQ(size, c.Size);
    QFile target(Dir.filePath(c.Target));
    EXPECT_EQ(target.exists(), !c.Bytes.isEmpty());
    if (c.Bytes.isEmpty()) continue;
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), c.Bytes);
    if (c.Copied) {
      EXPECT_EQ(QFileInfo(target).lastModified().toSecsSinceEpoch(), 1'600'000'000);
    }
  }
  EXPECT_EQ(Names("R"), (QStringList{"big.bin", "new.txt", "newer.txt"}));
  EXPECT_EQ(Names("R2"), QStringList{"kept.txt"});
}

TEST_F(CopyAheadTest, AStopLeavesTheFirstJobsBegunAndNothingOfTheOthersNorOfTheRunningOnes) {
  constexpr int Count = 300;
  std::vector<TCopyJob> jobs;
  for (int i = 0; i < Count; ++i) {
    PutFile(Dir.filePath(QStringLiteral("L/%1").arg(i)), QByteArray::number(i));
    jobs.push_back(Job(QStringLiteral("L/%1").arg(i), QStringLiteral("R%1/%2").arg(i % 7).arg(i)));
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("R%1").arg(i % 7))));
  }
  TCopyAhead ahead(std::move(jobs), 2, Folders);
  std::int64_t size = 0;
  ASSERT_TRUE(ahead.Result(0, size, [] {}));
  ahead.Stop();
  int begun = 0;
  while (begun < Count && ahead.Started(std::size_t(begun))) ++begun;
  for (int i = 0; i < Count; ++i) {
    SCOPED_TRACE(i);
    const bool copied = ahead.Result(std::size_t(i), size, [] {});
    EXPECT_EQ(ahead.Started(std::size_t(i)), i < begun);
    // A job running at the stop gives up and leaves no target; one that ended before it stays.
    EXPECT_TRUE(!copied || i < begun);
    EXPECT_EQ(QFile::exists(Dir.filePath(QStringLiteral("R%1/%2").arg(i % 7).arg(i))), copied);
  }
  for (int k = 0; k < 7; ++k) {
    for (const QString& name : Names(QStringLiteral("R%1").arg(k))) {
      EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
    }
  }
}

namespace {

// A read that holds every caller until Release: the copies stand in the middle of a file.
struct THeldReads {
  static inline std::mutex Guard;
  static inline std::condition_variable Changed;
  static inline int Waiting = 0;
  static inline bool Released = false;

  static ssize_t Read(int Fd, void* Buffer, size_t Count, off_t Offset) {
    std::unique_lock lock(Guard);
    ++Waiting;
    Changed.notify_all();
    Changed.wait(lock, [] { return Released; });
    return pread(Fd, Buffer, Count, Offset);
  }
  static int WaitingNow() {
    const std::lock_guard lock(Guard);
    return Waiting;
  }
  static void Release() {
    const std::lock_guard lock(Guard);
    Released = true;
    Changed.notify_all();
  }
};

struct TSeamsBack {
  ~TSeamsBack() {
    THeldReads::Release();
    SetCopyReadFuncForTests(nullptr);
    ForgetStopSignalForTests();
  }
};

}  // namespace

// A stop signal reaches the workers themselves: with the calling thread doing nothing but wait
// (it never calls Stop), the copies standing in a read give up after that block, no further job
// starts, every result comes, and no target nor temporary file is left.
TEST_F(CopyAheadTest, AStopSignalEndsTheCopiesWithoutTheCallingThread) {
  constexpr int Threads = 2;
  constexpr int Count = 6;
  const QByteArray bytes(3 * 262144, 'x');  // several blocks
  std::vector<TCopyJob> jobs;
  ASSERT_TRUE(QDir().mkpath(Dir.filePath("R")));
  for (int i = 0; i < Count; ++i) {
    PutFile(Dir.filePath(QStringLiteral("L/%1").arg(i)), bytes);
    jobs.push_back(Job(QStringLiteral("L/%1").arg(i), QStringLiteral("R/%1").arg(i)));
  }
  const TSeamsBack seamsBack;
  ForgetStopSignalForTests();
  SetCopyReadFuncForTests(&THeldReads::Read);
  TCopyAhead ahead(std::move(jobs), Threads, Folders);
  ASSERT_TRUE(WaitUntil([] { return THeldReads::WaitingNow() == Threads; })) << "the workers never read";
  NoteStopSignal();
  THeldReads::Release();
  // Past the bound, the test stops them itself, so that a fault fails instead of hanging.
  const auto bound = std::chrono::steady_clock::now() + GenerousWait;
  const auto wait = [&] {
    if (std::chrono::steady_clock::now() < bound) return;
    ADD_FAILURE() << "the workers went on after the signal";
    ahead.Stop();
  };
  for (int i = 0; i < Count; ++i) {
    SCOPED_TRACE(i);
    std::int64_t size = 0;
    EXPECT_FALSE(ahead.Result(std::size_t(i), size, wait));
    EXPECT_EQ(ahead.Started(std::size_t(i)), i < Threads);
  }
  EXPECT_EQ(THeldReads::WaitingNow(), Threads) << "a copy read on after the signal";
  EXPECT_EQ(Names("R"), QStringList());
}
