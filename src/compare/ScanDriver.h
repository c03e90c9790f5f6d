#pragma once
// TScanDriver: the scan and the walks that keep the result tree up to date: the single-threaded
// scan and its walk of both trees, the multithreaded scan (fetch threads list both trees, the
// tree is built from their records, the single-threaded walk compares it), node refreshes,
// subtree rescans, the icons carried up the tree and the collections of nodes and rows; beside
// them the scan's state (when it started, how many listings it has, whether it was stopped) and
// the pool that makes file digests ahead on worker threads. The pool lives while a TDigestUse is
// held (a walk, a classification) and is joined when the outermost goes. It reads the options in
// force, the dialog's scan mode and the name comparers at each call. GUI thread only; the workers
// read only HaltNow.
//
// What holds: a side that exists but cannot be listed is never taken as absent: its pair is
// marked not listable over the whole subtree, and its names get no status.

#include "compare/CommandLineRun.h"
#include "compare/CommandLineSwitch.h"
#include "compare/CommandStateTable.h"
#include "compare/NameComparers.h"
#include "compare/OptionsInForce.h"
#include "compare/ResultModel.h"
#include "compare/RestartScanDlgState.h"
#include "compare/ScanHooks.h"
#include "compare/Side.h"
#include "compare/StatusLine.h"
#include "compare/ViewSettings.h"
#include "foundation/DigestPool.h"
#include "foundation/DigestReadAhead.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/NameCompare.h"
#include "foundation/SortStringList.h"
#include "foundation/WinTypes.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TFetchLaunchers;
class TListingCollector;
class TPairClassifier;
class TSummaryRows;

class TScanDriver {
 public:
  TScanDriver(std::array<TSide, 2>& Sides, TResultModel& Result, const TOptionsInForce& Options, TViewSettings& View,
              TStatusLine& Status, const TRestartScanDlgState& RestartScanDlg, TCommandStates& Commands,
              const TCommandLineSwitches& Switches, TCommandLineRun& CommandLineRun, const TCompareFunc& NameCompare,
              const TTreeNodeCompare& TreeNodeCompare, TListingCollector& Listings, TPairClassifier& Classifier,
              std::atomic<bool>& HaltNow, TScanHooks& Hooks);
  TScanDriver(const TScanDriver&) = delete;
  TScanDriver& operator=(const TScanDriver&) = delete;
  ~TScanDriver();

  TDateTime gScanStartTime = 0;
  bool gScanStartTaken = false;
  int gListingsRetrieved = 0;
  bool FScanStopped = false;  // the last scan was stopped before it finished

  // Up to FNumThreads fetch threads per side list both trees in a multithreaded scan.
  int FNumThreads = 4;
  // For tests: a side's first thread waits until every further thread has taken work.
  bool ForceFetchWorkSharing = false;
  std::unique_ptr<TFetchLaunchers> FFetchLaunchers;

  class TDigestUse {
   public:
    explicit TDigestUse(TScanDriver& Driver) : FDriver(Driver) { ++FDriver.FDigestUsers; }
    TDigestUse(const TDigestUse&) = delete;
    TDigestUse& operator=(const TDigestUse&) = delete;
    ~TDigestUse() {
      if (--FDriver.FDigestUsers == 0) FDriver.FDigestPool.reset();
    }

   private:
    TScanDriver& FDriver;
  };
  // Made on first use.
  TDigestPool& DigestPool();
  int FDigestUsers = 0;
  std::unique_ptr<TDigestPool> FDigestPool;
  // Digests queued across folders ahead of a walk of whole trees (TDigestReadAheadRun).
  std::unique_ptr<TDigestReadAhead> FDigestReadAhead;

  // The file summary's rows that the last scan's walk made, while the scan is to end in a
  // summary; the summary takes them.
  std::unique_ptr<TSummaryRows> FWalkSummaryRows;

  // Every side has the file spaces of its location.
  bool FileSpacesReady() const;

  // ---- Single-threaded scan (ScanSingleThreaded.cpp, ScanWalk.cpp, IconsBottomUp.cpp)
  void CompareTreesSingleThreaded();
  DirectoryStatus ProcessMemDir(const QString& Path, TTreeNode* Node, bool UseDirLists, TSortStringList* SubDirsLeft,
                                TSortStringList* SubDirsRight, std::uint8_t Mode);
  void AdjustIconsBottomUp(const QString& Path, TTreeNode* Node);
  // One listing done: counter, gauge and message processing.
  void ShowProgress();

  // ---- Node refresh (NodeRefresh.cpp)
  // Mode 0 nothing; 1, 2, 3 the name, age, size masks of both lists anew; 4 all three; 5 both
  // lists listed anew (a side that cannot be listed is marked, never emptied), subdirectories into
  // SubDirsLeft / SubDirsRight when given. Statuses are not recomputed. No node: "Select a node
  // to refresh".
  void RefreshNode(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft, TSortStringList* SubDirsRight);

