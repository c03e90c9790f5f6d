/*
 * Carries out the file space operations on the local file system through POSIX calls. A path and
 * its side root are first turned into bytes; folder changes and deletes then open the containing
 * folder with TSideFolderAt and act on the bare name relative to that descriptor. Deletes, renames
 * and copies also take along what the current step's listing showed for the file. A failure's
 * cause travels in errno until SystemFailure notes it, so whatever runs between the failing call
 * and that note has to preserve errno.
 */
#include "foundation/FileSpaceWin.h"

#include "foundation/Exceptions.h"
#include "foundation/FailureCause.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FolderModes.h"
#include "foundation/LocalDirReader.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/LocalPathAt.h"
#include "foundation/MountTable.h"
#include "foundation/RecycleBin.h"
#include "foundation/RowPromise.h"
#include "foundation/SideFolderAt.h"
#include "foundation/WrittenFileSystems.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// The local bytes of a path and of the side root it lies below.
struct TLocalPlace {
  // No value means the path could not be turned into bytes; an empty Root is a value and means
  // that no root was given. The members may be dereferenced only after the bool test has passed.
  std::optional<QByteArray> Root;
  std::optional<QByteArray> Path;
  explicit operator bool() const { return Root && Path; }
};

namespace {

// The root is converted relative to itself and the path relative to the root. An empty RootDir
// skips the conversion, so it can never make the place invalid.
TLocalPlace PlaceOf(const QString& Path, const QString& RootDir) {
  return {RootDir.isEmpty() ? QByteArray() : LocalPathBytes(RootDir, RootDir), LocalPathBytes(Path, RootDir)};
}

// Lets two spellings of one folder compare equal: "/a//" becomes "/a". The loop stops at length 1,
// so "/" stays "/". The result is a view into Path and must not outlive it.
QByteArrayView WithoutTrailingSlashes(const QByteArray& Path) {
  qsizetype end = Path.size();
  while (end > 1 && Path[end - 1] == '/') --end;
  return QByteArrayView(Path).first(end);
}

// The side root itself (or a path without one), or a folder below it.
TFolderPlace FolderPlaceOf(const TLocalPlace& Place) {
  return Place.Root->isEmpty() || WithoutTrailingSlashes(*Place.Root) == WithoutTrailingSlashes(*Place.Path)
             ? TFolderPlace::Root
             : TFolderPlace::BelowRoot;
}


// A failed operation: its cause is the system's error, noted for the step's failure line.
bool SystemFailure() {
  // Has to run before anything else can change errno. The constant false lets callers write it as
  // the last operand of a return.
  NoteSystemFailure(errno);
  return false;
}

// An entry whose name comes back empty still shows as something.
void NameTheNameless(WIN32_FIND_DATAW& Entry) {
  if (Entry.cFileName.isEmpty()) Entry.cFileName = QStringLiteral("??? NO NAME ???");
}

bool StatAt(const QByteArray& Path, struct stat& St, int Flags) {
  // With Flags 0 a symbolic link is followed and St describes its target; AT_SYMLINK_NOFOLLOW
  // would describe the link itself.
  TPathAt at;
  return at.Open(Path) && fstatat(at.Dir(), at.Name(), &St, Flags) == 0;
}

// unlink, or a move into the trash, refusing a directory, as Windows does a read-only file, and
// a file no longer as Listed shows it.
bool DeleteLocalFile(const QByteArray& Root, const QByteArray& Path, bool ToTrash, const TListedFile& Listed) {
  TSideFolderAt at;
  if (!at.Open(Root, Path)) return false;
  struct stat st{};
  // Follows links, so the checks below judge the target. When nothing is reached, as with a
  // dangling link, StillAsListed gets a null pointer and the permission check is skipped.
  const bool found = fstatat(at.Dir(), at.Name(), &st, 0) == 0;
  if (!StillAsListed(Listed, found ? &st : nullptr)) return false;
  // unlink asks for write permission on the folder, not on the file, so without this test a
  // read-only file would go. Mode 0444 has no owner write bit and is refused; 0644 passes. No
  // system call has failed here, so errno is set by hand for the caller's failure line.
  if (found && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
    errno = EACCES;
    return false;
  }
  return (ToTrash ? TrashAt(at.Dir(), at.Name(), Path) : unlinkat(at.Dir(), at.Name(), 0) == 0) || at.Failed();
}

// Whether the file at Path is as Listed shows it; a stat only where a row speaks for it.
bool AsListed(const TListedFile& Listed, const QByteArray& Root, const QByteArray& Path) {
  if (Listed.Kind == TListedFile::TKind::Unchecked) return true;
  TSideFolderAt at;
  if (!at.Open(Root, Path)) return false;
  struct stat st{};
  const bool found = fstatat(at.Dir(), at.Name(), &st, 0) == 0;
  return StillAsListed(Listed, found ? &st : nullptr);
}

}  // namespace

