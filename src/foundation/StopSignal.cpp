/*
 * One process-wide flag, set by a signal handler and polled from other threads; relaxed order is
 * enough because the flag publishes no other data.
 */
#include "foundation/StopSignal.h"

#include <atomic>

namespace {

std::atomic<bool> gStopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores without a lock");

}  // namespace

void NoteStopSignal() noexcept { gStopSignalled.store(true, std::memory_order_relaxed); }

bool StopSignalled() noexcept { return gStopSignalled.load(std::memory_order_relaxed); }

void ForgetStopSignalForTests() noexcept { gStopSignalled.store(false, std::memory_order_relaxed); }
