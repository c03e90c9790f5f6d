// Turning a request into a scan: the Start button by busy state, the compare-options dialog, the
// reset of the comparison state, the name comparers, and the stop, pause and play buttons.

#include "compare/CommandLineRun.h"
#include "compare/ResultView.h"
#include "compare/ScanDriver.h"
#include "compare/ScanStart.h"
#include "compare/StatusTexts.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/Drives.h"
#include "foundation/FileUtil.h"
#include "foundation/MessageBoxes.h"

// Starts a scan or stops the work under way, as gBusyState tells, and resets the comparison for
// the next one. A request passes through StartComparison, which clears the old results, makes both
// file spaces and hands over to RunScanOfCheckedMode; that picks the driver and then reports the
// outcome. The reset has to come before the walk, because it chooses the name comparers by which
// the walk merges directories. Stop, pause and play share gBusyState and gPreviousBusyState, and
// play returns to the state that pause saved.
void TScanStart::ButtonStartScanClick() {
  switch (gBusyState.load()) {
    case bsIdle:
      Commands[TCommand::ButtonStartScan].Enabled = false;
      // Set before the call, because a single-threaded scan runs to its end inside it and handles
      // messages meanwhile. Whatever asks for the state during the scan must find bsScanning, not
      // bsIdle.
      gBusyState = bsScanning;
      if (!StartComparison(true)) {
        // Nothing started (no roots, or a side without a file space): back to idle.
        gBusyState = bsIdle;
        Commands[TCommand::ButtonStartScan].Enabled = true;
      }
      break;
    case bsScanning:
      gPreviousBusyState = bsScanning;
      gBusyState = bsStopRequested;
      FScan.StopRunningCompare();
      break;
    case bsFileOperation:
    case bsPaused:
      gPreviousBusyState = gBusyState;
      gBusyState = bsInterrupting;
      // The flag goes up before the spaces are interrupted, so that work which ends because of the
      // interrupt can already see that a stop was asked for.
      FCommandLineRun.gbStopRequested = true;
      for (const TSide& side : FSides)
        if (side.Space()) side.Space()->InterruptCurrentAction();
      Commands[TCommand::ButtonStartScan].Caption = QStringLiteral("&Start Scan");
      Commands[TCommand::PlayBitBtn].Visible = false;
      Commands[TCommand::PauseBitBtn].Visible = true;
      // Pause takes the place of play again but stays disabled, since work that is being
      // interrupted cannot be paused.
      Commands[TCommand::PauseBitBtn].Enabled = false;
      break;
    // A stop is already on its way, so further presses change nothing.
    case bsStopRequested:
    case bsInterrupting:
      break;
  }
}

void TScanStart::CompareTreesDefault1Click() { StartComparison(true); }

void TScanStart::CompareTreesMoreOptions1Click() {
  if (ShowCompareOptionsDialog()) StartComparison(true);
}

bool TScanStart::ShowCompareOptionsDialog() {
  StoredDialogs.RestartScanDlg.PrepareFor(TRestartScanUse::StartScan);
  const bool yes = FWindow.ShowRestartScanDlg() == mrYes;
  bool multiThreaded = false;
  // Read back for every answer, not only for yes, so that the mode in force and the menu caption
  // agree with the dialog's boxes. The multithreaded box is then set to the value read, because
  // RunScanOfCheckedMode goes by the box.
  ReadCompareMode(Options.gCompareMode, multiThreaded);
  ViewSettings.CompareTreesDefault1.Caption = ScanModeDisplayText(Options.gCompareMode, multiThreaded);
  StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = multiThreaded;
  return yes;
}

// The member hides the free function of the same name, so the leading colons are needed to reach
// it.
void TScanStart::ReadCompareMode(TCompareSet& CompareSet, bool& MultiThreaded) const {
  ::ReadCompareMode(StoredDialogs.RestartScanDlg, CompareSet, MultiThreaded);
}

void TScanStart::RunScanOfCheckedMode() {
  // Lowered before each run: ResetAfterHalt raises it during a halted scan, and ShowScanOutcome
  // reads it afterwards.
  FScan.FScanStopped = false;
  if (StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Enabled &&
      StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked) {
    FScan.CompareTreesMultiThreaded();
  } else {
    StatusLine.hhProgressBar1.Min = 0;
    StatusLine.hhProgressBar1.Max = 100;
    FHooks.EnterBusyState(bsScanning);
    FScan.CompareTreesSingleThreaded();
    FHooks.LeaveBusyState();
    Commands.UpdateDue = true;
  }
  ShowScanOutcome();
}

void TScanStart::ShowScanOutcome() {
  // Tested first, because a stopped scan has had its tree cleared and leaves no folders to count.
  if (FScan.FScanStopped) {
    FStatus.SetStatusText(QStringLiteral("Scan stopped before it finished: nothing is compared"));
    return;
  }
  if (const qsizetype unlisted = FView.NotListableFolders().size())
    FStatus.SetStatusText(
        QStringLiteral("Ready, but %1 folder(s) could not be listed: they show \"?\" in the tree").arg(unlisted));
}

