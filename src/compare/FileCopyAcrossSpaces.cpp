// Copying or moving one file from one side to the other, whatever the two locations are, by way
// of a local file: the source space makes the file available locally, the target space stores
// it. On a local target nothing is ever written under the target's name but a whole file: a
// temporary copy is renamed into place, and a replaced file is replaced in one rename. A local
// file that already holds what a download brought (TargetHoldsTheSame) is left as it is.

#include "compare/SideOperations.h"
#include "compare/StepFailures.h"
#include "compare/GaugeUnits.h"
#include "foundation/FailureCause.h"
#include "foundation/FileOwnership.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/LocalPathAt.h"
#include "foundation/MessageBoxes.h"
#include "foundation/RowPromise.h"
#include "foundation/SameLocalContents.h"
#include "foundation/UrlPaths.h"
#include "foundation/WrittenFileSystems.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The two sides of one copy, and the local file it goes through.
struct TCopySides {
  bool SourceIsLeft;
  bool TargetIsLeft;
  TFileSpace* SourceSpace;
  TFileSpace* TargetSpace;
  QString SourceRoot;
  QString TargetRoot;
  QString LocalName;
  QString LocalRoot;
  bool Intermediate = false;  // Source is already a local copy in the work folder
};

TCopySides SidesOf(const std::array<TSide, 2>& Sides, const QString& Source, bool bFromLeft, bool bBackup) {
  TCopySides sides{bFromLeft,
                   bBackup ? bFromLeft : !bFromLeft,
                   Sides[SideIndex(bFromLeft)].Space(),
                   nullptr,
                   Sides[SideIndex(bFromLeft)].Root,
                   QString(),
                   QString(),
                   QString()};
  sides.TargetSpace = Sides[SideIndex(sides.TargetIsLeft)].Space();
  sides.TargetRoot = Sides[SideIndex(sides.TargetIsLeft)].Root;
  const QString work = GetWorkTempDirectory();
  if (bBackup && !work.isEmpty() && Source.startsWith(work)) {
    sides.SourceRoot = work;
    sides.LocalRoot = work;
    sides.LocalName = Source;
    sides.Intermediate = true;
  }
  return sides;
}

// A move inside one local space is a rename only when the target means the same file under
// both roots (a network root resolves its paths through its mount).
bool SameLocalTarget(const QString& Target, const QString& SourceRoot, const QString& TargetRoot) {
  const std::optional<QByteArray> a = LocalPathBytes(Target, SourceRoot);
  const std::optional<QByteArray> b = LocalPathBytes(Target, TargetRoot);
  return a && b && *a == *b;
}

// The local copy From takes the owner, group, mode and ACL of the file Replaced under To that it
// is to replace, less its write bits when the source is read-only; false when the ACL of the
// replaced file cannot be read.
bool HandOnOwnerAndMode(const TPathAt& From, const TPathAt& To, const struct stat& Replaced, DWORD Attributes) {
  QByteArray acl;
  if (!ReadAccessAclAt(To.Dir(), To.Name(), acl)) return false;
  const int fd = openat(From.Dir(), From.Name(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;
  const mode_t mode = Replaced.st_mode & 0777;
  TakeOwnerAndMode(fd, Replaced, acl, (Attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~mode_t(0222) : mode);
  close(fd);
  return true;
}

// The file system of the file To, for the flush at the end of the command.
void NoteFileSystemOf(const TPathAt& To) {
  const int fd = openat(To.Dir(), To.Name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  NoteWrittenFileSystem(fd);
  close(fd);
}

// Moves the local file From onto To: a file under To is replaced in one rename, but never a
// directory, a read-only file or one no longer as Listed shows it. Across file systems the copy
// goes through a temporary file beside To.
bool MoveOntoLocalTarget(TFileSpace* TargetSpace, const QByteArray& From, const QByteArray& To,
                         const TEntryMetadata& Entry, const TListedFile& Listed) {
  TPathAt to;
  TPathAt from;
  if (!to.Open(To) || !from.Open(From)) return false;
  struct stat st {};
  const bool found = fstatat(to.Dir(), to.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!found && errno != ENOENT) return false;
  if (!StillAsListed(Listed, found ? &st : nullptr)) return false;
  if (found) {
    const bool refused = S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR));
    if (refused) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
      return false;
    }
    if (S_ISREG(st.st_mode) && !HandOnOwnerAndMode(from, to, st, Entry.Attr)) return false;
  }
  if (renameat(from.Dir(), from.Name(), to.Dir(), to.Name()) == 0) {
    NoteFileSystemOf(to);
    return true;
  }
  if (errno != EXDEV) return false;
  std::int64_t size = Entry.Size;
  if (!CopyLocalFile(TargetSpace, From, To, false, Entry.FileTime, size, Entry.Attr, nullptr, {}, {{}, Listed}))
    return false;
  unlinkat(from.Dir(), from.Name(), 0);
  return true;
}

// Stores the local copy From (a file of the work folder) under To, with its time, and removes
// it. The file is made in To's folder under a temporary name and renamed into place, so that a
// new file takes From's permission bits as that folder narrows them (umask or default ACL), as
// `cp` gives them, and a replaced file keeps its own mode, owner, group and ACL. With
// bFailIfExists nothing under To is replaced, otherwise only a file as Listed shows it.
bool StoreLocalCopy(TFileSpace* TargetSpace, const QByteArray& From, const QByteArray& To, bool bFailIfExists,
                    const TEntryMetadata& Entry, const TListedFile& Listed) {
  struct stat st{};
  if (stat(From.constData(), &st) != 0) return false;
  std::int64_t size = st.st_size;
  const FILETIME time = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  if (!CopyLocalFile(TargetSpace, From, To, bFailIfExists, time, size, Entry.Attr, nullptr, {}, {{}, Listed}))
    return false;
  unlink(From.constData());
  return true;
}

void RemoveLocalCopy(const QString& LocalName) {
  if (const std::optional<QByteArray> path = LocalPathBytes(LocalName, LocalName)) unlink(path->constData());
}

// Whether the file Target already holds what a download brought, so that replacing it could only
// change it in ways nobody asked for: the same text, when the copy came in a text mode (which
// converts line ends on the way), or the same bytes, when the source keeps no times of its own
// (a server's time for a file is when it was stored there).
bool TargetHoldsTheSame(TFileSpace* Source, const QString& SourcePath, const QByteArray& Copy,
                        const QByteArray& Target) {
  const bool text = Source->TransfersAsText(ExtractUrlFileName(SourcePath));
  if (!text && Source->Abilities().SetsFileTimes) return false;
  return SameLocalContents(Copy, Target, text ? TContentsRule::TextLines : TContentsRule::Bytes);
}

// The last-write time of a local file, leaving its other times alone; only a file that can be
// opened for writing is touched.
void SetLocalLastWriteTime(const QString& Path, const QString& Root, const FILETIME& FileTime) {
  const std::optional<QByteArray> path = LocalPathBytes(Path, Root);
  const int fd = path ? OpenLongPath(*path, O_WRONLY | O_NOCTTY) : -1;
  if (fd < 0) return;
  const timespec times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(FileTime)};
  futimens(fd, times);
  close(fd);
}

