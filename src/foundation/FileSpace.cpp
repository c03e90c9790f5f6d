#include "foundation/FileSpace.h"

#include "foundation/FileNameCodec.h"
#include "foundation/FileUtil.h"
#include "foundation/MessageBoxes.h"
#include "foundation/TempFolder.h"
#include "foundation/UrlPaths.h"

#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

int gFileSpaceCount = 0;
QString gWorkTempDirectory;

namespace {

// Descriptor that holds the lock of the numbered work folder in use (-1: none).
int gWorkFolderLock = -1;

// "/a/b/c/" -> "/a/b/".
QString ParentFolder(const QString& Folder) {
  const QString trimmed = ExcludeTrailingSlash(Folder);
  return trimmed.left(trimmed.lastIndexOf(u'/') + 1);
}

bool IsDirectory(const QString& Path) {
  struct stat st{};
  return stat(EncodeFileName(Path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes the work folder's empty subfolder trees, the folder, then its parent, each only when
// empty. The user's temporary folder, also the home of the logs, is never removed.
void RemoveWorkTempDirectory() {
  const QString work = gWorkTempDirectory;
  RemoveEmptySubdirs(work);
  rmdir(EncodeFileName(work).constData());
  if (gWorkFolderLock >= 0) {
    close(gWorkFolderLock);
    gWorkFolderLock = -1;
  }
  const QString parent = ParentFolder(work);
  if (parent.size() > 3 && parent != GetUserTempFolder()) rmdir(EncodeFileName(parent).constData());
}

void ShowWorkFolderError(const QString& Text) {
  ShowMessageBox(Text, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

// A uniquely named "DIR" folder in the user's temporary folder, with "emptydir" inside.
void CreateFolderInTempFolder() {
  QByteArray pattern = EncodeFileName(GetUserTempFolder() + QStringLiteral("DIRXXXXXX"));
  const bool made = mkdtemp(pattern.data()) != nullptr;
  const QString folder = DecodeFileName(pattern);
  if (made && mkdir(EncodeFileName(folder + QStringLiteral("/emptydir")).constData(), 0700) == 0) {
    gWorkTempDirectory = folder + u'/';
    return;
  }
  gWorkTempDirectory.clear();
  ShowWorkFolderError(QStringLiteral("Not able to create the empty dir ") + folder +
                      QStringLiteral(" !!!!\r\nAs a result, no files can be added to the ZIP file in the future"));
}

// Claims Candidate for this process: it exists (made when missing), is ours, and no other
// instance holds its lock. Returns the descriptor holding the lock, -1 when taken or failed
// (Busy tells the two apart).
int ClaimNumberedFolder(const QString& Candidate, bool& Busy) {
  Busy = false;
  const QByteArray path = EncodeFileName(Candidate);
  if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return -1;
  const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Busy = errno == ENOTDIR || errno == ELOOP;  // something else has the name: try the next
    return -1;
  }
  struct stat st{};
  const bool ours = fstat(fd, &st) == 0 && st.st_uid == geteuid();
  if (!ours || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    Busy = !ours || errno == EWOULDBLOCK;
    close(fd);
    return -1;
  }
  return fd;
}

// Base + the lowest eight-digit number that no running instance holds, with "emptydir" inside.
void CreateNumberedFolder(const QString& Base) {
  mkdir(EncodeFileName(Base).constData(), 0700);
  QString candidate;
  for (int n = 1; n < 10000; ++n) {
    candidate = Base + QStringLiteral("%1/").arg(n, 8, 10, QChar(u'0'));
    bool busy = false;
    const int lock = ClaimNumberedFolder(candidate, busy);
    if (lock < 0) {
      if (busy) continue;
      break;
    }
    // Leftovers of an earlier run with this number go when they hold no files.
    RemoveEmptySubdirs(candidate);
    const QString emptyDir = candidate + QStringLiteral("emptydir");
    mkdir(EncodeFileName(emptyDir).constData(), 0700);
    if (IsDirectory(emptyDir)) {
      gWorkTempDirectory = candidate;
      gWorkFolderLock = lock;
      return;
    }
    close(lock);
    break;
  }
  // Keeping the base text here would let the clean-up work on the base folder itself.
  gWorkTempDirectory.clear();
  ShowWorkFolderError(QStringLiteral("Not able to create the temporary directory ") + candidate +
                      QStringLiteral(" !!!!\r\nAs a result, some functions will not work correctly (e.g. RAR & ZIP support)"));
}

}  // namespace

TFileSpace::TFileSpace() : FName(QStringLiteral("Generic File Space")) { ++gFileSpaceCount; }

TFileSpace::~TFileSpace() {
  --gFileSpaceCount;
  for (const QString& file : std::as_const(FTempFilesCreatedList)) unlink(EncodeFileName(file).constData());
  for (const QString& dir : std::as_const(FTempDirsCreatedList)) rmdir(EncodeFileName(dir).constData());
  if (gFileSpaceCount == 0 && gWorkTempDirectory.size() > 3) RemoveWorkTempDirectory();
}

void TFileSpace::Assign(const TFileSpace& Source) {
  FMemo = Source.FMemo;
  FStatusPanel = Source.FStatusPanel;
  FCompareFunc = Source.FCompareFunc;
}

QString TFileSpace::Concat(QString a, QString b, QString c) {
  if (!c.isEmpty() && b.isEmpty()) std::swap(b, c);
  if (!b.isEmpty() && a.isEmpty()) std::swap(a, b);
  const auto withSlash = [](const QString& part) { return part.endsWith(u'/') ? part : part + u'/'; };
  if (!a.isEmpty() && !b.isEmpty() && !c.isEmpty()) return withSlash(a) + withSlash(b) + c;
  if (!a.isEmpty() && !b.isEmpty()) return withSlash(a) + b;
  return a;
}

QString TFileSpace::DisplayNameOf(const QString& /*ParentDir*/, const QString& lpFileName) {
  return ExtractUrlFileName(lpFileName);
}

TFindHandle TFileSpace::FileNameFindFirstSingleFileOnly(const QString& lpFileName, const QString& RootDir,
                                                        WIN32_FIND_DATAW& lpFindFileData, QString& MD5,
                                                        bool bUseCache) {
  return FileNameFindFirst(lpFileName, RootDir, lpFindFileData, MD5, bUseCache);
}

void TFileSpace::Snooze() {
  while (FPausedCurrentAction && !FInterruptCurrentAction) {
    SetScreenCursor(TCursor::crDefault);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ProcessMessages();
  }
  SetScreenCursor(TCursor::crHourGlass);
}

bool TFileSpace::CreateTempFile(QString& FileName, const QString& Ext, bool InWorkDir) {
  // Without a work folder the name would land in the current folder: refuse instead.
  const QString folder = InWorkDir ? GetWorkTempDirectory() : GetUserTempFolder();
  if (folder.isEmpty()) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = folder + QStringLiteral("RVK") +
                         QString::number(QRandomGenerator::global()->generate(), 16).toUpper() + Ext;
    const int fd = open(EncodeFileName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      FileName = name;
      RegisterTempFile(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

QString TFileSpace::EmptyDirPath() const {
  return gWorkTempDirectory.isEmpty() ? QString() : gWorkTempDirectory + QStringLiteral("emptydir");
}

void TFileSpace::ReportProgress(double Bytes, int ExtraUnits) const {
  if (FProgressBar && FProgressBarScaling > 0.0)
    FProgressBar(int(Round(ExtraUnits + Bytes / FProgressBarScaling)));
}

void TFileSpace::Log(const QString& Message) const {
  if (FLoggingProc) FLoggingProc(QStringLiteral("ForvikLog.txt"), Message);
}

void SetWorkTempDirectory(const QString& NewBase) {
  if (gWorkTempDirectory.size() > 3) RemoveWorkTempDirectory();
  gWorkTempDirectory = NewBase;
  CreateWorkTempDirectory();
}

QString GetWorkTempDirectory() { return gWorkTempDirectory; }

void CreateWorkTempDirectory() {
  if (gWorkTempDirectory.isEmpty()) CreateFolderInTempFolder();
  else CreateNumberedFolder(IncludeTrailingSlash(gWorkTempDirectory));
}
