#include "foundation/RecycleBin.h"

#include "foundation/FileNameCodec.h"

#include <cerrno>
#include <gio/gio.h>
#include <sys/stat.h>

bool DeleteToRecycleBin(const QString& FileName) {
  if (FileName.isEmpty()) return false;
  const QByteArray path = EncodeFileName(FileName);
  GFile* file = g_file_new_for_path(path.constData());
  const gboolean trashed = g_file_trash(file, nullptr, nullptr);
  g_object_unref(file);
  if (trashed) return true;
  struct stat st{};
  return lstat(path.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}
