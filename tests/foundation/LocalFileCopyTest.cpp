#include "support/LocalTreeFixture.h"
#include "support/DefaultAcl.h"
#include "ScopedEnv.h"
#include "foundation/FailureCause.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/FolderHandles.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/LocalDirReader.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/ReplaceFile.h"
#include "foundation/WrittenFileSystems.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

int gReads = 0;
int gFailuresLeft = 0;  // reads to fail before reading for real; -1: fail them all
std::uint64_t gTick = 0, gTickStep = 0;

ssize_t CountingRead(int Fd, void* Buffer, size_t Count, off_t Offset) {
  ++gReads;
  if (gFailuresLeft != 0) {
    if (gFailuresLeft > 0) --gFailuresLeft;
    errno = EIO;
    return -1;
  }
  return pread(Fd, Buffer, Count, Offset);
}

std::uint64_t SteppingTicks() {
  const std::uint64_t now = gTick;
  gTick += gTickStep;
  return now;
}

class RecordingPanel : public TPanel {
 public:
  QString Text = QStringLiteral("Copying");
  int Repaints = 0;
  QString Caption() const override { return Text; }
  void SetCaption(const QString& Value) override { Text = Value; }
  void Repaint() override { ++Repaints; }
};

class LocalFileCopyTest : public testing::Test {
 protected:
  void SetUp() override {
    gReads = 0;
    gFailuresLeft = 0;
    SetCopyReadFuncForTests(&CountingRead);
    Space.SetProgressBarScaling(1.0);
  }
  void TearDown() override {
    SetCopyReadFuncForTests(nullptr);
    SetCopyTickSourceForTests(nullptr);
  }
  bool Copy(const QByteArray& From, const QByteArray& To, bool bFailIfExists, std::int64_t& Size,
            DWORD Attributes = FILE_ATTRIBUTE_ARCHIVE) {
    return CopyLocalFile(&Space, Dir / From, Dir / To, bFailIfExists, SampleTime(9), Size, Attributes);
  }
  // Every name in the folder that is not one of Expected must be a leftover temporary file.
  void ExpectOnly(std::vector<QByteArray> Expected, bool LeftoversAllowed = false) {
    std::sort(Expected.begin(), Expected.end());
    std::vector<QByteArray> names;
    for (const QByteArray& name : NamesIn(Dir.Path())) {
      if (LeftoversAllowed && name.startsWith(".~forvik-") && name.endsWith(".tmp")) continue;
      names.push_back(name);
    }
    EXPECT_EQ(names, Expected);
  }

  TTestDir Dir;
  TFileSpaceWin Space;
  const ScopedEnv Offscreen{"QT_QPA_PLATFORM", "offscreen"};
};

}  // namespace

TEST_F(LocalFileCopyTest, EmptySourceTakesOneReadAndOneProgressUnit) {
  ASSERT_TRUE(WriteBytes(Dir / "empty", ""));
  int units = 0;
  Space.SetProgressBar([&units](int Delta) { units += Delta; });
  std::int64_t size = 0;
  ASSERT_TRUE(Copy("empty", "copy", true, size));
  EXPECT_EQ(gReads, 1);
  EXPECT_EQ(units, 1);
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(Exists(Dir / "copy"));
  EXPECT_EQ(LastWrite(Dir / "copy"), SampleTime(9));
  ExpectOnly({"copy", "empty"});
}

TEST_F(LocalFileCopyTest, ReadsUntilAShortReadAndReturnsTheLengthFound) {
  const struct {
    std::int64_t Real, Listed;
    int Reads;
  } cases[] = {
      {1000, 1000, 1},      // one read of size + 1 meets the end
      {262144, 262144, 2},  // exactly one chunk: the end needs a read of 0 bytes
      {524288, 524288, 3},
      {262145, 262145, 2},
      {1000, 10, 2},  // grew since it was listed: copied whole
      {10, 1000, 1},  // shrank: copied as it is now
  };
  int seed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Real);
    SCOPED_TRACE(c.Listed);
    const QByteArray contents = Pattern(c.Real, ++seed);
    ASSERT_TRUE(WriteBytes(Dir / "source", contents));
    gReads = 0;
    std::int64_t size = c.Listed;
    ASSERT_TRUE(Copy("source", "copy", false, size));
    EXPECT_EQ(size, c.Real);
    EXPECT_EQ(gReads, c.Reads);
    EXPECT_EQ(ReadBytes(Dir / "copy"), contents);
  }
}

