#include "foundation/FailureCause.h"

#include <cstring>

namespace {
thread_local QString tCause;
thread_local QString tMovedFolder;
}  // namespace

void ClearFailureCause() { tCause.clear(); }

void NoteFailureCause(const QString& Cause) {
  if (!Cause.isEmpty()) tCause = Cause;
}

void NoteMovedFolder(const QString& Folder) { tMovedFolder = Folder; }

QString ErrorText(int Error) {
  if (Error == ChangedSinceComparison) return QStringLiteral("changed since the comparison");
  if (Error == MovedDuringRun) return QStringLiteral("the folder ") + tMovedFolder + QStringLiteral(" moved during the run");
  return QString::fromLocal8Bit(strerror(Error));
}

void NoteSystemFailure(int Error) {
  if (Error != 0) tCause = ErrorText(Error);
}

const QString& FailureCause() { return tCause; }

QString WithFailureCause(const QString& Line) {
  return tCause.isEmpty() ? Line : Line + QStringLiteral(": ") + tCause;
}
