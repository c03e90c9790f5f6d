#include "support/LocalTreeFixture.h"
#include "foundation/FailureCause.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/FileSystemChanges.h"
#include "foundation/FolderHandles.h"
#include "foundation/LocalDirReader.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/WrittenFileSystems.h"

#include <cerrno>
#include <dirent.h>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The descriptors the process holds open.
int OpenDescriptors() {
  int count = 0;
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return -1;
  while (const dirent* d = readdir(fds))
    if (d->d_name[0] != '.') ++count;
  closedir(fds);
  return count;
}

class FolderHandlesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteBytes(Dir / "source.txt", "new contents"));
    ASSERT_TRUE(WriteBytes(Side + "/sub/kept.txt", "kept"));
    ASSERT_TRUE(WriteBytes(Outside + "/kept.txt", "outside"));
    ListFolder("");
    ListFolder("/sub");
  }
  void ListFolder(const QByteArray& Below) {
    std::vector<WIN32_FIND_DATAW> entries;
    ASSERT_TRUE(ReadLocalDirectory(Side + Below, Below.isEmpty() ? TFolderPlace::Root : TFolderPlace::BelowRoot, entries,
                                   [](const QString&) {}));
  }
  // A copy of source.txt to Target below the side, as a synchronization makes it.
  bool CopyTo(const QByteArray& Target) {
    std::int64_t size = 12;
    return CopyLocalFile(nullptr, Dir / "source.txt", Side + Target, false, SampleTime(1), size, 0x20, nullptr,
                         {{}, Side});
  }

  TTestDir Dir;
  const QByteArray Side = Dir / "side";
  const QByteArray Outside = Dir / "outside";
};

// How many folders lie above Path's canonical place, "/" included: the watches its side's root needs above it.
std::size_t FoldersAbove(const QByteArray& Path) {
  char canonical[PATH_MAX];
  if (!realpath(Path.constData(), canonical)) return 0;
  return std::size_t(QByteArray(canonical).count('/'));
}

void MoveAwayAndBack(const QByteArray& Folder) {
  ASSERT_EQ(rename(Folder.constData(), (Folder + ".away").constData()), 0);
  ASSERT_EQ(rename((Folder + ".away").constData(), Folder.constData()), 0);
}

}  // namespace

// Once a folder's handle is kept, the folder put aside with a link to a folder outside or
// another folder in its place: the later copies of the run fail as moved, into neither the
// folder put aside, nor through the link, nor into the newcomer.
TEST_F(FolderHandlesTest, AFolderSwappedAfterItsHandleWasKeptCannotRedirectACopy) {
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link in its place" : "another folder in its place");
    RemoveTree(Side + "/sub.moved");
    RemoveTree(Side + "/sub");
    ASSERT_TRUE(WriteBytes(Side + "/sub/kept.txt", "kept"));
    ListFolder("/sub");
    const TFolderHandleScope scope;
    ASSERT_TRUE(CopyTo("/sub/first.txt"));
    ASSERT_EQ(rename((Side + "/sub").constData(), (Side + "/sub.moved").constData()), 0);
    if (link) {
      ASSERT_EQ(symlink(Outside.constData(), (Side + "/sub").constData()), 0);
    } else {
      MakeDirs(Side + "/sub");
    }
    EXPECT_FALSE(CopyTo("/sub/second.txt"));
    EXPECT_EQ(OwnCauseOf(errno), MovedDuringRun);
    EXPECT_EQ(NamesIn(Side + "/sub.moved"), (std::vector<QByteArray>{"first.txt", "kept.txt"}));
    EXPECT_EQ(NamesIn(Outside), std::vector<QByteArray>{"kept.txt"});
    if (!link) {
      EXPECT_TRUE(NamesIn(Side + "/sub").empty());
    }
    unlink((Side + "/sub").constData());
  }
}

