// Digests of local files: OpenSSL's MD5 gives the bytes QtCore's does over a table of lengths
// around the MD5 block and padding edges, the read block and 4 GiB; and a file that is no regular
// file, cannot be read, changes length or is stopped gives no digest.

#include "foundation/LocalFileDigest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <random>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t GiB = std::int64_t(1) << 30;

QByteArray PathOf(const QString& File) { return QFile::encodeName(File); }

std::optional<QString> Digest(const QString& File, std::int64_t Size, const TDigestContinue& Continue = {}) {
  return DigestLocalFile(PathOf(File), Size, Continue);
}

// QtCore's MD5 of the whole file.
QString QtDigest(const QString& File) {
  QFile file(File);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  QByteArray buffer(4 * MiB, Qt::Uninitialized);
  for (qint64 got; (got = file.read(buffer.data(), buffer.size())) > 0;) hash.addData(QByteArrayView(buffer.constData(), got));
  return QString::fromLatin1(hash.result().toHex());
}

void WriteRandom(const QString& File, std::int64_t Size) {
  std::mt19937 random{unsigned(Size)};
  QByteArray data(Size, Qt::Uninitialized);
  for (char& c : data) c = char(random());
  QFile file(File);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(data), Size);
}

class LocalFileDigest : public testing::Test {
 protected:
  QString File(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
  QTemporaryDir Dir;
};

}  // namespace

