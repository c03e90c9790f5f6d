#pragma once
// What the file commands and the synchronization counted and what failed: the command line's
// synchronization reports it. GUI thread only.

#include <QString>
#include <QStringList>
#include <cstdint>

struct TFileCommandTally {
  std::uint32_t giFilesCopied = 0;
  std::uint32_t giFilesDeleted = 0;
  std::uint32_t giFilesMoved = 0;
  std::uint32_t giFilesFailed = 0;
  std::uint32_t giDirsDeleted = 0;
  std::uint32_t giDirsCreated = 0;
  // Of the command-line synchronization: what an unattended run reports as its failure (failed
  // operations after the silent retry, directories not created or removed, pairs left out).
  QStringList gSynchronizationProblems;
  // The failure text of the last forced retry ("Still not ..."), also when it was not shown.
  QString gLastForcedFailureText;
  // Every failure of the last forced retry, one whole "path: cause" line each, under a head line
  // per kind: "Still not copied:", "Still not moved:", "Still not backed up:", "Still not deleted:".
  QStringList gLastForcedFailureLines;
};
