// The command line's switches, and what they ask of the end of a scan: a synchronization in one
// direction or both, and the quit switches.

#include "compare/CommandLineSwitch.h"
#include "compare/ForvikEngine.h"
#include "foundation/MessageBoxes.h"

#include <cstdio>

void TForvikEngine::CommandLineSynchronization() {
  if (!gbSynchronizeLeftToRight && !gbCopyLeftToRight && !gbSynchronizeRightToLeft && !gbCopyRightToLeft &&
      !gbSynchronizeTwoWay)
    return;
  giFilesFailed = 0;
  gSynchronizationProblems.clear();
  gbStopRequested = false;
  // The counters the quit switch reports cover every call of the branch.
  std::uint32_t copied = 0, deleted = 0, moved = 0, failed = 0;
  // Without confirmation; an exception inside a run is logged and the end of the scan goes on.
  auto run = [&, this](TWhere Side, DirectoryStatus DelCritFiles, DirectoryStatus CopyCritFiles,
                       DirectoryStatus DelCritDirs, DirectoryStatus CreateCritDirs) {
    if (gbStopRequested || gbStoppedBySignal) return;
    const bool confirm = CurrentOptionsRecord->ShowConfirmationDialog;
    CurrentOptionsRecord->ShowConfirmationDialog = false;
    giFilesFailed = 0;
    try {
      RunCommandLineSynchronization(Side, DelCritFiles, CopyCritFiles, DelCritDirs, CreateCritDirs, gbBackup);
    } catch (const std::exception& e) {
      const QString text = QStringLiteral("Command-line synchronization failed: ") + QString::fromLocal8Bit(e.what());
      Log(text);
      gSynchronizationProblems.append(text);
    }
    CurrentOptionsRecord->ShowConfirmationDialog = confirm;
    copied += giFilesCopied;
    deleted += giFilesDeleted;
    moved += giFilesMoved;
    failed += giFilesFailed;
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
    const bool keepRecent = gbKeepRecent;
    Switch = false;
    gbKeepRecent = false;
    const TSideStatusSets& source = StatusSetsOf(Side == LeftSide);
    const TSideStatusSets& target = StatusSetsOf(Side != LeftSide);
    run(Side, target.Only, keepRecent ? source.DiffersNotOlder : source.Differs, target.Only, source.Only);
  };
  if (gbSynchronizeLeftToRight) {
    mirror(LeftSide, gbSynchronizeLeftToRight);
  } else if (gbCopyLeftToRight) {
    copyNewer(LeftSide);
  } else if (gbSynchronizeRightToLeft) {
    mirror(RightSide, gbSynchronizeRightToLeft);
  } else if (gbCopyRightToLeft) {
    copyNewer(RightSide);
  } else if (gbSynchronizeTwoWay) {
    // Set while both calls run: the second names the pairs the two leave different.
    copyNewer(LeftSide);
    copyNewer(RightSide);
    gbSynchronizeTwoWay = false;
  }
  giFilesCopied = copied;
  giFilesDeleted = deleted;
  giFilesMoved = moved;
  giFilesFailed = failed;
  for (const QString& line : gSynchronizationProblems) ReportUnattendedProblem(line);
}

void TForvikEngine::RunCommandLineSynchronization(TWhere SourceSide, DirectoryStatus DelCritFiles,
                                                  DirectoryStatus CopyCritFiles, DirectoryStatus DelCritDirs,
                                                  DirectoryStatus CreateCritDirs, bool Backup) {
  if (FFileCommands)
    FFileCommands->PerformSynchronization(SourceSide, false, false, DelCritFiles, CopyCritFiles, DelCritDirs,
                                          CreateCritDirs, Backup);
}

void TForvikEngine::ReportUnattendedProblem(const QString& Line) {
  Log(Line);
  std::fprintf(stderr, "%s\n", Line.toLocal8Bit().constData());
  std::fflush(stderr);
}

void TForvikEngine::CommandLineQuit() {
  const bool withConfirmation = FindCmdLineSwitch(CommandLineParams, QStringLiteral("QUIT_WITH_CONFIRMATION"));
  if (!withConfirmation && !FindCmdLineSwitch(CommandLineParams, QStringLiteral("QUIT_WHEN_CLEAN"))) return;
  Side(true).Modifications.Clear();
  Side(false).Modifications.Clear();
  if (withConfirmation)
    MessageBox(QStringLiteral("synchronization completed:\r\n\r\nFiles copied: ") + QString::number(giFilesCopied) +
                   QStringLiteral("\r\nFiles deleted: ") + QString::number(giFilesDeleted) +
                   QStringLiteral("\r\nFiles moved: ") + QString::number(giFilesMoved) + QStringLiteral("\r\nFailed: ") +
                   QString::number(giFilesFailed) + QStringLiteral("\r\n"),
               QStringLiteral("Forvik"), MB_OK | MB_ICONINFORMATION);
  TerminateApplication();
}
