#include "foundation/EntryList.h"
#include "support/FilePermissions.h"
#include "support/ListingOnlySpace.h"
#include "support/WaitUntil.h"
#include "foundation/Exceptions.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/FetchThread.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/NameFilters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fcntl.h>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

TFilterDefinition Compiled(QString text) {
  TFilterDefinition filter{std::move(text), {}};
  CompileFilter(filter.Filter, filter.Lengths);
  return filter;
}

TFetchFilters Filters(const QString& filesIn = "*", const QString& filesOut = "", const QString& dirsIn = "*",
                      const QString& dirsOut = "") {
  TFetchFilters f;
  f.FGlobalFileFiltersIn = Compiled(filesIn);
  f.FGlobalFileFilters = Compiled(filesOut);
  f.FGlobalDirectoryFiltersIn = Compiled(dirsIn);
  f.FGlobalDirectoryFilters = Compiled(dirsOut);
  return f;
}

void MakeDir(const QString& path) { ASSERT_EQ(mkdir(QFile::encodeName(path).constData(), 0755), 0) << path.toStdString(); }

void MakeFile(const QString& path, int size = 0) {
  const int fd = open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path.toStdString();
  const QByteArray data(size, 'x');  // written, not truncated: a sparse file takes no space on disk
  ASSERT_EQ(write(fd, data.constData(), std::size_t(size)), size);
  close(fd);
}

// Owns the file spaces of a scan: one per thread, as each thread lists through its own.
struct Spaces {
  std::vector<std::unique_ptr<TFileSpace>> owned;
  template <class T = TFileSpaceWin>
  std::vector<TFileSpace*> Make(int n) {
    std::vector<TFileSpace*> result;
    for (int i = 0; i < n; ++i) {
      owned.push_back(std::make_unique<T>());
      result.push_back(owned.back().get());
    }
    return result;
  }
};

// The listed directories of one side: path -> "name size time masks" of every file.
using Listing = std::map<QString, QStringList>;

struct Summary {
  Listing listed;
  QStringList notListable;
  int givenAway = 0;
  int emptyRoots = 0;  // root records of threads that started without work
};

Summary Summarize(const TDiskInfoList& records) {
  Summary s;
  for (const auto& d : records) {
    EXPECT_EQ(d->FFullPath, d->FParentPath + (d->FDirName.isEmpty() ? "" : "/" + d->FDirName));
    EXPECT_EQ(d->FFullPathForSorting, d->FFullPath.isEmpty() ? QStringList() : d->FFullPath.mid(1).split('/'));
    if (d->FFileList) {
      EXPECT_FALSE(d->FNotListable || d->FGivenAway);
      QStringList files;
      for (int i = 0; i < d->FFileList->Count(); ++i) {
        const TClWin32FindData& e = *EntryAt(*d->FFileList, i);
        files << QString("%1 %2 %3 %4%5%6")
                     .arg(e.Win32FindData.cFileName)
                     .arg(e.Win32FindData.fileSize())
                     .arg(e.Win32FindData.ftLastWriteTime.ticks())
                     .arg(e.IsMaskedByName)
                     .arg(e.IsMaskedByAge)
                     .arg(e.IsMaskedBySize);
      }
      EXPECT_TRUE(s.listed.emplace(d->FFullPath, files).second) << "listed twice: " << d->FFullPath.toStdString();
    } else if (d->FNotListable) {
      s.notListable << d->FFullPath;
    } else if (d->FGivenAway) {
      ++s.givenAway;
    } else {
      EXPECT_TRUE(d->FFullPath.isEmpty()) << "record neither listed nor flagged: " << d->FFullPath.toStdString();
      ++s.emptyRoots;
    }
  }
  return s;
}

struct ScanResult {
  Summary left, right;
  int ticks = 0;
  int listingsRetrieved = 0;
};

ScanResult Scan(const QString& root, std::vector<TFileSpace*> spaces, const TFetchFilters& filters = Filters(),
                bool forceSharing = false) {
  TFetchScan scan(filters);
  ScanResult result;
  const auto waiter = std::this_thread::get_id();
  scan.OnTick = [&] {
    EXPECT_EQ(std::this_thread::get_id(), waiter);  // ticks arrive on the thread that waits
    ++result.ticks;
  };
  scan.ForceWorkSharing = forceSharing;
  scan.Start(TFetchSide{root, std::move(spaces)}, TFetchSide{});
  scan.WaitFor();
  result.left = Summarize(scan.Collected(ptLeft));
  result.right = Summarize(scan.Collected(ptRight));
  result.listingsRetrieved = scan.ListingsRetrieved();
  return result;
}

