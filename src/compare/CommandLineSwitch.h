#pragma once
// Switches on the command line: a parameter "-" or "/" followed by the switch's name. "/" also
// begins every absolute path, so a parameter that names an existing file or folder is a
// location, never a switch.

#include <QString>
#include <QStringList>

// True when Params (without the program name) hold Switch; IgnoreCase compares ASCII letters
// ignoring their case.
bool FindCmdLineSwitch(const QStringList& Params, const QString& Switch, bool IgnoreCase = true);
