#include "foundation/FailureCause.h"

#include <cstring>

namespace {
thread_local QString tCause;
}

void ClearFailureCause() { tCause.clear(); }

void NoteFailureCause(const QString& Cause) {
  if (!Cause.isEmpty()) tCause = Cause;
}

void NoteSystemFailure(int Error) {
  if (Error != 0) tCause = QString::fromLocal8Bit(strerror(Error));
}

const QString& FailureCause() { return tCause; }

QString WithFailureCause(const QString& Line) {
  return tCause.isEmpty() ? Line : Line + QStringLiteral(": ") + tCause;
}