// A move that one local file system can make by renaming. With bFailIfExists it never replaces;
// otherwise (the forced retry) a file under Target is replaced in one rename, never a directory
// or a read-only file, and across file systems the source goes only once the copy is whole.
bool MoveOnLocalSide(TSideOperations& Operations, const TWindowServices& Window, const QString& Source,
                     const QString& Target, const TCopySides& Sides, bool bFailIfExists, const TEntryMetadata& Entry) {
  if (bFailIfExists) return Operations.RenameFileOrDirOnSide(Source, Target, Sides.SourceIsLeft, Entry);
  const std::optional<QByteArray> from = LocalPathBytes(Source, Sides.SourceRoot);
  const std::optional<QByteArray> to = LocalPathBytes(Target, Sides.TargetRoot);
  const bool moved =
      from && to && MoveOntoLocalTarget(Sides.TargetSpace, *from, *to, Entry, ListedOnThisStep(Target));
  if (!moved) {
    NoteSystemFailure(errno);
    Window.Log(QStringLiteral("Cannot move ") + ToLocalPath(Source) + QStringLiteral(": ") + FailureCause());
  }
  return moved;
}

}  // namespace

bool TSideOperations::CopyFileAcrossSpaces(const QString& Source, const QString& Target, bool bFailIfExists,
                                           bool bFromLeft, TEntryMetadata& Entry, bool bMove, bool bBackup) {
  const TTreeBusyHold busy(FHooks);  // the copy processes messages; the caller's nodes must stay
  return StepOrFailure(FWindow, FTally, Source, [&]() -> bool {
    TCopySides sides = SidesOf(FSides, Source, bFromLeft, bBackup);
    TFileSpace* const source = sides.SourceSpace;
    TFileSpace* const target = sides.TargetSpace;
    const TFileSpaceAbilities from = source->Abilities();
    const TFileSpaceAbilities to = target->Abilities();
    const bool localSource = from.LocalCopyRoute;
    const bool localTarget = to.LocalCopyRoute;
    const double scaling = source->ProgressBarScaling();
    if (sides.Intermediate) SetMainProgress(hhProgressBar1.Position + GaugeUnits(double(Entry.Size), scaling));
    const QString targetName = from.MatchesSanitizedNames && localTarget ? SanitizedLeaf(ToLocalPath(Target)) : Target;

    const int before = hhProgressBar1.Position;
    if (!sides.Intermediate &&
        !source->GetLocalCopyOfFile(Source, sides.SourceRoot, Entry, sides.LocalName, sides.LocalRoot, true))
      return false;
    if (hhProgressBar1.Position == before && !from.ReportsOwnProgress && !localSource)
      SetMainProgress(hhProgressBar1.Position + GaugeUnits(double(Entry.Size), scaling));

    const bool separateCopy = sides.LocalName != Source;
    bool done = false;
    if (separateCopy && localTarget) {
      FWindow.ProcessPendingMessages();
      target->Snooze();
      if (target->Interrupting()) {
        RemoveLocalCopy(sides.LocalName);
        return false;
      }
      const std::optional<QByteArray> from = LocalPathBytes(sides.LocalName, sides.LocalName);
      const std::optional<QByteArray> to = LocalPathBytes(targetName, sides.TargetRoot);
      if (from && to && !bFailIfExists && TargetHoldsTheSame(source, Source, *from, *to)) {
        Log(QStringLiteral("Left as it is: ") + ToLocalPath(targetName) + QStringLiteral(" already holds what ") +
            ToLocalPath(Source) + QStringLiteral(" holds"));
        RemoveLocalCopy(sides.LocalName);
        done = true;
      } else {
        done = from && to && StoreLocalCopy(target, *from, *to, bFailIfExists, Entry, ListedOnThisStep(Target));
      }
      if (!done) {
        NoteSystemFailure(errno);
        Log(QStringLiteral("Cannot store ") + targetName + QStringLiteral(": ") + FailureCause());
        RemoveLocalCopy(sides.LocalName);
      }
      SetMainProgress(hhProgressBar1.Position + GaugeUnits(double(Entry.Size), scaling));
    } else if (bMove && localSource && localTarget &&
               SameLocalTarget(Target, sides.SourceRoot, sides.TargetRoot)) {
      return MoveOnLocalSide(*this, FWindow, Source, Target, sides, bFailIfExists, Entry);
    } else {
      try {
        done = target->AddLocalFileToFileSpace(sides.LocalName, sides.SourceRoot, targetName, sides.TargetRoot, Entry,
                                               bFailIfExists);
      } catch (...) {
        if (separateCopy) RemoveLocalCopy(sides.LocalName);
        throw;
      }
      if (separateCopy) RemoveLocalCopy(sides.LocalName);
    }
    if (done && bMove && !DeleteFileOnSide(Source, sides.SourceIsLeft)) {
      // The copy stands, but the source is still there: the move did not happen.
      const QString text = QStringLiteral("Copied, but could not remove the source: ") + ToLocalPath(Source);
      Log(text);
      FStatus.SetStatusText(text);
      done = false;
    }

    // A server whose listed times its clock offset corrects: the upload measured the offset.
    if (const std::optional<int> offset = FHooks.UploadClockOffsetOf(target)) {
      int& stored = Side(sides.TargetIsLeft).Ftp.TimeZoneOffset;
      if (*offset != stored &&
          MessageBox(QStringLiteral("The time zone of the FTP server seems ") + QString::number(std::abs(*offset)) +
                         QStringLiteral(" hours ") + QLatin1String(*offset < 0 ? "ahead" : "behind") +
                         QStringLiteral(" of UTC.\r\nCorrect for this?"),
                     QStringLiteral("Forvik"), MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES)
        stored = *offset;
      if (CurrentOptionsRecord->AdjustLocalTimeStamp && localSource)
        SetLocalLastWriteTime(Source, sides.SourceRoot, Entry.FileTime);
    }
    return done;
  });
}

bool TSideOperations::CopyFileBetweenLocalSides(const QString& Source, const QString& Target, bool bFailIfExists,
                                                bool bFromLeft, TEntryMetadata& Entry, bool bMove, bool bBackup) {
  const TTreeBusyHold busy(FHooks);
  ClearFailureCause();
  TCopySides sides = SidesOf(FSides, Source, bFromLeft, bBackup);
  if (sides.Intermediate)
    SetMainProgress(hhProgressBar1.Position + GaugeUnits(double(Entry.Size), sides.SourceSpace->ProgressBarScaling()));
  if (!sides.Intermediate &&
      !sides.SourceSpace->GetLocalCopyOfFile(Source, sides.SourceRoot, Entry, sides.LocalName, sides.LocalRoot, true))
    return false;
  if (bMove && SameLocalTarget(Target, sides.SourceRoot, sides.TargetRoot))
    return MoveOnLocalSide(*this, FWindow, Source, Target, sides, bFailIfExists, Entry);
  bool done = sides.TargetSpace->AddLocalFileToFileSpace(sides.LocalName, sides.SourceRoot, Target, sides.TargetRoot,
                                                         Entry, bFailIfExists);
  if (sides.LocalName != Source) RemoveLocalCopy(sides.LocalName);
  if (done && bMove && !DeleteFileOnSide(Source, sides.SourceIsLeft)) {
    Log(QStringLiteral("Copied, but could not remove the source: ") + ToLocalPath(Source));
    done = false;
  }
  return done;
}

bool TSideOperations::FlushWrittenFileSystems() {
  int error = 0;
  if (SyncWrittenFileSystems(error)) return true;
  const QString text = QStringLiteral("The copied files could not be flushed to disk: ") +
                       QString::fromLocal8Bit(strerror(error));
  Log(text);
  MessageBox(text, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  return false;
}
