/*
 * Tests a directory monitor in two ways: batches of change records are passed straight to
 * HandleNotifyBatch, mostly under a held clock, and real changes are made on disk below a running
 * inotify watcher. In both, a TRecorder copies what the monitor's change handler receives, and the
 * assertions look at those copies. The watcher's results reach the handler through the event loop
 * of the thread that owns the monitor, so a live test sees nothing until WaitUntil serves events.
 * Live tests usually go through Start, make their changes, and then write a sentinel file whose
 * own record shows that the earlier changes have been delivered. Clock and watch-limit overrides
 * are set through free functions, not on a monitor, so the fixture puts them back to 0 after a
 * test.
 */
#include "foundation/DirectoryMonitor.h"

#include "foundation/DirEntry.h"
#include "foundation/FileNameCodec.h"
#include "foundation/ForvikTempFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Serves the owner thread's events until Done holds; false when a generous deadline passed first.
bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs = 30000) {
  const QDeadlineTimer deadline(TimeoutMs);
  // Done is tested before the deadline, so a condition that already holds succeeds whatever the
  // timeout. It runs between rounds of event processing on the calling thread, the same one that
  // runs the recorder's handler, and so reads the records without a lock.
  while (!Done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// The eventfds this process holds.
std::set<int> EventFds() {
  std::set<int> fds;
  // QDir::System admits entries that are neither regular files nor folders, which is what the link
  // of an eventfd looks like. Without it the listing would leave them out.
  for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
    char target[64] = {};
    const QByteArray link = "/proc/self/fd/" + fd.toLatin1();
    // readlink adds no terminator, so one byte of the zeroed buffer is kept back for strcmp. A
    // descriptor closed since the listing, such as the one the listing itself used, makes readlink
    // return -1 and is passed over.
    if (readlink(link.constData(), target, sizeof target - 1) > 0 && std::strcmp(target, "anon_inode:[eventfd]") == 0)
      fds.insert(fd.toInt());
  }
  return fds;
}

// Waits, without serving events, until one of Fds is readable; false when a generous deadline
// passed first.
bool AnyReadable(const std::vector<int>& Fds) {
  std::vector<pollfd> polled;
  for (const int fd : Fds) polled.push_back({fd, POLLIN, 0});
  // The limit is 120000 ms, two minutes. A timeout returns 0 and a failed call -1, and both count
  // as not readable.
  return poll(polled.data(), polled.size(), 120000) > 0;
}

// One delivered change: the path from the string list beside the fields of its TModificationInfo,
// held by value so that a test can read them long after the handler has returned.
struct TRecorded {
  QString Path;
  TTypeOfModification Type;
  bool IsDir;
  WIN32_FIND_DATAW Data;
};

// Copies every delivered record, as a handler must.
struct TRecorder {
  std::vector<TRecorded> Records;
  // Counts calls of the handler, not records. An unchanged count shows that the monitor raised no
  // event at all, which the number of records alone could not tell from an empty list.
  int Batches = 0;
  // Called inside the handler once the batch is stored, so a test can stop or redirect the monitor
  // from within its own delivery. Left empty, it does nothing.
  std::function<void()> AfterBatch;

  void Attach(TDirectoryMonitor& Monitor) {
    // The lambda keeps a pointer to this recorder. Many tests declare the recorder after the
    // monitor and so destroy it first; that works because destroying a monitor delivers nothing,
    // which StopsAndDiesCleanlyWhileChangesFlow checks.
    Monitor.OnWatchedTreeChange = [this](TObject*, const TSortStringList& List) {
      ++Batches;
      for (int i = 0; i < List.Count(); ++i) {
        // The list holds its objects under a base type and the cast is unchecked, so this handler
        // fits just those lists whose objects are TModificationInfo.
        const auto* info = static_cast<const TModificationInfo*>(List.Objects(i));
        Records.push_back({List.Strings(i), info->TypeOfModification, info->IsDir, info->Win32FindData});
      }
      if (AfterBatch) AfterBatch();
    };
  }
  // Gives the position of the first match, or -1. Tests compare positions to check order: the two
  // halves of a rename must have neighbouring indices.
  int IndexOf(const QString& Path, TTypeOfModification Type) const {
    for (std::size_t i = 0; i < Records.size(); ++i)
      if (Records[i].Path == Path && Records[i].Type == Type) return int(i);
    return -1;
  }
  bool Has(const QString& Path, TTypeOfModification Type) const { return IndexOf(Path, Type) >= 0; }
  // Given a folder path with a trailing "/", this finds records of entries below the folder
  // without matching the folder's own record.
  bool HasPathContaining(const QString& Part) const {
    for (const auto& r : Records)
      if (r.Path.contains(Part)) return true;
    return false;
  }
  // Returns the first record of the path whatever its type, or null. The pointer leads into the
  // vector, so a later batch that makes the vector grow invalidates it.
  const TRecorded* Find(const QString& Path) const {
    for (const auto& r : Records)
      if (r.Path == Path) return &r;
    return nullptr;
  }
};

// Aborts the test program when a test hangs (a deadlock), instead of waiting for the runner.
class THangGuard {
 public:
  explicit THangGuard(const char* What) : FThread([this, What] {
    std::unique_lock lock(FMutex);
    // The predicate is checked under the lock before waiting, so a guard destroyed before this
    // thread gets here is noticed too. After two minutes the process is aborted, since a failed
    // assertion could not end a test whose own thread is stuck.
    if (!FCond.wait_for(lock, std::chrono::minutes(2), [this] { return FDone; })) {
      fprintf(stderr, "Hung: %s\n", What);
      std::abort();
    }
  }) {}
  ~THangGuard() {
    {
      // The lock must be released before the join below: the guard thread needs the mutex to wake
      // up and finish, and holding it here would make the two wait for each other.
      std::lock_guard lock(FMutex);
      FDone = true;
    }
    FCond.notify_all();
    FThread.join();
  }

 private:
  std::mutex FMutex;
  std::condition_variable FCond;
  bool FDone = false;
  // Declared last so that the mutex, the condition variable and the flag are initialised before
  // the thread that uses them starts.
  std::thread FThread;
};

// Guards gLogLines, because Qt runs a message handler on the thread that logs, which may be
// another one than the test's.
std::mutex gLogMutex;
QStringList gLogLines;
// Puts the category before the text so that a test can filter by both in one string. A message
// without a category gets an empty one.
void CaptureLog(QtMsgType, const QMessageLogContext& Context, const QString& Message) {
  std::lock_guard lock(gLogMutex);
  gLogLines << QString::fromLatin1(Context.category ? Context.category : "") + QLatin1Char(' ') + Message;
}

// Gives a test its own temporary folder with an empty root inside it, an event loop if the process
// has none yet, and helpers that take paths relative to that root, apart from Move.
class DirectoryMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The monitor delivers through the event loop of its owner thread.
    if (!QCoreApplication::instance()) FApp = std::make_unique<QCoreApplication>(FArgc, FArgv);
    ASSERT_TRUE(FTemp.isValid());
    // Watching a subfolder instead of the temporary folder itself leaves room beside it for
    // folders that lie outside the watched tree, such as "outside", "other" and the moved
    // "root.old".
    Root = FTemp.path() + "/root";
    ASSERT_TRUE(QDir().mkpath(Root));
    // These globals outlive a test, so they are set to the same start values for the next one.
    gLastChangeKind = -1;
    gLastChangePath.clear();
    gLastChangeSize = 0;
    gLastChangeTime = 0;
  }
  void TearDown() override {
    // A value of 0 switches an override off. Left in place, a held clock or a tiny watch limit
    // would carry over into later tests of the same process.
    SetClockOverrideForTests(0);
    SetInotifyWatchLimitForTests(0);
    FApp.reset();
  }

  QString Path(const QString& Rel) const { return Root + "/" + Rel; }
  void MakeDir(const QString& Rel) const { ASSERT_TRUE(QDir().mkpath(Path(Rel))); }
  // Truncates a file that exists, so writing again can change its size. The file is closed when
  // the helper returns, so its contents are on disk before the next step looks at them.
  void WriteFile(const QString& Rel, const QByteArray& Data = "data") const {
    QFile file(Path(Rel));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Rel.toStdString();
    file.write(Data);
  }
  // Takes absolute paths, unlike the helpers above, so that entries can be moved into and out of
  // the watched root. A single rename call is used because the tests are about how the monitor
  // pairs its two halves.
  void Move(const QString& From, const QString& To) const {
    ASSERT_EQ(rename(EncodeFileName(From).constData(), EncodeFileName(To).constData()), 0);
  }
  // Enables the monitor on Root and waits until its thread has announced itself.
  void Start(TDirectoryMonitor& Monitor, TRecorder& Recorder) {
    Recorder.Attach(Monitor);
    // A watcher thread reports its start with a count of -1, as RestartsOnlyWhenWatchingChanges
    // checks, so the length of ScanCalls tells how many threads have been started. The handler has
    // to be in place before the monitor is enabled, or the first call would be missed.
    Monitor.OnScanProgress = [this](const QString& RootNode, int ScanCount) {
      ScanCalls.push_back({RootNode, ScanCount});
    };
    Monitor.SetDirectoryName(Root);
    Monitor.SetEnabled(true);
    ASSERT_TRUE(Monitor.Enabled());
    // Any earlier entry satisfies this wait, so a test that calls Start a second time must clear
    // ScanCalls first.
    ASSERT_TRUE(WaitUntil([this] { return !ScanCalls.empty(); }));
  }
  // Creates a file and waits for it, so that everything done before it has been delivered.
  void Sentinel(TRecorder& Recorder, const QString& Rel) {
    // The name must be new to the recorder, since an older record of it would end the wait at
    // once. The monitor must also be reporting file names; with those switched off the record
    // would not come.
    WriteFile(Rel);
    ASSERT_TRUE(WaitUntil([&] { return Recorder.Has(Path(Rel), TOM_Added); })) << Rel.toStdString();
  }
  // Builds the records a watcher would hand over, in the given order. Names are UTF-8 and relative
  // to the root passed to HandleNotifyBatch.
  TFileNotifyBatch Batch(std::initializer_list<std::pair<DWORD, const char*>> Records) const {
    TFileNotifyBatch batch;
    for (const auto& [action, name] : Records) batch.push_back({action, QString::fromUtf8(name)});
    return batch;
  }

  int FArgc = 1;
  // The name has 23 characters, so the array of 24 just holds its terminator. QCoreApplication
  // keeps using argc and argv for as long as it lives, which is why they are members declared
  // ahead of FApp and not locals of SetUp.
  char FName[24] = "forvik_foundation_tests";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<QCoreApplication> FApp;
  QTemporaryDir FTemp;
  QString Root;
  std::vector<std::pair<QString, int>> ScanCalls;
};

