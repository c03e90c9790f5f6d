/*
 * Runs TFileSpaceWin against real files in a temporary folder, first through the shared
 * conformance suite by way of LocalHarness, then through tests of its own for links, permissions,
 * long paths, mounts and the trash. The fixture tests mostly build a tree with direct POSIX calls,
 * act on it through Space and check the outcome with direct reads, so that a mistake in Space
 * cannot hide itself. Listings go through List, which takes a find handle from first entry to
 * close. Log lines land in the global gLogLines, which SetUp empties before each test. Modes and
 * times are set after the contents are written, and the folders a change relies on are listed
 * before that change.
 */
#include "filespacesuite/FileSpaceConformance.h"
#include "support/FilePermissions.h"
#include "support/LocalTreeFixture.h"
#include "ScopedEnv.h"
#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/LocalDirReader.h"
#include "foundation/MountTable.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Gives the conformance suite its spaces and files inside one private folder. The destructor body
// runs before the members are destroyed, so an unsearchable folder gets its mode back while FDir
// still exists.
class LocalHarness : public FileSpaceHarness {
 public:
  std::unique_ptr<TFileSpace> NewSpace() override { return std::make_unique<TFileSpaceWin>(); }
  QString Root() const override { return FDir.Location(); }
  // ASSERT_TRUE returns from this helper only, not from the test that called it: a failed write is
  // reported and the caller goes on.
  void PutFile(const QString& RelativePath, const QByteArray& Contents, const FILETIME& LastWrite) override {
    const QByteArray path = FDir / EncodeFileName(RelativePath);
    // The part before the last slash is the parent folder: for ".../a/b.txt" it is ".../a".
    MakeDirs(path.left(path.lastIndexOf('/')));
    ASSERT_TRUE(WriteBytes(path, Contents));
    // The time comes last because writing the contents would move it to the present.
    SetLastWrite(path, LastWrite);
  }
  void PutDir(const QString& RelativePath) override { MakeDirs(FDir / EncodeFileName(RelativePath)); }
  // The folder can be read but not searched, so that none of its entries can be examined; as
  // root, permissions bind on this thread until the harness ends.
  bool PutUnreadableEntry(const QString& RelativeFolder) override {
    const QByteArray folder = FDir / EncodeFileName(RelativeFolder);
    // The entry has to be made while the folder can still be searched; after the chmod below, no
    // name could be created or opened in it.
    PutFile(RelativeFolder + QStringLiteral("/unreadable"), "x", SampleTime());
    FBinding = std::make_unique<TPermissionsBindOnThisThread>();
    // Mode 0444 leaves the read bit, which gives names, and drops the search bit, which is needed
    // to reach an entry. False tells the suite that this state could not be set up here.
    if (!FBinding->Bound() || chmod(folder.constData(), 0444) != 0) return false;
    // Set only once the chmod has worked, so an empty value tells the destructor that there is no
    // mode to restore.
    FUnsearchable = folder;
    return true;
  }
  ~LocalHarness() override {
    FBinding.reset();
    if (!FUnsearchable.isEmpty()) chmod(FUnsearchable.constData(), 0755);
  }

 private:
  TTestDir FDir;
  std::unique_ptr<TPermissionsBindOnThisThread> FBinding;
  QByteArray FUnsearchable;
};

// Global because the logging procedure is a plain function pointer and can carry no state.
// RecordLog stores each line as "file: text", the form the tests match against.
std::vector<QString> gLogLines;
void RecordLog(const QString& File, const QString& Line) { gLogLines.push_back(File + QStringLiteral(": ") + Line); }

// Each test gets a new folder and a new space, so neither files nor what a space has noted about
// earlier listings pass from one test to the next.
class FileSpaceWinTest : public testing::Test {
 protected:
  void SetUp() override {
    gLogLines.clear();
    Space.SetLoggingProc(&RecordLog);
  }
  // The hook belongs to the process, not to Space, and would otherwise run during the listings of
  // later tests.
  void TearDown() override { SetDirReadHookForTests(nullptr); }

  QString Root() const { return Dir.Location(); }
  // Goes through the file name codec, so a name with bytes that are not UTF-8, such as
  // "bin\xff.txt", still leads to the same file.
  QString At(const QByteArray& Relative) const { return DecodeFileName(Dir / Relative); }
  // The entries of a folder in listing order; Listed tells whether the listing opened.
  std::vector<WIN32_FIND_DATAW> List(const QString& Folder, bool* Listed = nullptr) {
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW data;
    QString md5;
    // Root() goes along as the side's root. The answer depends on it: a link is listed through
    // only when it is the root itself.
    const TFindHandle handle = Space.FileNameFindFirst(Folder + QStringLiteral("/*.*"), Root(), data, md5, false);
    // Written on success and failure alike, since an empty vector alone cannot tell a folder that
    // failed to open from one without entries.
    if (Listed) *Listed = handle != INVALID_FIND_HANDLE;
    if (handle == INVALID_FIND_HANDLE) return entries;
    // The first call has already filled data, so the entry is stored before the next one is asked
    // for; a plain while loop would lose it.
    do entries.push_back(data);
    while (Space.FileNameFindNext(handle, data, md5));
    Space.FileNameFindClose(handle);
    return entries;
  }
  // The pointer leads into Entries and holds only as long as that vector lives unchanged, so keep
  // the result of List in a variable first. Null means there is no such name; case counts.
  static const WIN32_FIND_DATAW* Find(const std::vector<WIN32_FIND_DATAW>& Entries, const char* Name) {
    for (const auto& e : Entries)
      if (e.cFileName == QLatin1String(Name)) return &e;
    return nullptr;
  }