// A file space whose listings come from a script: directory path -> entries; a path missing
// from the script cannot be listed. OnNext runs before each further entry is delivered.
class TScriptedSpace : public TListingOnlySpace {
 public:
  std::map<QString, std::vector<WIN32_FIND_DATAW>>* Script = nullptr;
  std::function<void()> OnNext;
  std::function<void(const QString& dir)> OnFirst;  // runs as a listing opens
  QStringList Listed;  // every directory asked for, in order
  TFileSpaceAbilities Can;

  TFileSpaceAbilities Abilities() const override { return Can; }

  TFindHandle FileNameFindFirst(const QString& lpFileName, const QString&, WIN32_FIND_DATAW& Data, QString& MD5,
                                bool) override {
    const QString dir = lpFileName.chopped(4);  // "/*.*"
    Listed << dir;
    if (OnFirst) OnFirst(dir);
    const auto it = Script->find(dir);
    if (it == Script->end() || it->second.empty()) return INVALID_FIND_HANDLE;
    FOpen[++FLast] = {&it->second, 1};
    Data = it->second[0];
    MD5 = "0123456789ABCDEF0123456789ABCDEF";
    return FLast;
  }
  bool FileNameFindNext(TFindHandle h, WIN32_FIND_DATAW& Data, QString&) override {
    auto& [entries, next] = FOpen.at(h);
    if (next >= entries->size()) return false;
    if (OnNext) OnNext();
    Data = (*entries)[next++];
    return true;
  }
  bool FileNameFindClose(TFindHandle h) override { return FOpen.erase(h) == 1; }
  bool DirectoryExists(const QString& p, const QString&) override { return Script->count(p) > 0; }

 private:
  std::map<TFindHandle, std::pair<std::vector<WIN32_FIND_DATAW>*, std::size_t>> FOpen;
  TFindHandle FLast = 0;
};

WIN32_FIND_DATAW Entry(const QString& name, DWORD attributes, std::int64_t size = 1) {
  WIN32_FIND_DATAW e;
  e.cFileName = name;
  e.dwFileAttributes = attributes;
  e.dwReserved1 = size > 0;
  e.setFileSize(size);
  e.ftLastWriteTime = FILETIME::fromTicks(133'000'000'000'000'000);
  return e;
}

constexpr DWORD Dir = FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD File = FILE_ATTRIBUTE_ARCHIVE;

// Root "/r" with Children subdirectories "/r/dN", each holding one file.
std::map<QString, std::vector<WIN32_FIND_DATAW>> ScriptedTree(int Children) {
  std::map<QString, std::vector<WIN32_FIND_DATAW>> script;
  auto& root = script["/r"];
  root = {Entry(".", Dir), Entry("..", Dir), Entry("top.txt", File)};
  for (int i = 0; i < Children; ++i) {
    root.push_back(Entry(QString("d%1").arg(i), Dir));
    script[QString("/r/d%1").arg(i)] = {Entry(".", Dir), Entry("..", Dir), Entry("f.txt", File)};
  }
  return script;
}

class FetchThreadLocalTree : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString root;
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    root = tmp.path() + "/root";
    MakeDir(root);
  }
};

}  // namespace

// 20,000 directories listed by four threads that must share work from the first directory on
// give exactly the single-thread listing.
TEST_F(FetchThreadLocalTree, FourSharingThreadsListWhatOneThreadLists) {
  int made = 0;
  for (int a = 0; a < 10; ++a) {
    const QString da = QString("%1/a%2").arg(root).arg(a);
    MakeDir(da);
    for (int b = 0; b < 10; ++b) {
      const QString db = QString("%1/b%2").arg(da).arg(b);
      MakeDir(db);
      for (int c = 0; c < 198; ++c) {
        const QString dc = QString("%1/c%2").arg(db).arg(c);
        MakeDir(dc);
        MakeFile(QString("%1/f%2.txt").arg(dc).arg(made++), c % 3);
      }
    }
  }
  MakeFile(root + "/top.txt", 5);

  Spaces spaces;
  const ScanResult one = Scan(root, spaces.Make(1));
  const ScanResult four = Scan(root, spaces.Make(4), Filters(), true);

  EXPECT_EQ(one.left.listed.size(), 1u + 10 + 100 + 19800);
  EXPECT_EQ(one.left.givenAway, 0);
  EXPECT_TRUE(one.left.notListable.isEmpty());
  EXPECT_EQ(one.left.listed.at("").size(), 1);  // the root's own file
  EXPECT_EQ(one.left.listed.at("/a3/b7/c5").size(), 1);

  EXPECT_GT(four.left.givenAway, 0);
  EXPECT_TRUE(four.left.notListable.isEmpty());
  EXPECT_EQ(four.left.emptyRoots, 3);  // the further threads' own root records
  EXPECT_TRUE(four.left.listed == one.left.listed);
  EXPECT_TRUE(four.right.listed.empty());
  EXPECT_EQ(four.ticks * 10, four.listingsRetrieved);
  EXPECT_GT(four.ticks, 0);
}

