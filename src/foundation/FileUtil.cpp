/*
 * Splits paths, appends lines to temporary files, searches for files and prunes empty folder trees
 * with direct POSIX calls. Names pass through EncodeFileName on their way to the kernel, so paths
 * stay QString until the call. Failures while appending raise EInOutError with the errno, whereas
 * searching and pruning report through their bool result. Descriptors change hands on the way: the
 * helper that receives one may close it, so callers must not close it again after a failure.
 */
#include "foundation/FileUtil.h"

#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "//srv/share/a" gives "//srv/share"; with no "/" after the server or share, the whole path is
// the drive.
QString DriveOf(const QString& Path) {
  if (!Path.startsWith(QStringLiteral("//"))) return {};
  const qsizetype serverEnd = Path.indexOf(u'/', 2);
  if (serverEnd < 0) return Path;
  const qsizetype shareEnd = Path.indexOf(u'/', serverEnd + 1);
  return shareEnd < 0 ? Path : Path.left(shareEnd);
}

// Compares whole parts: "a..b" passes, while "x/../y" is refused even though it would stay inside.
bool LeavesFolder(const QString& RelativeName) {
  return RelativeName.split(u'/').contains(QStringLiteral(".."));
}

// stat follows links, so a link to a regular file counts; a failing stat reads as no.
bool IsRegularFile(const QByteArray& path) {
  struct stat st{};
  return stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FindOnSearchPath(const QString& FileName, QString& Found) {
  if (FileName.isEmpty()) return false;
  const char* path = std::getenv("PATH");
  if (!path) return false;
  for (const QByteArray& folder : QByteArray(path).split(':')) {
    // An empty $PATH entry would otherwise turn into a candidate directly below "/".
    if (folder.isEmpty()) continue;
    const QString candidate = DecodeFileName(folder) + u'/' + FileName;
    if (IsRegularFile(EncodeFileName(candidate))) {
      Found = candidate;
      return true;
    }
  }
  return false;
}

[[noreturn]] void RaiseInOutError(const char* what, const QString& path, int error) {
  throw EInOutError(QStringLiteral("Cannot %1 %2: %3").arg(QLatin1StringView(what), path, qt_error_string(error)),
                    error);
}

// Loops because write may take only part of the bytes. On failure it closes fd before raising,
// saving errno first since close can change it.
void WriteAll(int fd, const QByteArray& bytes, const QString& path) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      close(fd);
      RaiseInOutError("write to", path, error);
    }
    p += n;
    left -= n;
  }
}

// dirFd is open on the folder; the result follows RemoveEmptySubdirs.
bool RemoveEmptySubdirsAt(int dirFd) {
  // On success the stream owns dirFd and closedir releases it; only a failure leaves it to be
  // closed here.
  DIR* dir = fdopendir(dirFd);
  if (!dir) {
    close(dirFd);
    return true;
  }
  bool result = true;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // Some file systems report no entry type; the openat below then decides.
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
    // O_NOFOLLOW: a link to a folder is never walked, so nothing outside the tree is touched.
    const int subFd = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (subFd < 0) {
      if (errno == ENOTDIR || errno == ELOOP) continue;  // a file or a link, not a subfolder
      result = false;
      continue;
    }
    // Children go first. AT_REMOVEDIR removes only an empty folder, so one that still holds a file
    // or an unremoved subfolder stays.
    result = RemoveEmptySubdirsAt(subFd) && unlinkat(dirfd(dir), name, AT_REMOVEDIR) == 0;
  }
  closedir(dir);
  return result;
}

}  // namespace

void SplitPath(const QString& Path, QString& Drive, QString& Dir, QString& Name, QString& Ext) {
  Drive = DriveOf(Path);
  const qsizetype slash = Path.lastIndexOf(u'/');
  // Without a "/" the index is -1, so Dir is empty and the whole path is the file name.
  Dir = Path.left(slash + 1);
  const QString fileName = Path.mid(slash + 1);
  const qsizetype dot = fileName.indexOf(u'.');
  Name = dot < 0 ? fileName : fileName.left(dot);
  Ext = dot < 0 ? QString() : fileName.mid(dot);
}

QString AppendLineToTempFile(const QString& FileName, const QString& Line) {
  if (FileName.startsWith(u'/') || LeavesFolder(FileName)) return {};
  const QString path = GetUserTempFolder() + FileName;
  int fd;
  do {
    fd = open(EncodeFileName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseInOutError("open", path, errno);
  WriteAll(fd, EncodeFileName(Line) + '\n', path);
  // Linux has already released the descriptor when close reports EINTR; a retry could close one
  // another thread just opened.
  if (close(fd) != 0 && errno != EINTR) RaiseInOutError("close", path, errno);
  return path;
}

bool FindFileOnDrives(const QStringList& Names, QString& Found, bool bSearchPath, QChar FromDrive, QChar ToDrive,
                      const QStringList& Roots) {
  const auto upper = [](QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c; };
  if (upper(FromDrive) > upper(ToDrive)) return false;
  for (const QString& given : Names) {
    const QString name = QString(given).replace(u'\\', u'/');
    if (bSearchPath && FindOnSearchPath(name.mid(name.lastIndexOf(u'/') + 1), Found)) return true;
    if (!name.startsWith(u'/')) continue;
    QStringList forms{name};
    // "/opt/tool.exe" is also tried as "/opt/tool"; a bare "/.exe" is left out because nothing
    // would remain of its file name.
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) && !name.endsWith(QStringLiteral("/.exe")))
      forms << name.chopped(4);
    for (const QString& root : Roots) {
      // Names begin with "/", so the root "/" becomes empty to avoid a doubled slash.
      const QString base = root.endsWith(u'/') ? root.chopped(1) : root;
      for (const QString& form : forms) {
        if (IsRegularFile(EncodeFileName(base + form))) {
          Found = base + form;
          return true;
        }
      }
    }
  }
  return false;
}

bool RemoveEmptySubdirs(const QString& Dir) {
  if (Dir.isEmpty()) return true;
  const int fd = open(EncodeFileName(Dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened counts as success; otherwise the descriptor passes to the
  // helper, which closes it.
  return fd < 0 || RemoveEmptySubdirsAt(fd);
}

int CountChar(const QString& S, QChar Ch) { return int(S.count(Ch)); }

QString LongPath(const QString& Path) {
  if (Path.size() < 248) return Path;
  // Tested first, since a share path needs its own form: "\\srv\share\..." becomes
  // "\\?\UNC\srv\share\...".
  if (Path.startsWith(QStringLiteral("\\\\"))) return QStringLiteral("\\\\?\\UNC\\") + Path.mid(2);
  return QStringLiteral("\\\\?\\") + Path;
}
