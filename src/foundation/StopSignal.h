#pragma once
// A stop asked for by a signal (SIGINT, SIGTERM, SIGHUP in a run without a display), seen at
// once by every thread that copies, whatever the GUI thread is doing: the signal handler notes
// it, and every local copy checks it at each block it reads (LocalFileCopy.h), as the copies
// running ahead on worker threads do before each job (CopyAhead.h). It stays noted for the rest
// of the process's life: the run ends after it.

// Notes the stop; async-signal-safe (one lock-free atomic store).
void NoteStopSignal() noexcept;
// True once a stop signal was noted.
bool StopSignalled() noexcept;
// Test seam: forgets a noted stop, so that one test process can show it more than once.
void ForgetStopSignalForTests() noexcept;
