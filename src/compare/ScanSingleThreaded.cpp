// The driver of a single-threaded scan (and of the second stage of a multithreaded one): the root
// pair, the walk, the icons, and the end-of-scan work the command line asks for.

#include "compare/EngineLog.h"
#include "compare/ListingCollector.h"
#include "compare/PairClassifier.h"
#include "compare/ScanDriver.h"
#include "compare/SummaryRows.h"
#include "foundation/Exceptions.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NameFilters.h"
#include "foundation/UrlPaths.h"

#include <QLocale>
#include <QTime>
#include <array>
#include <algorithm>

namespace {

// Turns a day-based time into the clock time alone, in the locale's long form. The date and the
// milliseconds are dropped, because only hour, minute and second go into the QTime.
QString TimeText(TDateTime Time) {
  const SYSTEMTIME t = FileTimeToSystemTime(DateTimeToFileTime(Time));
  return QLocale().toString(QTime(t.wHour, t.wMinute, t.wSecond), QLocale::LongFormat);
}

}  // namespace

// Both sides must be ready. StartComparison asks this right after making the spaces, and
// ScanDriverSteps asks again before it touches a root, so that no listing is tried on a side
// without a space.
bool TScanDriver::FileSpacesReady() const {
  return std::ranges::all_of(FSides, [](const TSide& side) { return side.SpacesReady(); });
}

