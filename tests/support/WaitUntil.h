#pragma once
// Waits of the tests: each waits for the condition it needs, with a bound far above the time it
// normally takes, so that a loaded machine only makes a test slower, never failed.

#include <chrono>
#include <functional>

// The bound of a wait for something that normally takes well under a second.
inline constexpr std::chrono::milliseconds GenerousWait = std::chrono::minutes(2);

// Checks Done every few milliseconds until it holds; false when Bound passed first.
bool WaitUntil(const std::function<bool()>& Done, std::chrono::milliseconds Bound = GenerousWait);
// Serves this thread's Qt events until Done holds; false when Bound passed first.
bool ServeEventsUntil(const std::function<bool()>& Done, std::chrono::milliseconds Bound = GenerousWait);
