// What the command line asks of the end of a scan: a synchronization in one direction or both,
// and the quit switches.

#include "compare/CommandLineSwitch.h"
#include "compare/ForvikEngine.h"
#include "foundation/MessageBoxes.h"

void TForvikEngine::CommandLineSynchronization() {
  // Without confirmation; a failure of the run is logged and the end of the scan goes on.
  auto run = [this](TWhere Side, DirectoryStatus DelCritFiles, DirectoryStatus CopyCritFiles,
                    DirectoryStatus DelCritDirs, DirectoryStatus CreateCritDirs) {
    const bool confirm = CurrentOptionsRecord->ShowConfirmationDialog;
    CurrentOptionsRecord->ShowConfirmationDialog = false;
    try {
      RunCommandLineSynchronization(Side, DelCritFiles, CopyCritFiles, DelCritDirs, CreateCritDirs, gbBackup);
    } catch (const std::exception& e) {
      Log(QStringLiteral("Command-line synchronization failed: ") + QString::fromLocal8Bit(e.what()));
    }
    CurrentOptionsRecord->ShowConfirmationDialog = confirm;
  };
  if (gbSynchronizeLeftToRight) {
    const bool keepRecent = gbKeepRecent;
    gbSynchronizeLeftToRight = false;
    gbKeepRecent = false;
    run(LeftSide, 0x10, keepRecent ? 0x46 : 0x4E, 0x10, 0x2);
  } else if (gbCopyLeftToRight) {
    run(LeftSide, 0, 0x6, 0, 0x2);
  } else if (gbSynchronizeRightToLeft) {
    const bool keepRecent = gbKeepRecent;
    gbSynchronizeRightToLeft = false;
    gbKeepRecent = false;
    run(RightSide, 0x2, keepRecent ? 0x58 : 0x5C, 0x2, 0x10);
  } else if (gbCopyRightToLeft) {
    run(RightSide, 0, 0x18, 0, 0x10);
  } else if (gbSynchronizeTwoWay) {
    gbSynchronizeTwoWay = false;
    run(LeftSide, 0, 0x6, 0, 0x2);
    run(RightSide, 0, 0x18, 0, 0x10);
  }
}

void TForvikEngine::RunCommandLineSynchronization(TWhere, DirectoryStatus, DirectoryStatus, DirectoryStatus,
                                                  DirectoryStatus, bool) {
  const QString text =
      QStringLiteral("Synchronization is not available in this version: nothing was synchronized");
  Log(text);
  SetStatusText(text);
}

void TForvikEngine::CommandLineQuit() {
  const bool withConfirmation = FindCmdLineSwitch(CommandLineParams, QStringLiteral("QUIT_WITH_CONFIRMATION"));
  if (!withConfirmation && !FindCmdLineSwitch(CommandLineParams, QStringLiteral("QUIT_WHEN_CLEAN"))) return;
  FModificationsLeft.Clear();
  FModificationsRight.Clear();
  if (withConfirmation)
    MessageBox(QStringLiteral("synchronization completed:\r\n\r\nFiles copied: ") + QString::number(giFilesCopied) +
                   QStringLiteral("\r\nFiles deleted: ") + QString::number(giFilesDeleted) +
                   QStringLiteral("\r\nFiles moved: ") + QString::number(giFilesMoved) + QStringLiteral("\r\nFailed: ") +
                   QString::number(giFilesFailed) + QStringLiteral("\r\n"),
               QStringLiteral("Forvik"), MB_OK | MB_ICONINFORMATION);
  TerminateApplication();
}
