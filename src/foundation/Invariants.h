#pragma once
// Checks of what the engine's linear passes rely on: the order of the lists a merge walks and of
// the records the result tree is built from. The program runs with them off, where each costs one
// test of a pointer; the test programs switch them on with a handler that fails the running test.
// A check compares one element with its neighbour as a pass reaches it, so a checked pass stays
// linear.

#include <QString>

// Receives what broke. Null: the checks are off. Set before any thread starts, never while one runs.
using TInvariantHandler = void (*)(const QString& What);
inline TInvariantHandler gInvariantBroken = nullptr;

inline bool InvariantsChecked() { return gInvariantBroken != nullptr; }
inline void ReportBrokenInvariant(const QString& What) {
  if (gInvariantBroken) gInvariantBroken(What);
}
