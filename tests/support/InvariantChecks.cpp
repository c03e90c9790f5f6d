// Every test program runs the engine with its invariant checks on: a broken invariant fails the
// test that is running.

#include "foundation/Invariants.h"

#include <gtest/gtest.h>

namespace {

void FailRunningTest(const QString& What) { ADD_FAILURE() << "Broken invariant: " << What.toStdString(); }

[[maybe_unused]] const bool gChecksOn = (gInvariantBroken = FailRunningTest, true);

}  // namespace