TFileSpaceWin::TFileSpaceWin() { FName = QStringLiteral("Windows File Space"); }

TFileSpaceAbilities LocalSpaceAbilities() {
  // Abilities not named here keep the defaults of TFileSpaceAbilities, such as a TimePrecision of
  // 1. The initializers must stay in the order in which the struct declares its fields.
  return {.Kind = TFileSpaceKind::Local,
          .TypedBackslashSeparates = false,
          .ReachesEveryRoot = true,
          .Watchable = true,
          .SizeOnDiskKnown = true,
          .DigestsByPath = true,
          .HardLinks = true,
          .LocalCopyRoute = true,
          .ProgramsOpenPaths = true,
          .FileSystemPaths = true,
          .ReadOnlyProtection = true,
          .SymbolicLinks = true};
}

TFileSpaceAbilities TFileSpaceWin::Abilities() const {
  return LocalSpaceAbilities();
}

// The cache flag is ignored: each call reads the directory again. On false the caller must not use
// Listing, which may have been touched.
bool TFileSpaceWin::ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool /*bUseCache*/,
                                       TWholeListing& Listing) {
  const TLocalPlace place = PlaceOf(Dir, RootDir);
  const auto noteLink = [this](const QByteArray& Path) {
    // The set is shared with LinksLeftOut, which may be called from another thread, so both take
    // the lock.
    const std::lock_guard lock(FLinksLeftOutGuard);
    FLinksLeftOut.insert(QDir::cleanPath(DecodeFileName(Path)));  // one link, however its folder was named
  };
  if (!place || !ReadLocalDirectory(*place.Path, FolderPlaceOf(place), Listing.Entries,
                                    [this](const QString& Line) { Log(Line); }, noteLink))
    return false;
  for (WIN32_FIND_DATAW& entry : Listing.Entries) NameTheNameless(entry);
  return true;
}

QSet<QString> TFileSpaceWin::LinksLeftOut() const {
  // The copy for the caller is made while the lock is held, so a listing still adding links cannot
  // disturb it.
  const std::lock_guard lock(FLinksLeftOutGuard);
  return FLinksLeftOut;
}

bool TFileSpaceWin::ReadOneEntry(const QString& Path, const QString& RootDir, bool /*bUseCache*/,
                                 WIN32_FIND_DATAW& Entry, QString& /*MD5*/) {
  const std::optional<QByteArray> path = LocalPathBytes(Path, RootDir);
  if (!path || !ReadLocalEntry(*path, Entry, [this](const QString& Line) { Log(Line); })) return false;
  NameTheNameless(Entry);
  return true;
}

bool TFileSpaceWin::DirectoryExists(const QString& FullPathName, const QString& RootDir) {
  const std::optional<QByteArray> path = LocalPathBytes(FullPathName, RootDir);
  struct stat st{};
  // Flags 0 follows links, so a symbolic link to a directory counts as an existing directory.
  return path && StatAt(*path, st, 0) && S_ISDIR(st.st_mode);
}

bool TFileSpaceWin::CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) {
  return CreateDirectoryLike(FullPathName, RootDir, 0777);
}