// The moment, in Unix seconds, at which the clock is held. Tests step from it by 1 s to stay
// inside the two-second repeat window and by 4 s to get past it.
constexpr std::int64_t T0 = 1'700'000'000;

}  // namespace

// ---- masks and options ----

TEST(DirectoryMonitorMasks, WildcardAndMaskLists) {
  // "?" takes exactly one character, so "A?C" rejects "AC", while "*" may take none. "ABCBD"
  // against "A*BD" and "XAAB" against "*AB" need a second try: the first B or A that fits is
  // followed by the wrong character, so the star has to take more.
  const struct { const char* name; const char* mask; bool match; } wildcards[] = {
      {"ABC", "ABC", true},     {"ABC", "A?C", true},    {"AC", "A?C", false},     {"AC", "A*C", true},
      {"ABCBD", "A*BD", true},  {"ABCBDX", "A*BD", false}, {"", "*", true},        {"", "", true},
      {"A", "", false},         {"ABC", "*", true},      {"ABC", "AB", false},     {"ABC", "abc", false},
      {"XAAB", "*AB", true},    {"A.B", "*.*", true},
  };
  for (const auto& c : wildcards)
    EXPECT_EQ(MatchWildcardCase(c.name, c.mask), c.match) << c.name << " / " << c.mask;

  // Lists ignore case, unlike the single-mask match above, and "*.*" also takes a name without a
  // dot. An empty mask ends the list: in "a;;*" the "*" is not reached, so "x" does not match.
  const struct { const char* name; const char* masks; bool match; } lists[] = {
      {"Backup", "backup", true},       {"backups", "backup", false}, {"node_modules", "tmp;node_*", true},
      {"x", "*.*", true},               {"x", ";*", false},           {"x", "a;;*", false},
      {"Build", "a;BUILD;c", true},     {"anything", "", false},
  };
  for (const auto& c : lists) EXPECT_EQ(MatchesDirMasks(c.name, c.masks), c.match) << c.name << " / " << c.masks;
}

TEST(DirectoryMonitorProperties, NotifyFilterFollowsOptions) {
  TDirectoryMonitor monitor;
  EXPECT_EQ(monitor.Options(), AllDirWatchOptions);
  EXPECT_TRUE(monitor.WatchSubTree());
  // The filter is the sum of Win32 FILE_NOTIFY_CHANGE bits. The options together give 0x7F plus
  // 0x100 for security, with 0x80 unused; the smaller sets below add up the same way, such as 0x2
  // for folder names plus 0x100 giving 0x102.
  EXPECT_EQ(monitor.NotifyFilter(), 0x17Fu);
  monitor.SetOptions(DirWatchOption(dw_file_name));
  EXPECT_EQ(monitor.NotifyFilter(), 0x1u);
  monitor.SetOptions(DirWatchOption(dw_dir_name) | DirWatchOption(dw_file_security));
  EXPECT_EQ(monitor.NotifyFilter(), 0x102u);
  monitor.SetOptions(DirWatchOption(dw_file_access_date) | DirWatchOption(dw_file_creation_date));
  EXPECT_EQ(monitor.NotifyFilter(), 0x60u);
}

