// The multithreaded scan: fetch threads list both trees, the tree is built from what they
// collected, and the second stage of the single-threaded scan compares it. Also the stop.

#include "compare/FetchLaunchers.h"
#include "compare/ScanDriver.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Mutex.h"

#include <QLocale>
#include <QTime>

namespace {

// How long the waiting scan sleeps for a queued call before it processes messages again.
constexpr int ServeSliceMs = 20;

QString TimeText(TDateTime Time) {
  const SYSTEMTIME t = FileTimeToSystemTime(DateTimeToFileTime(Time));
  return QLocale().toString(QTime(t.wHour, t.wMinute, t.wSecond), QLocale::LongFormat);
}

// Appends From's records to To in order and empties From; the records change owner, none is freed.
void MoveQueuedRecords(TSortStringList& From, TSortStringList& To) {
  for (int i = 0; i < From.Count(); ++i) To.AddObject(From.Strings(i), From.Objects(i));
  const bool owns = From.OwnsObjects;
  From.OwnsObjects = false;
  From.Clear();
  From.OwnsObjects = owns;
}

}  // namespace

void TScanDriver::CompareTreesMultiThreaded() {
  const TTreeBusyHold busy(FHooks);
  if (!FileSpacesReady()) {
    FHooks.Log(QStringLiteral("No scan: a side has no file space for its location"));
    return;
  }
  FHooks.ClearResults(true);
  if (!gScanStartTaken) {
    gScanStartTime = Now();
    gScanStartTaken = true;
  }
  FCommands[TCommand::Label1].Caption = QStringLiteral("Scan started: \r\n") + TimeText(gScanStartTime);
  FCommands[TCommand::Label2].Caption.clear();
  FHooks.ShowLabels();
  gListingsRetrieved = 0;
  FStatus.hhProgressBar1.Min = 0;
  FStatus.hhProgressBar1.Max = 100;
  FHooks.EnterBusyState(bsScanning);
  FHooks.Log(QStringLiteral("Starting multithreaded comparison between ") + Side(true).Root + QStringLiteral(" and ") +
             Side(false).Root);
  FNumThreads = Side(true).Abilities().OneFetchThread || Side(false).Abilities().OneFetchThread ? 1 : 4;

  if (!Side(true).HasDirectory(QString()) || !Side(false).HasDirectory(QString())) {
    FHooks.LeaveBusyState();
    FHooks.MessageBox(QStringLiteral("One of the trees is not found!"), QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    FHooks.ShowFolderCountPanel();
    FHooks.SetStatusText(QStringLiteral("Ready"));
    FHooks.ShowProgressInTrayTip(QStringLiteral("Forvik"));
    gScanStartTaken = false;
    return;
  }

  const TOptionsRecord& options = *FOptions.CurrentOptionsRecord;
  TFetchFilters filters;
  filters.FGlobalFileFilters = options.FileFilters;
  filters.FGlobalDirectoryFilters = options.DirectoryFilters;
  filters.FGlobalFileFiltersIn = options.FileFiltersIn;
  filters.FGlobalDirectoryFiltersIn = options.DirectoryFiltersIn;
  for (const TSide& side : FSides) filters.FFilterSizeOnDisk[side.Position()] = side.Rules.MasksZeroSizeOnDisk;
  filters.FGlobalHideOldFiles = FView.gbHideOldFiles;
  filters.FGlobalOldFilesAge = Cardinal(options.OldFilesAge);
  FFetchLaunchers = std::make_unique<TFetchLaunchers>(
      filters, [this] { ShowProgress10Dirs(); }, [this] { ServeFetchLaunchers(0); });
  TFetchScan& scan = FFetchLaunchers->Scan();
  scan.ForceWorkSharing = ForceFetchWorkSharing;
  const TFetchSide left = Side(true).FetchSide(FNumThreads);
  const TFetchSide right = Side(false).FetchSide(FNumThreads);
  // The process mutex the threads hand over under exists before them, as made at start-up.
  gForvikMutex();
  if (!FHaltNow) scan.Start(left, right);  // a stop already pressed starts nothing

  // Every thread end is counted (no lock can time out here), so this wait always ends.
  while (!FFetchLaunchers->Ready) {
    ServeFetchLaunchers(ServeSliceMs);
    if (!FFetchLaunchers->Ready) FHooks.ProcessPendingMessages();
  }
  FFetchLaunchers.reset();
}

// Runs on the GUI thread, from the waiting scan or from a posted wake-up; may be reached again
// from inside a call it serves, and FetchLauncherReady runs once, at whichever level sees the end.
void TScanDriver::ServeFetchLaunchers(int MaxWaitMs) {
  if (!FFetchLaunchers || FFetchLaunchers->Ready) return;
  if (!FFetchLaunchers->Scan().ServeQueuedCalls(MaxWaitMs) || FFetchLaunchers->Ready) return;
  FFetchLaunchers->Ready = true;
  FetchLauncherReady();
}

void TScanDriver::ShowProgress10Dirs() {
  gListingsRetrieved += 9;
  ShowProgress();
}

void TScanDriver::FetchLauncherReady() {
  TFetchScan& scan = FFetchLaunchers->Scan();
  try {
    scan.WaitFor();  // joins the threads, which have all ended, and takes what they still held
  } catch (const std::exception& e) {
    // A progress tick failed: the scan was stopped there.
    FHooks.Log(QStringLiteral("Multithreaded scan stopped: ") + QString::fromLocal8Bit(e.what()));
    FHaltNow = true;
  }
  if (!FHaltNow)
    for (TSide& side : FSides) side.Collected = std::move(scan.Collected(side.Position()));
  FHooks.SetMainProgress(0);
  if (!FHaltNow) {
    AddCollectedNodesToTreeView();
    // Changes the monitors queued while the threads listed may postdate a listing: they survive
    // the second stage's reset, ahead of those it queues itself.
    std::array<TSortStringList, 2> queued;  // per side, in the order of FSides
    for (std::size_t i = 0; i < queued.size(); ++i) {
      queued[i].OwnsObjects = true;
      MoveQueuedRecords(FSides[i].Modifications, queued[i]);
    }
    CompareTreesSingleThreaded();
    for (std::size_t i = 0; i < queued.size(); ++i) {
      MoveQueuedRecords(FSides[i].Modifications, queued[i]);
      MoveQueuedRecords(queued[i], FSides[i].Modifications);
    }
  } else {
    FScanStopped = true;
    gScanStartTaken = false;
  }
  FHaltNow = false;
  for (TSide& side : FSides) {
    side.Collected.clear();
    side.DropFetchSpaces();
  }
  FHooks.LeaveBusyState();
}

bool TScanDriver::StopRunningCompare() {
  FHaltNow = true;
  // Listings waiting on a server give up now; leaving the busy state clears item 0 again, and
  // the fetch threads' items go with the scan.
  for (TSide& side : FSides) side.InterruptSpaces();
  FCommands[TCommand::ButtonStartScan].Caption = QStringLiteral("Interrupting...");
  FCommands[TCommand::ButtonStartScan].Enabled = false;
  const bool result = FFetchLaunchers && !FFetchLaunchers->Ready ? TerminateRunningFetchers() : true;
  FHooks.SetMainProgress(0);
  FHooks.ShowFolderCountPanel();
  return result;
}

// The threads hand nothing over once told to end; they report their ends through
// FetchLauncherReady, which then leaves the busy state.
bool TScanDriver::TerminateRunningFetchers() {
  if (!FFetchLaunchers || FFetchLaunchers->Ready) return true;
  FFetchLaunchers->Scan().Terminate();
  return false;
}