TEST_F(LocalFileCopyTest, ASourceWrittenToDuringTheCopyFailsItAndTheTargetKeepsItsContents) {
  // The source changes after the first round, through the buffer and in the kernel alike; the
  // failure says so in words.
  const struct {
    const char* Change;
    std::int64_t Size;
    std::int64_t ChangedTo;  // -1: rewritten in place at its size
  } cases[] = {
      {"grows", 600000, 700000},
      {"shrinks", 600000, 300000},
      {"is rewritten at its size", 600000, -1},
      {"grows, copied in the kernel", 1 << 20, 5 << 19},
      {"is rewritten at its size, copied in the kernel", 1 << 20, -1},
  };
  int seed = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Change);
    SetCopyReadFuncForTests(c.Size >= 262144 * 4 ? nullptr : &CountingRead);
    const QByteArray source = Dir / "source";
    const QByteArray contents = Pattern(std::max<std::int64_t>(c.Size, c.ChangedTo), ++seed);
    ASSERT_TRUE(WriteBytes(source, contents.left(c.Size)));
    ASSERT_TRUE(WriteBytes(Dir / "copy", "old contents"));
    bool changed = false;
    Space.SetProgressBar([&](int) {
      if (changed) return;
      changed = true;
      if (c.ChangedTo > c.Size) {
        ASSERT_TRUE(WriteBytes(source, contents));
      } else if (c.ChangedTo >= 0) {
        ASSERT_EQ(truncate(source.constData(), c.ChangedTo), 0);
      } else {
        // Same size, other first and last bytes: only the times tell.
        QByteArray rewritten = contents.left(c.Size);
        const qsizetype last = qsizetype(c.Size - 1);
        rewritten[0] = char(~rewritten[0]);
        rewritten[last] = char(~rewritten[last]);
        const int fd = open(source.constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, rewritten.constData(), size_t(c.Size), 0), c.Size);
        close(fd);
      }
    });
    std::int64_t size = c.Size;
    EXPECT_FALSE(Copy("source", "copy", false, size));
    NoteSystemFailure(errno);
    EXPECT_EQ(FailureCause(), QStringLiteral("changed since the comparison"));
    EXPECT_TRUE(changed);
    EXPECT_EQ(ReadBytes(Dir / "copy"), "old contents");
    ExpectOnly({"copy", "source"});

    // Copied again once it holds still, it arrives whole.
    Space.SetProgressBar(nullptr);
    size = c.Size;
    ASSERT_TRUE(Copy("source", "copy", false, size));
    EXPECT_EQ(ReadBytes(Dir / "copy"), ReadBytes(source));
  }
}