TEST_F(FetchThreadLocalTree, RootWithoutSubdirectoriesGivesOneListedRecord) {
  MakeFile(root + "/a.txt", 3);
  MakeFile(root + "/b.txt", 4);
  Spaces spaces;
  for (const int threads : {1, 4}) {
    const ScanResult r = Scan(root, spaces.Make(threads));
    ASSERT_EQ(r.left.listed.size(), 1u) << threads;
    EXPECT_EQ(r.left.listed.begin()->first, "");
    EXPECT_EQ(r.left.listed.begin()->second.size(), 2);
    EXPECT_EQ(r.left.emptyRoots, threads - 1);
    EXPECT_EQ(r.left.givenAway, 0);
    EXPECT_EQ(r.ticks, 0);  // one listing opened: not a multiple of ten
  }
}

TEST_F(FetchThreadLocalTree, MissingRootIsNotListableAndStillTicks) {
  Spaces spaces;
  const ScanResult r = Scan(root + "/missing", spaces.Make(2));
  EXPECT_TRUE(r.left.listed.empty());
  EXPECT_EQ(r.left.notListable, QStringList{""});
  EXPECT_EQ(r.ticks, 1);  // no listing opened: 0 is a multiple of ten
  EXPECT_EQ(r.listingsRetrieved, 10);
}

TEST_F(FetchThreadLocalTree, FiltersQueueDirectoriesAndMaskFiles) {
  for (const char* d : {"keep", "keep.tmp", "zed", "x1", ".hidden"}) MakeDir(root + "/" + d);
  MakeFile(root + "/keep/inner.txt");
  MakeFile(root + "/zed/never.txt");
  for (const char* f : {"a.txt", "b.bak", "c.txt.bak", "d.dat"}) MakeFile(root + "/" + f, 10);
  MakeFile(root + "/empty.txt");
  MakeFile(root + "/old.txt", 10);
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(root + "/old.txt").constData(), old, 0), 0);
  ASSERT_EQ(symlink(QFile::encodeName(root + "/keep").constData(), QFile::encodeName(root + "/klink").constData()), 0);

  TFetchFilters filters = Filters("*.txt", "*.bak", "k*;x*;.*", "*.tmp");
  filters.FFilterSizeOnDisk[ptLeft] = true;
  filters.FGlobalHideOldFiles = true;
  filters.FGlobalOldFilesAge = 30;
  Spaces spaces;
  const ScanResult r = Scan(root, spaces.Make(1), filters);

  QStringList dirs;
  for (const auto& [path, files] : r.left.listed) dirs << path;
  // keep.tmp is filtered out, zed is not filtered in, the link to a directory is never walked.
  EXPECT_EQ(dirs, (QStringList{"", "/.hidden", "/keep", "/x1"}));

  std::map<QString, QString> masks;  // name -> "byName byAge bySize"
  for (const QString& line : r.left.listed.at("")) masks[line.section(' ', 0, 0)] = line.section(' ', 3, 3);
  const std::map<QString, QString> expected = {
      {"a.txt", "000"},     {"b.bak", "100"}, {"c.txt.bak", "100"}, {"d.dat", "100"},
      {"empty.txt", "001"}, {"old.txt", "010"},
  };
  EXPECT_EQ(masks, expected);  // every file stays, masked or not
}

TEST_F(FetchThreadLocalTree, UnreadableDirectoryIsNotListable) {
  if (!PermissionsBind()) return;
  MakeDir(root + "/locked");
  MakeDir(root + "/locked/below");
  MakeDir(root + "/open");
  ASSERT_EQ(chmod(QFile::encodeName(root + "/locked").constData(), 0), 0);
  Spaces spaces;
  const ScanResult r = Scan(root, spaces.Make(2));
  chmod(QFile::encodeName(root + "/locked").constData(), 0755);
  EXPECT_EQ(r.left.notListable, QStringList{"/locked"});
  EXPECT_EQ(r.left.listed.count("/open"), 1u);
  EXPECT_EQ(r.left.listed.count("/locked/below"), 0u);
}

