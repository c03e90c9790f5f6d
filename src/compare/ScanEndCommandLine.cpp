// What the command line's switches ask of the end of a scan: a synchronization in one direction
// or both, and the quit switches.

#include "compare/CommandLineRun.h"
#include "compare/ResultTreeData.h"
#include "foundation/MessageBoxes.h"

void TCommandLineRun::CommandLineSynchronization() {
  if (!FSwitches.gbSynchronizeLeftToRight && !FSwitches.gbCopyLeftToRight && !FSwitches.gbSynchronizeRightToLeft &&
      !FSwitches.gbCopyRightToLeft && !FSwitches.gbSynchronizeTwoWay)
    return;
  FTally.giFilesFailed = 0;
  FTally.gSynchronizationProblems.clear();
  gbStopRequested = false;
  // The counters the quit switch reports cover every call of the branch.
  std::uint32_t copied = 0, deleted = 0, moved = 0, failed = 0;
  // Without confirmation; an exception inside a run is logged and the end of the scan goes on.
  auto run = [&, this](TWhere Side, DirectoryStatus DelCritFiles, DirectoryStatus CopyCritFiles,
                       DirectoryStatus DelCritDirs, DirectoryStatus CreateCritDirs) {
    if (gbStopRequested || gbStoppedBySignal) return;
    FTally.giFilesFailed = 0;
    try {
      FHooks.SynchronizeWithoutConfirmation(Side, DelCritFiles, CopyCritFiles, DelCritDirs, CreateCritDirs,
                                            FSwitches.gbBackup);
    } catch (const std::exception& e) {
      const QString text = QStringLiteral("Command-line synchronization failed: ") + QString::fromLocal8Bit(e.what());
      FHooks.Log(text);
      FTally.gSynchronizationProblems.append(text);
    }
    copied += FTally.giFilesCopied;
    deleted += FTally.giFilesDeleted;
    moved += FTally.giFilesMoved;
    failed += FTally.giFilesFailed;
  };
  // The side's one-sided files and folders and its newer files go to the other side.
  auto copyNewer = [&](TWhere Side) {
    const TSideStatusSets& source = StatusSetsOf(Side == LeftSide);
    run(Side, 0, source.OnlyOrNewer, 0, source.Only);
  };
  // The other side becomes the side's copy: its own one-sided files and folders go, and every
  // differing file is copied over, a newer one too unless keep recent is on. Switch and keep
  // recent hold for this run only.
  auto mirror = [&](TWhere Side, bool& Switch) {
    const bool keepRecent = FSwitches.gbKeepRecent;
    Switch = false;
    FSwitches.gbKeepRecent = false;
    const TSideStatusSets& source = StatusSetsOf(Side == LeftSide);
    const TSideStatusSets& target = StatusSetsOf(Side != LeftSide);
    run(Side, target.Only, keepRecent ? source.DiffersNotOlder : source.Differs, target.Only, source.Only);
  };
  if (FSwitches.gbSynchronizeLeftToRight) {
    mirror(LeftSide, FSwitches.gbSynchronizeLeftToRight);
  } else if (FSwitches.gbCopyLeftToRight) {
    copyNewer(LeftSide);
  } else if (FSwitches.gbSynchronizeRightToLeft) {
    mirror(RightSide, FSwitches.gbSynchronizeRightToLeft);
  } else if (FSwitches.gbCopyRightToLeft) {
    copyNewer(RightSide);
  } else if (FSwitches.gbSynchronizeTwoWay) {
    // Set while both calls run: the second names the pairs the two leave different.
    copyNewer(LeftSide);
    copyNewer(RightSide);
    FSwitches.gbSynchronizeTwoWay = false;
  }
  FTally.giFilesCopied = copied;
  FTally.giFilesDeleted = deleted;
  FTally.giFilesMoved = moved;
  FTally.giFilesFailed = failed;
  for (const QString& line : FTally.gSynchronizationProblems) FHooks.ReportUnattendedProblem(line);
  if (const QString links = FHooks.LinksLeftOutLine(); !links.isEmpty()) FHooks.ReportUnattendedProblem(links);
}

void TCommandLineRun::CommandLineQuit() {
  const bool withConfirmation =
      FindCmdLineSwitch(FSwitches.CommandLineParams, QStringLiteral("QUIT_WITH_CONFIRMATION"));
  if (!withConfirmation && !FindCmdLineSwitch(FSwitches.CommandLineParams, QStringLiteral("QUIT_WHEN_CLEAN"))) return;
  FHooks.DropQueuedChanges();
  if (withConfirmation)
    FHooks.MessageBox(QStringLiteral("synchronization completed:\r\n\r\nFiles copied: ") +
                          QString::number(FTally.giFilesCopied) + QStringLiteral("\r\nFiles deleted: ") +
                          QString::number(FTally.giFilesDeleted) + QStringLiteral("\r\nFiles moved: ") +
                          QString::number(FTally.giFilesMoved) + QStringLiteral("\r\nFailed: ") +
                          QString::number(FTally.giFilesFailed) + QStringLiteral("\r\n"),
                      QStringLiteral("Forvik"), MB_OK | MB_ICONINFORMATION);
  FHooks.TerminateApplication();
}