TEST_F(DirectoryMonitorTest, StartsNothingWithoutAnExistingDirectory) {
  TDirectoryMonitor monitor;
  EXPECT_EQ(monitor.DirectoryName(), "./");
  monitor.SetEnabled(true);
  EXPECT_FALSE(monitor.Enabled());

  WriteFile("plain");
  // A path that does not exist and one that is a plain file are treated alike: enabling raises no
  // exception and the monitor simply stays off, so callers have to look at Enabled afterwards.
  for (const QString& name : {Path("missing"), Path("plain")}) {
    monitor.SetDirectoryName(name);
    EXPECT_NO_THROW(monitor.SetEnabled(true));
    EXPECT_FALSE(monitor.Enabled()) << name.toStdString();
  }

  monitor.SetDirectoryName(" \t" + Root + "\r\n");
  EXPECT_EQ(monitor.DirectoryName(), Root);
  monitor.SetDirMasks("  a;B \t");
  EXPECT_EQ(monitor.DirMasks(), "a;B");
  monitor.SetDirMasks("A;b");  // the same masks: kept as they were
  EXPECT_EQ(monitor.DirMasks(), "a;B");
  monitor.StopWatching(Root);
}

TEST_F(DirectoryMonitorTest, RestartsOnlyWhenWatchingChanges) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  Start(monitor, recorder);
  ASSERT_EQ(ScanCalls.size(), 1u);
  EXPECT_EQ(ScanCalls[0], std::make_pair(Root, -1));

  // A sentinel's record comes after the start call of any new thread.
  monitor.SetDirectoryName(" " + Root + " ");
  // New masks do not start a new watcher thread, unlike the option and subtree changes further
  // down. The other setters in this group repeat the current values, the folder name once its
  // blanks are trimmed.
  monitor.SetDirMasks("whatever");
  monitor.SetWatchSubTree(true);
  monitor.SetOptions(AllDirWatchOptions);
  monitor.SetEnabled(true);
  Sentinel(recorder, "s1");
  EXPECT_EQ(ScanCalls.size(), 1u);

  monitor.SetOptions(AllDirWatchOptions & ~DirWatchOption(dw_file_attr));
  Sentinel(recorder, "s2");
  EXPECT_EQ(ScanCalls.size(), 2u);
  monitor.SetWatchSubTree(false);
  Sentinel(recorder, "s3");
  EXPECT_EQ(ScanCalls.size(), 3u);

  const QString other = FTemp.path() + "/other";
  ASSERT_TRUE(QDir().mkpath(other));
  monitor.SetDirectoryName(other);
  // A Sentinel would not do here: it writes below Root, which is no longer watched. The start call
  // of the fourth thread is awaited instead.
  ASSERT_TRUE(WaitUntil([this] { return ScanCalls.size() == 4; }));
  EXPECT_EQ(ScanCalls[3].first, other);
  QFile file(other + "/x");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(WaitUntil([&] { return recorder.Has(other + "/x", TOM_Added); }));

  // Names are case-sensitive: another spelling is another folder, here one that does not exist.
  monitor.SetDirectoryName(FTemp.path() + "/OTHER");
  // The new name is kept although it cannot be watched. The old watcher is gone as well, so the
  // monitor ends up disabled and does not go on reporting the previous folder.
  EXPECT_EQ(monitor.DirectoryName(), FTemp.path() + "/OTHER");
  EXPECT_FALSE(monitor.Enabled());
}

// ---- decoding (batches fed directly, clock fixed) ----

TEST_F(DirectoryMonitorTest, RepeatsWithinTwoSecondsAtTheSameSizeAreDropped) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  recorder.Attach(monitor);
  WriteFile("f", "12345");
  SetClockOverrideForTests(T0);
  // HandleNotifyBatch calls the handler before it returns, so no events need serving. The addition
  // is kept; both modifications name the same path in the same second at the same size of 5, so
  // one record is left of three.
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_ADDED, "f"}, {FILE_ACTION_MODIFIED, "f"}, {FILE_ACTION_MODIFIED, "f"}}));
  ASSERT_EQ(recorder.Records.size(), 1u);
  EXPECT_EQ(recorder.Records[0].Path, Path("f"));
  EXPECT_EQ(recorder.Records[0].Type, TOM_Added);
  EXPECT_FALSE(recorder.Records[0].IsDir);
  EXPECT_EQ(recorder.Records[0].Data.fileSize(), 5);
  EXPECT_EQ(recorder.Records[0].Data.cFileName, "f");

  WriteFile("f", "12345678");
  // One second is still inside the window, but the size went from 5 to 8, and a change of size is
  // delivered regardless of the time.
  SetClockOverrideForTests(T0 + 1);
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_MODIFIED, "f"}}));
  ASSERT_EQ(recorder.Records.size(), 2u);
  EXPECT_EQ(recorder.Records[1].Type, TOM_Rewritten);
  EXPECT_EQ(recorder.Records[1].Data.fileSize(), 8);

  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_MODIFIED, "f"}}));
  EXPECT_EQ(recorder.Batches, 2);  // nothing left: no event at all
  // Three seconds after the delivery at T0 + 1 the window is over, so the same size is reported
  // again. That makes three records in three batches, and the empty batch that follows adds none.
  SetClockOverrideForTests(T0 + 4);
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_MODIFIED, "f"}}));
  EXPECT_EQ(recorder.Records.size(), 3u);
  monitor.HandleNotifyBatch(Root, {});
  EXPECT_EQ(recorder.Batches, 3);
}

// A repeat is dropped at once but not lost: once its window has ended, the entry is delivered as
// it is then, whatever happened to it meanwhile.
TEST_F(DirectoryMonitorTest, ARepeatHeldBackIsDeliveredAsTheEntryIsOnceItsWindowEnds) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  recorder.Attach(monitor);
  WriteFile("touched", "12345");
  WriteFile("gone", "12345");
  // Each changed again within its window at the same size: the second change is dropped for now.
  SetClockOverrideForTests(T0);
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_MODIFIED, "touched"}}));
  // A time one day before the held clock cannot be mistaken for the time of writing. Setting it
  // leaves the size at 5, so the next modification still counts as a repeat and is held back.
  const timespec times[2] = {{T0 - 86400, 0}, {T0 - 86400, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, EncodeFileName(Path("touched")).constData(), times, 0), 0);
  SetClockOverrideForTests(T0 + 1);
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_MODIFIED, "touched"}}));
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_MODIFIED, "gone"}}));
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_MODIFIED, "gone"}}));
  ASSERT_EQ(recorder.Records.size(), 2u);
  // No batch tells the monitor of this removal. It has to notice by itself, when it looks at the
  // held-back entry again, and turn the modification into a removal.
  ASSERT_TRUE(QFile::remove(Path("gone")));

  // The override still stands at T0 + 1, so the late delivery does not depend on that clock
  // moving; it arrives while this wait serves events.
  ASSERT_TRUE(WaitUntil([&] { return recorder.Records.size() >= 4; }));
  const TRecorded* touched = nullptr;
  // The first two records were delivered at once, so the search starts behind them. The order in
  // which the two late ones arrive is left open.
  for (std::size_t i = 2; i < recorder.Records.size(); ++i)
    if (recorder.Records[i].Path == Path("touched")) touched = &recorder.Records[i];
  ASSERT_TRUE(touched);
  EXPECT_EQ(touched->Type, TOM_Rewritten);
  EXPECT_EQ(touched->Data.ftLastWriteTime, UnixTimeToFileTime(T0 - 86400, 0));
  EXPECT_TRUE(std::any_of(recorder.Records.begin() + 2, recorder.Records.end(), [&](const TRecorded& r) {
    return r.Path == Path("gone") && r.Type == TOM_Removed && r.Data.cFileName == "gone";
  }));
  EXPECT_EQ(recorder.Records.size(), 4u);
}

