// The refresh command (F5, View > Refresh) and its one-second timer: queued changes applied, and,
// where the monitors cannot cover a side, the selected directory listed again.

#include "compare/ChangeQueue.h"

#include "compare/EngineLog.h"
#include "compare/ListingCollector.h"
#include "compare/ResultModel.h"
#include "compare/ResultView.h"
#include "compare/StatusTexts.h"
#include "compare/ViewSettings.h"
#include "compare/WindowServices.h"
#include "foundation/NodePaths.h"

#include <algorithm>

namespace {

// Whether a queued path names an entry of the shown folder itself (not one further below).
bool TouchesFolder(const TSortStringList& Queue, const QString& Root, const QString& FolderPath) {
  const QString base = (Root.endsWith(u'/') ? Root.chopped(1) : Root) + FolderPath + u'/';
  for (int i = 0; i < Queue.Count(); ++i) {
    const QString& path = Queue.Strings(i);
    if (path.size() > base.size() && path.startsWith(base) && path.indexOf(u'/', base.size()) < 0) return true;
  }
  return false;
}

}  // namespace

void TChangeQueue::OptionsMonitoringThread1Click() {
  FViewSettings.OptionsMonitoringThread1.Checked = !FViewSettings.OptionsMonitoringThread1.Checked;
  FViewSettings.RefreshTimer.Enabled = FViewSettings.OptionsMonitoringThread1.Checked;
}

void TChangeQueue::ViewRefresh1Click(const void* Sender) {
  const TTreeNode* first = FResult.TreeView1.Items.GetFirstNode();
  // A walk that is processing messages owns the tree: its changes wait for the next refresh.
  if (FHooks.TreeBusyHeld() || !first || !first->Data) return;
  const TTreeBusyHold busy(FHooks);
  FScan.gListingsRetrieved = 0;
  FWindow.Log(QStringLiteral("ViewRefresh1Click() entered"));
  FViewSettings.RefreshTimer.Enabled = false;
  TTreeNode* shown = FResult.TreeView1.Selected ? FResult.TreeView1.Selected : FResult.TreeView1.Items.GetFirstNode();
  const QString shownPath = NodePath(shown, u'/');
  // A watcher that stopped may have missed changes: its side is listed.
  const auto unwatched = [](const TSide& side) {
    return !side.Monitor.Enabled() || side.Monitor.WatcherStopped() || !side.Rules.TrustsWatcher;
  };
  const bool fullRefresh = !FViewSettings.OptionsMonitoringThread1.Checked || std::ranges::any_of(FSides, unwatched);
  if (fullRefresh && Sender != &FViewSettings.RefreshTimer) {
    const std::unique_ptr<TSortStringList> dirsLeft(TListingCollector::NewSubDirList());
    const std::unique_ptr<TSortStringList> dirsRight(TListingCollector::NewSubDirList());
    FScan.RefreshNode(FResult.TreeView1.Selected, 5, dirsLeft.get(), dirsRight.get());
    if (FResult.TreeView1.Selected) FScan.RescanSubtreeWithDirLists(shown, 0, dirsLeft.get(), dirsRight.get());
    FHooks.RebuildFileList(true);
    FViewSettings.RefreshTimer.Enabled = FViewSettings.OptionsMonitoringThread1.Checked;
    FWindow.Log(QStringLiteral("ViewRefresh1Click() exited-1"));
    if (!FViewSettings.OptionsMonitoringThread1.Checked) {
      FStatus.SetMainProgress(0);
      return;
    }
  }

  const auto touches = [&shownPath](const TSide& side) {
    return TouchesFolder(side.Modifications, side.Root, shownPath);
  };
  const auto queued = [](const TSide& side) { return side.Modifications.Count() > 0; };
  const bool hit = std::ranges::any_of(FSides, touches);
  if (gWriteLogFile && std::ranges::any_of(FSides, queued)) FView.DebugDumpModifications1Click();
  // Compared by path: the shown node may have gone with the rescan above.
  const auto showsShownNode = [&] {
    return FResult.TreeView1.Selected && NodePath(FResult.TreeView1.Selected, u'/') == shownPath;
  };
  const bool rebuild = hit && showsShownNode();
  ApplyModifications();
  if (rebuild && showsShownNode()) FHooks.RebuildFileList(true);
  FViewSettings.RefreshTimer.Enabled = FViewSettings.OptionsMonitoringThread1.Checked;
  FWindow.Log(QStringLiteral("ViewRefresh1Click() exited-2"));
  const QString stopped = WatcherStoppedText();
  FStatus.SetStatusText(stopped.isEmpty() ? QStringLiteral("Ready") : stopped);
}
