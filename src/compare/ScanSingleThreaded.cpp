// The driver of a single-threaded scan (and of the second stage of a multithreaded one): the root
// pair, the walk, the icons, and the end-of-scan work the command line asks for.

#include "compare/EngineLog.h"
#include "compare/ForvikEngine.h"
#include "foundation/Exceptions.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NameFilters.h"
#include "foundation/UrlPaths.h"

#include <QLocale>
#include <QTime>
#include <array>
#include <algorithm>

namespace {

QString TimeText(TDateTime Time) {
  const SYSTEMTIME t = FileTimeToSystemTime(DateTimeToFileTime(Time));
  return QLocale().toString(QTime(t.wHour, t.wMinute, t.wSecond), QLocale::LongFormat);
}

}  // namespace

bool TForvikEngine::FileSpacesReady() const {
  return std::ranges::all_of(Sides(), [](const TSide& side) { return side.SpacesReady(); });
}

void TForvikEngine::CompareTreesSingleThreaded() {
  const TTreeBusyGuard busy(*this);
  try {
    ScanDriverSteps();
  } catch (const Exception& e) {
    MessageBox(e.Message, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  } catch (const std::exception& e) {
    MessageBox(QString::fromLocal8Bit(e.what()), QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
  }
  // Every way out, early ones included, gives the tree its handlers back and ends the timing.
  SetCursor(TCursor::crDefault);
  Result.TreeView1.ChangeHandlersAttached = true;
  Scan.gScanStartTaken = false;
  ShowFolderCountPanel();
  SetStatusText(QStringLiteral("Ready"));
  ShowProgressInTrayTip(QStringLiteral("Forvik"));
}

void TForvikEngine::ScanDriverSteps() {
  if (gWriteLogFile) {
    Log(QStringLiteral("Starting singlethreaded comparison between ") + Side(true).Root + QStringLiteral(" and ") +
        Side(false).Root);
    Log(QStringLiteral("Settings:"));
    Log(QStringLiteral("  File filters: ") + FilterText(CurrentOptionsRecord->FileFilters.Filter));
    Log(QStringLiteral("  Dir filters: ") + FilterText(CurrentOptionsRecord->DirectoryFilters.Filter));
    Log(QStringLiteral("  Filter daylight saving diffs: ") +
        QString::number(CurrentOptionsRecord->IgnoreDaylightSavingDifferences ? 1 : 0));
  }
  if (!Scan.gScanStartTaken) {
    Scan.gScanStartTime = Now();
    Scan.gScanStartTaken = true;
  }
  Scan.gListingsRetrieved = 0;
  const bool secondStage = RestartScanDlg.CheckBoxMultiThreaded.Enabled &&
                           RestartScanDlg.CheckBoxMultiThreaded.Checked && Result.TreeView1.Items.Count() > 0;
  ClearResults(!secondStage);
  if (!FileSpacesReady()) {
    Log(QStringLiteral("No scan: a side has no file space for its location"));
    return;
  }
  if (gCompareMode & coAttribute) OptionsFileattributes1.Checked = true;
  Commands[TCommand::Label1].Caption = QStringLiteral("Scan started: \r\n") + TimeText(Scan.gScanStartTime);
  Commands[TCommand::Label2].Caption.clear();
  ShowLabels();
  SetStatusText(QStringLiteral("Creating thread to watch the tree..."));
  if (OptionsMonitoringThread1.Checked) {
    const QString masks = FilterText(CurrentOptionsRecord->DirectoryFilters.Filter);
    for (TSide& side : Sides()) {
      // Without its watcher the side is refreshed by listing (F5), as for a remote root.
      const QString error = side.StartMonitor(masks);
      if (!error.isEmpty()) Log(QStringLiteral("Cannot watch ") + side.Root + QStringLiteral(": ") + error);
    }
  }
  SetCursor(TCursor::crHourGlass);
  Result.TreeView1.ChangeHandlersAttached = false;

  // Digests are read ahead from the listing of the roots to the end of the walk.
  auto digests = std::make_unique<TScanDriver::TDigestUse>(Scan);
  auto readAhead = std::make_unique<TPairClassifier::TDigestReadAheadRun>(Classifier);
  std::unique_ptr<TSortStringList> dirsLeft;
  std::unique_ptr<TSortStringList> dirsRight;
  TTreeNode* root = nullptr;
  if (secondStage) {
    root = Result.TreeView1.Items.GetFirstNode();
  } else {
    dirsLeft.reset(TListingCollector::NewSubDirList());
    dirsRight.reset(TListingCollector::NewSubDirList());
    TBothDirInfo* pair = new TBothDirInfo;
    if (!ListRootPair(pair, dirsLeft.get(), dirsRight.get())) {
      FreeBothDirInfo(pair);
      MessageBox(QStringLiteral("At least one directory tree could not be found!"), QStringLiteral("Forvik"),
                 MB_OK | MB_ICONERROR);
      return;
    }
    root = Result.TreeView1.Items.AddChild(nullptr, QStringLiteral("Root"));
    root->Data = pair;
    root->ImageIndex = csUnknown;
    root->SelectedIndex = csUnknown;
    Result.TreeView1.Selected = root;
    root->Expanded = true;
    Result.TreeView1.Enabled = false;
    TreeSelectionChanged();
    SetCursor(TCursor::crHourGlass);
  }
  for (TSide& side : Sides())
    side.ServerListingStyle = side.FileSpace[0] ? side.FileSpace[0]->ServerListingStyle(side.Root) : QString();

  const DirectoryStatus status = ProcessMemDir(QString(), root, !secondStage, dirsLeft.get(), dirsRight.get(), 0);
  readAhead.reset();
  digests.reset();
  SetMainProgress(0);
  dirsLeft.reset();
  dirsRight.reset();
  TreeBeginUpdate();
  SetNodeSelectedImageFromStatus(root, status);
  AdjustIconsBottomUp(QString(), root);
  TreeEndUpdate();
  SetCursor(TCursor::crDefault);

  Commands[TCommand::tbFullSyncToRight].Enabled = true;
  Commands[TCommand::tbFullCollapse].Enabled = true;
  Commands[TCommand::tbFullSyncToLeft].Enabled = true;
  if (TTreeNode* first = Result.TreeView1.Items.GetFirstNode()) {
    Result.TreeView1.Selected = first;
    TreeSelectionChanged();
  }
  if (FHaltNow) {
    ResetAfterHalt();
  } else {
    Result.TreeView1.Enabled = true;
    FocusTreeView();
  }
  ScanEndSteps();
}

// Lists both roots into Pair. False when a root is missing (more than a bare share root, and not
// there). A root that exists but cannot be listed, or a bare share root that gives nothing, is
// marked not listable instead: its side is unknown, not empty.
bool TForvikEngine::ListRootPair(TBothDirInfo* Pair, TSortStringList* DirsLeft, TSortStringList* DirsRight) {
  ProcessPendingMessages();
  const std::array<TSortStringList*, 2> dirs{DirsLeft, DirsRight};
  for (const TSide& side : Sides()) {
    const QString& rootName = side.Root;
    TSideList& files = Pair->Side(side.IsLeft).Files;
    // An empty root names nothing; listing it would list "/".
    const bool listable = rootName.isEmpty() || Listings.CollectFilesAtDirectory(side.Space(), rootName, files,
                                                                         dirs[SideIndex(side.IsLeft)], side.IsLeft);
    ShowProgress();
    if (files) continue;
    const bool bareRoot = !rootName.isEmpty() && ExtractUrlRoot(rootName) == rootName;
    if (listable && !bareRoot) return false;
    files.MakeNotListable();
    Log(QStringLiteral("Cannot list the root ") + rootName + QStringLiteral(": its side is taken as unknown"));
  }
  return true;
}

void TForvikEngine::ScanEndSteps() {
  if (gbCreateStatusLog) WriteFileSummary();
  CommandLineRun.CommandLineSynchronization();
  CommandLineRun.CommandLineQuit();
  ShowFolderCountPanel();
  Commands.UpdateDue = true;
  const double seconds = (Now() - Scan.gScanStartTime) * 86400.0;
  Commands[TCommand::Label2].Caption =
      QStringLiteral("Scan time:\r\n") + QString::number(seconds, 'f', 3) + QStringLiteral(" s");
  ShowLabels();
  Scan.gScanStartTaken = false;
  Result.TreeView1.ChangeHandlersAttached = true;
}