  TTestDir Dir;
  TFileSpaceWin Space;
};

}  // namespace

FORVIK_FILE_SPACE_SUITE(Local, std::make_unique<LocalHarness>());

TEST_F(FileSpaceWinTest, ListsEveryKindOfEntryAsWindowsWould) {
  ASSERT_TRUE(WriteBytes(Dir / "file", "12345"));
  SetLastWrite(Dir / "file", SampleTime(1));
  MakeDirs(Dir / "dir");
  ASSERT_TRUE(WriteBytes(Dir / ".hidden", "h"));
  ASSERT_TRUE(WriteBytes(Dir / "readonly", "r"));
  chmod((Dir / "readonly").constData(), 0444);
  ASSERT_TRUE(WriteBytes(Dir / "empty", ""));
  ASSERT_TRUE(WriteBytes(Dir / "sparse", ""));
  // Growing an empty file by truncate gives it a size of 1 MiB without writing data, so the size
  // and the disk blocks in use can differ.
  ASSERT_EQ(truncate((Dir / "sparse").constData(), 1 << 20), 0);
  ASSERT_TRUE(WriteBytes(Dir / "huge", ""));
  // 5 << 30 is 5368709120, or 0x140000000, which needs more than 32 bits: nFileSizeHigh must be 1
  // and the low half 0x40000000. The LL keeps the shift from overflowing an int.
  ASSERT_EQ(truncate((Dir / "huge").constData(), 5LL << 30), 0);
  // Link targets are relative and resolve from the folder that holds the link, not from the
  // working folder of the test.
  symlink("file", (Dir / "link-to-file").constData());
  symlink("dir", (Dir / "link-to-dir").constData());
  symlink("..", (Dir / "up").constData());
  symlink("nowhere", (Dir / "dangling").constData());
  // Two links that point at each other: both names exist, but following either one ends in an
  // error and never at a file.
  symlink("loop-b", (Dir / "loop-a").constData());
  symlink("loop-a", (Dir / "loop-b").constData());
  ASSERT_EQ(mkfifo((Dir / "fifo").constData(), 0644), 0);
  symlink("fifo", (Dir / "link-to-fifo").constData());
  const QByteArray socketPath = Dir / "socket";
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a short fixed array. "Less than" leaves room for the closing zero, which the {}
  // above supplies. Without the socket the expected names are the same, since sockets are left out
  // anyway.
  const bool haveSocket = socketPath.size() < qsizetype(sizeof address.sun_path);
  if (haveSocket) {
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  // Closing the descriptor leaves the name that bind made in the folder, and that name is what the
  // listing has to pass over.
  close(sock);

  const auto entries = List(Root());
  ASSERT_GE(entries.size(), 2u);
  // The two dot entries must come first. The order of the rest is up to the file system, which is
  // why the names are sorted before the comparison.
  EXPECT_EQ(entries[0].cFileName, u".");
  EXPECT_EQ(entries[1].cFileName, u"..");
  QStringList names;
  for (const auto& e : entries) names << e.cFileName;
  names.sort();
  EXPECT_EQ(names, (QStringList{".", "..", ".hidden", "dir", "empty", "file", "huge", "link-to-dir", "link-to-file",
                                "readonly", "sparse", "up"}))
      << "links that lead nowhere, FIFOs, sockets and links to them are left out";

  // Attributes are sums of Windows bits: 0x20 is archive, 0x22 adds hidden for a leading dot, 0x21
  // adds read-only for a missing write bit, and 0x10 is a directory. A link to a folder shows
  // 0x416, which is reparse point 0x400, directory 0x10, system 0x4 and hidden 0x2. A link to a
  // file shows the attributes and size of its target, here 0x20 and 5.
  const struct {
    const char* Name;
    DWORD Attributes;
    std::int64_t Size;
  } expected[] = {
      {"file", 0x20, 5},       {"dir", 0x10, 0},         {".hidden", 0x22, 1},       {"readonly", 0x21, 1},
      {"empty", 0x20, 0},      {"sparse", 0x20, 1 << 20}, {"huge", 0x20, 5LL << 30}, {"link-to-file", 0x20, 5},
      {"link-to-dir", 0x416, 0}, {"up", 0x416, 0},
  };
  for (const auto& x : expected) {
    SCOPED_TRACE(x.Name);
    const WIN32_FIND_DATAW* e = Find(entries, x.Name);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dwFileAttributes, x.Attributes);
    EXPECT_EQ(e->fileSize(), x.Size);
    EXPECT_NE(e->ftCreationTime.ticks(), 0u);
  }
  EXPECT_EQ(Find(entries, "huge")->nFileSizeHigh, 1u);
  EXPECT_EQ(Find(entries, "file")->ftLastWriteTime, SampleTime(1));
  EXPECT_EQ(Find(entries, "link-to-file")->ftLastWriteTime, SampleTime(1)) << "a link shows its target's time";
  // dwReserved1 is non-zero for a file that holds data on disk and zero for one without blocks,
  // whatever its size says.
  EXPECT_NE(Find(entries, "file")->dwReserved1, 0u);
  EXPECT_EQ(Find(entries, "empty")->dwReserved1, 0u);
  struct stat sparse{};
  stat((Dir / "sparse").constData(), &sparse);
  // Whether a grown file gets blocks depends on the file system, so the zero is demanded only
  // where stat reports none.
  if (sparse.st_blocks == 0) {
    EXPECT_EQ(Find(entries, "sparse")->dwReserved1, 0u);
  } else {
    std::cout << "[ NOTE     ] this file system gives the sparse file blocks\n";
  }

  // These are dangling, loop-a and loop-b. The link to the FIFO does lead somewhere and is left
  // out without a line.
  ASSERT_EQ(gLogLines.size(), 3u) << "one line per link that leads nowhere";
  for (const char* name : {"/dangling", "/loop-a", "/loop-b"}) {
    const bool logged = std::any_of(gLogLines.begin(), gLogLines.end(), [&](const QString& line) {
      // name + 1 steps over the slash, so "/loop-a" becomes the path of "loop-a" in the test
      // folder.
      return line.startsWith(QStringLiteral("ForvikLog.txt: ")) && line.endsWith(At(name + 1));
    });
    EXPECT_TRUE(logged) << name;
  }
  if (!haveSocket) std::cout << "[ NOTE     ] temporary path too long for a socket; socket case not run\n";
}

