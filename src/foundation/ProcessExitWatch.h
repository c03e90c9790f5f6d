#pragma once
// Learning a started child's end without waiting for it: the event loop looks every 50 ms.

#include "foundation/Launch.h"

#include <functional>

// Calls Done with the child's exit status (-1 when a signal ended it) once it has ended, on the
// thread of the event loop; the child is reaped then. Takes the handle over from the caller.
void WhenProcessEnds(THandle hProcess, std::function<void(int ExitStatus)> Done);