// Holds the tree busy for the whole scan. The scan handles window messages as it goes, so a
// request for another scan can arrive in the middle of it; the hold is there for such a request to
// be refused. Both kinds of exception end in a message box, so that the lines after the handlers
// still run.
void TScanDriver::CompareTreesSingleThreaded() {
  const TTreeBusyHold busy(FHooks);
  try {
    ScanDriverSteps();
  } catch (const Exception& e) {
    FHooks.MessageBox(e.Message, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  } catch (const std::exception& e) {
    FHooks.MessageBox(QString::fromLocal8Bit(e.what()), QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  }
  // Every way out, early ones included, gives the tree its handlers back and ends the timing.
  FRowsOfWalk = nullptr;
  FHooks.SetCursor(TCursor::crDefault);
  FResult.TreeView1.ChangeHandlersAttached = true;
  // With the flag down, the next scan takes its own start time. Left up after an early return or
  // an exception, it would make the next scan count from this one's start.
  gScanStartTaken = false;
  FHooks.ShowFolderCountPanel();
  FHooks.SetStatusText(QStringLiteral("Ready"));
  FHooks.ShowProgressInTrayTip(QStringLiteral("Forvik"));
}

void TScanDriver::ScanDriverSteps() {
  if (gWriteLogFile) {
    FHooks.Log(QStringLiteral("Starting singlethreaded comparison between ") + Side(true).Root +
               QStringLiteral(" and ") + Side(false).Root);
    FHooks.Log(QStringLiteral("Settings:"));
    FHooks.Log(QStringLiteral("  File filters: ") + FilterText(FOptions.CurrentOptionsRecord->FileFilters.Filter));
    FHooks.Log(QStringLiteral("  Dir filters: ") + FilterText(FOptions.CurrentOptionsRecord->DirectoryFilters.Filter));
    FHooks.Log(QStringLiteral("  Filter daylight saving diffs: ") +
               QString::number(FOptions.CurrentOptionsRecord->IgnoreDaylightSavingDifferences ? 1 : 0));
  }
  // A start time taken before this call is kept, so that the time shown by ScanEndSteps counts
  // from that earlier moment.
  if (!gScanStartTaken) {
    gScanStartTime = Now();
    gScanStartTaken = true;
  }
  gListingsRetrieved = 0;
  // The node count has to be read before ClearResults, which empties the tree of a fresh scan.
  // Nodes already present in multithreaded mode mean that the tree is built: it is then kept, and
  // the walk goes by its nodes and not by new listings of the roots.
  const bool secondStage = FRestartScanDlg.CheckBoxMultiThreaded.Enabled &&
                           FRestartScanDlg.CheckBoxMultiThreaded.Checked && FResult.TreeView1.Items.Count() > 0;
  FHooks.ClearResults(!secondStage);
  if (!FileSpacesReady()) {
    FHooks.Log(QStringLiteral("No scan: a side has no file space for its location"));
    return;
  }
  // Comparing attributes switches their display on. A scan without coAttribute leaves the display
  // setting as it was.
  if (FOptions.gCompareMode & coAttribute) FView.OptionsFileattributes1.Checked = true;
  FCommands[TCommand::Label1].Caption = QStringLiteral("Scan started: \r\n") + TimeText(gScanStartTime);
  FCommands[TCommand::Label2].Caption.clear();
  FHooks.ShowLabels();
  FHooks.SetStatusText(QStringLiteral("Creating thread to watch the tree..."));
  if (FView.OptionsMonitoringThread1.Checked) {
    const QString masks = FilterText(FOptions.CurrentOptionsRecord->DirectoryFilters.Filter);
    for (TSide& side : FSides) {
      // Without its watcher the side is refreshed by listing (F5), as for a remote root.
      const QString error = side.StartMonitor(masks);
      if (!error.isEmpty()) FHooks.Log(QStringLiteral("Cannot watch ") + side.Root + QStringLiteral(": ") + error);
    }
  }
  FHooks.SetCursor(TCursor::crHourGlass);
  // The tree does not announce changes by itself from here on, so the steps below call
  // TreeSelectionChanged by hand after they select a node.
  FResult.TreeView1.ChangeHandlersAttached = false;

  // Digests are read ahead from the listing of the roots to the end of the walk.
  auto digests = std::make_unique<TDigestUse>(*this);
  // Held by pointer so that both can end right after the walk, before the icons and the
  // end-of-scan work. The read-ahead is made second and released first, the same order in which an
  // early return or an exception destroys them.
  auto readAhead = std::make_unique<TPairClassifier::TDigestReadAheadRun>(FClassifier);
  // Both stay null in the second stage. ProcessMemDir then fills lists of its own from the child
  // nodes.
  std::unique_ptr<TSortStringList> dirsLeft;
  std::unique_ptr<TSortStringList> dirsRight;
  TTreeNode* root = nullptr;
  if (secondStage) {
    root = FResult.TreeView1.Items.GetFirstNode();
  } else {
    dirsLeft.reset(TListingCollector::NewSubDirList());
    dirsRight.reset(TListingCollector::NewSubDirList());
    TBothDirInfo* pair = new TBothDirInfo;
    if (!ListRootPair(pair, dirsLeft.get(), dirsRight.get())) {
      // No node carries the pair yet, so it is freed here, along with a listing that one side may
      // already have given. Once root->Data is set, the pair belongs with the node.
      FreeBothDirInfo(pair);
      FHooks.MessageBox(QStringLiteral("At least one directory tree could not be found!"), QStringLiteral("Forvik"),
                        MB_OK | MB_ICONERROR);
      return;
    }
    root = FResult.TreeView1.Items.AddChild(nullptr, QStringLiteral("Root"));
    root->Data = pair;
    root->ImageIndex = csUnknown;
    root->SelectedIndex = csUnknown;
    FResult.TreeView1.Selected = root;
    root->Expanded = true;
    FResult.TreeView1.Enabled = false;
    FHooks.TreeSelectionChanged();
    FHooks.SetCursor(TCursor::crHourGlass);
  }
  for (TSide& side : FSides)
    side.ServerListingStyle = side.FileSpace[0] ? side.FileSpace[0]->ServerListingStyle(side.Root) : QString();

  FWalkSummaryRows.reset();
  if (FSwitches.gbCreateStatusLog)
    FWalkSummaryRows = std::make_unique<TSummaryRows>(FResult, Side(true).TypedRoot, Side(false).TypedRoot,
                                                      qsizetype(FResult.TreeView1.Items.Count()));
  // ClassifyWalkedPair adds summary rows only while this pointer is set. It is set for the walk
  // alone and cleared right after it, so classifying a pair at another time adds none.
  // FWalkSummaryRows keeps the rows alive beyond that.
  FRowsOfWalk = FWalkSummaryRows.get();
  const DirectoryStatus status = ProcessMemDir(QString(), root, !secondStage, dirsLeft.get(), dirsRight.get(), 0);
  FRowsOfWalk = nullptr;
  readAhead.reset();
  digests.reset();
  FHooks.SetMainProgress(0);
  dirsLeft.reset();
  dirsRight.reset();
  FHooks.TreeBeginUpdate();
  // HandleChild sets the icons of child nodes only. The root is nobody's child, so its icon is set
  // here from the status of the whole walk.
  FHooks.SetNodeSelectedImageFromStatus(root, status);
  AdjustIconsBottomUp(QString(), root);
  FHooks.TreeEndUpdate();
  FHooks.SetCursor(TCursor::crDefault);

  FCommands[TCommand::tbFullSyncToRight].Enabled = true;
  FCommands[TCommand::tbFullCollapse].Enabled = true;
  FCommands[TCommand::tbFullSyncToLeft].Enabled = true;
  if (TTreeNode* first = FResult.TreeView1.Items.GetFirstNode()) {
    FResult.TreeView1.Selected = first;
    FHooks.TreeSelectionChanged();
  }
  if (FHaltNow) {
    FHooks.ResetAfterHalt();
  } else {
    FResult.TreeView1.Enabled = true;
    FHooks.FocusTreeView();
  }
  ScanEndSteps();
}

// Lists both roots into Pair. False when a root is missing (more than a bare share root, and not
// there). A root that exists but cannot be listed, or a bare share root that gives nothing, is
// marked not listable instead: its side is unknown, not empty.
bool TScanDriver::ListRootPair(TBothDirInfo* Pair, TSortStringList* DirsLeft, TSortStringList* DirsRight) {
  FHooks.ProcessPendingMessages();
  const std::array<TSortStringList*, 2> dirs{DirsLeft, DirsRight};
  for (const TSide& side : FSides) {
    const QString& rootName = side.Root;
    TSideList& files = Pair->Side(side.IsLeft).Files;
    // An empty root names nothing; listing it would list "/".
    const bool listable =
        rootName.isEmpty() ||
        FListings.CollectFilesAtDirectory(side.Space(), rootName, files, dirs[SideIndex(side.IsLeft)], side.IsLeft);
    ShowProgress();
    if (files) continue;
    // A true result without a list means that the directory is not there, a false one that it
    // could not be read. An empty root counts as listable, has no list and is no bare root, so it
    // ends here as missing.
    const bool bareRoot = !rootName.isEmpty() && ExtractUrlRoot(rootName) == rootName;
    if (listable && !bareRoot) return false;
    files.MakeNotListable();
    FHooks.Log(QStringLiteral("Cannot list the root ") + rootName + QStringLiteral(": its side is taken as unknown"));
  }
  return true;
}

// The summary is written before the command line's synchronization, so that it tells what the
// comparison found and not what the synchronization left. Quitting comes after both.
void TScanDriver::ScanEndSteps() {
  if (FSwitches.gbCreateStatusLog) FHooks.WriteFileSummary();
  FCommandLineRun.CommandLineSynchronization();
  FCommandLineRun.CommandLineQuit();
  FHooks.ShowFolderCountPanel();
  FCommands.UpdateDue = true;
  // Times count in days, hence the factor: a difference of 0.00025 becomes 21.6 and is shown as
  // "21.600 s". The clock is read after the command-line synchronization, so the time spent there
  // is included.
  const double seconds = (Now() - gScanStartTime) * 86400.0;
  FCommands[TCommand::Label2].Caption =
      QStringLiteral("Scan time:\r\n") + QString::number(seconds, 'f', 3) + QStringLiteral(" s");
  FHooks.ShowLabels();
  gScanStartTaken = false;
  FResult.TreeView1.ChangeHandlersAttached = true;
}
