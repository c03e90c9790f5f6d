#pragma once
// Switches on the command line: a parameter "-" or "/" followed by the switch's name. "/" also
// begins every absolute path, so a parameter that names an existing file or folder is a
// location, never a switch.

#include <QString>
#include <QStringList>

// True when Params (without the program name) hold Switch; IgnoreCase compares ASCII letters
// ignoring their case.
bool FindCmdLineSwitch(const QStringList& Params, const QString& Switch, bool IgnoreCase = true);

// What the command line asked for: its parameters and the switches read from them (by the
// settings routines' ParseSynchronizationSwitches and ParseSummarySwitch). GUI thread only.
struct TCommandLineSwitches {
  QStringList CommandLineParams;  // without the program name
  bool gbCreateStatusLog = false;
  QString gsStatusLogFileName;
  bool gbSynchronizeLeftToRight = false;
  bool gbSynchronizeRightToLeft = false;
  // Also true while the command line's two-way synchronization runs its two calls.
  bool gbSynchronizeTwoWay = false;
  bool gbCopyLeftToRight = false;
  bool gbCopyRightToLeft = false;
  bool gbKeepRecent = false;
  bool gbBackup = false;

  // The switch Name: "-" or "/" + Name, case ignored except for "KEEP_RECENT".
  bool CommandLineSwitch(const QString& Name) const;
};