bool TFileSpaceWin::CreateDirectoryLike(const QString& FullPathName, const QString& RootDir, unsigned Mode) {
  // An empty path is the one case raised here as an exception; the failures below return false
  // with their cause noted.
  if (FullPathName.isEmpty()) throw EInOutError(QStringLiteral("Unable to create directory"), 3);
  const TLocalPlace place = PlaceOf(FullPathName, RootDir);
  TSideFolderAt at;
  if (!place || !OpenFolderOf(at, place, FullPathName)) return SystemFailure();
  if (!MakeFolderLike(at.Dir(), at.Name(), mode_t(Mode))) return at.Failed() || SystemFailure();
  // Both notes come only after the folder was made, so a failed attempt is never recorded as this
  // command's work.
  at.NoteFolderMade();
  NoteFolderMadeByCommand(at.Key().Value());
  return true;
}

std::optional<unsigned> TFileSpaceWin::FolderPermissionBits(const QString& FullPathName, const QString& RootDir) {
  const TLocalPlace place = PlaceOf(FullPathName, RootDir);
  TSideFolderAt at;
  struct stat st{};
  // A look that changes nothing leaves the moves to the change that follows it.
  if (!place || !at.OpenLeavingMovesUnread(*place.Root, *place.Path) ||
      fstatat(at.Dir(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(st.st_mode))
    return std::nullopt;
  // Drops the file type and keeps the permission, set-id and sticky bits: 040755 gives 0755. A
  // symbolic link never gets here, since the look above does not follow it.
  return unsigned(st.st_mode & 07777);
}

bool TFileSpaceWin::DirectorySetTimeStampAndAttributes(const QString& FullPathName, const QString& RootDir,
                                                       const TEntryMetadata& Entry) {
  const TLocalPlace place = PlaceOf(FullPathName, RootDir);
  TSideFolderAt at;
  struct stat st{};
  if (!place || !OpenFolderOf(at, place, FullPathName) ||
      fstatat(at.Dir(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return SystemFailure();
  // The stat succeeded, so errno holds nothing useful; ENOTDIR gives the failure line a cause. A
  // link to a directory ends here too.
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return SystemFailure();
  }
  // The first element is the access time, which UTIME_OMIT leaves as it is; the second sets the
  // last-write time. Entry's attributes are not applied.
  const timespec times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(Entry.FileTime)};
  return utimensat(at.Dir(), at.Name(), times, AT_SYMLINK_NOFOLLOW) == 0 || SystemFailure();
}

// Place must already have passed its bool test, as both parts are dereferenced. On failure errno
// is still the one from Open, so the caller can go straight on to SystemFailure.
bool TFileSpaceWin::OpenFolderOf(TSideFolderAt& At, const TLocalPlace& Place, const QString& Path) const {
  if (At.Open(*Place.Root, *Place.Path)) return true;
  LogRefusal(Path);
  return false;
}

void TFileSpaceWin::LogRefusal(const QString& Path) const {
  // Building the text and logging may change errno, which callers still need for SystemFailure, so
  // it is saved first and restored last. An error with no refusal text logs nothing.
  const int error = errno;
  const QString reason = SideFolderRefusal(error);
  if (!reason.isEmpty()) Log(QStringLiteral("Refused, the folder of ") + Path + QStringLiteral(" ") + reason);
  errno = error;
}

bool TFileSpaceWin::PrepareCopyOfFile(const QString& /*FullPathName*/, const QString& /*RootDir*/,
                                      const TEntryMetadata& /*Entry*/) {
  return true;
}

bool TFileSpaceWin::GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, TEntryMetadata& Entry,
                                       QString& LocalName, QString& LocalRoot, bool bFailIfExists) {
  if (LocalName.isEmpty()) {
    // No copy is made: the caller receives the path of the original file, so changing or deleting
    // LocalName would hit the source itself. Entry and LocalRoot stay as they were.
    LocalName = FullPathName;
    return true;
  }
  // Copying a file onto its own path is refused before anything is opened.
  if (LocalName == FullPathName) return false;
  return Copy(FullPathName, RootDir, LocalName, LocalRoot, bFailIfExists, Entry);
}

bool TFileSpaceWin::AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot,
                                            const QString& RemoteName, const QString& RemoteRoot,
                                            TEntryMetadata& Entry, bool bFailIfExists) {
  return Copy(LocalName, LocalRoot, RemoteName, RemoteRoot, bFailIfExists, Entry);
}

bool TFileSpaceWin::Copy(const QString& Source, const QString& SourceRoot, const QString& Target,
                         const QString& TargetRoot, bool bFailIfExists, TEntryMetadata& Entry) {
  const TLocalPlace source = PlaceOf(Source, SourceRoot);
  const TLocalPlace target = PlaceOf(Target, TargetRoot);
  if (!source || !target) return SystemFailure();
  // Both roots go along with the paths, as do the listed states of source and target.
  if (CopyLocalFile(this, *source.Path, *target.Path, bFailIfExists, Entry.FileTime, Entry.Size, Entry.Attr, nullptr,
                    {*source.Root, *target.Root}, {ListedOnThisStep(Source), ListedOnThisStep(Target)}))
    return true;
  LogRefusal(Target);
  return SystemFailure();
}

bool TFileSpaceWin::RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir,
                                    const QString& lpNewFileName, const TEntryMetadata& Entry) {
  // Lets a waiting click on stop or pause arrive first; Snooze then holds while paused, and only
  // after that is the interrupt flag tested.
  ProcessMessages();
  Snooze();
  bool moved = false;
  if (!Interrupting()) {
    const TLocalPlace from = PlaceOf(lpExistingFileName, RootDir);
    const std::optional<QByteArray> to = LocalPathBytes(lpNewFileName, RootDir);
    // The order matters: the move is tried only once both paths convert and the source is still as
    // listed.
    moved = from && to && AsListed(ListedOnThisStep(lpExistingFileName), *from.Root, *from.Path) &&
            MoveLocalNoReplace(*from.Path, *to, *from.Root);
    if (!moved) {
      LogRefusal(lpExistingFileName);
      SystemFailure();
    }
  }
  const int error = errno;  // the caller shows the system's text of a failure
  // Runs after a failure or an interruption too, so the gauge still advances by this entry's
  // share. With Size 249 and a scaling of 100, 250 / 100 = 2.5 is reported as 2, half going to
  // even.
  ReportProgress(double(Entry.Size) + 1.0);
  errno = error;
  return moved;
}

