#pragma once
// The cause of a failed step (FailureCause.h) worded for its line: it says what happened to a
// folder of the step's path, and no line names a folder twice.
// - A folder moved or removed by someone else during the run: "moved during the run" when it is
//   the step's own path (a folder's removal that finds it gone says so too), else "the folder F
//   moved during the run".
// - A step refused or failed for a symbolic link (the link check's refusal, ELOOP) where a
//   folder on the way below the side's root is now a link: "the folder F was replaced by a link",
//   or "replaced by a link" when that folder is the step's own path.
// - Anything else as it was noted.
// Paths are "/"-paths of the side whose root is Root; F is written as ToLocalPath writes it.
// GUI thread or any thread: it only reads the file system.

#include <QString>

QString WordedFailureCause(const QString& Cause, const QString& Path, const QString& Root);

// The same for the removal of the folder Path, whose disappearance means it moved.
QString WordedRemovalCause(const QString& Cause, const QString& Path, const QString& Root);

// Line + ": " + Cause, or Line alone for an empty Cause.
QString LineWithCause(const QString& Line, const QString& Cause);
