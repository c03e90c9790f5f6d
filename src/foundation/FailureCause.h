#pragma once
// Why the step under way on this thread failed, as the system or a server gave it ("No space
// left on device", a server's reply): where an operation fails, it notes its cause; a step
// (StepFailures.h) starts with none, and its failure line ends in the cause last noted. Kept
// per thread, as errno is, so that copies on worker threads note their own.
// Forvik's own causes, for what the system has no words for (a folder or file that changed since
// the comparison, a folder moved or removed by someone else during the run), travel beside errno:
// FailWith notes the cause on the thread and sets errno to OwnCauseErrno, a number the system
// has words for too, so that text read from errno alone is never "Unknown error".

#include <QString>
#include <cerrno>

enum class TOwnCause { NoOwnCause, ChangedSinceComparison, MovedDuringRun };
using enum TOwnCause;

// The errno a failure with an own cause leaves.
inline constexpr int OwnCauseErrno = ESTALE;

// errno = OwnCauseErrno, with Cause beside it on this thread. Always false.
bool FailWith(TOwnCause Cause);
// The own cause errno Error stands for on this thread; NoOwnCause for any other error.
TOwnCause OwnCauseOf(int Error);

void ClearFailureCause();
void NoteFailureCause(const QString& Cause);
// The folder a MovedDuringRun on this thread stands for.
void NoteMovedFolder(const QString& Folder);
// The words of the error number: those of the own cause it stands for, else the system's text.
QString ErrorText(int Error);
// ErrorText of the error number as the cause; nothing for 0.
void NoteSystemFailure(int Error);
const QString& FailureCause();
// Line + ": " + the cause, or Line alone when none was noted.
QString WithFailureCause(const QString& Line);