// A kept handle is never used for a folder of the same name that is not the one it opened:
// one Forvik removed and made again, one renamed away by Forvik, or one listed again as
// another folder. The copy then goes into the folder that is there, or fails as it would
// without kept handles.
TEST_F(FolderHandlesTest, AKeptHandleOfAFolderThatIsNoLongerThereIsNotUsed) {
  TFileSpaceWin space;
  const QString root = DecodeFileName(Side);
  const QString sub = DecodeFileName(Side + "/sub");
  const struct {
    const char* What;
    std::function<bool()> Change;
    bool CopyLands;  // into the folder now under the name
  } changes[] = {
      {"removed and made again by Forvik",
       [&] {
         unlink((Side + "/sub/kept.txt").constData());
         unlink((Side + "/sub/first.txt").constData());
         return space.DeleteEmptyDir(sub, root) && space.CreateEmptyDirectory(sub, root);
       },
       true},
      {"renamed away by Forvik",
       [&] {
         const FILETIME time = SampleTime();
         return space.RenameFileOrDir(sub, root, sub + QStringLiteral(".moved"), {0, time, time, FILE_ATTRIBUTE_DIRECTORY});
       },
       false},
      {"replaced by someone else and listed again",
       [&] {
         const bool moved = rename((Side + "/sub").constData(), (Side + "/sub.moved").constData()) == 0;
         MakeDirs(Side + "/sub");
         ListFolder("/sub");
         return moved;
       },
       true},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.What);
    RemoveTree(Side + "/sub.moved");
    RemoveTree(Side + "/sub");
    ASSERT_TRUE(WriteBytes(Side + "/sub/kept.txt", "kept"));
    ListFolder("/sub");
    const TFolderHandleScope scope;
    ASSERT_TRUE(CopyTo("/sub/first.txt"));
    ASSERT_TRUE(change.Change());
    EXPECT_EQ(CopyTo("/sub/second.txt"), change.CopyLands);
    EXPECT_EQ(Exists(Side + "/sub/second.txt"), change.CopyLands);
    EXPECT_FALSE(Exists(Side + "/sub.moved/second.txt"));
  }
}

// More folders than the handles kept: every copy lands, and the scope's end leaves no
// descriptor open.
TEST_F(FolderHandlesTest, HandlesAreBoundedAndGoWithTheScope) {
  // The command's flush keeps a descriptor of each file system written to until it runs.
  int error = 0;
  ASSERT_TRUE(SyncWrittenFileSystems(error));
  const int before = OpenDescriptors();
  {
    const TFolderHandleScope scope(4);
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < 12; ++i) {
        const QByteArray folder = "/many/f" + QByteArray::number(i) + "/deeper";
        MakeDirs(Side + folder);
        ASSERT_TRUE(CopyTo(folder + "/copy" + QByteArray::number(round) + ".txt")) << i;
      }
    // The handles kept, the file system written to, the watch on the folders kept and the mount
    // table (the handles' own and the thread's).
    EXPECT_LE(OpenDescriptors(), before + 4 + 1 + 1 + 2);
  }
  ASSERT_TRUE(SyncWrittenFileSystems(error));
  EXPECT_EQ(OpenDescriptors(), before);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(NamesIn(Side + "/many/f" + QByteArray::number(i) + "/deeper"),
              (std::vector<QByteArray>{"copy0.txt", "copy1.txt"}));
}

// Handles shared by several threads: a folder one thread checked and kept serves another
// thread's copies, and a folder swapped for a link since takes none of them, wherever it is.
TEST_F(FolderHandlesTest, HandlesSharedByThreadsKeepEveryCopyInTheFolderThatWasChecked) {
  TFolderHandles shared(8);
  const auto copyOnAThread = [&](const QByteArray& Target) {
    bool copied = false;
    std::thread([&] {
      const TFolderHandleScope scope(shared);
      copied = CopyTo(Target);
    }).join();
    return copied;
  };
  ASSERT_TRUE(copyOnAThread("/sub/first.txt"));
  ASSERT_EQ(rename((Side + "/sub").constData(), (Side + "/sub.moved").constData()), 0);
  ASSERT_EQ(symlink(Outside.constData(), (Side + "/sub").constData()), 0);
  EXPECT_FALSE(copyOnAThread("/sub/second.txt"));
  EXPECT_EQ(NamesIn(Side + "/sub.moved"), (std::vector<QByteArray>{"first.txt", "kept.txt"}));
  EXPECT_EQ(NamesIn(Outside), std::vector<QByteArray>{"kept.txt"});
}

