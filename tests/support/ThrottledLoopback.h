#pragma once
// A slow link for tests: a network namespace of its own whose loopback (127.0.0.1) carries at
// most a given rate, through `tc` (a token bucket that queues rather than drops). Needs root,
// iproute2 and the kernel's tbf scheduler.

#include <QString>
#include <cstdint>
#include <functional>

// How much a socket may hold: Small (64 kB at most), so that what a sender has handed over is
// soon on the wire; or the system's own, which lets a sender run far ahead of the wire.
enum class TSocketBuffers { Small, SystemDefault };

// Runs Work to its end on a thread that is in a fresh network namespace with its loopback up and
// held to BitsPerSecond; every socket Work opens and every program it starts is in that
// namespace, the rest of the test program is not. False, with Why set and Work not run, when the
// namespace or the rate cannot be had here.
bool RunOnThrottledLoopback(std::int64_t BitsPerSecond, const std::function<void()>& Work, QString& Why,
                            TSocketBuffers Buffers = TSocketBuffers::Small);
