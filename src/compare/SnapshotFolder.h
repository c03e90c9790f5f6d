#pragma once
// The folder of a snapshot file, made with every missing parent before the file is written.

#include "foundation/Exceptions.h"
#include "foundation/UrlPaths.h"

#include <QString>
#include <cerrno>
#include <cstring>

// Raises EInOutError when FileName has no folder part or the folder cannot be made.
inline void ForceSnapshotFolder(const QString& FileName) {
  const QString folder = ExtractUrlDir(FileName);
  if (folder.isEmpty())
    throw EInOutError(QStringLiteral("Cannot write \"") + FileName + QStringLiteral("\": the name has no folder"),
                      ENOENT);
  errno = 0;
  if (!ForceUrlDirectories(folder)) {
    const int error = errno ? errno : EIO;
    throw EInOutError(QStringLiteral("Cannot create the folder \"") + folder + QStringLiteral("\": ") +
                          QString::fromLocal8Bit(strerror(error)),
                      error);
  }
}
