#pragma once
// The threads of this process, as the kernel lists them. A thread that was joined can stay
// listed for a moment while the kernel finishes it, so a test waits for the count it expects.

#include "support/WaitUntil.h"

#include <QDir>

inline int ThreadsOfProcess() {
  return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// True once the process has Count threads again; false when the generous bound passed first.
inline bool ThreadsComeBackTo(int Count) {
  return WaitUntil([Count] { return ThreadsOfProcess() == Count; });
}
