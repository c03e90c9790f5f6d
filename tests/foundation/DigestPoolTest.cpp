// The digest pool: results taken in the submitter's order match the digests of the files, a job
// no worker has begun is the claimer's, and a stop or the pool's end leaves no thread behind.

#include "foundation/DigestPool.h"
#include "support/ProcessThreads.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DigestPool : public testing::Test {
 protected:
  // Files 0..Count-1 of Size bytes, each of its own bytes.
  std::vector<QByteArray> MakeFiles(int Count, std::int64_t Size) {
    std::vector<QByteArray> paths;
    for (int i = 0; i < Count; ++i) {
      const QString name = Dir.filePath(QString::number(i));
      QFile file(name);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      EXPECT_TRUE(file.resize(Size));
      file.seek(Size > 0 ? Size - 1 : 0);
      if (Size > 0) file.write(QByteArray(1, char(i)));
      paths.push_back(QFile::encodeName(name));
    }
    return paths;
  }
  QTemporaryDir Dir;
  std::atomic<bool> Stop{false};
};

}  // namespace

TEST_F(DigestPool, ResultsTakenInOrderAreTheFilesDigests) {
  const int before = ThreadsOfProcess();
  {
    TDigestPool pool(Stop, 3);
    const std::vector<QByteArray> paths = MakeFiles(40, 3 * DigestBlockSize + 5);
    std::vector<std::shared_ptr<TDigestJob>> jobs;
    for (const QByteArray& path : paths) jobs.push_back(pool.Submit(path, 3 * DigestBlockSize + 5));
    jobs.push_back(pool.Submit(paths[0], 1));  // the wrong size: no digest
    jobs.push_back(pool.Submit("/dev/zero", 10));
    EXPECT_LE(ThreadsOfProcess(), before + 3);
    int claimed = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      TDigestJob& job = *jobs[i];
      std::optional<QString> digest;
      if (pool.Claim(job)) {
        ++claimed;
        EXPECT_FALSE(pool.Claim(job));
        digest = DigestLocalFile(job.Path, job.Size, {});
      } else {
        ASSERT_TRUE(pool.WaitFor(job, std::chrono::minutes(2)));
        digest = job.Digest;
      }
      if (i < paths.size()) {
        ASSERT_TRUE(digest) << i;
        EXPECT_EQ(*digest, DigestLocalFile(paths[i], job.Size, {}).value_or(QString()));
        for (std::size_t k = 0; k < i; ++k) EXPECT_NE(*digest, jobs[k]->Digest.value_or(QString())) << i << " " << k;
      } else {
        EXPECT_FALSE(digest) << i;
      }
    }
    EXPECT_LT(claimed, int(jobs.size()));
  }
  EXPECT_TRUE(ThreadsComeBackTo(before)) << ThreadsOfProcess();
}

// A stop reaches reads under way at their next block; the pool's end joins every worker, also
// with jobs still queued, and what was read whole is the file's digest, nothing else.
TEST_F(DigestPool, AStopLeavesNoThreadAndNoDigestOfAPartRead) {
  const int before = ThreadsOfProcess();
  const std::int64_t size = 64 * DigestBlockSize;
  const std::vector<QByteArray> paths = MakeFiles(24, size);
  std::vector<std::shared_ptr<TDigestJob>> jobs;
  {
    TDigestPool pool(Stop);
    for (const QByteArray& path : paths) jobs.push_back(pool.Submit(path, size));
    // Stop once a worker has read part of a file; the first job is claimed when none has begun.
    TDigestJob& first = *jobs[0];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    if (!pool.Claim(first)) {
      while (first.Done == 0 && !pool.WaitFor(first, std::chrono::milliseconds(10)) &&
             std::chrono::steady_clock::now() < deadline) {
      }
    }
    Stop = true;
    EXPECT_GT(ThreadsOfProcess(), before);
  }
  EXPECT_TRUE(ThreadsComeBackTo(before)) << ThreadsOfProcess();
  int unfinished = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const TDigestJob& job = *jobs[i];
    if (job.State != TDigestJob::TState::Finished || !job.Digest) {
      ++unfinished;
      continue;
    }
    EXPECT_EQ(job.Done, size);
    EXPECT_EQ(*job.Digest, DigestLocalFile(paths[i], size, {}).value_or(QString()));
  }
  EXPECT_GT(unfinished, 0);
}

TEST_F(DigestPool, ACancelledJobIsNotRead) {
  TDigestPool pool(Stop, 1);
  const std::vector<QByteArray> paths = MakeFiles(3, 10);
  auto a = pool.Submit(paths[0], 10);
  auto b = pool.Submit(paths[1], 10);
  auto c = pool.Submit(paths[2], 10);
  pool.Cancel(*b);
  ASSERT_TRUE(pool.WaitFor(*c, std::chrono::minutes(2)) || pool.Claim(*c));
  EXPECT_FALSE(pool.Claim(*b));
  EXPECT_FALSE(b->Digest);  // dropped while queued, or ended after its first block
}
