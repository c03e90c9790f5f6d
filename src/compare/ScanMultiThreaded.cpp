// The multithreaded scan: fetch threads list both trees, the tree is built from what they
// collected, and the second stage of the single-threaded scan compares it. Also the stop.

#include "compare/FetchLaunchers.h"
#include "compare/ForvikEngine.h"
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

void TForvikEngine::CompareTreesMultiThreaded() {
  const TTreeBusyGuard busy(*this);
  if (!FileSpacesReady()) {
    Log(QStringLiteral("No scan: a side has no file space for its location"));
    return;
  }
  ClearResults(true);
  if (!Scan.gScanStartTaken) {
    Scan.gScanStartTime = Now();
    Scan.gScanStartTaken = true;
  }
  Commands[TCommand::Label1].Caption = QStringLiteral("Scan started: \r\n") + TimeText(Scan.gScanStartTime);
  Commands[TCommand::Label2].Caption.clear();
  ShowLabels();
  Scan.gListingsRetrieved = 0;
  hhProgressBar1.Min = 0;
  hhProgressBar1.Max = 100;
  EnterBusyState(bsScanning);
  Log(QStringLiteral("Starting multithreaded comparison between ") + Side(true).Root + QStringLiteral(" and ") +
      Side(false).Root);
  Scan.FNumThreads = Side(true).Abilities().OneFetchThread || Side(false).Abilities().OneFetchThread ? 1 : 4;

  if (!Side(true).HasDirectory(QString()) || !Side(false).HasDirectory(QString())) {
    LeaveBusyState();
    MessageBox(QStringLiteral("One of the trees is not found!"), QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
    ShowFolderCountPanel();
    SetStatusText(QStringLiteral("Ready"));
    ShowProgressInTrayTip(QStringLiteral("Forvik"));
    Scan.gScanStartTaken = false;
    return;
  }

  const TOptionsRecord& options = *CurrentOptionsRecord;
  TFetchFilters filters;
  filters.FGlobalFileFilters = options.FileFilters;
  filters.FGlobalDirectoryFilters = options.DirectoryFilters;
  filters.FGlobalFileFiltersIn = options.FileFiltersIn;
  filters.FGlobalDirectoryFiltersIn = options.DirectoryFiltersIn;
  filters.FGlobalFilterSizeOnDisk = options.FilterZeroSizeOnDisk;
  filters.FGlobalHideOldFiles = gbHideOldFiles;
  filters.FGlobalOldFilesAge = Cardinal(options.OldFilesAge);
  Scan.FFetchLaunchers = std::make_unique<TFetchLaunchers>(
      filters, [this] { ShowProgress10Dirs(); }, [this] { ServeFetchLaunchers(0); });
  TFetchScan& scan = Scan.FFetchLaunchers->Scan();
  scan.ForceWorkSharing = Scan.ForceFetchWorkSharing;
  const TFetchSide left = Side(true).FetchSide(Scan.FNumThreads);
  const TFetchSide right = Side(false).FetchSide(Scan.FNumThreads);
  // The process mutex the threads hand over under exists before them, as made at start-up.
  gForvikMutex();
  if (!FHaltNow) scan.Start(left, right);  // a stop already pressed starts nothing

  // Every thread end is counted (no lock can time out here), so this wait always ends.
  while (!Scan.FFetchLaunchers->Ready) {
    ServeFetchLaunchers(ServeSliceMs);
    if (!Scan.FFetchLaunchers->Ready) ProcessPendingMessages();
  }
  Scan.FFetchLaunchers.reset();
}

// Runs on the GUI thread, from the waiting scan or from a posted wake-up; may be reached again
// from inside a call it serves, and FetchLauncherReady runs once, at whichever level sees the end.
void TForvikEngine::ServeFetchLaunchers(int MaxWaitMs) {
  if (!Scan.FFetchLaunchers || Scan.FFetchLaunchers->Ready) return;
  if (!Scan.FFetchLaunchers->Scan().ServeQueuedCalls(MaxWaitMs) || Scan.FFetchLaunchers->Ready) return;
  Scan.FFetchLaunchers->Ready = true;
  FetchLauncherReady();
}

void TForvikEngine::ShowProgress10Dirs() {
  Scan.gListingsRetrieved += 9;
  ShowProgress();
}

void TForvikEngine::FetchLauncherReady() {
  TFetchScan& scan = Scan.FFetchLaunchers->Scan();
  try {
    scan.WaitFor();  // joins the threads, which have all ended, and takes what they still held
  } catch (const std::exception& e) {
    // A progress tick failed: the scan was stopped there.
    Log(QStringLiteral("Multithreaded scan stopped: ") + QString::fromLocal8Bit(e.what()));
    FHaltNow = true;
  }
  if (!FHaltNow)
    for (TSide& side : Sides()) side.Collected = std::move(scan.Collected(side.Position()));
  SetMainProgress(0);
  if (!FHaltNow) {
    AddCollectedNodesToTreeView();
    // Changes the monitors queued while the threads listed may postdate a listing: they survive
    // the second stage's reset, ahead of those it queues itself.
    std::array<TSortStringList, 2> queued;  // per side, in the order of Sides()
    for (std::size_t i = 0; i < queued.size(); ++i) {
      queued[i].OwnsObjects = true;
      MoveQueuedRecords(Sides()[i].Modifications, queued[i]);
    }
    CompareTreesSingleThreaded();
    for (std::size_t i = 0; i < queued.size(); ++i) {
      MoveQueuedRecords(Sides()[i].Modifications, queued[i]);
      MoveQueuedRecords(queued[i], Sides()[i].Modifications);
    }
  } else {
    Scan.FScanStopped = true;
    Scan.gScanStartTaken = false;
  }
  FHaltNow = false;
  for (TSide& side : Sides()) {
    side.Collected.clear();
    side.DropFetchSpaces();
  }
  LeaveBusyState();
}

bool TForvikEngine::StopRunningCompare() {
  FHaltNow = true;
  // Listings waiting on a server give up now; leaving the busy state clears item 0 again, and
  // the fetch threads' items go with the scan.
  for (TSide& side : Sides()) side.InterruptSpaces();
  Commands[TCommand::ButtonStartScan].Caption = QStringLiteral("Interrupting...");
  Commands[TCommand::ButtonStartScan].Enabled = false;
  const bool result = Scan.FFetchLaunchers && !Scan.FFetchLaunchers->Ready ? TerminateRunningFetchers() : true;
  SetMainProgress(0);
  ShowFolderCountPanel();
  return result;
}

// The threads hand nothing over once told to end; they report their ends through
// FetchLauncherReady, which then leaves the busy state.
bool TForvikEngine::TerminateRunningFetchers() {
  if (!Scan.FFetchLaunchers || Scan.FFetchLaunchers->Ready) return true;
  Scan.FFetchLaunchers->Scan().Terminate();
  return false;
}
