/*
 * Turns a side's path into kernel bytes and opens or addresses it even past PATH_MAX.
 * LocalPathBytes swaps a share's prefix for the folder the share is mounted on. OpenLongPath walks
 * a long path down through directory descriptors, and TPathAt uses it to hold the parent folder of
 * a long path.
 */
#include "foundation/LocalPathAt.h"

#include "foundation/FileNameCodec.h"
#include "foundation/MountTable.h"

#include <QList>

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace {

// Server and share of a root "//server/share[/...]".
bool SplitShareRoot(const QString& Root, QString& Server, QString& Share) {
  if (!Root.startsWith(QStringLiteral("//")) || Root.startsWith(QStringLiteral("///"))) return false;
  // For "//nas/docs/x" shareStart is 6, which gives "nas" and "docs". Without a slash after the
  // server indexOf returns -1, so shareStart is 0 and the root is refused.
  const qsizetype shareStart = Root.indexOf(u'/', 2) + 1;
  if (shareStart <= 2) return false;
  const qsizetype shareEnd = Root.indexOf(u'/', shareStart);
  Server = Root.mid(2, shareStart - 3);
  Share = Root.mid(shareStart, shareEnd < 0 ? -1 : shareEnd - shareStart);
  return !Share.isEmpty();
}

void CloseKeepingErrno(int fd) {
  if (fd < 0) return;
  const int saved = errno;
  close(fd);
  errno = saved;
}

}  // namespace

std::optional<QByteArray> LocalPathBytes(const QString& Path, const QString& Root) {
  QString server, share;
  if (!SplitShareRoot(Root, server, share)) return EncodeFileName(Path);
  const QString prefix = QStringLiteral("//") + server + u'/' + share;
  // The character after the prefix must be "/", or "//nas/docs2" would pass for a path below
  // "//nas/docs".
  if (!Path.startsWith(prefix) || (Path.size() > prefix.size() && Path[prefix.size()] != u'/'))
    return EncodeFileName(Path);
  const QByteArray mount = FindShareMount(ReadMountTable(), UserGvfsDir(), server, share);
  if (mount.isEmpty()) return std::nullopt;
  return mount + EncodeFileName(Path.mid(prefix.size()));
}

int OpenLongPath(const QByteArray& Path, int Flags, mode_t Mode) {
  Flags |= O_CLOEXEC;
  if (Path.size() < PATH_MAX) return open(Path.constData(), Flags, Mode);
  int dir = AT_FDCWD;
  if (Path.startsWith('/')) {
    dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return -1;
  }
  QByteArray piece;
  for (const QByteArray& name : Path.split('/')) {
    if (name.isEmpty()) continue;
    // PATH_MAX includes the final NUL: with 4096, a 4000-byte piece, "/" and a 95-byte name are
    // one too many, so the piece is opened first.
    if (!piece.isEmpty() && piece.size() + 1 + name.size() >= PATH_MAX) {
      const int next = openat(dir, piece.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      CloseKeepingErrno(dir);
      if (next < 0) return -1;
      dir = next;
      piece.clear();
    }
    if (!piece.isEmpty()) piece += '/';
    piece += name;
  }
  // Only this last step takes the caller's flags and mode. A path of nothing but slashes leaves no
  // piece and opens the root as ".".
  const int fd = openat(dir, piece.isEmpty() ? "." : piece.constData(), Flags, Mode);
  CloseKeepingErrno(dir);
  return fd;
}

TPathAt::~TPathAt() {
  if (FDir >= 0) close(FDir);
}

bool TPathAt::Open(const QByteArray& Path) {
  QByteArray path = Path;
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  const qsizetype slash = path.lastIndexOf('/');
  if (path.size() < PATH_MAX || slash < 0) {
    FName = path;
    // "/a/b" keeps "/a/" for Sibling; a long path leaves the prefix empty, since FDir already is
    // the folder.
    FFolderPrefix = path.left(slash + 1);
    return true;
  }
  FName = path.mid(slash + 1);
  FDir = OpenLongPath(slash == 0 ? QByteArray("/") : path.left(slash), O_PATH | O_DIRECTORY);
  return FDir >= 0;
}
