// Comparison by content on the local disk: the summary of a generated pair with late differences
// is the one the comparison gave when it hashed every file in turn on its own thread; each file
// is read at most once and a pair of unequal lengths not at all, also when later folders are
// read ahead; FIFOs are never opened; a stop while the pool reads leaves no thread and no digest
// of a part read; 100,000 empty files.

#include "TestEngine.h"
#include "foundation/LocalFileDigest.h"
#include "support/ProcessThreads.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

namespace {

class ContentOnDisk : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

  QString Side(bool IsLeft) const { return Dir.filePath(QLatin1String(IsLeft ? "L" : "R")); }

  // A file of Data, or of Size bytes ending in Data, last written Seconds after the fixed time.
  void Put(const QString& Relative, const QByteArray& Data, std::int64_t Size = -1, int Seconds = 0) {
    const QString path = Dir.filePath(Relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    if (Size >= 0) {
      ASSERT_TRUE(file.resize(Size - Data.size()));
      ASSERT_TRUE(file.seek(Size - Data.size()));
    }
    ASSERT_EQ(file.write(Data), Data.size());
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1592222400 + Seconds), QFileDevice::FileModificationTime));
  }

  // A scan of L against R (or of L against itself) with the summary; the summary without its
  // first line, which names the two folders.
  QByteArray Scan(TCompareSet Mode, bool Self = false) {
    E.Side(true).TypedRoot = Side(true);
    E.Side(false).TypedRoot = Side(Self);
    E.ScanStart.UpdateNodeNames();
    E.Options.gCompareMode = Mode;
    E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
    E.CommandLine.gbCreateStatusLog = true;
    E.CommandLine.gsStatusLogFileName = Dir.filePath(QStringLiteral("summary.txt"));
    if (Self) E.ExpectBox(QStringLiteral(" with itself!"));
    E.ScanStart.ButtonStartScanClick();
    const QByteArray summary = ReadFileBytes(E.CommandLine.gsStatusLogFileName);
    return summary.mid(summary.indexOf('\n') + 1);
  }

  QTemporaryDir Dir;
  TTestEngine E;
};

// The reads of the files in watched folders: per file, the runs of read events between its opens
// and closes.
class ReadWatch {
 public:
  ReadWatch() : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~ReadWatch() { close(FFd); }
  bool Watch(const QString& Folder) {
    const int wd = inotify_add_watch(FFd, QFile::encodeName(Folder).constData(), IN_OPEN | IN_ACCESS | IN_CLOSE);
    if (wd < 0) return false;
    FFolders[wd] = Folder;
    return true;
  }
  // Read runs per file since the last call; the events of finished calls are all queued.
  std::map<QString, int> Reads() {
    Drain();
    return std::exchange(FReads, {});
  }
  // Waits at most Bound for File to be read and closed; the reads stay for Reads.
  bool WaitForRead(const QString& File, std::chrono::seconds Bound) {
    const auto end = std::chrono::steady_clock::now() + Bound;
    for (;;) {
      Drain();
      if (FReads[File] > 0 && !FInRun[File]) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{FFd, POLLIN, 0};
      poll(&fd, 1, int(left.count()));
    }
  }

 private:
  void Drain() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = read(FFd, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        p += sizeof(inotify_event) + event->len;
        if (event->len == 0 || (event->mask & IN_ISDIR)) continue;  // a folder listed
        const QString path = FFolders[event->wd] + u'/' + QFile::decodeName(event->name);
        if (event->mask & IN_ACCESS) {
          if (!FInRun[path]) ++FReads[path];
          FInRun[path] = true;
        } else {
          FInRun[path] = false;
        }
      }
    }
  }

  int FFd;
  std::map<int, QString> FFolders;
  std::map<QString, bool> FInRun;
  std::map<QString, int> FReads;
};

}  // namespace

TEST_F(ContentOnDisk, APairWithLateDifferencesGivesTheSummaryOfTheHashingInTurn) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty()) GTEST_SKIP() << "python3 is not on PATH";
  const QString script = QStringLiteral(FORVIK_SOURCE_DIR "/bench/trees/mkcontentpair.py");
  ASSERT_EQ(RunAndWait(python, {script, Dir.path(), QStringLiteral("300"), QStringLiteral("24")}), 0);
  const struct {
    TCompareSet Mode;
    const char* Golden;
  } cases[] = {
      {coContent, "CONTENT"},
      {coSize | coContent, "SIZECONTENT"},
      {coTimeStamp | coContent, "TIMESTAMPCONTENT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Golden);
    const QByteArray golden =
        ReadFileBytes(QStringLiteral(FORVIK_SOURCE_DIR "/tests/compare/golden/content-pair-") + c.Golden + ".txt");
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(Scan(c.Mode), golden);
  }
}