TEST(FetchThread, SkipsDotsAndDirectoryLinksButNotHiddenSystemDirectories) {
  auto script = ScriptedTree(0);
  script["/r"].push_back(Entry("link", Dir | 0x406));
  script["/r"].push_back(Entry("hidsys", Dir | 0x6));
  script["/r/hidsys"] = {Entry("inside.txt", File)};
  Spaces spaces;
  auto list = spaces.Make<TScriptedSpace>(1);
  static_cast<TScriptedSpace*>(list[0])->Script = &script;
  const ScanResult r = Scan("/r", list);
  QStringList dirs;
  for (const auto& [path, files] : r.left.listed) dirs << path;
  EXPECT_EQ(dirs, (QStringList{"", "/hidsys"}));
  EXPECT_EQ(r.left.listed.at("").size(), 1);  // top.txt; "." and ".." are no files either
}

// Listings that fail, or hold an entry without a name, leave the directory not listable; what
// such a listing named is not walked; the rest of the tree is listed as usual.
TEST(FetchThread, FailedListingsAreNotListableNeverEmpty) {
  auto script = ScriptedTree(4);
  script.erase("/r/d1");                                             // cannot be opened
  script["/r/d2"].push_back(Entry("", File));                        // breaks off
  script["/r/d2"].insert(script["/r/d2"].begin(), Entry("sub", Dir));
  script["/r/d2/sub"] = {Entry("x.txt", File)};
  Spaces spaces;
  auto list = spaces.Make<TScriptedSpace>(2);
  for (TFileSpace* s : list) static_cast<TScriptedSpace*>(s)->Script = &script;
  const ScanResult r = Scan("/r", list);
  QStringList notListable = r.left.notListable;
  notListable.sort();
  EXPECT_EQ(notListable, (QStringList{"/d1", "/d2"}));
  EXPECT_EQ(r.left.listed.count("/d0"), 1u);
  EXPECT_EQ(r.left.listed.count("/d3"), 1u);
  EXPECT_EQ(r.left.listed.count("/d2/sub"), 0u);
}

QStringList gLogLines;
std::mutex gLogLock;
void KeepLogLine(const QString&, const QString& Line) {
  const std::lock_guard<std::mutex> hold(gLogLock);
  gLogLines << Line;
}

// What a space raises while it lists (a client failure, a component error, something that is
// no std::exception at all) is caught on the fetch thread: that directory is not listable, with a
// log line, and the same thread lists the rest.
TEST(FetchThread, AnExceptionOfTheSpaceMarksItsDirectoryNotListableAndTheThreadGoesOn) {
  auto script = ScriptedTree(5);
  Spaces spaces;
  auto list = spaces.Make<TScriptedSpace>(1);
  auto& space = *static_cast<TScriptedSpace*>(list[0]);
  space.Script = &script;
  space.SetLoggingProc(&KeepLogLine);
  QString current;
  space.OnFirst = [&current](const QString& Dir) {
    current = Dir;
    if (Dir == "/r/d1") throw Exception(QStringLiteral("the server refused the listing"));
    if (Dir == "/r/d2") throw 42;
  };
  space.OnNext = [&current] {
    if (current == "/r/d3") throw std::runtime_error("connection dropped");
  };
  gLogLines.clear();
  const ScanResult r = Scan("/r", list);
  QStringList notListable = r.left.notListable;
  notListable.sort();
  EXPECT_EQ(notListable, (QStringList{"/d1", "/d2", "/d3"}));
  EXPECT_EQ(r.left.listed.count("/d0"), 1u);
  EXPECT_EQ(r.left.listed.count("/d4"), 1u) << "the thread went on after the exceptions";
  const QStringList logged = gLogLines.filter(QStringLiteral("Not listable: "));
  ASSERT_EQ(logged.size(), 3) << gLogLines.join(u'\n').toStdString();
  EXPECT_TRUE(logged.filter(QStringLiteral("/r/d1: the server refused the listing")).size() == 1);
  EXPECT_TRUE(logged.filter(QStringLiteral("/r/d2: an exception of unknown type")).size() == 1);
  EXPECT_TRUE(logged.filter(QStringLiteral("/r/d3: connection dropped")).size() == 1);
}

