/*
 * Keeps the reason for a failure in thread-local variables, from the failing call to the line that
 * reports it. FailWith pairs an own cause with errno, ErrorText turns the number into words, and
 * WithFailureCause appends the noted text.
 */
#include "foundation/FailureCause.h"

#include <cstring>

namespace {
thread_local QString tCause;
thread_local QString tMovedFolder;
thread_local TOwnCause tOwnCause = NoOwnCause;
}  // namespace

bool FailWith(TOwnCause Cause) {
  tOwnCause = Cause;
  errno = OwnCauseErrno;
  return false;
}

// The noted cause counts only while the error is OwnCauseErrno; any other number gets the system's
// text.
TOwnCause OwnCauseOf(int Error) { return Error == OwnCauseErrno ? tOwnCause : NoOwnCause; }

void ClearFailureCause() {
  tCause.clear();
  tOwnCause = NoOwnCause;
}

void NoteFailureCause(const QString& Cause) {
  if (!Cause.isEmpty()) tCause = Cause;
}

void NoteMovedFolder(const QString& Folder) { tMovedFolder = Folder; }

QString ErrorText(int Error) {
  switch (OwnCauseOf(Error)) {
    case ChangedSinceComparison:
      return QStringLiteral("changed since the comparison");
    case MovedDuringRun:
      return QStringLiteral("the folder ") + tMovedFolder + QStringLiteral(" moved during the run");
    case NoOwnCause:
      break;
  }
  return QString::fromLocal8Bit(strerror(Error));
}

void NoteSystemFailure(int Error) {
  // 0 leaves an earlier cause standing.
  if (Error != 0) tCause = ErrorText(Error);
}

const QString& FailureCause() { return tCause; }

QString WithFailureCause(const QString& Line) {
  return tCause.isEmpty() ? Line : Line + QStringLiteral(": ") + tCause;
}
