// Copies, moves and deletes between two sides (two local folders, or a local folder and an
// in-memory side) with the result tree following, the failures that must change nothing on
// either side, and the side wrappers the file commands use.

#include "TestEngine.h"
#include "support/PutFile.h"
#include "compare/SidePaths.h"
#include "foundation/EntryMetadata.h"
#include "foundation/Exceptions.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NameFilters.h"
#include "foundation/NodePaths.h"
#include "foundation/ScopedEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The nanoseconds go into the result, so comparisons are finer than a second. A missing file gives
// NullFileTime, hence two missing files would compare equal; the tests check contents as well.
FILETIME FileTimeOf(const QString& Path) {
  struct stat st {};
  if (stat(QFile::encodeName(Path).constData(), &st) != 0) return NullFileTime;
  return UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

// A rename within one file system keeps the inode while a copy gets a new one, which lets a test
// tell them apart. 0 stands for a missing file.
ino_t InodeOf(const QString& Path) {
  struct stat st {};
  return stat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The entries of a folder, "." and ".." left out, sorted.
QStringList FolderEntries(const QString& Path) {
  // Hidden and system entries are included so that a leftover temporary file shows up even under a
  // dot name. A folder that does not exist also gives an empty list.
  return QDir(Path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The contents of a file of a memory tree; empty when it cannot be read.
QByteArray MemoryFile(const std::shared_ptr<TMemoryTree>& Tree, const QString& Path, const QString& Scratch) {
  // Reads through a space of its own over the shared tree, so the result does not depend on which
  // spaces the engine holds at the moment.
  TFileSpaceMemory space(Tree);
  TEntryMetadata entry;
  QString local = Scratch + QStringLiteral("/memory-read");
  QString localRoot;
  // A copy left by an earlier call must not be taken for this one. The callers pass the fixture's
  // Dir rather than Tmp, so the file does not disturb the checks that Tmp is empty.
  QFile::remove(local);
  if (!space.GetLocalCopyOfFile(Tree->Root() + u'/' + Path, Tree->Root(), entry, local, localRoot, false))
    return {};
  return ReadFileBytes(local);
}

// An engine whose FTP spaces (any space that declares the kind) have measured the offset Offset.
class TFtpEngine : public TTestEngine {
 public:
  int Offset = 0;

 protected:
  std::optional<int> UploadClockOffsetOf(const TFileSpace* Space) const override {
    // No value means that nothing was measured, which is different from a measured offset of 0.
    if (!Space->Abilities().ClockOffsetFromUploads) return std::nullopt;
    return Offset;
  }
};

// A memory side that the engine takes for an FTP server, with FTP's name rule.
void PoseAsFtp(TFileSpace& Space) {
  // Changes the space object, not the tree, so it has to follow the UseRoots call that makes the
  // space. The reference cast throws for a space that is not a memory one.
  dynamic_cast<TFileSpaceMemory&>(Space).DeclareAbilities(
      {.Kind = TFileSpaceKind::Ftp, .MatchesSanitizedNames = true, .ClockOffsetFromUploads = true});
}

class FileOps : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    L = Dir.filePath(QStringLiteral("L"));
    R = Dir.filePath(QStringLiteral("R"));
    ASSERT_TRUE(QDir().mkpath(L));
    ASSERT_TRUE(QDir().mkpath(R));
    // TMPDIR already names this folder when SetUp runs, but the folder itself does not exist until
    // here.
    ASSERT_TRUE(QDir().mkpath(Tmp));
  }

  // Seconds counts from the same start as TestTime: a file put with 90 has the time TestTime(90).
  void Put(const QString& Path, const QByteArray& Data, int Seconds = 0) { PutFile(Path, Data, Seconds); }

  // Types the roots and no more. The tests follow it with Scan or E.UseRoots before they use a
  // side's FileSpace.
  void UseSides(const QString& Left, const QString& Right) {
    E.Side(true).TypedRoot = Left;
    E.Side(false).TypedRoot = Right;
    E.ScanStart.UpdateNodeNames();
  }

  void Scan() { E.ScanStart.ButtonStartScanClick(); }

  // The tree's names and statuses without node images, which a file operation leaves alone.
  QString Statuses() {
    // Cuts a number that ends a line after a space: "  sub 6" becomes "  sub", while "  a.txt:
    // Left Only" stays as it is.
    return DumpTree(E).replace(QRegularExpression(QStringLiteral(" \\d+\n")), QStringLiteral("\n"));
  }

  // One command's copy: the source read afresh as the commands do, then copied.
  bool Copy(const QString& From, const QString& To, bool FromLeft, bool FailIfExists = true, bool Move = false,
            bool Backup = false) {
    WIN32_FIND_DATAW data;
    QString md5;
    // The outcome is not checked here. With a vanished source the copy is still attempted, and it
    // is the copy that has to report the failure.
    E.SideFiles.ReadSingleFileFindData(E.Side(FromLeft).FileSpace[0].get(), From,
                             E.Side(FromLeft).Root, data, md5, false);
    TEntryMetadata entry = WithCopiedAttributes(MetadataOf(data));
    return E.SideFiles.CopyFileAcrossSpaces(From, To, FailIfExists, FromLeft, entry, Move, Backup);
  }

  QTemporaryDir Dir;
  // The declaration order matters: Dir exists before Tmp is derived from it, TMPDIR is set before
  // the engine is built, and it is put back only after the engine is destroyed. With Tmp inside
  // Dir, a test can list it for local copies left behind.
  const QString Tmp = Dir.filePath(QStringLiteral("tmp"));
  const ScopedEnv TmpDir{"TMPDIR", Tmp.toUtf8()};
  QString L;
  QString R;
  TFtpEngine E;
};

TEST_F(FileOps, CopyMoveAndDeleteBetweenTwoLocalSidesWithTheTreeFollowing) {
  Put(L + QStringLiteral("/a.txt"), "alpha", 5);
  Put(L + QStringLiteral("/m.txt"), "move me");
  Put(R + QStringLiteral("/d.txt"), "delete me");
  Put(L + QStringLiteral("/sub/s.txt"), "sub");
  ASSERT_TRUE(QDir().mkpath(R + QStringLiteral("/sub")));
  UseSides(L, R);
  Scan();
  ASSERT_EQ(DumpTree(E), QStringLiteral("Root 6\n"
                                        "  a.txt: Left Only\n"
                                        "  d.txt: Right Only\n"
                                        "  m.txt: Left Only\n"
                                        "  sub 6\n"
                                        "    s.txt: Left Only\n"));
  // Taken before the move, since afterwards the left path no longer exists and InodeOf would give
  // 0.
  const ino_t movedInode = InodeOf(L + QStringLiteral("/m.txt"));

  ASSERT_TRUE(Copy(L + QStringLiteral("/a.txt"), R + QStringLiteral("/a.txt"), true));
  // The tests report a finished operation to the tree with this call, giving the side of the first
  // path, both paths and whether it was a copy or a move.
  E.SideFiles.RefreshNameToWin32FindData(true, L + QStringLiteral("/a.txt"), R + QStringLiteral("/a.txt"), apCopy, nullptr,
                               nullptr);
  ASSERT_TRUE(Copy(L + QStringLiteral("/m.txt"), R + QStringLiteral("/m.txt"), true, true, true));
  E.SideFiles.RefreshNameToWin32FindData(true, L + QStringLiteral("/m.txt"), R + QStringLiteral("/m.txt"), apMove, nullptr,
                               nullptr);
  ASSERT_TRUE(E.SideFiles.DeleteFileOnSide(R + QStringLiteral("/d.txt"), false));
  // After a delete there is no second path, so an empty one is passed. The file is then on neither
  // side and its node has to leave the tree.
  E.SideFiles.RefreshNameToWin32FindData(false, R + QStringLiteral("/d.txt"), QString(), apCopy, nullptr, nullptr);
  ASSERT_TRUE(Copy(L + QStringLiteral("/sub/s.txt"), R + QStringLiteral("/sub/s.txt"), true));
  E.SideFiles.RefreshNameToWin32FindData(true, L + QStringLiteral("/sub/s.txt"), R + QStringLiteral("/sub/s.txt"), apCopy,
                               nullptr, nullptr);

  EXPECT_EQ(ReadFileBytes(R + QStringLiteral("/a.txt")), "alpha");
  // The copy carries the write time along. With a new time the pair could not come out as Clean in
  // the scan below.
  EXPECT_EQ(FileTimeOf(R + QStringLiteral("/a.txt")), FileTimeOf(L + QStringLiteral("/a.txt")));
  EXPECT_FALSE(QFile::exists(L + QStringLiteral("/m.txt")));
  EXPECT_EQ(InodeOf(R + QStringLiteral("/m.txt")), movedInode) << "a move on one file system is a rename";
  EXPECT_FALSE(QFile::exists(R + QStringLiteral("/d.txt")));
  const QString expected = QStringLiteral(
      "Root\n"
      "  a.txt: Clean\n"
      "  m.txt: Right Only\n"
      "  sub\n"
      "    s.txt: Clean\n");
  EXPECT_EQ(Statuses(), expected);
  Scan();  // the tree as followed is the tree a new scan finds
  EXPECT_EQ(Statuses(), expected);
}

TEST_F(FileOps, CopyOverAnExistingFileReplacesItWholeOnlyWhenAsked) {
  Put(L + QStringLiteral("/a.txt"), "new contents", 60);
  Put(R + QStringLiteral("/a.txt"), "old");
  UseSides(L, R);
  Scan();
  // The first attempt forbids replacing, so it must fail and leave the three old bytes; the second
  // one allows it.
  EXPECT_FALSE(Copy(L + QStringLiteral("/a.txt"), R + QStringLiteral("/a.txt"), true, true));
  EXPECT_EQ(ReadFileBytes(R + QStringLiteral("/a.txt")), "old");
  ASSERT_TRUE(Copy(L + QStringLiteral("/a.txt"), R + QStringLiteral("/a.txt"), true, false));
  EXPECT_EQ(ReadFileBytes(R + QStringLiteral("/a.txt")), "new contents");
  EXPECT_EQ(FolderEntries(R), QStringList{QStringLiteral("a.txt")}) << "no temporary file is left behind";
  E.SideFiles.RefreshNameToWin32FindData(true, L + QStringLiteral("/a.txt"), R + QStringLiteral("/a.txt"), apCopy, nullptr,
                               nullptr);
  EXPECT_EQ(Statuses(), QStringLiteral("Root\n  a.txt: Clean\n"));
}

// Every failure leaves both sides as they were and no stray file in the target folder.
TEST_F(FileOps, ReadOnlyTargetRefusesTheCopyFromEitherKindOfSource) {
  auto memory = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  ASSERT_TRUE(memory->AddFile(QStringLiteral("a.txt"), "from memory"));
  Put(L + QStringLiteral("/a.txt"), "from disk", 60);
  Put(R + QStringLiteral("/a.txt"), "keep me");
  // Takes the write permission from the file, not from its folder. POSIX would still let a rename
  // replace the file, so the refusal cannot be left to the file system.
  ASSERT_TRUE(QFile::setPermissions(R + QStringLiteral("/a.txt"), QFileDevice::ReadOwner));
  UseSides(L, R);
  Scan();
  EXPECT_FALSE(Copy(L + QStringLiteral("/a.txt"), R + QStringLiteral("/a.txt"), true, false));
  // Swaps the left side for the memory tree without a new scan; the copy needs the sides' roots
  // and spaces, not the result tree.
  E.LeftTree = memory;
  E.UseRoots(memory->Root(), R);
  EXPECT_FALSE(Copy(memory->Root() + QStringLiteral("/a.txt"), R + QStringLiteral("/a.txt"), true, false));
  EXPECT_EQ(ReadFileBytes(R + QStringLiteral("/a.txt")), "keep me");
  EXPECT_EQ(ReadFileBytes(L + QStringLiteral("/a.txt")), "from disk");
  EXPECT_EQ(MemoryFile(memory, QStringLiteral("a.txt"), Dir.path()), "from memory");
  EXPECT_EQ(FolderEntries(R), QStringList{QStringLiteral("a.txt")});
  EXPECT_EQ(FolderEntries(Tmp), QStringList()) << "the local copy of the memory file is removed";
}

TEST_F(FileOps, FullDiskLeavesTheOldTarget) {
  Put(L + QStringLiteral("/big.bin"), QByteArray(256 * 1024, 'x'), 60);
  Put(R + QStringLiteral("/big.bin"), "old");
  UseSides(L, R);
  Scan();
  // The file size limit stands in for the full disk. The source has 256 KiB, so a quarter of it
  // can be written before the failure.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write return an error that the copy can handle.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Lowers just the soft limit. The hard limit stays, so the process may raise the soft one again
  // afterwards.
  small.rlim_cur = 64 * 1024;  // a write beyond 64 KiB fails as on a full disk
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool copied = Copy(L + QStringLiteral("/big.bin"), R + QStringLiteral("/big.bin"), true, false);
  // The limit and the handler are put back before the result is checked, so that the test
  // program's own output is not subject to them.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(copied);
  EXPECT_EQ(ReadFileBytes(R + QStringLiteral("/big.bin")), "old");
  EXPECT_EQ(ReadFileBytes(L + QStringLiteral("/big.bin")).size(), 256 * 1024);
  EXPECT_EQ(FolderEntries(R), QStringList{QStringLiteral("big.bin")});
}

TEST_F(FileOps, VanishedOrUnreadableSourceFailsBeforeTheTargetIsTouched) {
  Put(L + QStringLiteral("/gone.txt"), "was here", 60);
  Put(R + QStringLiteral("/gone.txt"), "target");
  UseSides(L, R);
  Scan();
  // Removed after the scan, so the result tree still lists a file that the disk no longer has.
  ASSERT_TRUE(QFile::remove(L + QStringLiteral("/gone.txt")));
  EXPECT_FALSE(Copy(L + QStringLiteral("/gone.txt"), R + QStringLiteral("/gone.txt"), true, false));
  EXPECT_EQ(ReadFileBytes(R + QStringLiteral("/gone.txt")), "target");

  auto memory = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  ASSERT_TRUE(memory->AddFile(QStringLiteral("gone.txt"), "unreadable"));
  ASSERT_TRUE(memory->SetReadFails(QStringLiteral("gone.txt")));
  E.LeftTree = memory;
  E.UseRoots(memory->Root(), R);
  // Run as a move, because a failed fetch must not go on to delete the source.
  EXPECT_FALSE(Copy(memory->Root() + QStringLiteral("/gone.txt"), R + QStringLiteral("/gone.txt"), true, false, true));
  EXPECT_EQ(ReadFileBytes(R + QStringLiteral("/gone.txt")), "target");
  EXPECT_EQ(FolderEntries(R), QStringList{QStringLiteral("gone.txt")});
  // MemoryFile reads the same tree, so the scripted failure has to go first or the surviving
  // source would look empty.
  ASSERT_TRUE(memory->SetReadFails(QStringLiteral("gone.txt"), false));
  EXPECT_EQ(MemoryFile(memory, QStringLiteral("gone.txt"), Dir.path()), "unreadable")
      << "a failed move keeps its source";
}

TEST_F(FileOps, TargetFolderThatIsAFileOrTargetThatIsAFolder) {
  Put(L + QStringLiteral("/a.txt"), "data");
  // Two obstacles: sub is a file where the target path needs a folder, and a.txt is a folder where
  // the target path needs a file. The folder inside a.txt would reveal an attempt to clear it
  // away.
  Put(R + QStringLiteral("/sub"), "a file, not a folder");
  ASSERT_TRUE(QDir().mkpath(R + QStringLiteral("/a.txt/inner")));
  auto memory = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  ASSERT_TRUE(memory->AddFile(QStringLiteral("a.txt"), "memory data"));
  UseSides(L, R);
  Scan();
  // The disk source comes first because the second pass replaces the left side for the rest of the
  // test.
  for (const bool fromMemory : {false, true}) {
    SCOPED_TRACE(fromMemory ? "from memory" : "from disk");
    if (fromMemory) {
      E.LeftTree = memory;
      E.UseRoots(memory->Root(), R);
    }
    const QString source = (fromMemory ? memory->Root() : L) + QStringLiteral("/a.txt");
    // Permission to replace a file must not extend to replacing a folder, so both settings have to
    // fail.
    for (const bool failIfExists : {true, false}) {
      EXPECT_FALSE(Copy(source, R + QStringLiteral("/sub/a.txt"), true, failIfExists));
      EXPECT_FALSE(Copy(source, R + QStringLiteral("/a.txt"), true, failIfExists));
    }
    EXPECT_EQ(ReadFileBytes(R + QStringLiteral("/sub")), "a file, not a folder");
    EXPECT_EQ(FolderEntries(R + QStringLiteral("/a.txt")), QStringList{QStringLiteral("inner")});
    EXPECT_EQ(FolderEntries(R), (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub")}));
    // The memory source may need a local copy first, and a failed copy must remove that as well.
    EXPECT_EQ(FolderEntries(Tmp), QStringList());
  }
  EXPECT_EQ(ReadFileBytes(L + QStringLiteral("/a.txt")), "data");
}

// A move counts only once the source is gone: a source that cannot be deleted fails the move,
// and both copies stay.
TEST_F(FileOps, MoveWhoseSourceCannotBeRemovedIsReportedAsFailed) {
  Put(L + QStringLiteral("/ro.txt"), "read-only");
  // POSIX would allow deleting this file, since its folder is writable. The move is expected to
  // respect the file's own read-only state.
  ASSERT_TRUE(QFile::setPermissions(L + QStringLiteral("/ro.txt"), QFileDevice::ReadOwner));
  auto memory = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  E.RightTree = memory;
  E.UseRoots(L, memory->Root());
  // The contents do reach the memory side, and still the result is false because the source
  // remains.
  EXPECT_FALSE(Copy(L + QStringLiteral("/ro.txt"), memory->Root() + QStringLiteral("/ro.txt"), true, true, true));
  EXPECT_EQ(ReadFileBytes(L + QStringLiteral("/ro.txt")), "read-only");
  EXPECT_EQ(MemoryFile(memory, QStringLiteral("ro.txt"), Dir.path()), "read-only");
}

TEST_F(FileOps, CopyAndMoveBetweenMemoryAndDiskWithTheTreeFollowing) {
  auto memory = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  TMemoryFileInfo info;
  // The same 30 seconds are used for the files put on disk below, so pairs get equal times if a
  // copy keeps them, whichever way it goes.
  info.LastWriteTime = TestTime(30);
  ASSERT_TRUE(memory->AddFile(QStringLiteral("up.txt"), "to disk", info));
  ASSERT_TRUE(memory->AddFile(QStringLiteral("moved.txt"), "moved to disk", info));
  Put(R + QStringLiteral("/down.txt"), "to memory", 30);
  Put(R + QStringLiteral("/away.txt"), "moved to memory", 30);
  E.LeftTree = memory;
  UseSides(memory->Root(), R);
  Scan();
  ASSERT_EQ(DumpTree(E), QStringLiteral("Root 6\n"
                                        "  away.txt: Right Only\n"
                                        "  down.txt: Right Only\n"
                                        "  moved.txt: Left Only\n"
                                        "  up.txt: Left Only\n"));
  const QString m = memory->Root();
  ASSERT_TRUE(Copy(m + QStringLiteral("/up.txt"), R + QStringLiteral("/up.txt"), true));
  E.SideFiles.RefreshNameToWin32FindData(true, m + QStringLiteral("/up.txt"), R + QStringLiteral("/up.txt"), apCopy, nullptr,
                               nullptr);
  ASSERT_TRUE(Copy(m + QStringLiteral("/moved.txt"), R + QStringLiteral("/moved.txt"), true, true, true));
  E.SideFiles.RefreshNameToWin32FindData(true, m + QStringLiteral("/moved.txt"), R + QStringLiteral("/moved.txt"), apMove,
                               nullptr, nullptr);
  // From here the source is on the right, so FromLeft is false and the refresh names the right
  // path first.
  ASSERT_TRUE(Copy(R + QStringLiteral("/down.txt"), m + QStringLiteral("/down.txt"), false));
  E.SideFiles.RefreshNameToWin32FindData(false, R + QStringLiteral("/down.txt"), m + QStringLiteral("/down.txt"), apCopy, nullptr,
                               nullptr);
  ASSERT_TRUE(Copy(R + QStringLiteral("/away.txt"), m + QStringLiteral("/away.txt"), false, true, true));
  E.SideFiles.RefreshNameToWin32FindData(false, R + QStringLiteral("/away.txt"), m + QStringLiteral("/away.txt"), apMove, nullptr,
                               nullptr);

  EXPECT_EQ(ReadFileBytes(R + QStringLiteral("/up.txt")), "to disk");
  EXPECT_EQ(FileTimeOf(R + QStringLiteral("/up.txt")), TestTime(30));
  EXPECT_EQ(ReadFileBytes(R + QStringLiteral("/moved.txt")), "moved to disk");
  // MemoryFile gives empty contents for a file it cannot read. This one held text, so empty means
  // that the move removed it.
  EXPECT_EQ(MemoryFile(memory, QStringLiteral("moved.txt"), Dir.path()), QByteArray());
  EXPECT_EQ(MemoryFile(memory, QStringLiteral("down.txt"), Dir.path()), "to memory");
  EXPECT_EQ(MemoryFile(memory, QStringLiteral("away.txt"), Dir.path()), "moved to memory");
  EXPECT_FALSE(QFile::exists(R + QStringLiteral("/away.txt")));
  EXPECT_EQ(FolderEntries(Tmp), QStringList()) << "no local copy is left in the temporary folder";
  const QString expected = QStringLiteral(
      "Root\n"
      "  away.txt: Left Only\n"
      "  down.txt: Clean\n"
      "  moved.txt: Right Only\n"
      "  up.txt: Clean\n");
  EXPECT_EQ(Statuses(), expected);
  // A new scan has to arrive at the same statuses, so the refreshes neither missed a change nor
  // invented one.
  Scan();
  EXPECT_EQ(Statuses(), expected);
}

// The local copy of a memory file lies in the temporary folder; a target on another file system
// gets it through a temporary file beside the target, as a move of a local file gets a copy.
TEST_F(FileOps, AcrossFileSystemsAMoveCopiesAndDeletesAndALocalCopyIsCopiedIn) {
  // /dev/shm is commonly a separate memory file system on Linux. Whether it really differs from
  // the temporary folder is decided by the device numbers below, and the test is skipped if it
  // does not.
  QTemporaryDir other(QStringLiteral("/dev/shm/forvik-move-XXXXXX"));
  struct stat here{};
  struct stat there{};
  if (!other.isValid() || stat(QFile::encodeName(Tmp).constData(), &here) != 0 ||
      stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  Put(L + QStringLiteral("/a.txt"), "travels", 90);
  UseSides(L, other.path());
  Scan();
  // A rename cannot cross file systems, so this move must copy the data and then delete the
  // source; the write time has to survive that too.
  ASSERT_TRUE(Copy(L + QStringLiteral("/a.txt"), other.filePath(QStringLiteral("a.txt")), true, true, true));
  EXPECT_FALSE(QFile::exists(L + QStringLiteral("/a.txt")));
  EXPECT_EQ(ReadFileBytes(other.filePath(QStringLiteral("a.txt"))), "travels");
  EXPECT_EQ(FileTimeOf(other.filePath(QStringLiteral("a.txt"))), TestTime(90));

  auto memory = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  TMemoryFileInfo info;
  info.LastWriteTime = TestTime(120);
  ASSERT_TRUE(memory->AddFile(QStringLiteral("a.txt"), "from memory", info));
  ASSERT_TRUE(memory->AddFile(QStringLiteral("b.txt"), "new file", info));
  E.LeftTree = memory;
  E.UseRoots(memory->Root(), other.path());
  // a.txt is still there from the move above, so this copy replaces a file while the next one
  // creates b.txt.
  ASSERT_TRUE(Copy(memory->Root() + QStringLiteral("/a.txt"), other.filePath(QStringLiteral("a.txt")), true, false));
  ASSERT_TRUE(Copy(memory->Root() + QStringLiteral("/b.txt"), other.filePath(QStringLiteral("b.txt")), true, true));
  EXPECT_EQ(ReadFileBytes(other.filePath(QStringLiteral("a.txt"))), "from memory");
  EXPECT_EQ(ReadFileBytes(other.filePath(QStringLiteral("b.txt"))), "new file");
  EXPECT_EQ(FileTimeOf(other.filePath(QStringLiteral("a.txt"))), TestTime(120));
  // The temporary files beside the targets must be gone: two copied names and nothing else.
  EXPECT_EQ(FolderEntries(other.path()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
  EXPECT_EQ(FolderEntries(Tmp), QStringList());
}

TEST_F(FileOps, BackupFromTheWorkFolderIsStoredWithoutFetchingAgain) {
  // The work folder is a global that outlives the fixture, so its old value is kept here and put
  // back at the end.
  const QString keptWork = gWorkTempDirectory;
  // The closing slash is part of the value, because file names are appended to it directly.
  gWorkTempDirectory = Dir.filePath(QStringLiteral("work/"));
  Put(gWorkTempDirectory + QStringLiteral("x.txt"), "intermediate", 10);
  auto memory = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  E.LeftTree = memory;
  E.UseRoots(memory->Root(), R);
  // The size 12 is the length of "intermediate".
  TEntryMetadata entry{12, TestTime(10), TestTime(10), FILE_ATTRIBUTE_ARCHIVE};
  // The source is a local path although the left side is a memory tree, and the target lies on
  // that same left side. The last argument marks the call as a backup, which makes this
  // combination valid.
  const bool stored =
      E.SideFiles.CopyFileAcrossSpaces(gWorkTempDirectory + QStringLiteral("x.txt"), memory->Root() + QStringLiteral("/x.txt"),
                             false, true, entry, false, true);
  EXPECT_TRUE(stored);
  EXPECT_EQ(MemoryFile(memory, QStringLiteral("x.txt"), Dir.path()), "intermediate");
  EXPECT_TRUE(QFile::exists(gWorkTempDirectory + QStringLiteral("x.txt"))) << "the intermediate copy is the caller's";
  gWorkTempDirectory = keptWork;
}

TEST_F(FileOps, FtpTargetAsksAboutItsTimeZoneAndAdjustsTheLocalSource) {
  Put(L + QStringLiteral("/a.txt"), "a");
  Put(L + QStringLiteral("/b.txt"), "b");
  Put(L + QStringLiteral("/c.txt"), "c");
  auto ftp = std::make_shared<TMemoryTree>(QStringLiteral("mem://ftp"));
  E.RightTree = ftp;
  E.UseRoots(L, ftp->Root());
  // Comes after UseRoots, which makes the space that is to pose as the FTP one.
  PoseAsFtp(*E.Side(false).FileSpace[0]);
  E.Options.CurrentOptionsRecord->AdjustLocalTimeStamp = true;
  // Builds the entry itself instead of using Copy, because the time handed over must differ from
  // the one on disk. The size is 1, as each of the three files holds one byte.
  auto upload = [&](const QString& Name, const FILETIME& Time) {
    TEntryMetadata entry{1, Time, Time, FILE_ATTRIBUTE_ARCHIVE};
    return E.SideFiles.CopyFileAcrossSpaces(L + u'/' + Name, ftp->Root() + u'/' + Name, true, true, entry, false, false);
  };
  // A positive offset is worded as behind UTC and a negative one as ahead: 2 gives "2 hours
  // behind", -3 gives "3 hours ahead".
  E.Offset = 2;
  E.ExpectBox(QStringLiteral("The time zone of the FTP server seems 2 hours behind of UTC.\r\nCorrect for this?"),
              IDNO);
  ASSERT_TRUE(upload(QStringLiteral("a.txt"), TestTime(3600)));
  EXPECT_EQ(E.Side(false).Ftp.TimeZoneOffset, 0);
  // The file was put with 0 seconds, so its time moves an hour forward to match the entry.
  EXPECT_EQ(FileTimeOf(L + QStringLiteral("/a.txt")), TestTime(3600)) << "the local source takes the given time";
  // After a No the offset is still 0, so the same measurement leads to the question again. The
  // text given here is just a part of the message.
  E.ExpectBox(QStringLiteral("seems 2 hours behind"), IDYES);
  ASSERT_TRUE(upload(QStringLiteral("b.txt"), TestTime(0)));
  EXPECT_EQ(E.Side(false).Ftp.TimeZoneOffset, 2);
  // An offset of 2 is already accepted, so a different measurement asks once more. Cancel keeps
  // the 2 and does not stop the upload.
  E.Offset = -3;
  E.ExpectBox(QStringLiteral("seems 3 hours ahead of UTC."), IDCANCEL);
  ASSERT_TRUE(upload(QStringLiteral("c.txt"), TestTime(0)));
  EXPECT_EQ(E.Side(false).Ftp.TimeZoneOffset, 2);
}

TEST_F(FileOps, FtpSourceNamesAreMadeSafeForTheLocalTarget) {
  auto ftp = std::make_shared<TMemoryTree>(QStringLiteral("mem://ftp"));
  // The name is valid on the server, but the colon and the question mark are each replaced by an
  // underscore locally: a:b?.txt becomes a_b_.txt.
  ASSERT_TRUE(ftp->AddFile(QStringLiteral("a:b?.txt"), "odd name"));
  E.LeftTree = ftp;
  E.UseRoots(ftp->Root(), R);
  PoseAsFtp(*E.Side(true).FileSpace[0]);
  // The target is passed with the server's spelling; the copy itself changes the name and still
  // reports success.
  ASSERT_TRUE(Copy(ftp->Root() + QStringLiteral("/a:b?.txt"), R + QStringLiteral("/a:b?.txt"), true));
  EXPECT_EQ(FolderEntries(R), QStringList{QStringLiteral("a_b_.txt")});
  EXPECT_EQ(ReadFileBytes(R + QStringLiteral("/a_b_.txt")), "odd name");
}

TEST_F(FileOps, RefreshNameKeepsPairsApartAndMarksCreatedDirectories) {
  Put(L + QStringLiteral("/a.txt"), "a");
  Put(L + QStringLiteral("/sub/b.txt"), "b");
  ASSERT_TRUE(QDir().mkpath(L + QStringLiteral("/onlyleft")));
  ASSERT_TRUE(QDir().mkpath(R + QStringLiteral("/sub")));
  UseSides(L, R);
  Scan();
  const QString before = DumpTree(E);
  // One box is announced for the three calls below. It belongs to the first, whose paths differ
  // below their roots: /a.txt against /sub/a.txt.
  E.ExpectBox(QStringLiteral("Incorrect data passed to RefreshNameToWin32FindData"));
  E.SideFiles.RefreshNameToWin32FindData(true, L + QStringLiteral("/a.txt"), R + QStringLiteral("/sub/a.txt"), apCopy, nullptr,
                               nullptr);
  // A path whose folder has no node, then a file unknown in a known folder. Both must leave the
  // tree alone.
  E.SideFiles.RefreshNameToWin32FindData(true, L + QStringLiteral("/nowhere/x.txt"), QString(), apCopy, nullptr, nullptr);
  E.SideFiles.RefreshNameToWin32FindData(true, L + QStringLiteral("/missing.txt"), QString(), apCopy, nullptr, nullptr);
  // Compares the full dump with its image numbers, since refused calls may not change those
  // either.
  EXPECT_EQ(DumpTree(E), before);

  TTreeNode* onlyLeft = FindNodeByPath(E.Result.TreeView1.Items, QStringLiteral("/onlyleft"), false, nullptr);
  ASSERT_NE(onlyLeft, nullptr);
  EXPECT_EQ(NodePresenceStatus(onlyLeft), dsLeftOnly);
  ASSERT_TRUE(E.SideFiles.CreateEmptyDirectoryOnSide(R + QStringLiteral("/onlyleft"), false));
  // The closing slashes mark the paths as folders. The node found before is checked again
  // afterwards, so it has to be updated in place.
  E.SideFiles.RefreshNameToWin32FindData(true, L + QStringLiteral("/onlyleft/"), R + QStringLiteral("/onlyleft/"), apCopy,
                               nullptr, nullptr);
  EXPECT_EQ(NodePresenceStatus(onlyLeft), dsClean);
}

TEST_F(FileOps, SideWrappers) {
  Put(L + QStringLiteral("/small.txt"), "12345");
  {
    QFile sparse(L + QStringLiteral("/sparse.bin"));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // A sparse file gives a size of 5,368,709,120 bytes without taking that space on disk. Cut to
    // 32 bits it would read as 1,073,741,824.
    ASSERT_TRUE(sparse.resize(5LL << 30));
  }
  UseSides(L, R);
  // This test does not scan, so the spaces have to come from UseRoots.
  E.UseRoots(L, R);
  EXPECT_EQ(E.SideFiles.GetFileSizeOnSide(L + QStringLiteral("/small.txt"), true), 5);
  EXPECT_EQ(E.SideFiles.GetFileSizeOnSide(L + QStringLiteral("/sparse.bin"), true), 5LL << 30);
  // -1 keeps a folder or a missing file apart from an empty file, whose size is 0.
  EXPECT_EQ(E.SideFiles.GetFileSizeOnSide(L, true), -1) << "a directory";
  EXPECT_EQ(E.SideFiles.GetFileSizeOnSide(L + QStringLiteral("/none"), true), -1);

  // Folders are made through the side's own space, also below a root that is no local path.
  auto memory = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  E.RightTree = memory;
  E.UseRoots(L, memory->Root());
  EXPECT_TRUE(E.SideFiles.ForceDirectoriesOnSide(memory->Root() + QStringLiteral("/x/y/z/"), false));
  EXPECT_TRUE(E.Side(false).FileSpace[0]->DirectoryExists(memory->Root() + QStringLiteral("/x/y/z"), memory->Root()));
  // Had the path been treated as a local one, a folder named "mem:" would now lie in the current
  // directory.
  EXPECT_FALSE(QDir(QStringLiteral("mem:")).exists());
  EXPECT_TRUE(E.SideFiles.ForceDirectoriesOnSide(L + QStringLiteral("/p/q"), true));
  EXPECT_TRUE(QFileInfo(L + QStringLiteral("/p/q")).isDir());
  // small.txt is a file, so no folder can be made below it; the empty path has to fail as well.
  EXPECT_FALSE(E.SideFiles.ForceDirectoriesOnSide(L + QStringLiteral("/small.txt/q"), true));
  EXPECT_FALSE(E.SideFiles.ForceDirectoriesOnSide(QString(), true));
}

// A space whose question whether a folder exists fails, as a remote side's does once its
// connection is gone.
class TFolderProbeFails : public TFileSpaceMemory {
 public:
  using TFileSpaceMemory::TFileSpaceMemory;
  bool DirectoryExists(const QString& /*FullPathName*/, const QString& /*RootDir*/) override {
    throw EInOutError(QStringLiteral("connection lost"), 0);
  }
};

TEST_F(FileOps, FoldersWhoseExistenceCannotBeAskedFailTheirStepAlone) {
  auto memory = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  E.RightTree = memory;
  E.UseRoots(L, memory->Root());
  // Replaced after UseRoots, which would otherwise put an ordinary space in this place.
  E.Side(false).FileSpace[0] = std::make_unique<TFolderProbeFails>(memory);
  // Starts as true, so the false checked below can come only from the call's result.
  bool made = true;
  EXPECT_NO_THROW(made = E.SideFiles.ForceDirectoriesOnSide(memory->Root() + QStringLiteral("/x/y"), false));
  EXPECT_FALSE(made);
  // Two folder levels are asked for but one problem is recorded, and it ends with the text of the
  // exception.
  ASSERT_EQ(E.Tally.gSynchronizationProblems.size(), 1);
  EXPECT_TRUE(E.Tally.gSynchronizationProblems[0].endsWith(QStringLiteral("connection lost")))
      << E.Tally.gSynchronizationProblems[0].toStdString();
}

TEST_F(FileOps, ContainsExcludedSubdirLooksOneLevelDeepAndRestoresTheFilter) {
  auto memory = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  // The excluded name lies two levels below the root, and the root itself has a file that matches
  // the pattern. Neither may count when the root is asked about.
  ASSERT_TRUE(memory->AddDirectory(QStringLiteral("a/tmpx")));
  ASSERT_TRUE(memory->AddDirectory(QStringLiteral("keep")));
  ASSERT_TRUE(memory->AddFile(QStringLiteral("tmpfile"), "a file, not a directory"));
  E.LeftTree = memory;
  E.UseRoots(memory->Root(), R);
  TFilterDefinition& excluded = E.Options.CurrentOptionsRecord->DirectoryFilters;
  excluded.Filter = QStringLiteral("tmp*");
  // Lengths is derived from the filter text, so it has to be compiled again whenever Filter is
  // set.
  CompileFilter(excluded.Filter, excluded.Lengths);
  const TFilterDefinition saved = excluded;
  const QString m = memory->Root();
  // The root's own folders are a and keep, which do not match tmp*. One level further down, tmpx
  // does.
  EXPECT_FALSE(E.SideFiles.ContainsExcludedSubdir(m, false));
  EXPECT_TRUE(E.SideFiles.ContainsExcludedSubdir(m + QStringLiteral("/a"), false));
  TFilterDefinition& included = E.Options.CurrentOptionsRecord->DirectoryFiltersIn;
  const TFilterDefinition allIncluded = included;
  // With k* as the including filter tmpx is not taken in to begin with, so it does not count as
  // excluded.
  included.Filter = QStringLiteral("k*");
  CompileFilter(included.Filter, included.Lengths);
  EXPECT_FALSE(E.SideFiles.ContainsExcludedSubdir(m + QStringLiteral("/a"), false)) << "tmpx is not admitted at all";
  // Put back before the listing failure is set, so that the next false is due to the failure and
  // not to this filter.
  included = allIncluded;
  ASSERT_TRUE(memory->SetListingFails(QStringLiteral("a")));
  EXPECT_FALSE(E.SideFiles.ContainsExcludedSubdir(m + QStringLiteral("/a"), false));
  // Checked after the failed listing as well, so the filter must be restored on that path too.
  EXPECT_EQ(excluded.Filter, saved.Filter);
  EXPECT_EQ(excluded.Lengths, saved.Lengths);
}

TEST(FindDataUnchanged, AttributesNameSizeAndTimeToTheSecond) {
  WIN32_FIND_DATAW a;
  a.cFileName = QStringLiteral("a.txt");
  a.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  a.setFileSize(10);
  // Starting at 0.2 lets the rows move the time within a second, to 0.7, and past its end, to 1.2.
  // The latter is just half a second after the former.
  a.ftLastWriteTime = TestTime(0.2);
  struct Row {
    const char* what;
    std::function<void(WIN32_FIND_DATAW&)> change;
    bool unchanged;
  };
  // Each row makes one change. A size of 10 + 4,294,967,296 has the same low 32 bits as 10, so it
  // is noticed only if the high part is compared too.
  const Row rows[] = {
      {"the same", [](WIN32_FIND_DATAW&) {}, true},
      {"within the same second", [](WIN32_FIND_DATAW& b) { b.ftLastWriteTime = TestTime(0.7); }, true},
      {"a second later", [](WIN32_FIND_DATAW& b) { b.ftLastWriteTime = TestTime(1.2); }, false},
      {"another size", [](WIN32_FIND_DATAW& b) { b.setFileSize(11); }, false},
      {"a size beyond 4 GiB", [](WIN32_FIND_DATAW& b) { b.setFileSize(10 + (1LL << 32)); }, false},
      {"read-only", [](WIN32_FIND_DATAW& b) { b.dwFileAttributes |= FILE_ATTRIBUTE_READONLY; }, false},
      {"an attribute outside the copied ones", [](WIN32_FIND_DATAW& b) { b.dwFileAttributes |= FILE_ATTRIBUTE_NORMAL; },
       true},
      {"another case", [](WIN32_FIND_DATAW& b) { b.cFileName = QStringLiteral("A.txt"); }, false},
  };
  for (const Row& row : rows) {
    // Every row starts from a fresh copy, so changes do not add up.
    WIN32_FIND_DATAW b = a;
    row.change(b);
    EXPECT_EQ(TSideOperations::FindDataUnchanged(a, b), row.unchanged) << row.what;
  }
  WIN32_FIND_DATAW dir = a;
  dir.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  WIN32_FIND_DATAW laterDir = dir;
  // Time and size are given new values here while name and attributes stay, and the pair must
  // still count as unchanged.
  laterDir.ftLastWriteTime = TestTime(100);
  laterDir.setFileSize(0);
  EXPECT_TRUE(TSideOperations::FindDataUnchanged(dir, laterDir)) << "a directory: attributes and name only";
}

}  // namespace