TEST_F(LocalFileCopyTest, RefusedCopiesLeaveEverythingAsItWas) {
  // Also when running as root: these are explicit checks, not permission errors.
  ASSERT_TRUE(WriteBytes(Dir / "source", "new contents"));
  ASSERT_TRUE(WriteBytes(Dir / "readonly", "old"));
  chmod((Dir / "readonly").constData(), 0444);
  ASSERT_TRUE(WriteBytes(Dir / "existing", "old"));
  ASSERT_EQ(link((Dir / "source").constData(), (Dir / "hardlink").constData()), 0);
  MakeDirs(Dir / "folder");
  symlink(".", (Dir / "same").constData());
  ASSERT_EQ(mkfifo((Dir / "fifo").constData(), 0644), 0);
  SetLastWrite(Dir / "existing", SampleTime(1));
  const struct {
    const char* Why;
    QByteArray From, To;
    bool FailIfExists;
  } cases[] = {
      {"read-only target", "source", "readonly", false},
      {"the source under a second name (hard link)", "source", "hardlink", false},
      {"the source through a linked folder", "source", "same/source", false},
      {"a folder", "source", "folder", false},
      {"fail-if-exists", "source", "existing", true},
      {"a FIFO as source (must not hang)", "fifo", "copy", false},
      {"a missing source", "missing", "copy", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    std::int64_t size = 12;
    EXPECT_FALSE(Copy(c.From, c.To, c.FailIfExists, size));
  }
  EXPECT_EQ(ReadBytes(Dir / "readonly"), "old");
  EXPECT_EQ(ReadBytes(Dir / "existing"), "old");
  EXPECT_EQ(LastWrite(Dir / "existing"), SampleTime(1));
  EXPECT_EQ(ReadBytes(Dir / "source"), "new contents");
  ExpectOnly({"existing", "fifo", "folder", "hardlink", "readonly", "same", "source"});
}

TEST_F(LocalFileCopyTest, FailedOrStoppedCopyLeavesTheTargetAsItWas) {
  const QByteArray contents = Pattern(600000, 4);
  ASSERT_TRUE(WriteBytes(Dir / "source", contents));
  const struct {
    const char* How;
    bool Stop;
    int FailingReads;
  } ways[] = {{"stopped after the first chunk", true, 0}, {"reads failing for good (no display)", false, -1}};
  for (const auto& way : ways) {
    for (const bool targetExists : {false, true}) {
      SCOPED_TRACE(way.How);
      SCOPED_TRACE(targetExists ? "over an existing target" : "to a new target");
      if (targetExists) {
        ASSERT_TRUE(WriteBytes(Dir / "target", "old"));
        SetLastWrite(Dir / "target", SampleTime(1));
      }
      gFailuresLeft = way.FailingReads;
      Space.SetProgressBar([&](int) {
        if (way.Stop) Space.InterruptCurrentAction();
      });
      std::int64_t size = contents.size();
      EXPECT_FALSE(Copy("source", "target", false, size));
      Space.InterruptHandled();
      if (targetExists) {
        EXPECT_EQ(ReadBytes(Dir / "target"), "old");
        EXPECT_EQ(LastWrite(Dir / "target"), SampleTime(1));
        ExpectOnly({"source", "target"});
        unlink((Dir / "target").constData());
      } else {
        ExpectOnly({"source"});
      }
    }
  }
}

TEST_F(LocalFileCopyTest, ReadsThatFailForAWhileAreRetried) {
  const QByteArray contents = Pattern(300000, 5);
  ASSERT_TRUE(WriteBytes(Dir / "source", contents));
  gFailuresLeft = 3;
  int units = 0;
  Space.SetProgressBar([&units](int Delta) { units += Delta; });
  std::int64_t size = contents.size();
  ASSERT_TRUE(Copy("source", "copy", true, size));
  EXPECT_EQ(ReadBytes(Dir / "copy"), contents);
  EXPECT_EQ(units, contents.size() + 1) << "failed reads count no bytes";
}

// A target that appears while a new one is written: fail-if-exists never replaces it; without
// it the whole copy takes its place.
TEST_F(LocalFileCopyTest, TargetAppearingDuringTheCopyIsReplacedOnlyWithoutFailIfExists) {
  ASSERT_TRUE(WriteBytes(Dir / "source", Pattern(600000, 6)));
  const QByteArray target = Dir / "target";
  Space.SetProgressBar([&](int) {
    if (!Exists(target)) {
      ASSERT_TRUE(WriteBytes(target, "intruder"));
    }
  });
  for (const bool failIfExists : {true, false}) {
    SCOPED_TRACE(failIfExists ? "fail if exists" : "replace");
    unlink(target.constData());
    std::int64_t size = 600000;
    EXPECT_EQ(Copy("source", "target", failIfExists, size), !failIfExists);
    EXPECT_EQ(ReadBytes(target), failIfExists ? QByteArray("intruder") : Pattern(600000, 6));
    ExpectOnly({"source", "target"});
  }
}

TEST_F(LocalFileCopyTest, TargetTakesTheSourceModeAndReplacesALinkWithoutWritingThroughIt) {
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_TRUE(WriteBytes(Dir / "source", "run me"));
  chmod((Dir / "source").constData(), 0750);
  ASSERT_TRUE(WriteBytes(Dir / "outside", "elsewhere"));
  symlink("outside", (Dir / "link").constData());
  const struct {
    const char* Target;
    DWORD Attributes;
    mode_t Mode;
  } cases[] = {{"plain", FILE_ATTRIBUTE_ARCHIVE, 0750}, {"readonly", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0550},
               {"link", FILE_ATTRIBUTE_ARCHIVE, 0750}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Target);
    std::int64_t size = 6;
    ASSERT_TRUE(Copy("source", c.Target, false, size, c.Attributes));
    struct stat st{};
    ASSERT_EQ(lstat((Dir / c.Target).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, c.Mode & ~mask);
  }
  EXPECT_EQ(ReadBytes(Dir / "outside"), "elsewhere");
}

TEST_F(LocalFileCopyTest, FullDiskDuringACopyLeavesNothingBehind) {
  // A file-size limit with SIGXFSZ ignored makes writes fail with EFBIG, as a full disk does.
  ASSERT_TRUE(WriteBytes(Dir / "source", Pattern(1 << 20, 7)));
  for (const bool targetExists : {false, true}) {
    SCOPED_TRACE(targetExists ? "over an existing target" : "to a new target");
    if (targetExists) {
      ASSERT_TRUE(WriteBytes(Dir / "target", "old"));
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{100000, 100000};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);
      std::int64_t size = 1 << 20;
      _exit(CopyLocalFile(nullptr, Dir / "source", Dir / "target", false, SampleTime(), size, 0x20) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy must report failure";
    if (targetExists) {
      EXPECT_EQ(ReadBytes(Dir / "target"), "old");
    }
    ExpectOnly(targetExists ? std::vector<QByteArray>{"source", "target"} : std::vector<QByteArray>{"source"});
  }
}

TEST_F(LocalFileCopyTest, CopyKilledMidwayLeavesNothingUnderTheRealName) {
  ASSERT_TRUE(WriteBytes(Dir / "source", Pattern(4 << 20, 8)));
  for (const bool targetExists : {false, true}) {
    SCOPED_TRACE(targetExists ? "over an existing target" : "to a new target");
    if (targetExists) {
      ASSERT_TRUE(WriteBytes(Dir / "target", "old"));
    }
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      TFileSpaceWin space;
      space.SetProgressBarScaling(1.0);
      space.SetProgressBar([&](int) {
        const char written = 1;  // the first chunk is in the temporary file: tell the parent, then wait
        if (write(pipeFds[1], &written, 1) == 1) pause();
      });
      std::int64_t size = 4 << 20;
      CopyLocalFile(&space, Dir / "source", Dir / "target", false, SampleTime(), size, 0x20);
      _exit(0);
    }
    close(pipeFds[1]);
    char signal = 0;
    ASSERT_EQ(read(pipeFds[0], &signal, 1), 1);
    close(pipeFds[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    if (targetExists) {
      EXPECT_EQ(ReadBytes(Dir / "target"), "old");
    }
    // Only a hidden temporary file may stay behind, and no listing shows it; a new target was
    // written to a file without a name, which goes with the process.
    ExpectOnly(targetExists ? std::vector<QByteArray>{"source", "target"} : std::vector<QByteArray>{"source"}, true);
    EXPECT_EQ(NamesIn(Dir.Path()).size(), targetExists ? 3u : 1u);
    std::vector<WIN32_FIND_DATAW> listed;
    ASSERT_TRUE(ReadLocalDirectory(Dir.Path(), TFolderPlace::Root, listed, [](const QString&) {}));
    EXPECT_EQ(listed.size(), targetExists ? 4u : 3u) << "., .., source and the target";

    // The next command's first copy into the folder removes it.
    int error = 0;
    ASSERT_TRUE(SyncWrittenFileSystems(error));
    ASSERT_TRUE(WriteBytes(Dir / "other", "x"));
    std::int64_t size = 1;
    ASSERT_TRUE(Copy("other", "other-copy", true, size));
    ExpectOnly(targetExists ? std::vector<QByteArray>{"other", "other-copy", "source", "target"}
                            : std::vector<QByteArray>{"other", "other-copy", "source"});
    for (const char* name : {"other", "other-copy"}) unlink((Dir / name).constData());
  }
}

// Refuses, in this process, every link of a file by its handle (linkat with AT_EMPTY_PATH) as
// a kernel does for a process without CAP_DAC_READ_SEARCH: errno ENOENT.
bool RefuseLinksByHandle() {
  const sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, AT_EMPTY_PATH, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{sizeof filter / sizeof filter[0], const_cast<sock_filter*>(filter)};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where a file cannot be linked by its handle, new files are linked through /proc instead and
// arrive whole under their names.
TEST_F(LocalFileCopyTest, ANewFileArrivesAlsoWhereItCannotBeLinkedByItsHandle) {
  ASSERT_TRUE(WriteBytes(Dir / "source", Pattern(5000, 3)));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!RefuseLinksByHandle()) _exit(2);
    for (const char* target : {"a", "b"}) {
      std::int64_t size = 5000;
      if (!CopyLocalFile(nullptr, Dir / "source", Dir / target, true, SampleTime(9), size, 0x20)) _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "this kernel takes no system call filter";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (const char* target : {"a", "b"}) EXPECT_EQ(ReadBytes(Dir / target), Pattern(5000, 3)) << target;
  ExpectOnly({"a", "b", "source"});
}

TEST_F(LocalFileCopyTest, EachCopyNotesItsFileSystemForOneFlushAtTheEndOfTheCommand) {
  int error = 0;
  ASSERT_TRUE(SyncWrittenFileSystems(error));
  ASSERT_EQ(WrittenFileSystemCount(), 0);
  ASSERT_TRUE(WriteBytes(Dir / "source", Pattern(5000)));
  for (const char* target : {"a", "b", "sub/c"}) {
    MakeDirs(Dir / "sub");
    std::int64_t size = 5000;
    ASSERT_TRUE(Copy("source", target, true, size));
  }
  EXPECT_EQ(WrittenFileSystemCount(), 1) << "one file system, however many files and folders";
  EXPECT_TRUE(SyncWrittenFileSystems(error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(WrittenFileSystemCount(), 0);
}

TEST_F(LocalFileCopyTest, AReplacedFileKeepsItsModeOwnerAndGroupAndANewFileTakesTheSourceModeLessTheUmask) {
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_TRUE(WriteBytes(Dir / "source", "new contents"));
  ASSERT_EQ(chmod((Dir / "source").constData(), 0755), 0);
  const bool root = geteuid() == 0;
  if (!root) std::printf("not root: the owner and group of a replaced file are not checked\n");
  const struct {
    const char* Why;
    mode_t OldMode;  // 0: no target yet
    DWORD Attributes;
    mode_t Mode;
  } cases[] = {
      {"replaces a file", 0604, FILE_ATTRIBUTE_ARCHIVE, 0604},
      {"replaces a file by a read-only one", 0664, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0444},
      {"makes a new file", 0, FILE_ATTRIBUTE_ARCHIVE, 0755 & ~mask},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    const QByteArray target = Dir / "target";
    unlink(target.constData());
    if (c.OldMode) {
      ASSERT_TRUE(WriteBytes(target, "old"));
      ASSERT_EQ(chmod(target.constData(), c.OldMode), 0);
      if (root) {
        ASSERT_EQ(chown(target.constData(), 4321, 4322), 0);
      }
    }
    std::int64_t size = 12;
    ASSERT_TRUE(Copy("source", "target", false, size, c.Attributes));
    struct stat st{};
    ASSERT_EQ(stat(target.constData(), &st), 0);
    EXPECT_EQ(ReadBytes(target), "new contents");
    EXPECT_EQ(st.st_mode & 07777, c.Mode);
    if (root && c.OldMode) {
      EXPECT_EQ(st.st_uid, 4321u);
      EXPECT_EQ(st.st_gid, 4322u);
    } else {
      EXPECT_EQ(st.st_uid, geteuid());
    }
    chmod(target.constData(), 0644);
  }
}

// A file with an ACL entry of its own (as `setfacl -m u:daemon:r--` gives it) keeps it, with its
// mode, when a copy or a file of Forvik's own replaces it; a copy kept of it (a backup) has it too.
TEST_F(LocalFileCopyTest, AReplacedFileKeepsItsOwnAclEntries) {
  constexpr unsigned kDaemon = 1;
  ASSERT_TRUE(WriteBytes(Dir / "source", "new contents"));
  const QByteArray target = Dir / "target";
  const struct {
    const char* Why;
    std::function<bool()> Step;
    QByteArray Checked;
    QByteArray Contents;
  } cases[] = {
      {"a copy replaces it",
       [&] {
         std::int64_t size = 12;
         return CopyLocalFile(&Space, Dir / "source", target, false, SampleTime(9), size, FILE_ATTRIBUTE_ARCHIVE);
       },
       target, "new contents"},
      {"a file of Forvik's own replaces it",
       [&] {
         ReplaceFileWith(QString::fromLocal8Bit(target), "new contents");
         return true;
       },
       target, "new contents"},
      {"a copy is kept of it", [&] { return KeepLocalCopy(target, Dir / "backup", true); }, Dir / "backup", "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    unlink(target.constData());
    ASSERT_TRUE(WriteBytes(target, "old"));
    ASSERT_EQ(chmod(target.constData(), 0640), 0);
    if (!AddUserAclEntry(target, kDaemon, 4)) {
      ASSERT_EQ(errno, EOPNOTSUPP) << strerror(errno);
      GTEST_SKIP() << "the test folder's file system has no ACLs";
    }
    ASSERT_TRUE(c.Step());
    EXPECT_EQ(ReadBytes(c.Checked), c.Contents);
    EXPECT_EQ(UserAclEntry(c.Checked, kDaemon), 4);
    struct stat st{};
    ASSERT_EQ(stat(c.Checked.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

// Files made one after another in a folder, where the folder's default ACL may give a new file
// less than it is made with: each keeps what the folder gives, as a file cp makes there would.
TEST_F(LocalFileCopyTest, NewFilesTakeWhatTheirFolderGives) {
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_TRUE(WriteBytes(Dir / "source", "contents"));
  ASSERT_EQ(chmod((Dir / "source").constData(), 0664), 0);
  ASSERT_EQ(mkdir((Dir / "plain").constData(), 0755), 0);
  ASSERT_EQ(mkdir((Dir / "narrow").constData(), 0755), 0);
  // A default ACL that leaves a new file its owner's bits alone: the folder gives 0700 at most.
  if (!SetDefaultAcl(Dir / "narrow", 7, 0, 0)) GTEST_SKIP() << "no ACLs here";
  const struct {
    const char* Folder;
    DWORD Attributes;
    mode_t Mode;
  } cases[] = {
      {"plain", FILE_ATTRIBUTE_ARCHIVE, 0664 & ~mask},
      {"plain", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0444 & ~mask},
      {"narrow", FILE_ATTRIBUTE_ARCHIVE, 0600},
      {"narrow", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0400},
  };
  const TFolderHandleScope folders;
  for (const auto& c : cases) {
    for (const char* name : {"/first", "/second", "/third"}) {
      const QByteArray target = Dir / (QByteArray(c.Folder) + name + QByteArray::number(c.Attributes));
      SCOPED_TRACE(target.toStdString());
      std::int64_t size = 8;
      ASSERT_TRUE(CopyLocalFile(nullptr, Dir / "source", target, true, SampleTime(9), size, c.Attributes, nullptr,
                                {Dir.Path(), Dir.Path()}));
      struct stat st{};
      ASSERT_EQ(stat(target.constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.Mode);
      EXPECT_EQ(ReadBytes(target), "contents");
    }
  }
}

TEST_F(LocalFileCopyTest, FilesCopiedInTheKernelArriveWhole) {
  SetCopyReadFuncForTests(nullptr);  // the kernel's copy needs the real reads
  const struct {
    const char* Why;
    std::int64_t Size, Listed;
  } cases[] = {
      {"one byte", 1, 1},
      {"less than a chunk", 1000, 1000},
      {"exactly one chunk", 262144, 262144},
      {"chunks and a rest", 4 * 262144 + 17, 4 * 262144 + 17},
      {"grown since the listing", 3 << 20, 1 << 20},
      {"shrunk since the listing", 300000, 1 << 20},
  };
  int seed = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    const QByteArray contents = Pattern(c.Size, ++seed);
    ASSERT_TRUE(WriteBytes(Dir / "source", contents));
    std::int64_t size = c.Listed;
    ASSERT_TRUE(Copy("source", "copy", false, size));
    EXPECT_EQ(size, c.Size);
    EXPECT_EQ(ReadBytes(Dir / "copy"), contents);
  }
  ExpectOnly({"copy", "source"});
}

// A file whose size its file system does not tell (0, as in /proc) is read until its end.
TEST_F(LocalFileCopyTest, AFileThatTellsNoSizeIsReadUntilItsEnd) {
  SetCopyReadFuncForTests(nullptr);
  ASSERT_EQ(symlink("/proc/self/status", (Dir / "source").constData()), 0);
  std::int64_t size = 0;
  ASSERT_TRUE(Copy("source", "copy", false, size));
  const QByteArray copied = ReadBytes(Dir / "copy");
  EXPECT_TRUE(copied.startsWith("Name:")) << copied.left(40).toStdString();
  EXPECT_EQ(size, copied.size());
}

TEST_F(LocalFileCopyTest, ShowsTheTransferSpeedAndKeepsTheLastFigure) {
  const struct {
    std::int64_t Size;
    std::uint64_t Step;
    const char* Caption;
  } cases[] = {
      // Rounds end at 1500, 3000, 4500 ms: 600000 bytes / 4500 ms.
      {600000, 1500, "Copying (133 KB/sec)"},
      // 8 MiB in 32 chunks and a last empty read, 100 ms each: shown at 1100, 2200, 3300 ms.
      {8 << 20, 100, "Copying (2 MB/sec)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Caption);
    ASSERT_TRUE(WriteBytes(Dir / "source", Pattern(c.Size)));
    RecordingPanel panel;
    Space.SetStatusPanel(&panel);
    gTick = 0;
    gTickStep = c.Step;
    SetCopyTickSourceForTests(&SteppingTicks);
    std::int64_t size = c.Size;
    ASSERT_TRUE(Copy("source", "copy", false, size));
    EXPECT_EQ(panel.Text, QLatin1String(c.Caption));
    EXPECT_GT(panel.Repaints, 0);
    Space.SetStatusPanel(nullptr);
  }
}

// A kept copy leaves the file where it is and gives the copy the file's bytes, time and mode,
// whatever the umask: as a second name on one file system, as a copy across file systems (here
// /dev/shm, where it is one of its own), as a copy of a read-only file (whose protection a later
// replace overrides) and as a copy that replaces when asked. Without that, an existing name is
// never replaced.
TEST_F(LocalFileCopyTest, AKeptCopyLeavesTheFileInPlaceWithItsBytesTimeAndMode) {
  struct stat here{}, shm{};
  const bool otherFileSystem = stat(Dir.Path().constData(), &here) == 0 && stat("/dev/shm", &shm) == 0 &&
                               here.st_dev != shm.st_dev && access("/dev/shm", W_OK) == 0;
  char shmTemplate[] = "/dev/shm/forvik-keep-XXXXXX";
  const QByteArray shmDir = otherFileSystem && mkdtemp(shmTemplate) ? QByteArray(shmTemplate) : QByteArray();
  const struct {
    const char* What;
    QByteArray Folder;
    bool Replace;
    bool SameFile;
    mode_t Mode;
  } cases[] = {
      {"one file system: a second name", Dir.Path(), false, true, 0640},
      {"another file system: a copy", shmDir, false, false, 0604},
      {"read-only: a copy", Dir.Path(), false, false, 0444},
      {"replacing: a copy", Dir.Path(), true, false, 0664},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Folder.isEmpty()) {
      ADD_FAILURE() << "no second file system at /dev/shm to copy to";
      continue;
    }
    const QByteArray file = Dir / QByteArray::number(++n);
    const QByteArray copy = c.Folder + "/copy" + QByteArray::number(n);
    ASSERT_TRUE(WriteBytes(file, "kept bytes"));
    SetLastWrite(file, SampleTime(3));
    ASSERT_EQ(chmod(file.constData(), c.Mode), 0);
    if (c.Replace) {
      ASSERT_TRUE(WriteBytes(copy, "earlier"));
    }
    const mode_t mask = umask(077);
    const bool kept = KeepLocalCopy(file, copy, c.Replace);
    umask(mask);
    ASSERT_TRUE(kept) << strerror(errno);
    EXPECT_EQ(ReadBytes(file), "kept bytes");
    EXPECT_EQ(ReadBytes(copy), "kept bytes");
    EXPECT_EQ(LastWrite(copy).ticks(), LastWrite(file).ticks());
    struct stat a{}, b{};
    ASSERT_EQ(stat(file.constData(), &a), 0);
    ASSERT_EQ(stat(copy.constData(), &b), 0);
    EXPECT_EQ(a.st_ino == b.st_ino && a.st_dev == b.st_dev, c.SameFile);
    EXPECT_EQ(b.st_mode & 07777, c.Mode);
    // Once the name is taken, nothing is replaced without bReplace.
    const QByteArray other = Dir / ("other" + QByteArray::number(n));
    ASSERT_TRUE(WriteBytes(other, "other bytes"));
    EXPECT_FALSE(KeepLocalCopy(other, copy, false));
    EXPECT_EQ(ReadBytes(copy), "kept bytes");
  }
  if (!shmDir.isEmpty()) RemoveTree(shmDir);
}

// Two copies write into one folder while a clean-up of leftovers runs there again and again:
// every copy arrives whole, the killed copy's leftover goes, a user's file with a like name stays.
TEST_F(LocalFileCopyTest, TwoCopiesIntoOneFolderAndALeftoverCleanUpAtOnceLoseNoFile) {
  SetCopyReadFuncForTests(nullptr);
  constexpr int Files = 150;
  MakeDirs(Dir / "into");
  ASSERT_TRUE(WriteBytes(Dir / "into/.~forvik-notes.tmp", "a user's notes"));
  QByteArray leftover;
  const int killed = CreateForvikTempFile(AT_FDCWD, Dir / "into/", leftover);
  ASSERT_GE(killed, 0);
  close(killed);
  for (const char* writer : {"a", "b"})
    for (int i = 0; i < Files; ++i)
      ASSERT_TRUE(WriteBytes(Dir / "from/" + writer + QByteArray::number(i), Pattern(1000 + i * 37, i)));
  std::atomic<int> running{2};
  std::atomic<int> failed{0};
  const auto copyAll = [&](const QByteArray& Writer) {
    for (int i = 0; i < Files; ++i) {
      const QByteArray name = Writer + QByteArray::number(i);
      std::int64_t size = 1000 + i * 37;
      if (!CopyLocalFile(nullptr, Dir / "from/" + name, Dir / "into/" + name, false, SampleTime(1), size, 0x20))
        ++failed;
    }
    --running;
  };
  std::thread a(copyAll, QByteArray("a")), b(copyAll, QByteArray("b"));
  while (running.load() > 0) RemoveLeftoverTempFiles(Dir / "into");
  a.join();
  b.join();
  EXPECT_EQ(failed.load(), 0);
  std::vector<QByteArray> expected{".~forvik-notes.tmp"};
  for (const char* writer : {"a", "b"})
    for (int i = 0; i < Files; ++i) {
      const QByteArray name = writer + QByteArray::number(i);
      expected.push_back(name);
      EXPECT_EQ(ReadBytes(Dir / "into/" + name), Pattern(1000 + i * 37, i)) << name.constData();
    }
  std::sort(expected.begin(), expected.end());
  RemoveLeftoverTempFiles(Dir / "into");  // the leftover, should no copy have met it first
  EXPECT_EQ(NamesIn(Dir / "into"), expected);
}

// A copy given its files' rows goes ahead only while the source and the target are as the rows
// show them, to the 100 ns: otherwise it fails as changed since the comparison and the target
// keeps what it holds. A copy that goes ahead gives the target the source's time as read, to the
// nanosecond.
TEST_F(LocalFileCopyTest, ACopyGoesAheadOnlyWhileItsFilesAreAsTheirRowsShowThem) {
  using K = TListedFile::TKind;
  const timespec sourceTime{1600000000, 123456789};  // FILETIME keeps 1234567 of it
  const FILETIME listedSource = UnixTimeToFileTime(sourceTime.tv_sec, sourceTime.tv_nsec);
  const FILETIME listedTarget = SampleTime(3);
  const FILETIME later = FILETIME::fromTicks(listedSource.ticks() + 1);
  const struct {
    const char* What;
    TListedFile Source, Target;
    bool TargetThere;
    bool Copied;
  } cases[] = {
      {"both as listed", {K::File, 6, listedSource}, {K::File, 3, listedTarget}, true, true},
      {"new target as listed", {K::File, 6, listedSource}, {K::Absent}, false, true},
      {"source 100 ns off", {K::File, 6, later}, {K::File, 3, listedTarget}, true, false},
      {"source of another size", {K::File, 7, listedSource}, {K::File, 3, listedTarget}, true, false},
      {"target 100 ns off", {K::File, 6, listedSource}, {K::File, 3, FILETIME::fromTicks(listedTarget.ticks() + 1)}, true,
       false},
      {"target of another size", {K::File, 6, listedSource}, {K::File, 4, listedTarget}, true, false},
      {"target appeared", {K::File, 6, listedSource}, {K::Absent}, true, false},
      {"target gone", {K::File, 6, listedSource}, {K::File, 3, listedTarget}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_TRUE(WriteBytes(Dir / "source", "source"));
    const timespec times[2] = {sourceTime, sourceTime};
    ASSERT_EQ(utimensat(AT_FDCWD, (Dir / "source").constData(), times, 0), 0);
    unlink((Dir / "target").constData());
    if (c.TargetThere) {
      ASSERT_TRUE(WriteBytes(Dir / "target", "old"));
      SetLastWrite(Dir / "target", listedTarget);
    }
    std::int64_t size = 6;
    ClearFailureCause();
    const bool copied = CopyLocalFile(&Space, Dir / "source", Dir / "target", false, SampleTime(9), size,
                                      FILE_ATTRIBUTE_ARCHIVE, nullptr, {}, {c.Source, c.Target});
    EXPECT_EQ(copied, c.Copied);
    if (!c.Copied) {
      NoteSystemFailure(errno);
      EXPECT_EQ(FailureCause(), QStringLiteral("changed since the comparison"));
      EXPECT_EQ(Exists(Dir / "target"), c.TargetThere);
      if (c.TargetThere) {
        EXPECT_EQ(ReadBytes(Dir / "target"), "old");
      }
      continue;
    }
    EXPECT_EQ(ReadBytes(Dir / "target"), "source");
    struct stat st{};
    ASSERT_EQ(stat((Dir / "target").constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, sourceTime.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, sourceTime.tv_nsec);
  }
}