bool TScanStart::StartComparison(bool WarnIfSame) {
  if (FHooks.CriticalSectionEntered()) {
    // A walk of the tree is under way (its messages are being processed): a new scan would
    // clear the tree under it.
    Log(QStringLiteral("No scan started: the result tree is busy"));
    return false;
  }
  // The directory dialog opens only when both roots are empty. With one root given, the request
  // goes on to the checks below.
  if (Side(true).Root.isEmpty() && Side(false).Root.isEmpty()) {
    FWindow.FileSelectDirectories1Click();
    return false;
  }
  FWindow.SetCursor(TCursor::crHourGlass);
  ClearResults(true);
  // Letter case is ignored here, so "C:\Data" and "c:\data" count as the same root. This only
  // warns; the scan goes on after the message.
  if (WarnIfSame && Side(true).Root.toUpper() == Side(false).Root.toUpper())
    FWindow.MessageBox(
        QStringLiteral("You are comparing \r\n") + Side(true).TypedRoot + QStringLiteral(" with itself!"),
        QStringLiteral("Forvik"), MB_OK);
  for (const TSide& side : FSides) CreateFileSpaces(side.Root, side.IsLeft);
  if (!FScan.FileSpacesReady()) {
    FWindow.SetCursor(TCursor::crDefault);
    FStatus.SetStatusText(QStringLiteral("Ready"));
    return false;
  }
  RunScanOfCheckedMode();
  FWindow.SetCursor(TCursor::crDefault);
  return true;
}

// Without ClearTree the nodes, the selection and the sides' rules stay, as a second stage needs
// them; everything else is reset in both cases.
void TScanStart::ClearResults(bool ClearTree) {
  Commands.UpdateDue = false;
  for (TSide& side : FSides) side.Modifications.Clear();
  if (ClearTree) {
    FWindow.TreeBeginUpdate();
    // The selection is dropped and announced before the nodes go, so that nothing still refers to
    // a node that is being removed.
    FResult.TreeView1.Selected = nullptr;
    FWindow.TreeSelectionChanged();
    FResult.ClearTree();
    FWindow.TreeEndUpdate();
    for (TSide& side : FSides) side.WorkOutRules(FSides[SideIndex(!side.IsLeft)], Options.GlobalFilterZeroSizeOnDisk);
  }
  const bool namesMaker = Side(true).Root.toUpper().contains(QLatin1String("ZENDREL")) ||
                          Side(false).Root.toUpper().contains(QLatin1String("ZENDREL"));
  // The drives are searched only while no path is known. A path once found is kept over later
  // resets as long as one root matches; roots without a match clear it, so the next match searches
  // again.
  if (namesMaker && ExternalPrograms.gsRevkeepProg.isEmpty())
    FindFileOnDrives({QStringLiteral("\\Zendrel\\Util\\Revkeep\\Revkeep.exe")}, ExternalPrograms.gsRevkeepProg, false,
                     u'C', u'Z',
                     ExternalPrograms.DriveRoots.isEmpty() ? FixedDriveRoots() : ExternalPrograms.DriveRoots);
  if (!namesMaker) ExternalPrograms.gsRevkeepProg.clear();
  FWindow.ShowRevkeepInitials(!ExternalPrograms.gsRevkeepProg.isEmpty());

  for (TStatusPanelState& panel : StatusBar1.Panels) panel.Text.clear();
  FWindow.ShowStatusBarPanels();
  FWindow.ProcessPendingMessages();
  Commands.DisableToolbarButtons();

  ChooseNameComparers();
  // The applied scheme starts at -1, so the first reset hands the window its colours. Later resets
  // do so only when the scheme has changed.
  if (Options.CurrentOptionsRecord->ColorScheme != FAppliedColorScheme) {
    FAppliedColorScheme = Options.CurrentOptionsRecord->ColorScheme;
    FWindow.ApplyColorScheme();
  }
}

void TScanStart::PauseBitBtnClick() {
  gPreviousBusyState = gBusyState;
  Commands[TCommand::PauseBitBtn].Visible = false;
  Commands[TCommand::PlayBitBtn].Visible = true;
  gBusyState = bsPaused;
  for (const TSide& side : FSides)
    if (side.Space()) side.Space()->PauseCurrentAction();
}

void TScanStart::PlayBitBtnClick() {
  // The saved state is read before it is overwritten. A file operation that was paused has
  // bsPaused now and bsFileOperation saved; after this it has bsFileOperation now and bsIdle
  // saved. The state is back before FinishedPause lets the spaces go on.
  gBusyState = gPreviousBusyState;
  gPreviousBusyState = bsIdle;
  for (const TSide& side : FSides)
    if (side.Space()) side.Space()->FinishedPause();
  Commands[TCommand::PlayBitBtn].Visible = false;
  Commands[TCommand::PauseBitBtn].Visible = true;
  Commands[TCommand::PauseBitBtn].Enabled = true;
}

void TScanStart::ResetAfterHalt() {
  FScan.FScanStopped = true;
  ClearResults(true);
  Commands[TCommand::CompareTrees1].Caption = QStringLiteral("&Compare Trees");
  ViewSettings.CompareTreesDefault1.Visible = true;
  Commands[TCommand::CompareTreesMoreOptions1].Visible = true;
  // Lowered once the tree is cleared. Left up, it would make the next walk return at once from
  // ProcessMemDir.
  FHaltNow = false;
}

void TScanStart::SetTreeNodeCompare(bool bFtp) { FTreeNodeCompare = bFtp ? CompareTreeNodesFtp : CompareTreeNodes; }

void TScanStart::ChooseNameComparers() {
  // One answer decides both comparers, so the merge of directory names and the order of tree nodes
  // follow the same rule.
  const bool bFtp = ComparesSanitizedNames();
  gNameCompare = bFtp ? CompareNamesFtp : EntryNameCompare();
  SetTreeNodeCompare(bFtp);
}