TEST_F(DirectoryMonitorTest, RemovalsCarryOnlyTheirNameAndCollapseWhenRepeated) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  recorder.Attach(monitor);
  SetClockOverrideForTests(T0);
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_REMOVED, "sub/x"}}));
  SetClockOverrideForTests(T0 + 1);
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_REMOVED, "sub/x"}}));
  ASSERT_EQ(recorder.Records.size(), 1u);
  // A reference into the vector, to be used before the next batch can make the vector grow.
  const TRecorded& removed = recorder.Records[0];
  EXPECT_EQ(removed.Path, Path("sub/x"));
  EXPECT_EQ(removed.Type, TOM_Removed);
  EXPECT_FALSE(removed.IsDir);
  EXPECT_EQ(removed.Data.cFileName, "x");
  EXPECT_EQ(removed.Data.dwFileAttributes, 0u);
  EXPECT_EQ(removed.Data.fileSize(), 0);
  EXPECT_EQ(removed.Data.ftLastWriteTime, NullFileTime);

  WriteFile("y");
  // These three are not repeats of one another, because the kind of change alternates for the same
  // path. All of them pass, which makes four records with the one from before.
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_REMOVED, "y"}, {FILE_ACTION_ADDED, "y"}, {FILE_ACTION_REMOVED, "y"}}));
  EXPECT_EQ(recorder.Records.size(), 4u);
}

TEST_F(DirectoryMonitorTest, RenameListsTheOldNameFirstWithTheNewNamesKind) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  recorder.Attach(monitor);
  MakeDir("sub/newdir");
  WriteFile("sub/new.txt");
  SetClockOverrideForTests(T0);
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_RENAMED_OLD_NAME, "sub/olddir"},
                                         {FILE_ACTION_RENAMED_NEW_NAME, "sub/newdir"},
                                         {FILE_ACTION_RENAMED_OLD_NAME, "sub/old.txt"},
                                         {FILE_ACTION_RENAMED_NEW_NAME, "sub/new.txt"},
                                         {FILE_ACTION_RENAMED_OLD_NAME, "sub/orphan"}}));
  ASSERT_EQ(recorder.Records.size(), 4u);  // an old name without its new name is dropped
  // The old names do not exist on disk, so their kind cannot be looked up. It comes from the other
  // half of the pair: newdir is a folder, so olddir is reported as one too.
  const struct { const char* path; TTypeOfModification type; bool isDir; } expected[] = {
      {"sub/olddir", TOM_Removed, true},
      {"sub/newdir", TOM_Added, true},
      {"sub/old.txt", TOM_Removed, false},
      {"sub/new.txt", TOM_Added, false},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(recorder.Records[i].Path, Path(expected[i].path)) << i;
    EXPECT_EQ(recorder.Records[i].Type, expected[i].type) << i;
    EXPECT_EQ(recorder.Records[i].IsDir, expected[i].isDir) << i;
  }
}

// A folder renamed to a name the masks leave out is gone under its old name all the same.
TEST_F(DirectoryMonitorTest, ARenameToAMaskedNameReportsTheOldNameRemoved) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  recorder.Attach(monitor);
  monitor.SetDirMasks("*.skip");
  // Made as a folder because the masks apply to folders. The addition under the masked name is
  // hidden, which leaves the removal as the one record of the rename.
  MakeDir("sub/kept.skip");
  SetClockOverrideForTests(T0);
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_RENAMED_OLD_NAME, "sub/kept"},
                                         {FILE_ACTION_RENAMED_NEW_NAME, "sub/kept.skip"}}));
  ASSERT_EQ(recorder.Records.size(), 1u);
  EXPECT_EQ(recorder.Records[0].Path, Path("sub/kept"));
  EXPECT_EQ(recorder.Records[0].Type, TOM_Removed);
  EXPECT_EQ(recorder.Records[0].Data.cFileName, "kept");
}

TEST_F(DirectoryMonitorTest, DirectoryModificationsAndLeftOutEntriesAreDropped) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  recorder.Attach(monitor);
  MakeDir("d");
  WriteFile("d/f");
  // A FIFO is neither file nor folder, and a link to nowhere has no target to describe. Additions
  // of both are left out.
  ASSERT_EQ(mkfifo(EncodeFileName(Path("fifo")).constData(), 0600), 0);
  ASSERT_EQ(symlink("nowhere", EncodeFileName(Path("dangling")).constData()), 0);
  ASSERT_EQ(symlink(EncodeFileName(Path("d")).constData(), EncodeFileName(Path("dirlink")).constData()), 0);
  SetClockOverrideForTests(T0);
  // Seven records go in and two come out. A modification of a folder is dropped while one of a
  // file inside it is kept, and a record with an empty name is dropped as well.
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_MODIFIED, "d"},
                                         {FILE_ACTION_MODIFIED, "d/f"},
                                         {FILE_ACTION_ADDED, "fifo"},
                                         {FILE_ACTION_ADDED, "dangling"},
                                         {FILE_ACTION_ADDED, "vanished"},
                                         {FILE_ACTION_ADDED, "dirlink"},
                                         {FILE_ACTION_ADDED, ""}}));
  // Gone before it could be inspected: nothing to name, so left out.
  ASSERT_EQ(recorder.Records.size(), 2u);
  EXPECT_EQ(recorder.Records[0].Path, Path("d/f"));
  EXPECT_EQ(recorder.Records[0].Type, TOM_Rewritten);
  // A link to a directory is shown as one that no walk enters.
  EXPECT_EQ(recorder.Records[1].Path, Path("dirlink"));
  EXPECT_TRUE(recorder.Records[1].IsDir);
  // 0x416 is 0x400 for a reparse point, 0x10 for a directory, 0x4 for system and 0x2 for hidden.
  EXPECT_EQ(recorder.Records[1].Data.dwFileAttributes, 0x416u);
}

