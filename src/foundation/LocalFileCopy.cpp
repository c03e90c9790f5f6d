#include "foundation/LocalFileCopy.h"

#include "foundation/FailureCause.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FileOwnership.h"
#include "foundation/FileSpace.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/LocalPathAt.h"
#include "foundation/SideFolderAt.h"
#include "foundation/StopSignal.h"
#include "foundation/WrittenFileSystems.h"


#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t kMaxChunk = 262144;
constexpr int kMaxFailedReadsWithoutDisplay = 10;
constexpr std::int64_t kSpeedInMegabytesFrom = 2097152;

TCopyReadFunc gReadFunc = nullptr;
std::uint64_t (*gTicks)() = nullptr;

std::uint64_t Ticks() {
  if (gTicks) return gTicks();
  return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
}

ssize_t ReadAt(int Fd, void* Buffer, size_t Count, off_t Offset) {
  return gReadFunc ? gReadFunc(Fd, Buffer, Count, Offset) : pread(Fd, Buffer, Count, Offset);
}

bool WriteAllAt(int Fd, const char* Data, std::int64_t Count, off_t Offset) {
  while (Count > 0) {
    const ssize_t n = pwrite(Fd, Data, size_t(Count), Offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    Data += n;
    Count -= n;
    Offset += n;
  }
  return true;
}

// The first copy of a command into the folder removes the leftovers there.
void PrepareCopyIntoFolder(const TSideFolderAt& Folder) {
  if (FirstCopyIntoFolder(Folder.FolderKey().Value())) RemoveLeftoverTempFilesAt(Folder.Dir());
}

// renameat2 without replacing; where the file system lacks the flag, a hard link (which never
// replaces either) for files, else a test just before a plain rename.
bool RenameNoReplace(int OldDir, const char* OldName, int NewDir, const char* NewName) {
  if (renameat2(OldDir, OldName, NewDir, NewName, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  struct stat st{};
  if (fstatat(OldDir, OldName, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    if (linkat(OldDir, OldName, NewDir, NewName, 0) == 0) {
      unlinkat(OldDir, OldName, 0);
      return true;
    }
    if (errno == EEXIST) return false;
  }
  if (fstatat(NewDir, NewName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(OldDir, OldName, NewDir, NewName) == 0;
}

// One copy. Every way out but the final rename leaves the target alone and removes the
// temporary file (the destructor).
class TChunkedCopy {
 public:
  TChunkedCopy(TFileSpace* Space, bool bFailIfExists, const FILETIME& LastWriteTime, DWORD Attributes,
               const TListedPair& Listed)
      : FSpace(Space),
        FFailIfExists(bFailIfExists),
        FLastWriteTime(LastWriteTime),
        FAttributes(Attributes),
        FListed(Listed) {}
  TChunkedCopy(const TChunkedCopy&) = delete;
  TChunkedCopy& operator=(const TChunkedCopy&) = delete;
  ~TChunkedCopy() {
    const int error = errno;  // the cause of a failure, for the caller
    if (FSource >= 0) close(FSource);
    if (!FTempName.isEmpty()) unlinkat(FTarget.Dir(), FTempName.constData(), 0);
    // After the unlink: the lock guards the name until it is gone. A file without a name goes.
    if (FTemp >= 0) close(FTemp);
    errno = error;
  }

  void StopWhen(const std::atomic<bool>* Stopped) { FStopped = Stopped; }
  // The target takes the source's own mode, owner and group, whatever it replaces.
  void KeepAsItIs() { FAsItIs = true; }

  bool Run(const QByteArray& Source, const QByteArray& Target, const TLocalRoots& Roots, std::int64_t& Size) {
    // The moves are read once, as the target opens; the source's folders are asked after it.
    return (OpenSource(Source, Roots.Source) && OpenTarget(Target, Roots.Target) && FSourceFolder.NoneMovedOnTheWay() &&
            CreateTemp() && CopyData(Size) && SourceUnchanged(Source) && Finish()) ||
           FTarget.Failed();
  }

 private:
  bool OpenSource(const QByteArray& Source, const QByteArray& Root) {
    if (!FSourceFolder.OpenLeavingMovesUnread(Root, Source)) return false;
    // O_NONBLOCK: a FIFO must not hang the open; it is refused below. A link to a file is read
    // as the file it is listed as.
    FSource = openat(FSourceFolder.Dir(), FSourceFolder.Name(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return FSource >= 0 && fstat(FSource, &FSourceStat) == 0 && S_ISREG(FSourceStat.st_mode) &&
           AsListed(FListed.Source, &FSourceStat, Source);
  }

  // The file as its row showed it, else logged and failed (RowPromise.h).
  bool AsListed(const TListedFile& Listed, const struct stat* St, const QByteArray& Path) const {
    if (StillAsListed(Listed, St)) return true;
    if (FSpace) FSpace->Log(QStringLiteral("Changed since the comparison: ") + DecodeFileName(Path));
    return FailWith(ChangedSinceComparison);
  }

  bool OpenTarget(const QByteArray& Target, const QByteArray& Root) {
    if (!FTarget.Open(Root, Target)) return false;
    // A target that must not exist is looked for by the final step alone, which never replaces.
    if (FFailIfExists) {
      FTargetMissing = true;
      return true;
    }
    // The name itself, then for a link the file it leads to, which the checks judge; a link
    // that leads nowhere is replaced as a missing target.
    const auto missing = [&] {
      FTargetMissing = errno == ENOENT;
      return FTargetMissing && AsListed(FListed.Target, nullptr, Target);
    };
    struct stat named{};
    if (fstatat(FTarget.Dir(), FTarget.Name(), &named, AT_SYMLINK_NOFOLLOW) != 0) return missing();
    struct stat st = named;
    if (S_ISLNK(named.st_mode) && fstatat(FTarget.Dir(), FTarget.Name(), &st, 0) != 0) return missing();
    if (!AsListed(FListed.Target, &st, Target)) return false;
    const bool sameFile = st.st_dev == FSourceStat.st_dev && st.st_ino == FSourceStat.st_ino;
    if (S_ISDIR(st.st_mode) || sameFile || !(st.st_mode & S_IWUSR)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : sameFile ? EINVAL : EACCES;
      return false;
    }
    // A regular file under the name is replaced and hands on its owner and mode; a link is
    // replaced by a new file.
    FReplacing = S_ISREG(named.st_mode);
    FReplacedStat = named;
    return !FReplacing || ReadAccessAclAt(FTarget.Dir(), FTarget.Name(), FReplacedAcl);
  }

  // A new target is written to a file without a name where the file system offers one, which
  // no kill can leave behind; any other, to a temporary file beside it. A file that replaces no
  // regular file is made with the target's mode, which the kernel narrows as for any new file.
  bool CreateTemp() {
    PrepareCopyIntoFolder(FTarget);
    if (FTargetMissing) {
      FTemp = CreateUnnamedFile(FTarget.Dir(), TargetMode());
      if (FTemp >= 0) return true;
    }
    FTemp = CreateForvikTempFile(FTarget.Dir(), QByteArray(), FTempName, FReplacing ? 0600 : TargetMode());
    return FTemp >= 0;
  }

  // The source as it was when opened: its size, modification and change times. A source
  // written to while it was read fails the copy.
  bool SourceUnchanged(const QByteArray& Source) {
    struct stat now{};
    if (fstat(FSource, &now) != 0) return false;
    if (now.st_size == FSourceStat.st_size && SameTime(now.st_mtim, FSourceStat.st_mtim) &&
        SameTime(now.st_ctim, FSourceStat.st_ctim))
      return true;
    if (FSpace) FSpace->Log(QStringLiteral("The source changed while it was copied: ") + DecodeFileName(Source));
    return FailWith(ChangedSinceComparison);
  }

  static bool SameTime(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }

  // One round's transfer of at most Wanted bytes at Offset into the temporary file: the bytes
  // moved, or -1 when the source could not be read. In-kernel (copy_file_range) where the file
  // systems offer it, else through the buffer.
  ssize_t Transfer(std::vector<char>& Buffer, std::int64_t Wanted, std::int64_t Offset, bool& WriteFailed) {
    if (FInKernel) {
      loff_t in = Offset, out = Offset;
      const ssize_t n = copy_file_range(FSource, &in, FTemp, &out, size_t(Wanted), 0);
      if (n >= 0) return n;
      FInKernel = false;  // not offered here, or an error the buffered round tells apart
    }
    if (Buffer.size() < size_t(Wanted)) Buffer.resize(size_t(Wanted));
    const ssize_t n = ReadAt(FSource, Buffer.data(), size_t(Wanted), off_t(Offset));
    if (n > 0 && !WriteAllAt(FTemp, Buffer.data(), n, off_t(Offset))) WriteFailed = true;
    return n;
  }

  // The rounds of reading and writing; Size: the listed size in, the bytes copied out.
  bool CopyData(std::int64_t& Size) {
    // In the kernel the copy ends at the source's size as opened, and SourceUnchanged then tells
    // that the file kept it. An empty one may be a file whose size its file system does not tell
    // (as in /proc): it is read through the buffer until a short read, as the test seam's reads are.
    FInKernel = !gReadFunc && FSourceStat.st_size > 0;
    std::int64_t size = FInKernel ? std::int64_t(FSourceStat.st_size) : std::max<std::int64_t>(Size, 0);
    const std::int64_t chunk = size >= kMaxChunk ? kMaxChunk : size + 1;
    std::vector<char> buffer(FInKernel ? 0 : size_t(chunk), 0);
    TPanel* panel = FSpace ? FSpace->StatusPanel() : nullptr;
    const QString baseText = panel ? panel->Caption() : QString();
    const std::uint64_t start = Ticks();
    std::uint64_t lastDisplay = start;
    std::int64_t copied = 0;
    int failedReads = 0;
    int round = 0;
    do {
      // One byte more than what is left, so that a short read tells the end; in the kernel, what
      // is left of the size as opened.
      const bool inKernel = FInKernel;
      const std::int64_t remaining = size - copied;
      const std::int64_t wanted = inKernel ? std::min(remaining, kMaxChunk) : remaining < chunk ? remaining + 1 : kMaxChunk;
      bool writeFailed = false;
      ssize_t n = Transfer(buffer, wanted, copied, writeFailed);
      if (writeFailed) return false;
      if (n >= 0) {
        failedReads = 0;
        copied += n;
        if (inKernel && FInKernel) {
          if (n == 0) size = copied;  // shorter than as opened: SourceUnchanged fails it
        } else if (n < wanted) {
          size = copied;
        } else if (copied > size || size % chunk == 0) {
          // Longer than listed, or an exact number of chunks: read on until a short read.
          size = std::numeric_limits<std::int64_t>::max();
        }
      } else {
        n = 0;
        if (++failedReads >= kMaxFailedReadsWithoutDisplay && RunWithoutDisplay()) return false;
      }
      const std::uint64_t now = Ticks();
      if (FSpace) {
        ProcessMessages();
        FSpace->Snooze();
        if (FSpace->Interrupting()) return Stopped();
      }
      if ((FStopped && FStopped->load()) || StopSignalled()) return Stopped();
      if (panel && now - lastDisplay > 1000) {
        panel->SetCaption(baseText + SpeedText(copied, now - start));
        panel->Repaint();
        lastDisplay = now;
      }
      if (FSpace) FSpace->ReportProgress(double(n), round == 0 ? 1 : 0);
      ++round;
    } while (copied < size);
    Size = copied;
    return true;
  }

  static bool Stopped() {
    errno = ECANCELED;
    return false;
  }

  static QString SpeedText(std::int64_t Copied, std::uint64_t Milliseconds) {
    if (Copied < kSpeedInMegabytesFrom)
      return QStringLiteral(" (%1 KB/sec)").arg(std::uint64_t(Copied) / Milliseconds);
    return QStringLiteral(" (%1 MB/sec)").arg(std::uint64_t(Copied) / (Milliseconds * 1024));
  }

  // Time, owner and mode, then into place. The data reaches the disk at the end of the command
  // (WrittenFileSystems.h); the link or the rename makes the whole file appear at once.
  bool Finish() {
    // A source checked against its row gives its time as read; any other, the time given.
    const bool checked = FListed.Source.Kind != TListedFile::TKind::Unchecked;
    const timespec times[2] = {{0, UTIME_OMIT}, checked ? FSourceStat.st_mtim : FileTimeToTimespec(FLastWriteTime)};
    const struct stat* handsOn = FAsItIs ? &FSourceStat : FReplacing ? &FReplacedStat : nullptr;
    if (FAsItIs && !ReadAccessAcl(FSource, FReplacedAcl)) return false;
    if (handsOn && !TakeOwnerAndMode(FTemp, *handsOn, FReplacedAcl, TargetMode())) return false;
    if (futimens(FTemp, times) != 0) return false;
    if (FTarget.Device() != 0) NoteWrittenFileSystem(FTemp, FTarget.Device());
    else NoteWrittenFileSystem(FTemp);
    if (FTempName.isEmpty()) {
      if (LinkUnnamedFile(FTemp, FTarget.Dir(), FTarget.Name())) return CloseLinked();
      // A name that appeared meanwhile is replaced as any other, unless asked not to.
      if (errno != EEXIST || FFailIfExists || !NameUnnamedFile(FTemp, FTarget.Dir(), FTempName)) return false;
    }
    // Closed before the rename, so that a write error a network file system reports only now
    // still fails the copy; a second descriptor keeps the lock until the name is gone.
    const int temp = FTemp;
    FTemp = fcntl(temp, F_DUPFD_CLOEXEC, 0);
    if (FTemp < 0) {
      FTemp = temp;
      return false;
    }
    if (close(temp) != 0) return false;
    const bool placed = FFailIfExists
                            ? RenameNoReplace(FTarget.Dir(), FTempName.constData(), FTarget.Dir(), FTarget.Name())
                            : renameat(FTarget.Dir(), FTempName.constData(), FTarget.Dir(), FTarget.Name()) == 0;
    if (placed) FTempName.clear();
    return placed;
  }

  // A copy as it is: the source's permission bits. Else the replaced file's, or for a new file
  // the source's; then the write bits as the attributes ask.
  mode_t TargetMode() const {
    if (FAsItIs) return FSourceStat.st_mode & 0777;
    const mode_t mode = (FReplacing ? FReplacedStat.st_mode : FSourceStat.st_mode) & 0777;
    return (FAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  }

  // The file just linked under the target's name, closed: a write error reported only now takes
  // the name away again, as the target was missing.
  bool CloseLinked() {
    const int temp = FTemp;
    FTemp = -1;
    if (close(temp) == 0) return true;
    const int error = errno;
    unlinkat(FTarget.Dir(), FTarget.Name(), 0);
    errno = error;
    return false;
  }

  TFileSpace* FSpace;
  const std::atomic<bool>* FStopped = nullptr;
  bool FFailIfExists;
  FILETIME FLastWriteTime;
  DWORD FAttributes;
  TListedPair FListed;
  TSideFolderAt FSourceFolder;
  int FSource = -1;
  struct stat FSourceStat{};
  TSideFolderAt FTarget;
  int FTemp = -1;
  QByteArray FTempName;
  bool FTargetMissing = false;
  bool FAsItIs = false;
  bool FReplacing = false;
  struct stat FReplacedStat{};
  QByteArray FReplacedAcl;  // the ACL handed on with the mode: the replaced file's, or the source's as it is
  bool FInKernel = false;
};

// One copy, as it is with bAsItIs (TChunkedCopy::KeepAsItIs).
bool RunCopy(TFileSpace* Space, const QByteArray& Source, const QByteArray& Target, bool bFailIfExists,
             const FILETIME& LastWriteTime, std::int64_t& Size, DWORD Attributes, const std::atomic<bool>* Stopped,
             const TLocalRoots& Roots, bool bAsItIs, const TListedPair& Listed = {}) {
  try {
    TChunkedCopy copy(Space, bFailIfExists, LastWriteTime, Attributes, Listed);
    copy.StopWhen(Stopped);
    if (bAsItIs) copy.KeepAsItIs();
    return copy.Run(Source, Target, Roots, Size);
  } catch (const std::exception&) {
    return false;  // out of memory: the copy's destructor has removed the temporary file
  }
}

// A copy of the regular file From (as St describes it) under To, with From's time, mode and,
// where the process may set them, owner and group; it replaces a file under To only with bReplace.
bool CopyAsItIs(const QByteArray& From, const QByteArray& To, const struct stat& St, const QByteArray& Root,
                bool bReplace = false) {
  std::int64_t size = St.st_size;
  const FILETIME time = UnixTimeToFileTime(St.st_mtim.tv_sec, St.st_mtim.tv_nsec);
  return RunCopy(nullptr, From, To, !bReplace, time, size, FILE_ATTRIBUTE_ARCHIVE, nullptr, {Root, Root}, true);
}

// A new link under To that leads where the link From leads; it replaces a file under To only
// with bReplace (a temporary name, then a rename), never a directory.
bool CopyLink(const TSideFolderAt& From, const TSideFolderAt& To, bool bReplace) {
  std::vector<char> target(PATH_MAX + 1);
  const ssize_t n = readlinkat(From.Dir(), From.Name(), target.data(), target.size() - 1);
  if (n < 0) return false;
  target[std::size_t(n)] = 0;
  if (!bReplace) return symlinkat(target.data(), To.Dir(), To.Name()) == 0;
  struct stat st{};
  if (fstatat(To.Dir(), To.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  const QByteArray temp = NewForvikTempName();
  if (symlinkat(target.data(), To.Dir(), temp.constData()) != 0) return false;
  if (renameat(To.Dir(), temp.constData(), To.Dir(), To.Name()) == 0) return true;
  const int error = errno;
  unlinkat(To.Dir(), temp.constData(), 0);
  errno = error;
  return false;
}

}  // namespace

bool CopyLocalFile(TFileSpace* Space, const QByteArray& Source, const QByteArray& Target, bool bFailIfExists,
                   const FILETIME& LastWriteTime, std::int64_t& Size, DWORD Attributes,
                   const std::atomic<bool>* Stopped, const TLocalRoots& Roots, const TListedPair& Listed) {
  return RunCopy(Space, Source, Target, bFailIfExists, LastWriteTime, Size, Attributes, Stopped, Roots, false,
                 Listed);
}

bool MoveLocalNoReplace(const QByteArray& From, const QByteArray& To, const QByteArray& Root) {
  TSideFolderAt from, to;
  if (!from.Open(Root, From) || !to.Open(Root, To)) return false;
  if (RenameNoReplace(from.Dir(), from.Name(), to.Dir(), to.Name())) {
    // A folder keeps its identity under its new name.
    ForgetListedFolder(from.Key());
    to.NoteFolderMade();
    return true;
  }
  if (errno != EXDEV) return from.Failed() || to.Failed();
  struct stat st{};
  if (fstatat(from.Dir(), from.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    errno = EXDEV;
    return false;
  }
  if (!CopyAsItIs(From, To, st, Root)) return false;
  if (unlinkat(from.Dir(), from.Name(), 0) == 0) return true;
  const int saved = errno;
  unlinkat(to.Dir(), to.Name(), 0);
  errno = saved;
  return false;
}

bool KeepLocalCopy(const QByteArray& From, const QByteArray& To, bool bReplace, const QByteArray& Root,
                   const TListedFile& Listed) {
  TSideFolderAt from, to;
  if (!from.Open(Root, From) || !to.Open(Root, To)) return false;
  struct stat st{};
  if (fstatat(from.Dir(), from.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) StillAsListed(Listed, nullptr);  // a listed file gone: changed since
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    // The row showed the file the link leads to.
    struct stat led{};
    const bool leads = fstatat(from.Dir(), from.Name(), &led, 0) == 0;
    return StillAsListed(Listed, leads ? &led : nullptr) && CopyLink(from, to, bReplace);
  }
  if (!StillAsListed(Listed, &st)) return false;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  // A read-only file is copied: replacing it overrides its protection, which must not change
  // its backup.
  if (bReplace || !(st.st_mode & S_IWUSR)) return CopyAsItIs(From, To, st, Root, bReplace);
  if (linkat(from.Dir(), from.Name(), to.Dir(), to.Name(), 0) == 0) {
    const int fd = openat(to.Dir(), to.Name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      NoteWrittenFileSystem(fd);  // the new name reaches the disk with the command's flush
      close(fd);
    }
    return true;
  }
  const bool cannotLink = errno == EXDEV || errno == EPERM || errno == EMLINK || errno == EOPNOTSUPP;
  return cannotLink && CopyAsItIs(From, To, st, Root);
}

timespec FileTimeToTimespec(const FILETIME& Time) {
  const std::uint64_t ticks = Time.ticks();
  return {time_t(std::int64_t(ticks / FileTimeTicksPerSecond) - FileTimeUnixEpochSeconds),
          long(ticks % FileTimeTicksPerSecond) * 100};
}

void SetCopyReadFuncForTests(TCopyReadFunc Func) { gReadFunc = Func; }
void SetCopyTickSourceForTests(std::uint64_t (*Ticks)()) { gTicks = Ticks; }