  // ---- Subtree rescan (SubtreeRescan.cpp)
  // Walks Node's subtree again (ProcessMemDir) in Mode: subdirectories from the given lists
  // (UseDirLists, as RefreshNode mode 5 fills them) or from the existing child nodes; new
  // directories get nodes, and every node of the subtree the walk does not meet goes with its
  // data (the node itself too when its directory is gone from both sides: then the parent is
  // rescanned from a fresh listing, so its other children stay). Statuses and icons are brought
  // up to date.
  void RescanSubtree(TTreeNode* Node, std::uint8_t Mode, bool UseDirLists, TSortStringList* SubDirsLeft,
                     TSortStringList* SubDirsRight);
  void RescanSubtreeWithDirLists(TTreeNode* Node, std::uint8_t Mode, TSortStringList* SubDirsLeft,
                                 TSortStringList* SubDirsRight) {
    RescanSubtree(Node, Mode, true, SubDirsLeft, SubDirsRight);
  }
  void RefreshSubtree(TTreeNode* Node, std::uint8_t Mode) { RescanSubtree(Node, Mode, false, nullptr, nullptr); }
  // True when an ancestor of Node is the selected node.
  bool HasSelectedAncestor(const TTreeNode* Node) const;
  // Deletes Node with its subtree and their data; a selection inside it is cleared.
  void RemoveNode(TTreeNode* Node);

  // ---- Multithreaded scan (ScanMultiThreaded.cpp, FetchLaunchers.cpp)
  // Up to FNumThreads fetch threads per side list both trees through the sides' file-space items
  // 1 to 4; after the last one the tree is built from their records and compared by the second
  // stage of CompareTreesSingleThreaded. CompareTreesMultiThreaded returns once all that is done:
  // meanwhile it serves the threads' progress ticks and ends and processes pending messages, so
  // the Stop button works and no event loop is needed. Where there is one, the ticks and ends are
  // also posted to it, so that any other message loop on the stack keeps the scan going.
  void CompareTreesMultiThreaded();
  // A fetch thread's progress tick: ten more listings.
  void ShowProgress10Dirs();
  // The stop request of a running scan; true when no thread had to be told to end.
  bool StopRunningCompare();

  // ---- Tree build from collected listings (TreeBuild.cpp)
  // Sorts both sides' Collected records together by path (the name comparer on each component,
  // parents first) and builds the tree in one pass; the nodes take over the records' file lists
  // and both sides' attributes, times and creation times. A side with records of a directory but
  // no listing among them, or a side not listable at the parent, is not listable there; no record
  // means absent. New nodes show image 28.
  void AddCollectedNodesToTreeView();
  // The pass over a list sorted as above (checked while invariant checks are on, Invariants.h).
  void CollectedListToTreeView(TDiskInfoList& List);

  // ---- Collections of nodes and rows (NodeCollectors.cpp)
  void CollectNodesByStatus(TTreeNode* Node, DirectoryStatus Mask, std::vector<TTreeNode*>& List);
  void CollectDescendantCompareData(TTreeNode* Node, TCompareRows& List);

 private:
  TSide& Side(bool IsLeft) { return FSides[SideIndex(IsLeft)]; }
  const TSide& Side(bool IsLeft) const { return FSides[SideIndex(IsLeft)]; }
  bool ComparesSanitizedNames() const { return PairsSanitizedNames(Side(true), Side(false)); }

  void ScanDriverSteps();
  void ScanEndSteps();
  bool ListRootPair(TBothDirInfo* Pair, TSortStringList* DirsLeft, TSortStringList* DirsRight);
  DirectoryStatus HandleChild(const QString& Path, TTreeNode* Node, TTreeNode*& LastChild, TClWin32FindData* LeftEntry,
                              TClWin32FindData* RightEntry, bool UseDirLists, TSortStringList* ChildDirsLeft,
                              TSortStringList* ChildDirsRight, std::uint8_t Mode);
  void SortChildNodes(TTreeNode* Node);
  // The pair's status from its classification, status only unless the scan's walk makes the
  // summary's rows: then from its names' rows, which go to them. The two differ only in a pair
  // equal and masked on both sides, which makes the status clean only in the first; a pair on
  // both sides has that bit from its presence.
  DirectoryStatus ClassifyWalkedPair(const QString& Path, TTreeNode* Node);
  void RemoveUnmarkedNodes(TTreeNode* Node);
  void ServeFetchLaunchers(int MaxWaitMs);
  void FetchLauncherReady();
  bool TerminateRunningFetchers();

  std::array<TSide, 2>& FSides;
  TResultModel& FResult;
  const TOptionsInForce& FOptions;
  TViewSettings& FView;
  TStatusLine& FStatus;
  const TRestartScanDlgState& FRestartScanDlg;
  TCommandStates& FCommands;
  const TCommandLineSwitches& FSwitches;
  TCommandLineRun& FCommandLineRun;
  const TCompareFunc& FNameCompare;
  const TTreeNodeCompare& FTreeNodeCompare;
  TListingCollector& FListings;
  TPairClassifier& FClassifier;
  TSummaryRows* FRowsOfWalk = nullptr;  // FWalkSummaryRows while the scan's walk runs
  std::atomic<bool>& FHaltNow;
  TScanHooks& FHooks;
};