// A file written without a name shows in its folder as "#" and its inode number until it is
// linked in; a rename whose new name is gone again still removes the old one.
TEST_F(DirectoryMonitorTest, ChangesOfEntriesThatCannotBeNamedAreLeftOut) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  recorder.Attach(monitor);
  WriteFile("linked.txt", "12345");
  SetClockOverrideForTests(T0);
  // Two of the four survive. The "#" name is not on disk, so nothing can be said about it, and the
  // missing new name of the rename leaves the removal of old.txt on its own.
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_MODIFIED, "#11297063"},
                                         {FILE_ACTION_ADDED, "linked.txt"},
                                         {FILE_ACTION_RENAMED_OLD_NAME, "old.txt"},
                                         {FILE_ACTION_RENAMED_NEW_NAME, "gone-again.txt"}}));
  ASSERT_EQ(recorder.Records.size(), 2u);
  EXPECT_EQ(recorder.Records[0].Path, Path("linked.txt"));
  EXPECT_EQ(recorder.Records[0].Data.cFileName, QStringLiteral("linked.txt"));
  EXPECT_EQ(recorder.Records[0].Data.fileSize(), 5);
  EXPECT_EQ(recorder.Records[1].Path, Path("old.txt"));
  EXPECT_EQ(recorder.Records[1].Type, TOM_Removed);
  EXPECT_EQ(recorder.Records[1].Data.cFileName, QStringLiteral("old.txt"));
}

