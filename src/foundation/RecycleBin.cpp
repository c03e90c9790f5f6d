#include "foundation/RecycleBin.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

class TFd {
 public:
  explicit TFd(int Fd = -1) : FFd(Fd) {}
  TFd(TFd&& Other) noexcept : FFd(std::exchange(Other.FFd, -1)) {}
  TFd& operator=(TFd&& Other) noexcept {
    std::swap(FFd, Other.FFd);
    return *this;
  }
  ~TFd() {
    if (FFd >= 0) {
      const int error = errno;
      close(FFd);
      errno = error;
    }
  }
  int Get() const { return FFd; }
  explicit operator bool() const { return FFd >= 0; }

 private:
  int FFd;
};

constexpr int DirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The folder Name of At, made first (mode 0700) when missing and Make is set.
TFd OpenFolder(int At, const char* Name, bool Make) {
  if (Make && mkdirat(At, Name, 0700) != 0 && errno != EEXIST) return TFd();
  return TFd(openat(At, Name, DirFlags));
}

// The folder that holds the home trash ($XDG_DATA_HOME, else ~/.local/share), made when missing.
TFd DataHome() {
  QByteArray data = qgetenv("XDG_DATA_HOME");
  if (!data.startsWith('/')) {
    const QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) return TFd();
    data = home + "/.local/share";
  }
  if (!QDir().mkpath(QFile::decodeName(data))) return TFd();
  return TFd(open(data.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The highest folder above Dir (Dir itself included) on Dir's file system.
TFd TopOfMount(int Dir) {
  struct stat here{};
  TFd top(openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!top || fstat(top.Get(), &here) != 0) return TFd();
  for (;;) {
    TFd parent(openat(top.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat up{};
    if (!parent || fstat(parent.Get(), &up) != 0) return TFd();
    if (up.st_dev != here.st_dev || up.st_ino == here.st_ino) return top;
    top = std::move(parent);
    here = up;
  }
}

// The trash of the mount whose top is Top: ".Trash/<uid>" in a sticky ".Trash" folder that is no
// link, else ".Trash-<uid>", which must be the user's own.
TFd MountTrash(int Top) {
  const QByteArray uid = QByteArray::number(getuid());
  const TFd shared = OpenFolder(Top, ".Trash", false);
  struct stat st{};
  if (shared && fstat(shared.Get(), &st) == 0 && (st.st_mode & S_ISVTX)) {
    TFd own = OpenFolder(shared.Get(), uid.constData(), true);
    if (own && fstat(own.Get(), &st) == 0 && st.st_uid == getuid()) return own;
  }
  TFd own = OpenFolder(Top, (".Trash-" + uid).constData(), true);
  if (own && fstat(own.Get(), &st) == 0 && st.st_uid == getuid()) return own;
  errno = EACCES;
  return TFd();
}

// The trash that takes a file of the device Device lying in the folder Dir: the home trash for
// the home's file system, else the trash of the file's mount.
TFd TrashFor(int Dir, dev_t Device) {
  const TFd data = DataHome();
  struct stat st{};
  if (data && fstat(data.Get(), &st) == 0 && st.st_dev == Device) return OpenFolder(data.Get(), "Trash", true);
  const TFd top = TopOfMount(Dir);
  return top ? MountTrash(top.Get()) : TFd();
}

QByteArray TrashInfo(const QByteArray& Path) {
  return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QFile::decodeName(Path), "/") + "\nDeletionDate=" +
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

// Writes the info file of a new trash name for Leaf into Info, made exclusively; the name, or
// empty when none could be made.
QByteArray ClaimTrashName(int Info, const QByteArray& Leaf, const QByteArray& Text) {
  for (int n = 1; n < 10000; ++n) {
    const QByteArray name = n == 1 ? Leaf : Leaf + '.' + QByteArray::number(n);
    const TFd file(openat(Info, (name + ".trashinfo").constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600));
    if (!file) {
      if (errno == EEXIST) continue;
      return {};
    }
    if (write(file.Get(), Text.constData(), std::size_t(Text.size())) == ssize_t(Text.size())) return name;
    unlinkat(Info, (name + ".trashinfo").constData(), 0);
    return {};
  }
  errno = EEXIST;
  return {};
}

}  // namespace

bool TrashAt(int Dir, const char* Name, const QByteArray& Path) {
  struct stat st{};
  if (fstatat(Dir, Name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  const TFd trash = TrashFor(Dir, st.st_dev);
  if (!trash) return false;
  const TFd files = OpenFolder(trash.Get(), "files", true);
  const TFd info = OpenFolder(trash.Get(), "info", true);
  if (!files || !info) return false;
  const QByteArray leaf = QByteArray(Name).mid(QByteArray(Name).lastIndexOf('/') + 1);
  const QByteArray name = ClaimTrashName(info.Get(), leaf, TrashInfo(Path));
  if (name.isEmpty()) return false;
  if (renameat2(Dir, Name, files.Get(), name.constData(), RENAME_NOREPLACE) == 0) return true;
  const int error = errno;
  unlinkat(info.Get(), (name + ".trashinfo").constData(), 0);
  errno = error;
  return error == ENOENT;
}