bool TFileSpaceWin::DeleteFile(const QString& lpExistingFileName, const QString& RootDir) {
  // An interruption returns false without noting a cause, unlike a failed delete.
  if (Interrupting()) return false;
  const TLocalPlace place = PlaceOf(lpExistingFileName, RootDir);
  const bool deleted = place && DeleteLocalFile(*place.Root, *place.Path, FSendDeletedFilesToRecycleBin,
                                                ListedOnThisStep(lpExistingFileName));
  if (!deleted) {
    LogRefusal(lpExistingFileName);
    SystemFailure();
  }
  if (FStatusPanel) FStatusPanel->Repaint();
  return deleted;
}

bool TFileSpaceWin::DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) {
  if (Interrupting()) return false;
  const TLocalPlace place = PlaceOf(lpDirName, RootDir);
  TSideFolderAt at;
  if (!place || !OpenFolderOf(at, place, lpDirName)) return SystemFailure();
  // AT_REMOVEDIR makes unlinkat act as rmdir, which refuses a folder that still has entries;
  // systems may report that as ENOTEMPTY or EEXIST, so both are tested.
  if (unlinkat(at.Dir(), at.Name(), AT_REMOVEDIR) != 0) {
    // A folder goes once what was listed in it is gone: whatever is left came since.
    if (errno == ENOTEMPTY || errno == EEXIST) FailWith(ChangedSinceComparison);
    return at.Failed() || SystemFailure();
  }
  // Reached only once the folder is gone, so a failed removal keeps its listed state.
  ForgetListedFolder(at.Key());
  return true;
}

QString TFileSpaceWin::GetFileSystem(const QString& sPath) {
  const std::optional<QByteArray> path = LocalPathBytes(sPath, sPath);
  // Resolving links first makes the mount lookup see where the path really lies. realpath
  // allocates the buffer, which is freed below after its text has been copied; a path that does
  // not exist gives null and so "Unknown".
  char* canonical = path ? realpath(path->constData(), nullptr) : nullptr;
  if (!canonical) return QStringLiteral("Unknown");
  const QByteArray type = FileSystemTypeOf(ReadMountTable(), QByteArray(canonical));
  std::free(canonical);
  return type.isEmpty() ? QStringLiteral("Unknown") : QString::fromUtf8(type);
}
