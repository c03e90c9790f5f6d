#pragma once
// Why the step under way on this thread failed, as the system or a server gave it ("No space
// left on device", a server's reply): where an operation fails, it notes its cause; a step
// (StepFailures.h) starts with none, and its failure line ends in the cause last noted. Kept
// per thread, as errno is, so that copies on worker threads note their own.
// Forvik's own error numbers stand beside the system's in errno for what the system has no
// words for: a folder or file that changed since the comparison, a folder moved or removed by
// someone else during the run (the folder is noted beside it, on the same thread).

#include <QString>

inline constexpr int ChangedSinceComparison = 0x46560001;
inline constexpr int MovedDuringRun = 0x46560002;

void ClearFailureCause();
void NoteFailureCause(const QString& Cause);
// The folder a MovedDuringRun on this thread stands for.
void NoteMovedFolder(const QString& Folder);
// The words of the error number: Forvik's own, else the system's text (strerror).
QString ErrorText(int Error);
// ErrorText of the error number as the cause; nothing for 0.
void NoteSystemFailure(int Error);
const QString& FailureCause();
// Line + ": " + the cause, or Line alone when none was noted.
QString WithFailureCause(const QString& Line);