// Files of one block at most, so that one read run is one read of the whole file.
TEST_F(ContentOnDisk, EachFileIsReadOnceAndOnlyWhenItsContentsCanDecide) {
  const QByteArray body(100 * 1024, 'x');
  QByteArray late = body;
  late.back() = 'y';
  Put(QStringLiteral("L/same"), body);
  Put(QStringLiteral("R/same"), body);
  Put(QStringLiteral("L/sub/late"), body);
  Put(QStringLiteral("R/sub/late"), late);
  Put(QStringLiteral("L/longer"), body);
  Put(QStringLiteral("R/longer"), body + 'z');
  Put(QStringLiteral("L/left only"), body);
  Put(QStringLiteral("L/older"), body, -1, -100);
  Put(QStringLiteral("R/older"), body);
  const struct {
    const char* Name;
    TCompareSet Mode;
    bool Self;
    std::vector<const char*> Read;  // each once; every other file never
  } cases[] = {
      {"content", coContent, false, {"L/same", "R/same", "L/sub/late", "R/sub/late", "L/older", "R/older"}},
      {"size and content", coSize | coContent, false, {"L/same", "R/same", "L/sub/late", "R/sub/late", "L/older", "R/older"}},
      {"time and content", coTimeStamp | coContent, false, {"L/same", "R/same", "L/sub/late", "R/sub/late"}},
      {"a tree against itself", coContent, true, {"L/same", "L/sub/late", "L/longer", "L/left only", "L/older"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ReadWatch watch;
    for (const char* folder : {"L", "R", "L/sub", "R/sub"}) ASSERT_TRUE(watch.Watch(Dir.filePath(QLatin1String(folder))));
    Scan(c.Mode, c.Self);
    std::map<QString, int> expected;
    for (const char* file : c.Read) expected[Dir.filePath(QLatin1String(file))] = 1;
    std::map<QString, int> reads = watch.Reads();
    reads.erase(Dir.filePath(QStringLiteral("summary.txt")));
    EXPECT_EQ(reads, expected);
  }
  EXPECT_TRUE(DumpTree(E).contains(QStringLiteral("\n  same: Clean\n")));
}

// Listings leave FIFOs and devices out; one that takes a listed file's place before its digest
// is made is never opened for reading (nobody would ever write to it): the pair differs by
// content and the classification ends. The files are swapped after the tree is listed.
TEST_F(ContentOnDisk, AFifoOrDeviceInAListedFilesPlaceIsNeverOpened) {
  for (const char* name : {"a", "sub/pipe", "sub/zero"})
    for (const char* side : {"L/", "R/"}) Put(QLatin1String(side) + QLatin1String(name), "same");
  Scan(coSize);
  for (const char* side : {"L", "R"}) {
    const QByteArray folder = QFile::encodeName(Dir.filePath(QLatin1String(side) + QStringLiteral("/sub")));
    ASSERT_EQ(unlink(folder + "/pipe"), 0);
    ASSERT_EQ(mkfifo(folder + "/pipe", 0600), 0);
    ASSERT_EQ(unlink(folder + "/zero"), 0);
    if (mknod(folder + "/zero", S_IFCHR | 0600, makedev(1, 5)) != 0) {
      ASSERT_EQ(symlink("/dev/zero", folder + "/zero"), 0);
    }
  }
  E.Options.gCompareMode = coContent;
  std::map<QString, TCompareStatus> statuses;
  E.Classifier.VisitNameStatuses(QStringLiteral("/sub"), nullptr,
                                 [&](const TClWin32FindData* A, const TClWin32FindData*, TCompareStatus Status) {
                                   statuses[A->Win32FindData.cFileName] = Status;
                                 });
  const std::map<QString, TCompareStatus> expected = {{QStringLiteral("pipe"), csSomethingDifferent},
                                                      {QStringLiteral("zero"), csSomethingDifferent}};
  EXPECT_EQ(statuses, expected);
  for (const char* side : {"L", "R"}) {
    const QByteArray pipe = QFile::encodeName(Dir.filePath(QLatin1String(side) + QStringLiteral("/sub/pipe")));
    EXPECT_EQ(open(pipe.constData(), O_WRONLY | O_NONBLOCK), -1);
    EXPECT_EQ(errno, ENXIO) << "a reader holds the FIFO open";
  }
}

// While the comparison waits at its first folder, the files of the pairs of later folders are
// read; the comparison then takes those digests and reads no file again, nor one whose pair
// differs in length. A stop at that point ends the reads and leaves no thread.
TEST_F(ContentOnDisk, FilesOfLaterFoldersAreReadAheadOnceAndAStopEndsTheReading) {
  const QByteArray body(100 * 1024, 'x');
  QByteArray late = body;
  late.back() = 'y';
  for (const char* folder : {"a/", "m/", "z/deep/"})
    for (const char* side : {"L/", "R/"}) Put(QLatin1String(side) + QLatin1String(folder) + QStringLiteral("same"), body);
  Put(QStringLiteral("L/m/longer"), body);
  Put(QStringLiteral("R/m/longer"), body + 'z');
  Put(QStringLiteral("L/z/deep/late"), body);
  Put(QStringLiteral("R/z/deep/late"), late);
  const QStringList folders = {QStringLiteral("a"), QStringLiteral("m"), QStringLiteral("z/deep")};
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "whole");
    const int before = ThreadsOfProcess();
    ReadWatch watch;
    for (const char* side : {"L/", "R/"})
      for (const QString& folder : folders) ASSERT_TRUE(watch.Watch(Dir.filePath(QLatin1String(side) + folder)));
    const QString last = Dir.filePath(QStringLiteral("R/z/deep/late"));
    bool waited = false;
    bool readAhead = false;
    E.OnProcessMessages = [&] {
      if (waited || E.Result.TreeView1.Items.Count() == 0) return;  // the roots are listed: the walk begins
      waited = true;
      readAhead = watch.WaitForRead(last, std::chrono::seconds(120));
      if (stop) E.FHaltNow = true;
    };
    const QByteArray summary = Scan(coContent);
    E.OnProcessMessages = nullptr;
    ASSERT_TRUE(readAhead) << "the last folder's files were not read while the walk stood at its start";
    EXPECT_TRUE(ThreadsComeBackTo(before)) << ThreadsOfProcess();
    std::map<QString, int> reads = watch.Reads();
    if (stop) {
      for (const auto& [file, runs] : reads) EXPECT_EQ(runs, 1) << file.toStdString();
      continue;
    }
    std::map<QString, int> expected;
    for (const char* side : {"L/", "R/"}) {
      for (const QString& folder : folders) expected[Dir.filePath(QLatin1String(side) + folder + QStringLiteral("/same"))] = 1;
      expected[Dir.filePath(QLatin1String(side) + QStringLiteral("z/deep/late"))] = 1;
    }
    EXPECT_EQ(reads, expected);
    EXPECT_TRUE(summary.contains("Same:       \t                   3\r\n")) << summary.toStdString();
    const QString tree = DumpTree(E);
    EXPECT_TRUE(tree.contains(QStringLiteral("late: Something Different"))) << tree.toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("longer: Something Different"))) << tree.toStdString();
  }
}

