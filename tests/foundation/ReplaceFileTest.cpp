// The one routine for files Forvik writes of its own, and its temporary files: what a replaced
// file keeps, what a failed write leaves, the names that are refused, and leftovers of writers
// that were killed.

#include "support/LocalTreeFixture.h"
#include "support/DefaultAcl.h"
#include "support/FileSizeLimit.h"
#include "foundation/Exceptions.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/ReplaceFile.h"

#include <QString>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// lstat looks at the name itself and does not follow a link. After a failure the zeroed struct is
// still returned and the test goes on.
struct stat StatOf(const QByteArray& Path) {
  struct stat st{};
  EXPECT_EQ(lstat(Path.constData(), &st), 0) << Path.constData();
  return st;
}

// The error code ReplaceFileWith raised, 0 when it wrote.
int WriteError(const QByteArray& Path, const QByteArray& Data) {
  // Besides the code, each failed write is checked for a message that names the path. Another type
  // of exception passes through and fails the test.
  try {
    ReplaceFileWith(QString::fromUtf8(Path), Data);
    return 0;
  } catch (const EInOutError& e) {
    EXPECT_TRUE(e.Message.contains(QString::fromUtf8(Path))) << e.Message.toStdString();
    return e.ErrorCode;
  }
}

TEST(ReplaceFile, AReplacedFileKeepsItsModeOwnerAndGroupAndANewOneTakesWhatItsFolderGives) {
  TTestDir dir;
  const QByteArray old = dir / "old", fresh = dir / "fresh";
  ASSERT_TRUE(WriteBytes(old, "old"));
  ASSERT_EQ(chmod(old.constData(), 0640), 0);
  // Giving a file to another owner takes root's rights, so this part runs only there.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(old.constData(), 4321, 4322), 0);
  } else {
    std::printf("not root: the owner and group of a replaced file are not checked\n");
  }
  // A new file put in the old one's place has another inode number, while rewriting in place would
  // keep it.
  const ino_t before = StatOf(old).st_ino;
  EXPECT_EQ(WriteError(old, "new"), 0);
  const struct stat st = StatOf(old);
  EXPECT_EQ(ReadBytes(old), "new");
  EXPECT_NE(st.st_ino, before) << "replaced whole, not rewritten in place";
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }

  // umask can be read only by setting it, so it is put back at once. With a mask of 022 the new
  // file below should get 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(WriteError(fresh, "new"), 0);
  EXPECT_EQ(StatOf(fresh).st_mode & 07777, 0666u & ~mask);
  EXPECT_EQ(NamesIn(dir.Path()), (std::vector<QByteArray>{"fresh", "old"}));

  // A folder whose default ACL leaves a new file its owner's bits alone, whatever the umask.
  const QByteArray narrow = dir / "narrow", inNarrow = narrow + "/fresh";
  MakeDirs(narrow);
  // Where a default ACL exists, Linux ignores the umask: 0666 cut down to the owner's bits gives
  // 0600. The skip ends the test, so this part has to stay last.
  if (!SetDefaultAcl(narrow, 7, 0, 0)) GTEST_SKIP() << "no ACLs here";
  EXPECT_EQ(WriteError(inNarrow, "new"), 0);
  EXPECT_EQ(StatOf(inNarrow).st_mode & 07777, 0600u);
}

TEST(ReplaceFile, NamesThatCannotBeWrittenRaiseAndChangeNothing) {
  TTestDir dir;
  ASSERT_TRUE(WriteBytes(dir / "readonly", "keep"));
  // Replacing a file by rename needs rights on the folder only, so the refusal has to come from a
  // check of the file itself.
  ASSERT_EQ(chmod((dir / "readonly").constData(), 0444), 0);
  ASSERT_EQ(symlink("loop2", (dir / "loop1").constData()), 0);
  ASSERT_EQ(symlink("loop1", (dir / "loop2").constData()), 0);
  // A blocking open for writing would wait here for a reader; a non-blocking one fails with ENXIO.
  ASSERT_EQ(mkfifo((dir / "unread").constData(), 0600), 0);
  MakeDirs(dir / "folder");
  const struct {
    const char* What;
    QByteArray Path;
    int Error;
  } cases[] = {
      {"a read-only file (also for root)", dir / "readonly", EACCES},
      {"a link loop", dir / "loop1", ELOOP},
      {"a FIFO nobody reads (no wait)", dir / "unread", ENXIO},
      {"a folder", dir / "folder", EISDIR},
      {"a path through a missing folder", dir / "missing/out", ENOENT},
      {"a path through a file", dir / "readonly/out", ENOTDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(WriteError(c.Path, "data"), c.Error);
  }
  // A folder nobody may create files in, root included.
  EXPECT_NE(WriteError("/proc/forvik-out.txt", "data"), 0);
  EXPECT_EQ(ReadBytes(dir / "readonly"), "keep");
  // The list also shows that no refused write left a temporary file behind.
  EXPECT_EQ(NamesIn(dir.Path()), (std::vector<QByteArray>{"folder", "loop1", "loop2", "readonly", "unread"}));
}

TEST(ReplaceFile, AWriteCutShortByAFileSizeLimitLeavesTheNameAsItWas) {
  // With SIGXFSZ ignored the limit fails the write with EFBIG, as a full disk fails it.
  TTestDir dir;
  ASSERT_TRUE(WriteBytes(dir / "existing", "old"));
  // The codes are collected inside the block and checked after it, so a failure message is not
  // itself written under the limit.
  int overExisting = 0, fresh = 0;
  {
    const TFileSizeLimit limit(64 * 1024);
    overExisting = WriteError(dir / "existing", QByteArray(200000, 'x'));
    fresh = WriteError(dir / "fresh", QByteArray(200000, 'x'));
  }
  EXPECT_EQ(overExisting, EFBIG);
  EXPECT_EQ(fresh, EFBIG);
  EXPECT_EQ(ReadBytes(dir / "existing"), "old");
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<QByteArray>{"existing"});
}

