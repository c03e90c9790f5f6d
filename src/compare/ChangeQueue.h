#pragma once
// TChangeQueue: the queues of changes to the compared trees (directory monitors, drag moves) and
// the refresh command that applies them. Monitor batches and drag moves are queued per side (its
// Modifications, in arrival order) and applied to the entry lists and the tree by
// ApplyModifications, which the refresh command and its timer tick run when no tree busy guard is
// held.
//
// What holds: a side that could not be listed is never given a list by a change (that would
// show one file as the directory's whole contents); an entry is made only from a change that
// names it; a directory gone from a side takes that side
// of its whole subtree with it; queued paths are matched below the roots exactly (names are
// case-sensitive, and "\" is a character of a name, not a separator). GUI thread only.

#include "compare/DragResult.h"
#include "compare/ScanDriver.h"
#include "compare/Side.h"
#include "compare/TreeBusyHooks.h"
#include "foundation/DirectoryMonitor.h"
#include "foundation/TreeNodes.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>

class TListingCollector;
class TPairClassifier;
class TResultModel;
class TResultView;
class TStatusTexts;
class TWindowServices;
struct TViewSettings;

// What the change queue asks of the engine: its tree busy guard, whether one is held, and the
// file list of the selected node built anew.
class TChangeQueueHooks : public TTreeBusyHooks {
 public:
  virtual bool TreeBusyHeld() const = 0;
  virtual void RebuildFileList(bool KeepView) = 0;

 protected:
  ~TChangeQueueHooks() = default;
};

class TChangeQueue {
 public:
  TChangeQueue(std::array<TSide, 2>& Sides, TResultModel& Result, TListingCollector& Listings,
               TPairClassifier& Classifier, TScanDriver& Scan, TResultView& View, TViewSettings& ViewSettings,
               const TTreeNodeCompare& TreeNodeCompare, TStatusTexts& Status, TWindowServices& Window,
               TChangeQueueHooks& Hooks)
      : FSides(Sides), FResult(Result), FListings(Listings), FClassifier(Classifier), FScan(Scan), FView(View),
        FViewSettings(ViewSettings), FTreeNodeCompare(TreeNodeCompare), FStatus(Status), FWindow(Window),
        FHooks(Hooks) {}
  TChangeQueue(const TChangeQueue&) = delete;
  TChangeQueue& operator=(const TChangeQueue&) = delete;

  // Each side's monitor queues its batches on its side and shows its watcher's start.
  void CreateDirectoryMonitors();
  void DirectoryMonitorScanProgress(const QString& RootNode, int ScanCount);
  void OptionsMonitoringThread1Click();
  // What the status line says while a side's watcher has stopped or could not start; empty while
  // both watch.
  QString WatcherStoppedText() const;
  // Applies and empties both queues; the first touched directory's node when it is still in the
  // tree, else null.
  TTreeNode* ApplyModifications();
  // One queued record; a directory whose pair must be compared again goes into Touched under its
  // path below the root (ordered so that every directory comes after its ancestors).
  void ApplyModification(bool IsLeft, const QString& Path, const TModificationInfo& Info,
                         std::map<QString, TTreeNode*>& Touched);
  // F5 and View > Refresh; with Sender &ViewSettings.RefreshTimer, the timer's tick, which never
  // lists.
  void ViewRefresh1Click(const void* Sender = nullptr);
  // After a drag of DraggedFiles (each the side's root + node path + name) out of the file list.
  void DropFileSource1AfterDrop(TDragResult DragResult, const QStringList& DraggedFiles);
  // Lists the directory of Node (at Rel below the root) on one side again.
  void ListSideAgain(TTreeNode* Node, bool IsLeft, const QString& Rel, std::map<QString, TTreeNode*>& Touched);
  // A child node of Parent for a directory that came to a side; its side is listed by
  // ListArrivedSubtree.
  TTreeNode* AddArrivedNode(TTreeNode* Parent, const QString& Name, bool IsLeft);
  // The directory of Node (at Rel below the root) came to a side: that side of its whole subtree is
  // listed, with nodes for the directories found there and that side gone from those that are not.
  void ListArrivedSubtree(TTreeNode* Node, bool IsLeft, const QString& Rel, std::map<QString, TTreeNode*>& Touched);
  // The directory of Node is gone from a side: so is that side of everything below it.
  void ClearSideOfSubtree(TTreeNode* Node, bool IsLeft, std::map<QString, TTreeNode*>& Touched);
  void SortChildrenIfNeeded(TTreeNode* Parent);

 private:
  TSide& Side(bool IsLeft) { return FSides[SideIndex(IsLeft)]; }
  bool ComparesSanitizedNames() const { return PairsSanitizedNames(FSides[0], FSides[1]); }

  std::array<TSide, 2>& FSides;
  TResultModel& FResult;
  TListingCollector& FListings;
  TPairClassifier& FClassifier;
  TScanDriver& FScan;
  TResultView& FView;
  TViewSettings& FViewSettings;
  const TTreeNodeCompare& FTreeNodeCompare;
  TStatusTexts& FStatus;
  TWindowServices& FWindow;
  TChangeQueueHooks& FHooks;
};
