#include "foundation/SideFolderAt.h"

#include "foundation/LocalPathAt.h"

#include <QList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QList<QByteArray> NamesOf(const QByteArray& Path) {
  QList<QByteArray> names = Path.split('/');
  names.removeAll(QByteArray());
  return names;
}

// False (errno ESTALE) when Fd is not the folder listed under Key.
bool IsListedFolder(int Fd, TFolderKey Key) {
  const std::optional<TFolderIdentity> listed = ListedFolderIdentity(Key);
  if (!listed) return true;
  struct stat st{};
  if (fstat(Fd, &st) != 0) return false;
  if (TFolderIdentity{st.st_dev, st.st_ino} == *listed) return true;
  errno = ESTALE;
  return false;
}

void CloseKeepingErrno(int Fd) {
  const int saved = errno;
  close(Fd);
  errno = saved;
}

}  // namespace

TSideFolderAt::~TSideFolderAt() {
  if (FDir >= 0) close(FDir);
}

bool TSideFolderAt::Open(const QByteArray& Root, const QByteArray& Path) {
  const QList<QByteArray> root = NamesOf(Root);
  QList<QByteArray> names = NamesOf(Path);
  const bool below = !Root.isEmpty() && names.size() > root.size() &&
                     std::equal(root.begin(), root.end(), names.begin());
  if (!below) return OpenParentAsNamed(Path);
  FName = names.takeLast();
  return OpenBelow(Root, names.mid(root.size()));
}

bool TSideFolderAt::OpenBelow(const QByteArray& Root, const QList<QByteArray>& Names) {
  FFolderKey = TFolderKey::Of(Root);
  FDir = OpenLongPath(Root, O_PATH | O_DIRECTORY);
  if (FDir < 0) return false;
  if (!IsListedFolder(FDir, FFolderKey)) return false;
  for (const QByteArray& name : Names) {
    const int next = openat(FDir, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // O_PATH | O_NOFOLLOW opens a link itself, which O_DIRECTORY then refuses.
      struct stat st{};
      const int error = errno;
      errno = fstatat(FDir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? ELOOP : error;
      return false;
    }
    CloseKeepingErrno(FDir);
    FDir = next;
    FFolderKey.Append(name);
    if (!IsListedFolder(FDir, FFolderKey)) return false;
  }
  return true;
}

bool TSideFolderAt::OpenParentAsNamed(const QByteArray& Path) {
  QByteArray path = Path;
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
  FName = path.mid(slash + 1);
  FFolderKey = TFolderKey::Of(folder);
  FDir = OpenLongPath(folder, O_PATH | O_DIRECTORY);
  return FDir >= 0;
}

TFolderKey TSideFolderAt::Key() const {
  TFolderKey key = FFolderKey;
  key.Append(FName);
  return key;
}

void TSideFolderAt::NoteFolderMade() const {
  struct stat st{};
  if (fstatat(FDir, FName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
    NoteListedFolder(Key(), {st.st_dev, st.st_ino});
}

QString SideFolderRefusal(int Error) {
  if (Error == ESTALE) return QStringLiteral("changed since the scan");
  if (Error == ELOOP) return QStringLiteral("runs through a symbolic link");
  return QString();
}