TEST(FetchThread, DuplicateNamesKeepTheFirstEntry) {
  auto script = ScriptedTree(0);
  script["/r"].push_back(Entry("top.txt", File, 99));
  Spaces spaces;
  auto list = spaces.Make<TScriptedSpace>(1);
  static_cast<TScriptedSpace*>(list[0])->Script = &script;
  const ScanResult r = Scan("/r", list);
  ASSERT_EQ(r.left.listed.at("").size(), 1);
  EXPECT_EQ(r.left.listed.at("")[0].section(' ', 1, 1), "1");
}

// Runs queued calls at once and offers no partners: one thread on its own.
class TLoneCoordinator : public TFetchCoordinator {
 public:
  TDiskInfoList left, right;
  bool GetOtherFetcher(TFetchThread*&, int&, std::uint64_t&) override { return false; }
  TDiskInfoList& CollectedList(TPositionType Side) override { return Side == ptLeft ? left : right; }
  void Queue(std::function<void()> Call) override { Call(); }
};

// Another thread always receives the oldest directory still queued; the owner skips what it
// gave away and keeps those records without a list.
TEST(FetchThread, GiveAwayNodeHandsOutTheOldestQueuedDirectory) {
  auto script = ScriptedTree(6);
  TScriptedSpace space;
  space.Script = &script;
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  space.OnFirst = [&](const QString& dir) {
    if (dir != "/r/d0") return;
    entered.set_value();
    released.wait();
  };
  TLoneCoordinator coordinator;
  int firstIterations = 0;
  TFetchThread owner("/r", ptRight, &space, Filters(), coordinator,
                     [&](TObject*, TPositionType side) {
                       ++firstIterations;
                       EXPECT_EQ(side, ptRight);
                     },
                     {}, {});
  entered.get_future().wait();  // the owner lists /d0; /d1 to /d5 are queued
  QStringList given;
  for (int i = 0; i < 3; ++i) {
    QString root, path;
    FILETIME created, written;
    DWORD attr = 0;
    TPositionType side = ptLeft;
    ASSERT_TRUE(owner.GiveAwayNode(&space, root, path, created, written, attr, side));
    EXPECT_EQ(root, "/r");
    EXPECT_EQ(side, ptRight);
    EXPECT_EQ(attr, Dir);
    given << path;
  }
  EXPECT_EQ(given, (QStringList{"/d1", "/d2", "/d3"}));
  release.set_value();
  owner.WaitFor();

  EXPECT_EQ(space.Listed, (QStringList{"/r", "/r/d0", "/r/d4", "/r/d5"}));
  EXPECT_EQ(firstIterations, 1);
  const Summary s = Summarize(coordinator.right);
  EXPECT_EQ(s.givenAway, 3);
  EXPECT_EQ(s.listed.size(), 4u);
  EXPECT_TRUE(coordinator.left.empty());
  QString root, path;
  FILETIME created, written;
  DWORD attr = 0;
  TPositionType side = ptLeft;
  EXPECT_FALSE(owner.GiveAwayNode(&space, root, path, created, written, attr, side));  // finished
  EXPECT_TRUE(root.isEmpty());
}

TEST(FetchThread, TerminateDuringAListingHandsNothingOver) {
  auto script = ScriptedTree(30);
  for (int i = 0; i < 50; ++i) script["/r/d7"].push_back(Entry(QString("g%1").arg(i), File));
  Spaces spaces;
  auto list = spaces.Make<TScriptedSpace>(3);
  TFetchScan scan(Filters());
  std::atomic<int> delivered{0};
  for (TFileSpace* s : list) {
    auto* space = static_cast<TScriptedSpace*>(s);
    space->Script = &script;
    space->OnNext = [&] {
      if (++delivered == 60) scan.Terminate();  // in the middle of some listing
    };
  }
  scan.Start(TFetchSide{"/r", list}, TFetchSide{});
  scan.WaitFor();
  EXPECT_GE(delivered, 60);
  EXPECT_TRUE(scan.Collected(ptLeft).empty());
  EXPECT_TRUE(scan.Collected(ptRight).empty());
}