TEST(ReplaceFile, TwoWritersAtOnceLeaveOneWholeFile) {
  TTestDir dir;
  const QByteArray path = dir / "Forvik.ini";
  // Letters and lengths both differ, so a mixed file matches neither: 200,000 b followed by
  // 100,000 a would have the length of a, but not its content.
  const QByteArray a(300000, 'a'), b(200000, 'b');
  // Repeating varies how the writers overlap; from the second round on, both replace an existing
  // file. An exception from either one would end the whole program, as nothing catches it in the
  // thread and an unjoined thread may not be destroyed.
  for (int round = 0; round < 20; ++round) {
    std::thread other([&] { ReplaceFileWith(QString::fromUtf8(path), a); });
    ReplaceFileWith(QString::fromUtf8(path), b);
    other.join();
    const QByteArray now = ReadBytes(path);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<QByteArray>{"Forvik.ini"});
}

TEST(ForvikTempFiles, OnlyTheNamesForvikMakesAreItsOwn) {
  // A name counts only with exactly eight lower-case letters or digits between ".~forvik-" and
  // ".tmp". "notes" has five and "ab12cd345" nine, so both belong to the user.
  const struct {
    const char* Name;
    bool Temp;
  } cases[] = {
      {".~forvik-ab12cd34.tmp", true},   {".~forvik-00000000.tmp", true},   {".~forvik-.tmp", false},
      {".~forvik-notes.tmp", false},     {".~forvik-mine.tmp", false},      {".~forvik-ab12cd345.tmp", false},
      {".~forvik-ab12cd3.tmp", false},   {".~forvik-AB12cd34.tmp", false},  {".~forvik-ab12-d34.tmp", false},
      {".~forvik-ab12cd34.tmp.old", false}, {"~forvik-ab12cd34.tmp", false}, {".forvik-ab12cd34.tmp", false},
      {".~forvik-ab12cd34.TMP", false},  {"a.tmp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsForvikTempName(c.Name), c.Temp);
    EXPECT_EQ(IsForvikTempName(QString::fromLatin1(c.Name)), c.Temp);
  }
  // Ties the maker of names to the check: if the two drifted apart, leftovers would no longer be
  // recognised and would pile up.
  for (int i = 0; i < 100; ++i) {
    const QByteArray made = NewForvikTempName();
    ASSERT_TRUE(IsForvikTempName(made.constData())) << made.constData();
  }
}

TEST(ForvikTempFiles, LeftoversGoWhileFilesAWriterHoldsAndUsersFilesStay) {
  TTestDir dir;
  QByteArray held, left;
  // The open descriptor is what protects the file, since its lock lasts as long as it does; held
  // receives the path, folder included.
  const int writer = CreateForvikTempFile(AT_FDCWD, dir.Path() + '/', held);
  ASSERT_GE(writer, 0);
  const int killed = CreateForvikTempFile(AT_FDCWD, dir.Path() + '/', left);
  ASSERT_GE(killed, 0);
  close(killed);  // its lock goes with it, as with a writer that was killed
  // The check takes a bare name, so the folder is cut off first.
  ASSERT_TRUE(IsForvikTempName(held.mid(held.lastIndexOf('/') + 1).constData()));
  ASSERT_TRUE(WriteBytes(dir / "data.txt", "a file of the tree"));
  ASSERT_TRUE(WriteBytes(dir / ".~forvik-notes.tmp", "a user's file with a name like ours"));
  ASSERT_TRUE(WriteBytes(dir / ".~forvik-0ld0ld00.tmp", "an older leftover, never locked"));
  // A folder has to stay even though its name fits the pattern.
  ASSERT_EQ(mkdir((dir / ".~forvik-d1rd1rd1.tmp").constData(), 0700), 0);

  RemoveLeftoverTempFiles(dir.Path());
  std::vector<QByteArray> expected{".~forvik-d1rd1rd1.tmp", ".~forvik-notes.tmp", "data.txt",
                                   held.mid(held.lastIndexOf('/') + 1)};
  // The held file's name is made up anew in each run, so its place in the sorted list is not known
  // beforehand.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(dir.Path()), expected);

  // Once its writer is gone, its file is a leftover too.
  close(writer);
  RemoveLeftoverTempFiles(dir.Path());
  EXPECT_EQ(NamesIn(dir.Path()),
            (std::vector<QByteArray>{".~forvik-d1rd1rd1.tmp", ".~forvik-notes.tmp", "data.txt"}));
}

}  // namespace
