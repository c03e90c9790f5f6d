#pragma once
// The external programs the file commands run: where the Revkeep tool is and how long it and
// the converters may take, and the temporary files and folders the converters to text make
// (made empty at start-up, deleted, folders only when empty, when the main window goes). GUI
// thread only.

#include "foundation/SortStringList.h"

#include <QString>
#include <QStringList>

struct TExternalProgramState {
  QString gsRevkeepProg;
  // Where FindFileOnDrives looks for the Revkeep tool; empty: FixedDriveRoots().
  QStringList DriveRoots;
  // How long the newest note of a file may take to read before the tool is killed.
  int RevkeepReadLimitMs = 5000;
  // How long a converter or the Revkeep tool may run without a display before it is killed.
  int ChildWaitLimitMs = 10 * 60 * 1000;
  TSortStringList FTempFilesCreatedList;
  TSortStringList FTempDirsCreatedList;
};
