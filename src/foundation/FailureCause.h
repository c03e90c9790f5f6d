#pragma once
// Why the step under way on this thread failed, as the system or a server gave it ("No space
// left on device", a server's reply): where an operation fails, it notes its cause; a step
// (StepFailures.h) starts with none, and its failure line ends in the cause last noted. Kept
// per thread, as errno is, so that copies on worker threads note their own.

#include <QString>

void ClearFailureCause();
void NoteFailureCause(const QString& Cause);
// The system's text of the error number (strerror); nothing for 0.
void NoteSystemFailure(int Error);
const QString& FailureCause();
// Line + ": " + the cause, or Line alone when none was noted.
QString WithFailureCause(const QString& Line);