// The stop comes from the first message processing of the classification: the pool has its jobs
// then, and a worker or the classification itself may be reading. Whatever was read whole
// before the stop carries its digest; nothing else does, and nothing is marked unreadable.
TEST_F(ContentOnDisk, AStopWhileThePoolReadsLeavesNoThreadAndNoDigestOfAPartRead) {
  const std::int64_t size = 40 * DigestBlockSize;
  for (int i = 0; i < 24; ++i)
    for (const char* side : {"L", "R"}) Put(QLatin1String(side) + QStringLiteral("/f%1").arg(i), QByteArray(1, char(i)), size);
  Scan(coSize);  // the tree, without digests
  const int before = ThreadsOfProcess();
  E.Options.gCompareMode = coContent;
  int poolThreads = 0;
  E.OnProcessMessages = [&] {
    if (E.FHaltNow) return;
    poolThreads = ThreadsOfProcess() - before;
    E.FHaltNow = true;
  };
  TTreeNode* root = E.Result.TreeView1.Items.GetFirstNode();
  E.Classifier.CompareFilesInDirectory(QString(), root, true, nullptr);
  EXPECT_GT(poolThreads, 0);
  EXPECT_TRUE(ThreadsComeBackTo(before)) << ThreadsOfProcess();
  for (const bool isLeft : {true, false}) {
    const TSortStringList* files = root->Data->Side(isLeft).Files.List();
    for (int i = 0; i < files->Count(); ++i) {
      const auto* entry = static_cast<const TClWin32FindData*>(files->Objects(i));
      EXPECT_TRUE(entry->FContentsReadable) << "a stopped read is not unreadable";
      if (entry->FMD5.isEmpty()) continue;
      const QString path = Side(isLeft) + u'/' + entry->Win32FindData.cFileName;
      EXPECT_EQ(entry->FMD5, DigestLocalFile(QFile::encodeName(path), size, {}).value_or(QString()));
    }
  }
}

TEST_F(ContentOnDisk, AHundredThousandEmptyFiles) {
  for (const char* side : {"L", "R"}) {
    for (int d = 0; d < 100; ++d) {
      const QByteArray folder = QFile::encodeName(Dir.filePath(QStringLiteral("%1/d%2").arg(QLatin1String(side)).arg(d)));
      ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
      for (int f = 0; f < 1000; ++f) {
        const int fd = open(folder + "/e" + QByteArray::number(f), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
      }
    }
  }
  const QByteArray summary = Scan(coContent);
  EXPECT_TRUE(summary.contains("Same:       \t              100000\r\n")) << summary.right(300).toStdString();
  EXPECT_TRUE(summary.contains("Right Newer:\t                   0\r\n"));
}
