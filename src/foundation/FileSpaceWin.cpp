#include "foundation/FileSpaceWin.h"

#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/LocalDirReader.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/LocalPathAt.h"
#include "foundation/MountTable.h"
#include "foundation/RecycleBin.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An entry whose name comes back empty still shows as something.
void NameTheNameless(WIN32_FIND_DATAW& Entry) {
  if (Entry.cFileName.isEmpty()) Entry.cFileName = QStringLiteral("??? NO NAME ???");
}

bool StatAt(const QByteArray& Path, struct stat& St, int Flags) {
  TPathAt at;
  return at.Open(Path) && fstatat(at.Dir(), at.Name(), &St, Flags) == 0;
}

// unlink, refusing a directory and, as Windows does, a read-only file.
bool DeleteLocalFile(const QByteArray& Path) {
  TPathAt at;
  if (!at.Open(Path)) return false;
  struct stat st{};
  if (fstatat(at.Dir(), at.Name(), &st, 0) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
    errno = EACCES;
    return false;
  }
  return unlinkat(at.Dir(), at.Name(), 0) == 0;
}

bool IsDirectoryNoFollow(const QByteArray& Path) {
  struct stat st{};
  return StatAt(Path, st, AT_SYMLINK_NOFOLLOW) && S_ISDIR(st.st_mode);
}

}  // namespace

TFileSpaceWin::TFileSpaceWin() { FName = QStringLiteral("Windows File Space"); }

TFileSpaceAbilities TFileSpaceWin::Abilities() const {
  return {.Kind = TFileSpaceKind::Local, .ReachesEveryRoot = true};
}

bool TFileSpaceWin::ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool /*bUseCache*/,
                                       TWholeListing& Listing) {
  const std::optional<QByteArray> path = LocalPathBytes(Dir, RootDir);
  if (!path || !ReadLocalDirectory(*path, Listing.Entries, [this](const QString& Line) { Log(Line); })) return false;
  for (WIN32_FIND_DATAW& entry : Listing.Entries) NameTheNameless(entry);
  return true;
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
  return path && StatAt(*path, st, 0) && S_ISDIR(st.st_mode);
}

bool TFileSpaceWin::CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) {
  if (FullPathName.isEmpty()) throw EInOutError(QStringLiteral("Unable to create directory"), 3);
  const std::optional<QByteArray> path = LocalPathBytes(FullPathName, RootDir);
  TPathAt at;
  return path && at.Open(*path) && mkdirat(at.Dir(), at.Name(), 0777) == 0;
}

bool TFileSpaceWin::DirectorySetTimeStampAndAttributes(const QString& FullPathName, const QString& RootDir,
                                                       const FILETIME& /*CreationTime*/, const FILETIME& FileTime,
                                                       DWORD /*Attributes*/) {
  const std::optional<QByteArray> path = LocalPathBytes(FullPathName, RootDir);
  TPathAt at;
  struct stat st{};
  if (!path || !at.Open(*path) || fstatat(at.Dir(), at.Name(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) return false;
  const timespec times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(FileTime)};
  return utimensat(at.Dir(), at.Name(), times, 0) == 0;
}

bool TFileSpaceWin::PrepareCopyOfFile(const QString& /*FullPathName*/, const QString& /*RootDir*/,
                                      std::int64_t /*FileSize*/, const FILETIME& /*FileTime*/, DWORD /*Attributes*/) {
  return true;
}

bool TFileSpaceWin::GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, std::int64_t& FileSize,
                                       FILETIME& /*CreationTime*/, FILETIME& FileTime, DWORD& Attributes,
                                       QString& LocalName, QString& LocalRoot, bool bFailIfExists) {
  if (LocalName.isEmpty()) {
    LocalName = FullPathName;
    return true;
  }
  if (LocalName == FullPathName) return false;
  return Copy(FullPathName, RootDir, LocalName, LocalRoot, bFailIfExists, FileTime, FileSize, Attributes);
}

bool TFileSpaceWin::AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot,
                                            const QString& RemoteName, const QString& RemoteRoot,
                                            std::int64_t& FileSize, FILETIME& /*CreationTime*/, FILETIME& FileTime,
                                            DWORD& Attributes, bool bFailIfExists) {
  return Copy(LocalName, LocalRoot, RemoteName, RemoteRoot, bFailIfExists, FileTime, FileSize, Attributes);
}

bool TFileSpaceWin::Copy(const QString& Source, const QString& SourceRoot, const QString& Target,
                         const QString& TargetRoot, bool bFailIfExists, const FILETIME& FileTime,
                         std::int64_t& FileSize, DWORD Attributes) {
  const std::optional<QByteArray> source = LocalPathBytes(Source, SourceRoot);
  const std::optional<QByteArray> target = LocalPathBytes(Target, TargetRoot);
  return source && target && CopyLocalFile(this, *source, *target, bFailIfExists, FileTime, FileSize, Attributes);
}

bool TFileSpaceWin::RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir,
                                    const QString& lpNewFileName, std::int64_t& FileSize,
                                    const FILETIME& /*CreationTime*/, const FILETIME& /*FileTime*/,
                                    DWORD& /*Attributes*/) {
  ProcessMessages();
  Snooze();
  bool moved = false;
  if (!Interrupting()) {
    const std::optional<QByteArray> from = LocalPathBytes(lpExistingFileName, RootDir);
    const std::optional<QByteArray> to = LocalPathBytes(lpNewFileName, RootDir);
    moved = from && to && MoveLocalNoReplace(*from, *to);
  }
  const int error = errno;  // the caller shows the system's text of a failure
  ReportProgress(double(FileSize) + 1.0);
  errno = error;
  return moved;
}

bool TFileSpaceWin::DeleteFile(const QString& lpExistingFileName, const QString& RootDir) {
  if (Interrupting()) return false;
  const std::optional<QByteArray> path = LocalPathBytes(lpExistingFileName, RootDir);
  bool deleted = false;
  if (path && FSendDeletedFilesToRecycleBin) deleted = !IsDirectoryNoFollow(*path) && DeleteToRecycleBin(DecodeFileName(*path));
  else if (path) deleted = DeleteLocalFile(*path);
  if (FStatusPanel) FStatusPanel->Repaint();
  return deleted;
}

bool TFileSpaceWin::DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) {
  if (Interrupting()) return false;
  const std::optional<QByteArray> path = LocalPathBytes(lpDirName, RootDir);
  TPathAt at;
  return path && at.Open(*path) && unlinkat(at.Dir(), at.Name(), AT_REMOVEDIR) == 0;
}

QString TFileSpaceWin::GetFileSystem(const QString& sPath) {
  const std::optional<QByteArray> path = LocalPathBytes(sPath, sPath);
  char* canonical = path ? realpath(path->constData(), nullptr) : nullptr;
  if (!canonical) return QStringLiteral("Unknown");
  const QByteArray type = FileSystemTypeOf(ReadMountTable(), QByteArray(canonical));
  std::free(canonical);
  return type.isEmpty() ? QStringLiteral("Unknown") : QString::fromUtf8(type);
}