TEST_F(DirectoryMonitorTest, FindDataShowsTheEntryAsAListingDoes) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  recorder.Attach(monitor);
  WriteFile(".hidden", "abc");
  WriteFile("readonly", "");
  ASSERT_EQ(chmod(EncodeFileName(Path("readonly")).constData(), 0444), 0);
  MakeDir("dir");
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_ADDED, ".hidden"}, {FILE_ACTION_ADDED, "readonly"},
                                         {FILE_ACTION_ADDED, "dir"}}));
  ASSERT_EQ(recorder.Records.size(), 3u);
  struct stat st;
  ASSERT_EQ(stat(EncodeFileName(Path(".hidden")).constData(), &st), 0);
  const WIN32_FIND_DATAW& hidden = recorder.Records[0].Data;
  EXPECT_EQ(hidden.dwFileAttributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(hidden.fileSize(), 3);
  // Whether a small file occupies blocks depends on the file system, so the field is compared with
  // what stat says and not with a constant.
  EXPECT_EQ(hidden.dwReserved1 != 0, st.st_blocks != 0);
  EXPECT_EQ(hidden.ftLastWriteTime, UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
  EXPECT_EQ(recorder.Records[1].Data.dwFileAttributes, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(recorder.Records[1].Data.dwReserved1, 0u);
  EXPECT_EQ(recorder.Records[2].Data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(recorder.Records[2].IsDir);
}

TEST_F(DirectoryMonitorTest, MaskedDirectoriesHideEverythingBelowThem) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  recorder.Attach(monitor);
  // Matches "SKIP" at whatever depth it lies, since lists ignore case, but not "skipper", since a
  // mask covers the whole name. A file below a masked folder is hidden through its parents even
  // when its own name fits no mask.
  monitor.SetDirMasks("skip");
  MakeDir("a/SKIP/inner");
  MakeDir("skipper");
  WriteFile("a/SKIP/f");
  WriteFile("a/SKIP/inner/g");
  WriteFile("skipper/h");
  monitor.HandleNotifyBatch(Root, Batch({{FILE_ACTION_ADDED, "a/SKIP"},
                                         {FILE_ACTION_ADDED, "a/SKIP/f"},
                                         {FILE_ACTION_ADDED, "a/SKIP/inner/g"},
                                         {FILE_ACTION_ADDED, "skipper/h"},
                                         {FILE_ACTION_REMOVED, "gone/skip/x"}}));
  ASSERT_EQ(recorder.Records.size(), 2u);
  EXPECT_EQ(recorder.Records[0].Path, Path("skipper/h"));
  // A removed directory cannot be tested any more.
  EXPECT_EQ(recorder.Records[1].Path, Path("gone/skip/x"));
}

// ---- watching with inotify ----

TEST_F(DirectoryMonitorTest, ReportsEverythingInNewlyCreatedTrees) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  Start(monitor, recorder);
  // Directories filled faster than their watches can be added.
  constexpr int Trees = 20;
  for (int i = 0; i < Trees; ++i) {
    const QString tree = QString("t%1").arg(i);
    MakeDir(tree + "/a/b/c");
    WriteFile(tree + "/a/b/c/f");
  }
  // Checks 80 paths, four in each of the 20 trees. A folder may be filled before it has a watch,
  // so its contents can come from a look inside it and not from an event; duplicates are not
  // counted against the monitor.
  const auto allSeen = [&] {
    for (int i = 0; i < Trees; ++i)
      for (const char* rel : {"/a", "/a/b", "/a/b/c", "/a/b/c/f"})
        if (!recorder.Has(Path(QString("t%1").arg(i) + rel), TOM_Added)) return false;
    return true;
  };
  ASSERT_TRUE(WaitUntil(allSeen));
  EXPECT_TRUE(recorder.Find(Path("t0/a/b/c"))->IsDir);
  EXPECT_FALSE(recorder.Find(Path("t0/a/b/c/f"))->IsDir);
}

TEST_F(DirectoryMonitorTest, RenamedDirectoriesReportUnderTheirNewName) {
  MakeDir("a");
  // The nested folder covers the harder case: q itself is not renamed, yet paths reported from it
  // must follow the new name of its parent.
  MakeDir("p/q");
  TDirectoryMonitor monitor;
  TRecorder recorder;
  Start(monitor, recorder);
  Move(Path("a"), Path("z"));
  WriteFile("z/f");
  Move(Path("p"), Path("p2"));
  WriteFile("p2/q/g");
  ASSERT_TRUE(WaitUntil([&] { return recorder.Has(Path("z/f"), TOM_Added) && recorder.Has(Path("p2/q/g"), TOM_Added); }));
  const int removed = recorder.IndexOf(Path("a"), TOM_Removed);
  const int added = recorder.IndexOf(Path("z"), TOM_Added);
  ASSERT_GE(removed, 0);
  // Neighbouring indices mean that the removal of the old name comes directly before the addition
  // of the new one, with no other record between them.
  EXPECT_EQ(added, removed + 1);
  EXPECT_TRUE(recorder.Records[std::size_t(removed)].IsDir);
  // A record below the old name would mean that a watch still carried its former path after the
  // rename.
  EXPECT_FALSE(recorder.HasPathContaining(Path("a/")));
  EXPECT_FALSE(recorder.HasPathContaining(Path("p/")));
}

TEST_F(DirectoryMonitorTest, MovesBetweenFoldersAreRemovalAndAddition) {
  MakeDir("src/d");
  MakeDir("dst");
  WriteFile("src/f");
  TDirectoryMonitor monitor;
  TRecorder recorder;
  Start(monitor, recorder);
  Move(Path("src/f"), Path("dst/f"));
  Move(Path("src/d"), Path("dst/d"));
  // Writing into the folder after its move shows that it is still watched and that its watch now
  // reports under dst.
  WriteFile("dst/d/g");
  ASSERT_TRUE(WaitUntil([&] { return recorder.Has(Path("dst/d/g"), TOM_Added); }));
  for (const char* name : {"f", "d"}) {
    const int removed = recorder.IndexOf(Path("src/") + name, TOM_Removed);
    const int added = recorder.IndexOf(Path("dst/") + name, TOM_Added);
    ASSERT_GE(removed, 0) << name;
    EXPECT_EQ(added, removed + 1) << name;
  }
  EXPECT_TRUE(recorder.Records[std::size_t(recorder.IndexOf(Path("dst/d"), TOM_Added))].IsDir);
  EXPECT_FALSE(recorder.HasPathContaining(Path("src/d/")));
}

TEST_F(DirectoryMonitorTest, DirectoriesMovedOutAreForgottenAndMovedInAreWatched) {
  const QString outside = FTemp.path() + "/outside";
  ASSERT_TRUE(QDir().mkpath(outside + "/in/pre"));
  ASSERT_TRUE(QFile(outside + "/in/pre/brought").open(QIODevice::WriteOnly));
  MakeDir("out");
  TDirectoryMonitor monitor;
  TRecorder recorder;
  Start(monitor, recorder);
  Move(Path("out"), outside + "/out");
  // An inotify watch follows the folder itself and not its path, so a folder moved out of the tree
  // would go on reporting unless its watch is removed.
  ASSERT_TRUE(QFile(outside + "/out/moved-out-file").open(QIODevice::WriteOnly));
  // Inotify announces the arriving folder but not what it brings along. The monitor has to look
  // inside to report "pre" and "brought", and has to add watches for the two files written next.
  Move(outside + "/in", Path("in"));
  WriteFile("in/y");
  WriteFile("in/pre/z");
  const auto seen = [&] {
    for (const char* rel : {"in", "in/pre", "in/pre/brought", "in/y", "in/pre/z"})
      if (!recorder.Has(Path(rel), TOM_Added)) return false;
    return true;
  };
  ASSERT_TRUE(WaitUntil(seen));
  // The file in the moved-out folder was written before this one, so once the sentinel has been
  // delivered, its absence from the records is a result and not a matter of waiting too briefly.
  Sentinel(recorder, "sentinel");
  EXPECT_TRUE(recorder.Has(Path("out"), TOM_Removed));
  EXPECT_FALSE(recorder.HasPathContaining("moved-out-file"));
}

TEST_F(DirectoryMonitorTest, WithoutSubTreeOnlyTheRootIsWatched) {
  MakeDir("sub");
  TDirectoryMonitor monitor;
  monitor.SetWatchSubTree(false);
  TRecorder recorder;
  Start(monitor, recorder);
  // Covers a subfolder that exists before the start; "new" covers one created while watching.
  // Neither may be entered, although the creation of "new" in the root is reported.
  WriteFile("sub/f");
  MakeDir("new");
  WriteFile("new/g");
  Sentinel(recorder, "top");
  EXPECT_TRUE(recorder.Has(Path("new"), TOM_Added));
  EXPECT_FALSE(recorder.HasPathContaining(Path("sub/")));
  EXPECT_FALSE(recorder.HasPathContaining(Path("new/")));
}

TEST_F(DirectoryMonitorTest, OptionsChooseWhichNamesAreReported) {
  TDirectoryMonitor monitor;
  monitor.SetOptions(DirWatchOption(dw_file_name));
  TRecorder recorder;
  Start(monitor, recorder);
  MakeDir("d");
  WriteFile("d/f");
  Sentinel(recorder, "s");
  EXPECT_FALSE(recorder.Find(Path("d")));

  // No wait follows, because d2 is made right away and must be reported: the new watches have to
  // be in place by the time SetOptions returns.
  monitor.SetOptions(DirWatchOption(dw_dir_name));
  MakeDir("d2");
  WriteFile("g");
  // File names are now switched off, so the usual sentinel file would not be reported. A folder
  // made last takes its place.
  MakeDir("sentinel-dir");
  ASSERT_TRUE(WaitUntil([&] { return recorder.Has(Path("sentinel-dir"), TOM_Added); }));
  EXPECT_TRUE(recorder.Has(Path("d2"), TOM_Added));
  EXPECT_FALSE(recorder.Find(Path("g")));
}

TEST_F(DirectoryMonitorTest, MaskedDirectoriesAreNotReportedWhileWatching) {
  TDirectoryMonitor monitor;
  monitor.SetDirMasks("*.tmp;cache");
  TRecorder recorder;
  Start(monitor, recorder);
  MakeDir("Cache/deep");
  WriteFile("Cache/f");
  WriteFile("Cache/deep/g");
  MakeDir("x.TMP");
  WriteFile("x.TMP/h");
  Sentinel(recorder, "s");
  EXPECT_FALSE(recorder.HasPathContaining("Cache"));
  EXPECT_FALSE(recorder.HasPathContaining("x.TMP"));
}

namespace {

// Every record names its entry as a listing does: no temporary name, no placeholder of a file
// without a name, and find data of that very entry.
void ExpectEveryRecordNamed(const TRecorder& Recorder) {
  for (const TRecorded& r : Recorder.Records) {
    const QString name = r.Path.mid(r.Path.lastIndexOf(u'/') + 1);
    EXPECT_FALSE(IsForvikTempName(name)) << r.Path.toStdString();
    // The path and the find data are filled separately, so comparing them catches data that still
    // carries the temporary name under a corrected path.
    EXPECT_EQ(r.Data.cFileName, name) << r.Path.toStdString();
  }
}

}  // namespace

TEST_F(DirectoryMonitorTest, ACopyThroughATemporaryNameIsReportedUnderItsRealName) {
  WriteFile("replaced.txt", "old");
  TDirectoryMonitor monitor;
  TRecorder recorder;
  Start(monitor, recorder);
  // As Forvik writes a file: a locked temporary file beside the target, renamed over it.
  const int dir = open(EncodeFileName(Root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  for (const char* target : {"replaced.txt", "new.txt"}) {
    QByteArray temp;
    const int fd = CreateForvikTempFile(dir, QByteArray(), temp);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "written", 7), 7);
    ASSERT_EQ(fchmod(fd, 0644), 0);
    // To the watcher this is a rename whose old name is the temporary one. It has to come out as a
    // change of the target, with no trace of the old name.
    ASSERT_EQ(renameat(dir, temp.constData(), dir, target), 0);
    close(fd);
  }
  close(dir);
  Sentinel(recorder, "sentinel");
  ExpectEveryRecordNamed(recorder);
  for (const char* target : {"replaced.txt", "new.txt"}) {
    const TRecorded* r = recorder.Find(Path(target));
    ASSERT_TRUE(r) << target;
    // The type is left open apart from a removal, as one target existed before and the other did
    // not. The size of 7 tells the new contents from the 3 bytes of "old".
    EXPECT_NE(r->Type, TOM_Removed) << target;
    EXPECT_EQ(r->Data.fileSize(), 7) << target;
  }
}

TEST_F(DirectoryMonitorTest, AFileWrittenWithoutANameIsReportedUnderTheNameItIsLinkedIn) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  Start(monitor, recorder);
  const int dir = open(EncodeFileName(Root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  const int fd = CreateUnnamedFile(dir, 0644);
  if (fd < 0) {
    // The skip leaves the test at once, so the folder's descriptor is closed first.
    close(dir);
    GTEST_SKIP() << "this file system makes no files without a name";
  }
  // Written and stamped while it has no name, then linked in, as Forvik copies a new file.
  ASSERT_EQ(write(fd, "written", 7), 7);
  // UTIME_OMIT leaves the access time alone, and the modification time becomes T0. The change is
  // made while the file has no name, so no record may come out of it under a placeholder.
  const timespec times[2] = {{0, UTIME_OMIT}, {T0, 0}};
  ASSERT_EQ(futimens(fd, times), 0);
  ASSERT_TRUE(LinkUnnamedFile(fd, dir, "linked.txt"));
  close(fd);
  close(dir);
  Sentinel(recorder, "sentinel");
  ExpectEveryRecordNamed(recorder);
  const TRecorded* r = recorder.Find(Path("linked.txt"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Type, TOM_Added);
  EXPECT_EQ(r->Data.fileSize(), 7);
}

TEST_F(DirectoryMonitorTest, NamesThatAreNotUtf8KeepTheirBytes) {
  TDirectoryMonitor monitor;
  TRecorder recorder;
  Start(monitor, recorder);
  // The bytes FF and FE do not occur in UTF-8. Decoding and encoding again must give the same
  // bytes, or the reported name would not lead back to the file.
  const QByteArray bytes = EncodeFileName(Root) + "/bad\xff\xfe.txt";
  const int fd = open(bytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  const QString path = DecodeFileName(bytes);
  ASSERT_TRUE(WaitUntil([&] { return recorder.Has(path, TOM_Added); }));
  EXPECT_EQ(EncodeFileName(recorder.Find(path)->Data.cFileName), QByteArray("bad\xff\xfe.txt"));
  unlink(bytes.constData());  // QTemporaryDir cannot remove such a name
}

// ---- failures ----

TEST_F(DirectoryMonitorTest, RunningOutOfWatchesAtStartIsAnOpenFailure) {
  MakeDir("a");
  MakeDir("b");
  // Root, "a" and "b" need three watches, so the last one fails. Which of the two folders that is
  // depends on the listing order, so the checks below look at the start and the end of the message
  // and leave out the name.
  SetInotifyWatchLimitForTests(2);
  TDirectoryMonitor monitor;
  monitor.SetDirectoryName(Root);
  try {
    monitor.SetEnabled(true);
    FAIL() << "no error";
  } catch (const EDirWatchError& e) {
    EXPECT_TRUE(e.Message.startsWith("Could not open directory \"" + Root + "/")) << e.what();
    // 28 is ENOSPC on Linux, the error inotify_add_watch gives when the watches run out.
    EXPECT_TRUE(e.Message.endsWith("\"\r\nError code: 28")) << e.what();
  }
  EXPECT_FALSE(monitor.Enabled());
}

TEST_F(DirectoryMonitorTest, RunningOutOfWatchesLaterStopsReading) {
  MakeDir("a");
  // Root and "a" take two watches and n1 takes the third. The start therefore succeeds, and n2 is
  // the folder that finds none left.
  SetInotifyWatchLimitForTests(3);
  TDirectoryMonitor monitor;
  TRecorder recorder;
  Start(monitor, recorder);
  MakeDir("n1");
  ASSERT_TRUE(WaitUntil([&] { return recorder.Has(Path("n1"), TOM_Added); }));
  QStringList stops;
  monitor.OnWatcherStopped = [&stops](TObject*, const QString& Reason) { stops << Reason; };
  MakeDir("n2");
  ASSERT_TRUE(WaitUntil([&] { return !stops.isEmpty(); }));
  // Compares the whole list, so a second report of the same stop would fail the test too.
  EXPECT_EQ(stops, QStringList{"Could not open directory \"" + Path("n2") + "\"\r\nError code: 28"});
  EXPECT_EQ(monitor.ErrorMsg(), stops.value(0));
  EXPECT_TRUE(monitor.Enabled());  // the thread idles until it is stopped
  EXPECT_TRUE(monitor.WatcherStopped());
  monitor.SetEnabled(false);
  EXPECT_FALSE(monitor.Enabled());
}

// A root removed, replaced or moved away stops the watcher, which says so once on the owner
// thread; enabling it again watches the folder now at the root.
TEST_F(DirectoryMonitorTest, ARootRemovedReplacedOrMovedStopsReadingAndSaysSo) {
  const struct {
    const char* Name;
    std::function<void()> Change;
  } cases[] = {
      {"removed", [&] { ASSERT_TRUE(QDir(Root).removeRecursively()); }},
      {"replaced",
       [&] {
         // The path exists again afterwards, but as another folder. Checking merely that the path
         // is there would miss this, so the watcher has to notice the loss of the folder it
         // opened.
         ASSERT_TRUE(QDir(Root).removeRecursively());
         MakeDir("");
       }},
      {"moved away",
       [&] {
         Move(Root, Root + ".old");
         MakeDir("");
       }},
  };
  for (const auto& c : cases) {
    QDir(Root + ".old").removeRecursively();
    MakeDir("d");
    TDirectoryMonitor monitor;
    TRecorder recorder;
    // Start waits for a non-empty list, so entries of the previous case would let it return before
    // the new thread has announced itself.
    ScanCalls.clear();
    Start(monitor, recorder);
    QStringList stops;
    monitor.OnWatcherStopped = [&stops](TObject*, const QString& Reason) { stops << Reason; };
    EXPECT_FALSE(monitor.WatcherStopped()) << c.Name;
    c.Change();
    ASSERT_TRUE(WaitUntil([&] { return !stops.isEmpty(); })) << c.Name;
    EXPECT_EQ(stops, QStringList{"The watched folder \"" + Root + "\" was removed, moved or unmounted"}) << c.Name;
    EXPECT_EQ(monitor.ErrorMsg(), stops.value(0)) << c.Name;
    EXPECT_TRUE(monitor.Enabled()) << c.Name;
    EXPECT_TRUE(monitor.WatcherStopped()) << c.Name;

    MakeDir("");
    // A watcher that stopped by itself leaves Enabled at true, so the monitor is switched off
    // before it is switched on again for the folder now at the root.
    monitor.SetEnabled(false);
    monitor.SetEnabled(true);
    EXPECT_FALSE(monitor.WatcherStopped()) << c.Name;
    Sentinel(recorder, QStringLiteral("after-") + c.Name);
  }
}

// Changes the system dropped cannot be told: watching stops and says so.
TEST_F(DirectoryMonitorTest, QueueOverflowDeliversNothingAndStopsWatching) {
  QFile limitFile("/proc/sys/fs/inotify/max_queued_events");
  ASSERT_TRUE(limitFile.open(QIODevice::ReadOnly));
  const int queueLimit = limitFile.readAll().trimmed().toInt();
  // Text that is no number reads as 0 and is skipped as well. The upper bound keeps the number of
  // files in hand: a limit of 16384 needs 5000 + 32768 = 37768 files, one of 200000 would need
  // 405000.
  if (queueLimit <= 0 || queueLimit > 200000) GTEST_SKIP() << "unusual inotify queue limit " << queueLimit;

  TDirectoryMonitor monitor;
  TRecorder recorder;
  Start(monitor, recorder);
  QStringList stops;
  monitor.OnWatcherStopped = [&stops](TObject*, const QString& Reason) { stops << Reason; };
  {
    // The lines are shared by the whole process, so what an earlier test captured is cleared
    // before the handler is installed.
    std::lock_guard lock(gLogMutex);
    gLogLines.clear();
  }
  const QtMessageHandler previous = qInstallMessageHandler(CaptureLog);
  const auto overflowLogged = [] {
    std::lock_guard lock(gLogMutex);
    return !gLogLines.filter("forvik.monitor").filter("dropped").isEmpty();
  };
  // Not serving events now: the watcher takes at most one batch (1 MiB of events, under 5000 of
  // these long names) and then waits for us, so twice the queue's size more must overflow it.
  const int files = 5000 + 2 * queueLimit;
  // A long name makes an event large: 16 bytes of header plus the name padded to 208 make 224
  // bytes, so 1 MiB holds about 4680 events and the allowance of 5000 covers one batch.
  const QByteArray base = EncodeFileName(Root) + "/" + QByteArray(200, 'x');
  for (int i = 0; i < files; ++i) {
    const int fd = open((base + QByteArray::number(i)).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  // The log line is awaited first, while the capturing handler is still installed. Serving events
  // here is also what lets the waiting watcher read on and meet the overflow.
  ASSERT_TRUE(WaitUntil(overflowLogged));
  ASSERT_TRUE(WaitUntil([&] { return !stops.isEmpty(); }));
  qInstallMessageHandler(previous);
  EXPECT_LT(int(recorder.Records.size()), files);
  EXPECT_EQ(stops, QStringList{"Too many changes at once in \"" + Root + "\": the system dropped some"});
  EXPECT_TRUE(monitor.WatcherStopped());
}

// ---- stopping ----

TEST_F(DirectoryMonitorTest, StopsAndDiesCleanlyWhileChangesFlow) {
  THangGuard guard("stopping a monitor while changes flow");
  std::atomic<bool> stop{false};
  const QByteArray dir = EncodeFileName(Root);
  std::thread writer([&] {
    // Fifty names are used in turn and one round in three removes its file, so the watcher sees
    // additions, changes and removals without the folder growing beyond 50 files.
    for (int i = 0; !stop; ++i) {
      const QByteArray name = dir + "/w" + QByteArray::number(i % 50);
      const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) {
        const ssize_t written = write(fd, "x", 1);
        (void)written;
        close(fd);
      }
      if (i % 3 == 0) unlink(name.constData());
    }
  });

  int servedByStop = 0;
  for (int round = 0; round < 40; ++round) {
    auto monitor = std::make_unique<TDirectoryMonitor>();
    TRecorder recorder;
    recorder.Attach(*monitor);
    monitor->SetDirectoryName(Root);
    // The eventfds that appear while the monitor is enabled belong to its watcher. They are found
    // by comparing before and after, since the event loop may hold some of its own.
    const std::set<int> before = EventFds();
    monitor->SetEnabled(true);
    std::vector<int> watcherFds;
    std::ranges::set_difference(EventFds(), before, std::back_inserter(watcherFds));
    ASSERT_EQ(watcherFds.size(), 2u) << "the watcher's stop and call events";
    // On a loaded machine the flood may overflow the system's queue before the first batch, which
    // stops the watcher: that round has nothing to stop while changes flow.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Batches > 0 || monitor->WatcherStopped(); }));
    if (recorder.Batches == 0) continue;
    // Not serving events: the watcher reads on and waits for this thread to take its next batch,
    // which the stop then has to serve (or, when destroying, to drop).
    ASSERT_TRUE(AnyReadable(watcherFds)) << "the watcher handed over no further batch";
    const int batches = recorder.Batches;
    // Even rounds stop the monitor and then destroy it; odd rounds destroy it while it is still
    // running. That gives up to 20 rounds of either kind.
    if (round % 2 == 0) {
      monitor->SetEnabled(false);
      // Adds 1 when the stop itself delivered the waiting batch. Timing may prevent that in a
      // given round, so the end of the test asks for one such round at least.
      servedByStop += recorder.Batches > batches;
      const int after = recorder.Batches;
      QCoreApplication::processEvents();
      EXPECT_EQ(recorder.Batches, after);  // nothing after the stop
    }
    monitor.reset();
    if (round % 2 == 1) {
      EXPECT_EQ(recorder.Batches, batches);  // destruction delivers nothing
    }
  }
  stop = true;
  writer.join();
  EXPECT_GT(servedByStop, 0);
}

TEST_F(DirectoryMonitorTest, HandlerMayStopOrRestartTheMonitor) {
  THangGuard guard("stopping a monitor from its own handler");
  TDirectoryMonitor monitor;
  TRecorder recorder;
  // The stop runs inside the delivery the watcher is waiting on. If it waited for the thread
  // without releasing it first, neither would go on, and the hang guard would end the program.
  recorder.AfterBatch = [&] { monitor.SetEnabled(false); };
  Start(monitor, recorder);
  WriteFile("one");
  ASSERT_TRUE(WaitUntil([&] { return !monitor.Enabled(); }));
  EXPECT_EQ(recorder.Batches, 1);

  const QString other = FTemp.path() + "/other";
  ASSERT_TRUE(QDir().mkpath(other));
  // The comparison makes the switch happen once; batches from the new folder are then just
  // recorded.
  recorder.AfterBatch = [&] {
    if (monitor.DirectoryName() != other) monitor.SetDirectoryName(other);
  };
  monitor.SetEnabled(true);
  WriteFile("two");
  ASSERT_TRUE(WaitUntil([&] { return monitor.DirectoryName() == other; }));
  // A restart from inside the handler must leave the monitor running. The file written next shows
  // that the new watcher really delivers.
  EXPECT_TRUE(monitor.Enabled());
  QFile file(other + "/three");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(WaitUntil([&] { return recorder.Has(other + "/three", TOM_Added); }));
}
