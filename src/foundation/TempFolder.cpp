/*
 * Finds the folder for temporary files: $TMPDIR is read anew on each call, while the fallback
 * folder is made once and kept for the process.
 */
#include "foundation/TempFolder.h"

#include "foundation/FileNameCodec.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat does not follow a symbolic link, so a link under this name is refused; the mask 077
// demands no rights for group or others.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st{};
  return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

QString MakeUserTempFolder() {
  const QByteArray path = "/tmp/forvik-" + QByteArray::number(uint(getuid()));
  if ((mkdir(path.constData(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(path))
    return DecodeFileName(path) + u'/';
  // The usual name is taken by someone else: use a fresh private folder for this run.
  QByteArray pattern = path + "-XXXXXX";
  if (mkdtemp(pattern.data())) return DecodeFileName(pattern) + u'/';
  return QStringLiteral("/tmp/");
}

}  // namespace

QString GetUserTempFolder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir && *tmpdir) {
    const QString dir = DecodeFileName(QByteArray(tmpdir));
    return dir.endsWith(u'/') ? dir : dir + u'/';
  }
  // Initialised once, even with several threads calling; otherwise each call could make another
  // mkdtemp folder.
  static const QString folder = MakeUserTempFolder();
  return folder;
}