TEST_F(LocalFileDigest, SameBytesAsQtCoreOverTheLengthTable) {
  const std::int64_t sizes[] = {0, 1, 55, 56, 64, 65, MiB, MiB + 1, DigestBlockSize - 1, DigestBlockSize + 1};
  for (const std::int64_t size : sizes) {
    SCOPED_TRACE(size);
    const QString file = File("f");
    WriteRandom(file, size);
    const std::optional<QString> digest = Digest(file, size);
    ASSERT_TRUE(digest);
    EXPECT_EQ(*digest, QtDigest(file));
    EXPECT_EQ(digest->size(), 32);
  }
  EXPECT_FALSE(Digest(File("f"), 0));  // the listed size is no longer the file's
  WriteRandom(File("f"), 0);
  EXPECT_EQ(Digest(File("f"), 0), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

// Past 4 GiB, with bytes on both sides of the 32-bit edge and at the end; holes read as zeros.
TEST_F(LocalFileDigest, SameBytesAsQtCoreForAFiveGiBSparseFile) {
  const std::int64_t size = 5 * GiB;
  const QString file = File("sparse");
  const int fd = open(PathOf(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  if (ftruncate(fd, size) != 0) {
    close(fd);
    GTEST_SKIP() << "this file system holds no 5 GiB sparse file";
  }
  for (const std::int64_t at : {std::int64_t(0), 4 * GiB - 3, size - 7})
    ASSERT_EQ(pwrite(fd, "digests", 7, at), 7);
  close(fd);
  const std::optional<QString> digest = Digest(file, size);
  ASSERT_TRUE(digest);
  EXPECT_EQ(*digest, QtDigest(file));
}

TEST_F(LocalFileDigest, ChangesWhileReadGiveNoDigest) {
  const std::int64_t size = 3 * DigestBlockSize;
  struct TCase {
    const char* Name;
    std::function<void(const QString&)> AfterFirstBlock;
    bool Digest;
  };
  const TCase cases[] = {
      {"grows",
       [](const QString& F) {
         QFile f(F);
         ASSERT_TRUE(f.open(QIODevice::Append));
         ASSERT_EQ(f.write("more"), 4);
       },
       false},
      {"shrinks", [](const QString& F) { ASSERT_TRUE(QFile::resize(F, 2 * DigestBlockSize)); }, false},
      {"shrinks to the block", [](const QString& F) { ASSERT_TRUE(QFile::resize(F, DigestBlockSize)); }, false},
      // An open file that loses its name is still read whole: its digest stands.
      {"disappears", [](const QString& F) { ASSERT_TRUE(QFile::remove(F)); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString file = File("changing");
    WriteRandom(file, size);
    const QString whole = QtDigest(file);
    int blocks = 0;
    const std::optional<QString> digest = Digest(file, size, [&](std::int64_t Done) {
      if (blocks++ == 0) {
        EXPECT_EQ(Done, DigestBlockSize);
        c.AfterFirstBlock(file);
      }
      return true;
    });
    EXPECT_EQ(bool(digest), c.Digest);
    if (digest) {
      EXPECT_EQ(*digest, whole);
    }
  }
}

TEST_F(LocalFileDigest, AStopEndsTheReadAtTheNextBlock) {
  const QString file = File("big");
  WriteRandom(file, 4 * DigestBlockSize);
  std::vector<std::int64_t> seen;
  const std::optional<QString> digest = Digest(file, 4 * DigestBlockSize, [&](std::int64_t Done) {
    seen.push_back(Done);
    return seen.size() < 2;
  });
  EXPECT_FALSE(digest);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{DigestBlockSize, 2 * DigestBlockSize}));
}

// A digest made from another's progress call (the window processing messages meanwhile), and one
// after a read that ended early, are each the file's own.
TEST_F(LocalFileDigest, ADigestBegunDuringAnotherOrAfterOneStoppedIsItsOwn) {
  const QString outer = File("outer");
  const QString inner = File("inner");
  WriteRandom(outer, 3 * DigestBlockSize + 7);
  WriteRandom(inner, DigestBlockSize + 3);
  std::vector<std::optional<QString>> inside;
  const std::optional<QString> digest = Digest(outer, 3 * DigestBlockSize + 7, [&](std::int64_t) {
    inside.push_back(Digest(inner, DigestBlockSize + 3));
    return true;
  });
  EXPECT_EQ(digest, QtDigest(outer));
  ASSERT_EQ(inside.size(), 4u);
  for (const std::optional<QString>& each : inside) EXPECT_EQ(each, QtDigest(inner));
  EXPECT_FALSE(Digest(outer, 3 * DigestBlockSize + 7, [](std::int64_t) { return false; }));
  EXPECT_EQ(Digest(inner, DigestBlockSize + 3), QtDigest(inner));
}

TEST_F(LocalFileDigest, WhatCannotBeReadGivesNoDigest) {
  WriteRandom(File("locked"), 100);
  ASSERT_EQ(chmod(PathOf(File("locked")).constData(), 0), 0);
  ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder")));
  // root reads every file: this thread checks permissions as nobody while it reads.
  const int fsuid = setfsuid(65534);
  const std::optional<QString> locked = Digest(File("locked"), 100);
  setfsuid(fsuid);
  EXPECT_FALSE(locked);
  EXPECT_FALSE(Digest(File("missing"), 0));
  EXPECT_FALSE(Digest(File("folder"), 0));
  EXPECT_FALSE(Digest(File("locked/under"), 0));
  EXPECT_FALSE(Digest(File("folder"), -1));
}

// /dev/zero would give a digest of zeros, and a FIFO without a writer would never end: neither is
// opened for reading. Should the FIFO be opened, a writer ends the wait and the test fails.
TEST_F(LocalFileDigest, DevicesAndFifosAreNeverOpenedForReading) {
  EXPECT_FALSE(DigestLocalFile("/dev/zero", 4096, {}));
  EXPECT_FALSE(DigestLocalFile("/dev/null", 0, {}));
  const QString fifo = File("fifo");
  ASSERT_EQ(mkfifo(PathOf(fifo).constData(), 0600), 0);
  auto digest = std::async(std::launch::async, [&] { return Digest(fifo, 0); });
  if (digest.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    const int writer = open(PathOf(fifo).constData(), O_WRONLY);
    if (writer >= 0) close(writer);
    FAIL() << "the FIFO was opened for reading";
  }
  EXPECT_FALSE(digest.get());
  // Nobody holds it open for reading: a writer that will not wait finds no reader.
  EXPECT_EQ(open(PathOf(fifo).constData(), O_WRONLY | O_NONBLOCK), -1);
  EXPECT_EQ(errno, ENXIO);
}