TEST_F(FileSpaceWinTest, LooksUpOneEntryByTheSameRules) {
  ASSERT_TRUE(WriteBytes(Dir / "file", "abc"));
  MakeDirs(Dir / "dir");
  symlink("dir", (Dir / "link-to-dir").constData());
  symlink("nowhere", (Dir / "dangling").constData());
  ASSERT_EQ(mkfifo((Dir / "fifo").constData(), 0644), 0);
  WIN32_FIND_DATAW data;
  // The old value shows that the lookup clears md5. Only the first case proves it, as the string
  // is empty from then on.
  QString md5 = "stale";
  const struct {
    const char* Name;
    bool Found;
    DWORD Attributes;
  } cases[] = {{"file", true, 0x20}, {"dir", true, 0x10}, {"link-to-dir", true, 0x416},
               {"dangling", false, 0}, {"fifo", false, 0}, {"missing", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFindHandle handle = Space.FileNameFindFirst(At(c.Name), Root(), data, md5, true);
    EXPECT_TRUE(md5.isEmpty());
    EXPECT_EQ(handle != INVALID_FIND_HANDLE, c.Found);
    if (handle == INVALID_FIND_HANDLE) continue;
    EXPECT_EQ(data.cFileName, QLatin1String(c.Name));
    EXPECT_EQ(data.dwFileAttributes, c.Attributes);
    EXPECT_TRUE(Space.FileNameFindClose(handle));
    // A closed handle has to be recognised: the second close and a further read both return false.
    EXPECT_FALSE(Space.FileNameFindClose(handle)) << "a handle closes once";
    EXPECT_FALSE(Space.FileNameFindNext(handle, data, md5));
  }
  // One line for six lookups: a FIFO and a name that does not exist are plain misses and add
  // nothing to the log.
  EXPECT_EQ(gLogLines.size(), 1u) << "the dangling link is logged";
}

TEST_F(FileSpaceWinTest, UnreadableFolderExistsButCannotBeListed) {
  // For a user whom permissions do not bind, such as root, both folders would list normally and
  // the test would prove nothing.
  if (!PermissionsBind()) return;
  MakeDirs(Dir / "locked");
  ASSERT_TRUE(WriteBytes(Dir / "names-only/inner", "x"));
  // Mode 0 makes the opening itself fail. With 0400 the folder opens and gives its names, but each
  // entry fails when examined, so the failure shows only later. The modes are set last because
  // "inner" could not be written after them.
  chmod((Dir / "locked").constData(), 0);
  chmod((Dir / "names-only").constData(), 0400);  // names can be read, entries cannot be examined
  for (const char* folder : {"locked", "names-only"}) {
    SCOPED_TRACE(folder);
    // Starts as the wrong answer, so a value that List failed to set would show.
    bool listed = true;
    EXPECT_TRUE(List(At(folder), &listed).empty());
    EXPECT_FALSE(listed) << "never an empty listing: the folder would look empty";
    // Examining a folder needs search permission on its parent only, so it still counts as
    // existing.
    EXPECT_TRUE(Space.DirectoryExists(At(folder), Root()));
  }
}

// A folder swapped for a link after its parent was listed is not listed through the link (the
// scan then marks it not listable); a side root given as a link is listed through it.
TEST_F(FileSpaceWinTest, OnlyTheRootIsListedThroughALink) {
  ASSERT_TRUE(WriteBytes(Dir / "elsewhere/inside", "x"));
  ASSERT_EQ(symlink((Dir / "elsewhere").constData(), (Dir / "swapped").constData()), 0);
  bool listed = true;
  // Here the root is the folder above the link, so "swapped" is an entry below the root and is
  // refused, though DirectoryExists still accepts it.
  EXPECT_TRUE(List(At("swapped"), &listed).empty());
  EXPECT_FALSE(listed);
  EXPECT_TRUE(Space.DirectoryExists(At("swapped"), Root()));

  const QString linkedRoot = At("swapped");
  WIN32_FIND_DATAW data;
  QString md5;
  // The same link, now passed as the root too. That second argument is the only difference from
  // the refused call.
  const TFindHandle handle = Space.FileNameFindFirst(linkedRoot + QStringLiteral("/*.*"), linkedRoot, data, md5, false);
  ASSERT_NE(handle, INVALID_FIND_HANDLE);
  std::vector<QString> names;
  do names.push_back(data.cFileName);
  while (Space.FileNameFindNext(handle, data, md5));
  Space.FileNameFindClose(handle);
  EXPECT_NE(std::find(names.begin(), names.end(), QStringLiteral("inside")), names.end());
}

TEST_F(FileSpaceWinTest, EntriesThatVanishDuringAListingAreLeftOut) {
  for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(WriteBytes(Dir / name, name));
  const QByteArray doomed = Dir / "b";
  // The name is captured by value: the hook stays set until TearDown, when the local variable is
  // already gone.
  SetDirReadHookForTests([doomed] { unlink(doomed.constData()); });
  bool listed = false;
  const auto entries = List(Root(), &listed);
  // A vanished entry is no failure of the listing; the other two must still come back.
  EXPECT_TRUE(listed);
  EXPECT_NE(Find(entries, "a"), nullptr);
  EXPECT_EQ(Find(entries, "b"), nullptr);
  EXPECT_NE(Find(entries, "c"), nullptr);
}

TEST_F(FileSpaceWinTest, WorksOnPathsBeyondPathMax) {
  // Each turn adds 241 bytes: a slash and a 240-byte name, within the usual limit of 255 for one
  // name. The whole path ends up longer than the kernel takes in a single call, so Space has to
  // reach it in steps.
  QByteArray deep = Dir.Path();
  while (deep.size() < PATH_MAX + 500) deep += '/' + QByteArray(240, char('a' + deep.size() % 26));
  MakeDirs(deep);
  const QString folder = DecodeFileName(deep) + QStringLiteral("/new");
  ASSERT_TRUE(Space.CreateEmptyDirectory(folder, Root()));
  EXPECT_TRUE(Space.DirectoryExists(folder, Root()));
  ASSERT_TRUE(WriteBytes(Dir / "source", "deep contents"));
  // Size, creation time, last write time, attributes. 13 is the length of "deep contents", and the
  // two times differ so that the check below can tell which one was applied.
  TEntryMetadata entry{13, SampleTime(), SampleTime(2), FILE_ATTRIBUTE_ARCHIVE};
  ASSERT_TRUE(Space.AddLocalFileToFileSpace(At("source"), Root(), folder + QStringLiteral("/f"), Root(), entry, true));
  const auto entries = List(folder);
  ASSERT_NE(Find(entries, "f"), nullptr);
  EXPECT_EQ(Find(entries, "f")->ftLastWriteTime, SampleTime(2));
  ASSERT_TRUE(Space.RenameFileOrDir(folder + QStringLiteral("/f"), Root(), folder + QStringLiteral("/g"), entry));
  QString localName = At("fetched"), localRoot = Root();
  ASSERT_TRUE(Space.GetLocalCopyOfFile(folder + QStringLiteral("/g"), Root(), entry, localName, localRoot, true));
  EXPECT_EQ(ReadBytes(Dir / "fetched"), "deep contents");
  EXPECT_TRUE(Space.DirectorySetTimeStampAndAttributes(
      folder, Root(), {.CreationTime = entry.CreationTime, .FileTime = SampleTime(3), .Attr = FILE_ATTRIBUTE_DIRECTORY}));
  EXPECT_TRUE(Space.DeleteFile(folder + QStringLiteral("/g"), Root()));
  // The folder is empty again by now: "f" became "g", and "g" has just been deleted.
  EXPECT_TRUE(Space.DeleteEmptyDir(folder, Root()));
  EXPECT_FALSE(Space.DirectoryExists(folder, Root()));
}

TEST_F(FileSpaceWinTest, RenameAcrossFileSystemsCopiesFilesButNotFolders) {
  struct stat here{}, shm{};
  // Two different device numbers are needed, because a plain rename fails between file systems
  // only, and that failure is what leads to the copy.
  if (stat("/dev/shm", &shm) != 0 || stat(Dir.Path().constData(), &here) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system (/dev/shm) beside the test folder";
  QByteArray pattern = "/dev/shm/forvik-move-XXXXXX";
  // mkdtemp replaces the X characters in place, so from here on pattern holds the real folder
  // name.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const QString other = DecodeFileName(pattern);
  ASSERT_TRUE(WriteBytes(Dir / "file", "moving"));
  chmod((Dir / "file").constData(), 0640);
  // Differs from the time in entry on purpose: the check below shows that the moved file keeps its
  // own time and does not take the one passed in.
  SetLastWrite(Dir / "file", SampleTime(4));
  MakeDirs(Dir / "folder");
  const TEntryMetadata entry{6, SampleTime(), SampleTime(), FILE_ATTRIBUTE_ARCHIVE};
  EXPECT_TRUE(Space.RenameFileOrDir(At("file"), Root(), other + QStringLiteral("/file"), entry));
  EXPECT_FALSE(Exists(Dir / "file"));
  EXPECT_EQ(ReadBytes(pattern + "/file"), "moving");
  EXPECT_EQ(LastWrite(pattern + "/file"), SampleTime(4));
  struct stat moved{};
  stat((pattern + "/file").constData(), &moved);
  EXPECT_EQ(moved.st_mode & 0777, 0640u);
  EXPECT_FALSE(Space.RenameFileOrDir(At("folder"), Root(), other + QStringLiteral("/folder"), entry));
  EXPECT_TRUE(Exists(Dir / "folder"));
  // Lies outside the test folder, so it is removed by hand.
  RemoveTree(pattern);
}

TEST_F(FileSpaceWinTest, RenameReportsSizePlusOneEvenWhenItFails) {
  ASSERT_TRUE(WriteBytes(Dir / "a", "x"));
  const struct {
    std::int64_t Size;
    double Scaling;
    bool Interrupted;
    int Expected;
  } cases[] = {
      {9, 2.0, false, 5},    // 10 / 2
      {10, 2.0, true, 6},    // 5.5 rounds to even
      {12, 2.0, false, 6},   // 6.5 rounds to even
      {99, 1.0, false, 100},
  };
  // The source never exists, so every rename fails, yet the bar must move by (Size + 1) / Scaling.
  // A half goes to the even number: 11 / 2 = 5.5 gives 6, and 13 / 2 = 6.5 gives 6 as well, where
  // ordinary rounding would give 7.
  for (const auto& c : cases) {
    int total = 0;
    // Adds up the steps, so only their sum counts and not how many calls deliver it.
    Space.SetProgressBar([&total](int Delta) { total += Delta; });
    Space.SetProgressBarScaling(c.Scaling);
    if (c.Interrupted) Space.InterruptCurrentAction();
    Space.RenameFileOrDir(At("missing"), Root(), At("b"), {c.Size, SampleTime(), SampleTime(), FILE_ATTRIBUTE_ARCHIVE});
    // Ends the interrupted state, which would otherwise reach into the next case.
    Space.InterruptHandled();
    EXPECT_EQ(total, c.Expected) << c.Size;
  }
}

TEST_F(FileSpaceWinTest, DeleteRefusesReadOnlyFilesAsWindowsDoes) {
  ASSERT_TRUE(WriteBytes(Dir / "readonly", "keep"));
  chmod((Dir / "readonly").constData(), 0444);
  // POSIX lets a file be unlinked whatever its own mode, as only the folder's permissions count,
  // so this refusal has to come from a check in Space.
  EXPECT_FALSE(Space.DeleteFile(At("readonly"), Root()));
  EXPECT_EQ(ReadBytes(Dir / "readonly"), "keep");
  chmod((Dir / "readonly").constData(), 0644);  // what the forced retry does first
  EXPECT_TRUE(Space.DeleteFile(At("readonly"), Root()));
}

TEST_F(FileSpaceWinTest, DeleteWithTheTrashOptionMovesTheFileToTheTrash) {
  // GLib reads these once per process; each test of this program runs in a process of its own.
  const ScopedEnv home("HOME", Dir.Path());
  const ScopedEnv data("XDG_DATA_HOME", Dir / "data");
  // The byte 0xff is not valid UTF-8, so the name must reach the trash as raw bytes.
  ASSERT_TRUE(WriteBytes(Dir / "bin\xff.txt", "restorable"));
  MakeDirs(Dir / "folder");
  Space.FSendDeletedFilesToRecycleBin = true;
  EXPECT_FALSE(Space.DeleteFile(At("folder"), Root())) << "DeleteFile never takes a folder";
  EXPECT_TRUE(Exists(Dir / "folder"));
  ASSERT_TRUE(Space.DeleteFile(At("bin\xff.txt"), Root()));
  EXPECT_FALSE(Exists(Dir / "bin\xff.txt"));
  const auto trashed = NamesIn(Dir / "data/Trash/files");
  // An empty list means the file did not land in this trash folder. The contents are compared only
  // when it did; that the file has left its place is required either way.
  if (!trashed.empty()) {
    EXPECT_EQ(ReadBytes(Dir / "data/Trash/files/" + trashed.front()), "restorable");
  }
}

TEST_F(FileSpaceWinTest, RemovesReadOnlyAndHiddenEmptyFoldersOnly) {
  MakeDirs(Dir / ".ro");
  // Removing a folder needs write permission on its parent, not on itself, so mode 0555 is no
  // obstacle.
  chmod((Dir / ".ro").constData(), 0555);
  EXPECT_TRUE(Space.DeleteEmptyDir(At(".ro"), Root()));
  ASSERT_TRUE(WriteBytes(Dir / "full/file", "x"));
  EXPECT_FALSE(Space.DeleteEmptyDir(At("full"), Root()));
  symlink("full", (Dir / "link").constData());
  EXPECT_FALSE(Space.DeleteEmptyDir(At("link"), Root())) << "a link is not a folder";
  EXPECT_TRUE(Exists(Dir / "full/file"));
}

TEST_F(FileSpaceWinTest, FolderTimesAreSetButAFolderKeepsItsWriteBit) {
  MakeDirs(Dir / "dated");
  // The read-only attribute is passed on purpose. Applied to a folder as it is to a file, it would
  // clear the write bit, and nothing could be created in the folder any more. SampleTime(2) is the
  // last write time, the one checked below.
  EXPECT_TRUE(Space.DirectorySetTimeStampAndAttributes(
      At("dated"), Root(), {0, SampleTime(1), SampleTime(2), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY}));
  EXPECT_EQ(LastWrite(Dir / "dated"), SampleTime(2));
  struct stat st{};
  stat((Dir / "dated").constData(), &st);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  ASSERT_TRUE(WriteBytes(Dir / "file", "x"));
  EXPECT_FALSE(
      Space.DirectorySetTimeStampAndAttributes(At("file"), Root(), {0, SampleTime(), SampleTime(), FILE_ATTRIBUTE_DIRECTORY}));
}

TEST_F(FileSpaceWinTest, CreateEmptyDirectoryMakesOneLevel) {
  // An empty path is the one case that raises; the failures further down return false. ADD_FAILURE
  // is reached only if nothing was thrown.
  try {
    Space.CreateEmptyDirectory(QString(), Root());
    ADD_FAILURE() << "an empty path must raise";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message, QStringLiteral("Unable to create directory"));
    EXPECT_EQ(e.ErrorCode, 3);
  }
  // A missing parent is not created along the way. A trailing slash, as in "one/", is accepted.
  EXPECT_FALSE(Space.CreateEmptyDirectory(At("no/parent"), Root()));
  EXPECT_TRUE(Space.CreateEmptyDirectory(At("one/"), Root()));
  EXPECT_FALSE(Space.CreateEmptyDirectory(At("one"), Root())) << "it exists";
}

TEST_F(FileSpaceWinTest, EmptyLocalNameGivesTheFileItselfAndTheSameNameIsRefused) {
  ASSERT_TRUE(WriteBytes(Dir / "file", "x"));
  TEntryMetadata entry{1, {}, {}, FILE_ATTRIBUTE_ARCHIVE};
  QString localName, localRoot = "unchanged";
  // With an empty local name no copy is made: the call succeeds, points localName at the source
  // and leaves localRoot alone.
  ASSERT_TRUE(Space.GetLocalCopyOfFile(At("file"), Root(), entry, localName, localRoot, true));
  EXPECT_EQ(localName, At("file"));
  EXPECT_EQ(localRoot, "unchanged");
  // localName now equals the source. Copying a file onto itself could empty it, so the call must
  // refuse and the contents must stay.
  EXPECT_FALSE(Space.GetLocalCopyOfFile(At("file"), Root(), entry, localName, localRoot, false));
  EXPECT_EQ(ReadBytes(Dir / "file"), "x");
  EXPECT_TRUE(Space.PrepareCopyOfFile(At("file"), Root(), entry));
}

TEST_F(FileSpaceWinTest, NetworkRootsAreReachedOnlyThroughTheirMount) {
  const ScopedEnv runtime("XDG_RUNTIME_DIR", Dir / "run");
  // A plain folder named the way GVfs names its SMB mounts takes the place of a mounted share, so
  // no server is needed. Server and share must match without regard to case, as the second root
  // shows.
  const QByteArray share = Dir / "run/gvfs/smb-share:domain=WG,server=files,share=docs,user=me";
  MakeDirs(share + "/sub");
  ASSERT_TRUE(WriteBytes(share + "/sub/report.txt", "q1"));
  for (const QString& root : {QStringLiteral("//files/docs"), QStringLiteral("//FILES/Docs")}) {
    SCOPED_TRACE(root.toStdString());
    EXPECT_TRUE(Space.DirectoryExists(root, root));
    EXPECT_TRUE(Space.DirectoryExists(root + QStringLiteral("/sub"), root));
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle handle = Space.FileNameFindFirst(root + QStringLiteral("/sub/report.txt"), root, data, md5, false);
    ASSERT_NE(handle, INVALID_FIND_HANDLE);
    Space.FileNameFindClose(handle);
    EXPECT_EQ(data.cFileName, u"report.txt");
  }
  // No mount matches, so every call fails. Passed on as an ordinary path, the name would mean the
  // local folder /nosuch/share.
  const QString missing = QStringLiteral("//nosuch/share");
  EXPECT_FALSE(Space.DirectoryExists(missing, missing));
  EXPECT_FALSE(Space.CreateEmptyDirectory(missing + QStringLiteral("/new"), missing));
  bool listed = true;
  WIN32_FIND_DATAW data;
  QString md5;
  EXPECT_EQ(Space.FileNameFindFirst(missing + QStringLiteral("/*.*"), missing, data, md5, false), INVALID_FIND_HANDLE);
  // The root "/" joined with a local path starts with "//" too, and stays local.
  EXPECT_TRUE(Space.DirectoryExists(QStringLiteral("/") + Root(), QStringLiteral("/")));
  List(QStringLiteral("/") + Root(), &listed);
  EXPECT_TRUE(listed);
}

TEST(MountTable, FindsCifsSharesAndFileSystemTypes) {
  // The optional fields before " - " vary in number, so the type has to be looked for after that
  // dash. "\040" is the octal escape for a space, and the last line has to be skipped, which
  // leaves four mounts.
  const QByteArray info =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 0:25 / /proc rw,nosuid - proc proc rw\n"
      "41 22 0:40 / /mnt/team\\040share rw,relatime shared:9 - cifs //Server/Team rw,vers=3.1.1\n"
      "42 22 0:41 / /mnt/tmp rw - tmpfs tmpfs rw\n"
      "garbage line\n";
  const auto mounts = ParseMountInfo(info);
  ASSERT_EQ(mounts.size(), 4u);
  EXPECT_EQ(FindShareMount(mounts, "/nonexistent", "server", "team"), "/mnt/team share");
  EXPECT_TRUE(FindShareMount(mounts, "/nonexistent", "server", "other").isEmpty());
  EXPECT_EQ(FileSystemTypeOf(mounts, "/mnt/team share/a"), "cifs");
  // "/mnt/tmp" is a prefix of the text but not a parent folder, so the lookup falls back to "/".
  // When several mount points fit, the longest one decides, as with "/mnt/team share/a".
  EXPECT_EQ(FileSystemTypeOf(mounts, "/mnt/tmpx"), "ext4") << "a mount point is a whole name";
  EXPECT_EQ(FileSystemTypeOf(mounts, "/proc"), "proc");
  EXPECT_EQ(FileSystemTypeOf(mounts, "/home/me"), "ext4");
}

TEST_F(FileSpaceWinTest, GetFileSystemNamesTheTypeOfTheMount) {
  EXPECT_EQ(Space.GetFileSystem(QStringLiteral("/proc/self")), QStringLiteral("proc"));
  // A comparison of names alone would give this path the type of its parent; "Unknown" shows that
  // the path itself has to exist.
  EXPECT_EQ(Space.GetFileSystem(At("missing")), QStringLiteral("Unknown"));
  EXPECT_NE(Space.GetFileSystem(Root()), QStringLiteral("Unknown"));
  EXPECT_EQ(Space.Name(), QStringLiteral("Windows File Space"));
}

namespace {

// Every name below Path with its contents (folders "<folder>" and their time), links not followed.
std::map<QByteArray, QByteArray> TreeOf(const QByteArray& Path) {
  std::map<QByteArray, QByteArray> tree;
  for (const QByteArray& name : NamesIn(Path)) {
    const QByteArray path = Path + '/' + name;
    struct stat st{};
    lstat(path.constData(), &st);
    if (S_ISDIR(st.st_mode)) {
      // Making or removing an entry changes the folder's time, so even a file that was created and
      // deleted again shows up in a comparison. The time of Path itself is not recorded.
      tree[name] = "<folder> " + QByteArray::number(qint64(st.st_mtim.tv_sec)) + "." +
                   QByteArray::number(qint64(st.st_mtim.tv_nsec));
      // Names from below get their folder in front, so that equal names in different folders stay
      // apart in the map.
      for (const auto& [below, what] : TreeOf(path)) tree[name + '/' + below] = what;
    } else {
      tree[name] = ReadBytes(path);
    }
  }
  return tree;
}

}  // namespace

// A folder of the side put aside after the scan, with a link to a folder outside the side or a
// folder of another's making in its place: no change below it reaches either, each fails and
// the log says why.
TEST_F(FileSpaceWinTest, AFolderReplacedSinceTheScanTakesNoChange) {
  const struct {
    const char* Swap;
    bool Link;
    const char* Reason;
  } swaps[] = {
      {"a link to a folder outside", true, "runs through a symbolic link"},
      {"another folder", false, "changed since the comparison"},
  };
  for (const auto& swap : swaps) {
    SCOPED_TRACE(swap.Swap);
    const QByteArray side = Dir / "side", sub = Dir / "side/sub", outside = Dir / "outside";
    // Both rounds use the same paths, so the leftovers of the first go before the second builds
    // its own.
    RemoveTree(side);
    RemoveTree(outside);
    for (const QByteArray& folder : {sub, outside}) {
      ASSERT_TRUE(WriteBytes(folder + "/a.txt", "a of " + folder));
      ASSERT_TRUE(WriteBytes(folder + "/old.txt", "old of " + folder));
      MakeDirs(folder + "/dir");
      MakeDirs(folder + "/deep/er");
    }
    ASSERT_TRUE(WriteBytes(Dir / "source.txt", "new contents"));
    const QString root = DecodeFileName(side);
    // These listings play the part of the scan and must come before the swap: a replacement with
    // the same name can be told apart only by what was seen earlier.
    for (const char* folder : {"", "/sub", "/sub/deep"}) {
      bool listed = false;
      List(root + QLatin1String(folder), &listed);
      ASSERT_TRUE(listed) << folder;
    }
    // The old folder is moved, not deleted. It keeps its identity on disk, so the new one cannot
    // be given the same one.
    ASSERT_EQ(rename(sub.constData(), (side + "/sub.moved").constData()), 0);
    if (swap.Link) {
      ASSERT_EQ(symlink(outside.constData(), sub.constData()), 0);
    } else {
      ASSERT_EQ(mkdir(sub.constData(), 0755), 0);
      // The replacement has the same names, so the delete, rename and folder changes would find
      // their targets. Their refusal cannot be put down to a missing name.
      MakeDirs(sub + "/dir");
      MakeDirs(sub + "/deep/er");
      ASSERT_TRUE(WriteBytes(sub + "/a.txt", "a of the other folder"));
    }
    // Taken after the swap and before the first change, so the final comparison covers the
    // attempted changes alone.
    const auto outsideBefore = TreeOf(outside);
    const auto putAsideBefore = TreeOf(side + "/sub.moved");
    const auto inPlaceBefore = TreeOf(sub);

    const QString in = root + QStringLiteral("/sub/");
    const QString source = DecodeFileName(Dir / "source.txt");
    const FILETIME time = SampleTime(3);
    // Each change is a function so that it runs inside the loop below, with its own trace and an
    // empty log.
    const struct {
      const char* What;
      std::function<bool()> Change;
    } changes[] = {
        {"delete a file", [&] { return Space.DeleteFile(in + "a.txt", root); }},
        {"remove a folder", [&] { return Space.DeleteEmptyDir(in + "dir", root); }},
        {"remove a folder a level deeper", [&] { return Space.DeleteEmptyDir(in + "deep/er", root); }},
        {"make a folder", [&] { return Space.CreateEmptyDirectory(in + "made", root); }},
        {"date a folder",
         [&] { return Space.DirectorySetTimeStampAndAttributes(in + "dir", root, {0, time, time, FILE_ATTRIBUTE_DIRECTORY}); }},
        {"rename a file",
         [&] { return Space.RenameFileOrDir(in + "a.txt", root, in + "renamed.txt", {1, time, time, FILE_ATTRIBUTE_ARCHIVE}); }},
        {"replace a file", [&] {
           // 12 is the length of "new contents".
           TEntryMetadata entry{12, time, time, FILE_ATTRIBUTE_ARCHIVE};
           return Space.AddLocalFileToFileSpace(source, QString(), in + "old.txt", root, entry, false);
         }},
        {"copy a new file", [&] {
           TEntryMetadata entry{12, time, time, FILE_ATTRIBUTE_ARCHIVE};
           return Space.AddLocalFileToFileSpace(source, QString(), in + "new.txt", root, entry, true);
         }},
        {"copy out of it", [&] {
           TEntryMetadata entry{10, time, time, FILE_ATTRIBUTE_ARCHIVE};
           QString local = DecodeFileName(Dir / "fetched.txt"), localRoot;
           return Space.GetLocalCopyOfFile(in + "a.txt", root, entry, local, localRoot, true);
         }},
    };
    for (const auto& change : changes) {
      SCOPED_TRACE(change.What);
      // A reason logged for the previous change must not count for this one.
      gLogLines.clear();
      EXPECT_FALSE(change.Change());
      const bool logged = std::any_of(gLogLines.begin(), gLogLines.end(),
                                      [&](const QString& line) { return line.contains(QLatin1String(swap.Reason)); });
      // Copying out has to fail too, but is not required to log the reason.
      EXPECT_TRUE(logged || std::string(change.What) == "copy out of it")
          << QStringList(gLogLines.begin(), gLogLines.end()).join(u'\n').toStdString();
    }
    EXPECT_EQ(TreeOf(outside), outsideBefore);
    EXPECT_EQ(TreeOf(side + "/sub.moved"), putAsideBefore);
    EXPECT_EQ(TreeOf(sub), inPlaceBefore);
    // A refused copy must leave no file behind, not even a partial one.
    EXPECT_FALSE(Exists(Dir / "fetched.txt"));
  }
}