// Both sides at once: each side's records carry its side, whichever thread listed them, and
// remote threads never list the other side's directories through their own connection.
TEST(FetchThread, TwoSidesKeepTheirRecordsApart) {
  auto left = ScriptedTree(40);
  std::map<QString, std::vector<WIN32_FIND_DATAW>> right = {{"/s", {Entry(".", Dir), Entry("only.txt", File)}}};
  for (auto& [path, entries] : left) right[path] = entries;  // a right-side space can reach the left root too
  const TFileSpaceAbilities local{.Kind = TFileSpaceKind::Local, .ReachesEveryRoot = true};
  const TFileSpaceAbilities ftp{.Kind = TFileSpaceKind::Ftp};
  for (const TFileSpaceAbilities& can : {local, ftp}) {
    const std::string kind = can.Kind == TFileSpaceKind::Ftp ? "ftp" : "local";
    Spaces spaces;
    std::vector<TFileSpace*> l = spaces.Make<TScriptedSpace>(2), r = spaces.Make<TScriptedSpace>(2);
    for (TFileSpace* s : l) static_cast<TScriptedSpace*>(s)->Script = &left;
    for (TFileSpace* s : r) static_cast<TScriptedSpace*>(s)->Script = &right;
    for (TFileSpace* s : l) static_cast<TScriptedSpace*>(s)->Can = can;
    for (TFileSpace* s : r) static_cast<TScriptedSpace*>(s)->Can = can;
    TFetchScan scan(Filters());
    scan.Start(TFetchSide{"/r", l}, TFetchSide{"/s", r});
    scan.WaitFor();
    for (const auto& d : scan.Collected(ptLeft)) EXPECT_EQ(d->FWhere, ptLeft);
    for (const auto& d : scan.Collected(ptRight)) EXPECT_EQ(d->FWhere, ptRight);
    const Summary ls = Summarize(scan.Collected(ptLeft)), rs = Summarize(scan.Collected(ptRight));
    EXPECT_EQ(ls.listed.size(), 41u) << kind;
    ASSERT_EQ(rs.listed.size(), 1u) << kind;
    EXPECT_EQ(rs.listed.begin()->second.size(), 1);
    if (!can.ReachesEveryRoot) {
      for (TFileSpace* s : r)
        for (const QString& dir : static_cast<TScriptedSpace*>(s)->Listed) EXPECT_TRUE(dir.startsWith("/s")) << dir.toStdString();
    }
  }
}

// Threads that run dry take queued directories from each other, but a thread never takes work
// from a thread that has taken work from it (so two idle threads cannot pass one directory back
// and forth). A directory was taken when another thread than the one that listed its parent
// lists it.
TEST(FetchThread, NeverTakesWorkFromAThreadThatTookWorkFromIt) {
  std::map<QString, std::vector<WIN32_FIND_DATAW>> script;
  std::function<void(const QString&, int)> grow = [&](const QString& Path, int Depth) {
    auto& entries = script[Path];
    entries = {Entry(".", Dir), Entry("..", Dir), Entry("f.txt", File)};
    if (Depth == 0) return;
    for (int i = 0; i < 6; ++i) {
      entries.push_back(Entry(QString("d%1").arg(i), Dir));
      grow(Path + QString("/d%1").arg(i), Depth - 1);
    }
  };
  grow("/r", 3);
  Spaces spaces;
  std::vector<TFileSpace*> list = spaces.Make<TScriptedSpace>(4);
  // A thread's second listing waits until another thread has listed one: the others must take
  // work from it, however the threads are scheduled.
  std::array<std::atomic<int>, 4> listings{};
  for (std::size_t k = 0; k < list.size(); ++k) {
    auto* space = static_cast<TScriptedSpace*>(list[k]);
    space->Script = &script;
    space->OnFirst = [&listings, k](const QString&) {
      if (++listings[k] != 2) return;
      WaitUntil([&] {
        for (std::size_t other = 0; other < listings.size(); ++other)
          if (other != k && listings[other] > 0) return true;
        return false;
      });
    };
  }
  const ScanResult r = Scan("/r", list, Filters(), true);
  ASSERT_EQ(r.left.listed.size(), script.size());

  std::map<QString, std::size_t> listedBy;
  for (std::size_t k = 0; k < list.size(); ++k)
    for (const QString& dir : static_cast<TScriptedSpace*>(list[k])->Listed) listedBy[dir] = k;
  std::set<std::pair<std::size_t, std::size_t>> took;  // (taker, owner)
  for (const auto& [dir, taker] : listedBy) {
    if (dir == "/r") continue;
    const std::size_t owner = listedBy.at(dir.left(dir.lastIndexOf('/')));
    if (owner != taker) took.emplace(taker, owner);
  }
  EXPECT_FALSE(took.empty()) << "work sharing was forced";
  for (const auto& [taker, owner] : took)
    EXPECT_FALSE(took.count({owner, taker})) << "threads " << taker << " and " << owner << " took from each other";
}
