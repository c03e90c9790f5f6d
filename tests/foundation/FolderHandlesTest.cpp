#include "support/LocalTreeFixture.h"
#include "foundation/FailureCause.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/FolderHandles.h"
#include "foundation/LocalDirReader.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/WrittenFileSystems.h"

#include <cerrno>
#include <dirent.h>
#include <functional>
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
    EXPECT_EQ(errno, MovedDuringRun);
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
    // The handles kept, the file system written to, and the watch on the folders kept.
    EXPECT_LE(OpenDescriptors(), before + 4 + 1 + 1);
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
    EXPECT_EQ(errno, MovedDuringRun);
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