// Someone else moves a kept folder out of the side, or the folder above it within the side: the
// next copy into it fails as moved, naming the folder moved by the path it had, and lands
// nowhere. Forvik's own rename and removal of folders before are not taken for such a move.
TEST_F(FolderHandlesTest, AKeptFolderMovedBySomeoneElseTakesNoFurtherCopy) {
  TFileSpaceWin space;
  const QString root = DecodeFileName(Side);
  const struct {
    const char* What;
    QByteArray Moved;
    QByteArray To;
    QByteArray NowHolding;  // where the copies' folder is then
  } moves[] = {
      {"the folder, out of the side", "/deep/er", Outside + "/er", Outside + "/er"},
      {"the folder above it, within the side", "/deep", Side + "/deep.moved", Side + "/deep.moved/er"},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.What);
    for (const QByteArray& folder : {Side + "/deep", Side + "/deep.moved", Outside + "/er", Side + "/mine.renamed"})
      RemoveTree(folder);
    for (const char* folder : {"/deep/er", "/mine", "/empty"}) MakeDirs(Side + folder);
    for (const char* folder : {"/deep", "/deep/er", "/mine", "/empty"}) ListFolder(folder);
    const TFolderHandleScope scope;
    for (const char* name : {"/deep/er/a.txt", "/mine/a.txt", "/empty/a.txt", "/sub/a.txt"}) ASSERT_TRUE(CopyTo(name));
    const FILETIME time = SampleTime();
    ASSERT_TRUE(space.RenameFileOrDir(root + QStringLiteral("/mine"), root, root + QStringLiteral("/mine.renamed"),
                                      {0, time, time, FILE_ATTRIBUTE_DIRECTORY}));
    ASSERT_TRUE(space.DeleteFile(root + QStringLiteral("/empty/a.txt"), root));
    ASSERT_TRUE(space.DeleteEmptyDir(root + QStringLiteral("/empty"), root));
    ASSERT_TRUE(CopyTo("/deep/er/b.txt"));

    ASSERT_EQ(rename((Side + move.Moved).constData(), move.To.constData()), 0);
    EXPECT_FALSE(CopyTo("/deep/er/c.txt"));
    EXPECT_EQ(OwnCauseOf(errno), MovedDuringRun);
    NoteSystemFailure(errno);
    EXPECT_EQ(FailureCause(), QStringLiteral("the folder ") + root + DecodeFileName(move.Moved) +
                                  QStringLiteral(" moved during the run"));
    EXPECT_EQ(NamesIn(move.NowHolding), (std::vector<QByteArray>{"a.txt", "b.txt"}));
    EXPECT_FALSE(Exists(Side + "/deep/er/c.txt"));
    EXPECT_TRUE(CopyTo("/sub/c.txt"));
    EXPECT_TRUE(CopyTo("/mine.renamed/c.txt"));
  }
}

// A change that reaches two folders deeper than the handles kept: the first folder's handle,
// let go while the second is opened, stays the first folder's until the change is made.
TEST_F(FolderHandlesTest, AHandleLetGoWhileAChangeUsesItStaysItsFolders) {
  ASSERT_TRUE(WriteBytes(Side + "/a/b/moved.txt", "moved"));
  MakeDirs(Side + "/c/d");
  const TFolderHandleScope scope(2);
  ASSERT_TRUE(MoveLocalNoReplace(Side + "/a/b/moved.txt", Side + "/c/d/moved.txt", Side));
  EXPECT_TRUE(NamesIn(Side + "/a/b").empty());
  EXPECT_EQ(ReadBytes(Side + "/c/d/moved.txt"), "moved");
}

