#pragma once
// One step of a file command on one file or folder (a copy, a deletion, a rename, a folder made
// or removed): an error a space raises fails that step alone. Its text, with the path, goes to
// the log and once to the run's list of problems (which an unattended run names at its end), and
// the step gives false, so the command goes on with the next file. A silent abort (EAbort) still
// ends the command. The step starts with no failure cause noted (FailureCause.h); a failed one
// leaves its cause, the error's text included, for the failure line.

#include "compare/FileCommandTally.h"
#include "compare/WindowServices.h"

#include <QString>
#include <functional>

bool StepOrFailure(const TWindowServices& Window, TFileCommandTally& Tally, const QString& Path,
                   const std::function<bool()>& Step);