// A folder's handle found again and again for a run of copies: once another folder is listed
// under the name, or Forvik renamed the folder away, the next copy no longer goes into it.
TEST_F(FolderHandlesTest, AHandleInUseForARunOfCopiesIsLetGoOnceTheFolderChanges) {
  TFileSpaceWin space;
  const QString root = DecodeFileName(Side);
  const QString sub = DecodeFileName(Side + "/sub");
  const struct {
    const char* What;
    std::function<bool()> Change;
  } changes[] = {
      {"replaced by someone else and listed again",
       [&] {
         const bool moved = rename((Side + "/sub").constData(), (Side + "/sub.moved").constData()) == 0;
         MakeDirs(Side + "/sub");
         ListFolder("/sub");
         return moved;
       }},
      {"renamed away by Forvik",
       [&] {
         const FILETIME time = SampleTime();
         return space.RenameFileOrDir(sub, root, sub + QStringLiteral(".moved"), {0, time, time, FILE_ATTRIBUTE_DIRECTORY});
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.What);
    RemoveTree(Side + "/sub.moved");
    RemoveTree(Side + "/sub");
    ASSERT_TRUE(WriteBytes(Side + "/sub/kept.txt", "kept"));
    ListFolder("/sub");
    const TFolderHandleScope scope;
    for (const char* name : {"/sub/first.txt", "/sub/second.txt", "/sub/third.txt"}) ASSERT_TRUE(CopyTo(name));
    ASSERT_TRUE(change.Change());
    CopyTo("/sub/last.txt");
    EXPECT_FALSE(Exists(Side + "/sub.moved/last.txt"));
  }
}

// A watch that cannot be set part way (the watches run out): the folder keeps no handle, and once
// the folder above it moves, no change reaches it through the handle kept above it.
TEST_F(FolderHandlesTest, AFolderBelowTheLastWatchIsNotReachedAfterAMoveAboveIt) {
  MakeDirs(Side + "/a/x");
  for (const char* folder : {"/a", "/a/x"}) ListFolder(folder);
  TFolderHandles handles(32);
  // The folders above the side, its root and a: x's watch is one too many.
  handles.LimitWatches(FoldersAbove(Side) + 2);
  const TFolderHandleScope scope(handles);
  ASSERT_TRUE(CopyTo("/a/x/one.txt"));
  ASSERT_TRUE(CopyTo("/a/x/two.txt"));
  ASSERT_EQ(rename((Side + "/a").constData(), (Side + "/a.moved").constData()), 0);
  EXPECT_FALSE(CopyTo("/a/x/three.txt"));
  EXPECT_EQ(OwnCauseOf(errno), MovedDuringRun);
  NoteSystemFailure(errno);
  EXPECT_EQ(FailureCause(), QStringLiteral("the folder ") + DecodeFileName(Side + "/a") + QStringLiteral(" moved during the run"));
  EXPECT_EQ(NamesIn(Side + "/a.moved/x"), (std::vector<QByteArray>{"one.txt", "two.txt"}));
}

// The folder above a side's root is renamed and its place taken by a new one with the same names:
// no copy goes on into the root moved, and the failure names the root.
TEST_F(FolderHandlesTest, ARenameAboveTheRootTakesNoFurtherCopy) {
  const QByteArray top = Dir / "top";
  const QByteArray root = top + "/R";
  MakeDirs(root + "/new/sub");
  for (const QByteArray& folder : {root, root + "/new", root + "/new/sub"}) {
    std::vector<WIN32_FIND_DATAW> entries;
    ASSERT_TRUE(ReadLocalDirectory(folder, folder == root ? TFolderPlace::Root : TFolderPlace::BelowRoot, entries,
                                   [](const QString&) {}));
  }
  const auto copyTo = [&](const QByteArray& Target) {
    std::int64_t size = 12;
    return CopyLocalFile(nullptr, Dir / "source.txt", root + Target, false, SampleTime(1), size, 0x20, nullptr, {{}, root});
  };
  const TFolderHandleScope scope;
  ASSERT_TRUE(copyTo("/new/sub/one.txt"));
  ASSERT_EQ(rename(top.constData(), (top + ".moved").constData()), 0);
  MakeDirs(root + "/new/sub");
  EXPECT_FALSE(copyTo("/new/sub/two.txt"));
  EXPECT_EQ(OwnCauseOf(errno), MovedDuringRun);
  NoteSystemFailure(errno);
  EXPECT_EQ(FailureCause(), QStringLiteral("the folder ") + DecodeFileName(root) + QStringLiteral(" moved during the run"));
  EXPECT_EQ(NamesIn(top + ".moved/R/new/sub"), std::vector<QByteArray>{"one.txt"});
  EXPECT_TRUE(NamesIn(root + "/new/sub").empty());
}

namespace {
QByteArray gRootToMove;
void MoveTheRoot() {
  if (gRootToMove.isEmpty()) return;
  rename(gRootToMove.constData(), (gRootToMove + ".moved").constData());
  gRootToMove.clear();
}
}  // namespace

// The side's root moved after the change opened it and before its watch was set: the change
// does not go on in it.
TEST_F(FolderHandlesTest, ARootMovedBeforeItsWatchTakesNoCopy) {
  SetBeforeRootWatchForTests(MoveTheRoot);
  gRootToMove = Side;
  const TFolderHandleScope scope;
  EXPECT_FALSE(CopyTo("/sub/one.txt"));
  SetBeforeRootWatchForTests(nullptr);
  EXPECT_TRUE(gRootToMove.isEmpty());
  EXPECT_EQ(OwnCauseOf(errno), MovedDuringRun);
  EXPECT_EQ(NamesIn(Side + ".moved/sub"), std::vector<QByteArray>{"kept.txt"});
}

// A kept folder moved away and back, and every kept folder marked by an overflow of the watch's
// queue: the copies go on; a folder that did move fails naming itself, not the root.
TEST_F(FolderHandlesTest, AMarkOfAFolderInItsPlaceFailsNothing) {
  MakeDirs(Side + "/a");
  MakeDirs(Side + "/b");
  MakeDirs(Side + "/deep/er");
  for (const char* folder : {"/a", "/b", "/deep", "/deep/er"}) ListFolder(folder);
  const TFolderHandleScope scope;
  for (const char* name : {"/sub/one.txt", "/a/one.txt", "/b/one.txt", "/deep/er/one.txt"}) ASSERT_TRUE(CopyTo(name));

  MoveAwayAndBack(Side + "/sub");
  EXPECT_TRUE(CopyTo("/sub/two.txt"));

  // The moves of two folders in turn are never merged into one event: more of them than the queue holds.
  std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
  long queued = 0;
  if (!(limit >> queued) || queued > 1000000) GTEST_SKIP() << "the watch's queue is too long to overflow here";
  for (long i = 0; i < queued; ++i) {
    MoveAwayAndBack(Side + "/a");
    MoveAwayAndBack(Side + "/b");
  }
  ASSERT_EQ(rename((Side + "/deep/er").constData(), (Outside + "/er").constData()), 0);
  EXPECT_TRUE(CopyTo("/sub/three.txt"));
  EXPECT_TRUE(CopyTo("/a/three.txt"));
  EXPECT_FALSE(CopyTo("/deep/er/three.txt"));
  EXPECT_EQ(OwnCauseOf(errno), MovedDuringRun);
  NoteSystemFailure(errno);
  EXPECT_EQ(FailureCause(), QStringLiteral("the folder ") + DecodeFileName(Side + "/deep/er") + QStringLiteral(" moved during the run"));
  EXPECT_EQ(NamesIn(Outside + "/er"), std::vector<QByteArray>{"one.txt"});
}

// A file system mounted over a kept folder, or one below the root detached (umount -l): no copy
// goes into the folder hidden or detached. In a private mount namespace of a child process.
TEST_F(FolderHandlesTest, AMountChangeLetsTheKeptHandlesGo) {
  const struct {
    const char* What;
    bool MountOver;  // else the folder's own mount is detached
  } cases[] = {{"a file system mounted over it", true}, {"its file system detached", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    RemoveTree(Side + "/m");
    MakeDirs(Side + "/m");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // 2: no private mount namespace here; 1: the copy reached the old folder; 0: it did not.
      const uid_t uid = getuid();
      const gid_t gid = getgid();
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(2);
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
      const QByteArray m = Side + "/m";
      if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(2);
      if (!c.MountOver && mount("forvik-test", m.constData(), "tmpfs", 0, nullptr) != 0) _exit(2);
      ListFolder("/m");
      const TFolderHandleScope scope;
      if (!CopyTo("/m/one.txt")) _exit(3);
      const int old = open(m.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (c.MountOver ? mount("forvik-test", m.constData(), "tmpfs", 0, nullptr) != 0 : umount2(m.constData(), MNT_DETACH) != 0)
        _exit(2);
      CopyTo("/m/two.txt");
      struct stat st{};
      _exit(fstatat(old, "two.txt", &st, 0) == 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// The file systems whose changes this kernel sees, and those it does not: network, FUSE and 9p.
TEST(FileSystemChangesTest, OnlyLocalFileSystemsAreSeenWhole) {
  const struct {
    unsigned long Type;
    bool Seen;
  } kinds[] = {
      {EXT4_SUPER_MAGIC, true},  {TMPFS_MAGIC, true},       {BTRFS_SUPER_MAGIC, true}, {XFS_SUPER_MAGIC, true},
      {OVERLAYFS_SUPER_MAGIC, true}, {NFS_SUPER_MAGIC, false}, {SMB_SUPER_MAGIC, false}, {0xFF534D42, false},
      {0xFE534D42, false}, {0x65735546, false}, {V9FS_MAGIC, false}, {CEPH_SUPER_MAGIC, false},
  };
  for (const auto& kind : kinds) EXPECT_EQ(KernelSeesEveryChange(kind.Type), kind.Seen) << std::hex << kind.Type;
}
