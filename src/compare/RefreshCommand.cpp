// The refresh command (F5, View > Refresh) and its one-second timer: queued changes applied, and,
// where the monitors cannot cover a side, the selected directory listed again.

#include "compare/EngineLog.h"
#include "compare/ForvikEngine.h"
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

void TForvikEngine::OptionsMonitoringThread1Click() {
  ViewSettings.OptionsMonitoringThread1.Checked = !ViewSettings.OptionsMonitoringThread1.Checked;
  ViewSettings.RefreshTimer.Enabled = ViewSettings.OptionsMonitoringThread1.Checked;
}

void TForvikEngine::ViewRefresh1Click(const void* Sender) {
  const TTreeNode* first = Result.TreeView1.Items.GetFirstNode();
  // A walk that is processing messages owns the tree: its changes wait for the next refresh.
  if (CriticalSectionEntered() || !first || !first->Data) return;
  const TTreeBusyGuard busy(*this);
  Scan.gListingsRetrieved = 0;
  Log(QStringLiteral("ViewRefresh1Click() entered"));
  ViewSettings.RefreshTimer.Enabled = false;
  TTreeNode* shown = Result.TreeView1.Selected ? Result.TreeView1.Selected : Result.TreeView1.Items.GetFirstNode();
  const QString shownPath = NodePath(shown, u'/');
  const auto unwatched = [](const TSide& side) { return !side.Monitor.Enabled() || !side.Abilities().Watchable; };
  const bool fullRefresh = !ViewSettings.OptionsMonitoringThread1.Checked || std::ranges::any_of(Sides(), unwatched);
  if (fullRefresh && Sender != &ViewSettings.RefreshTimer) {
    const std::unique_ptr<TSortStringList> dirsLeft(TListingCollector::NewSubDirList());
    const std::unique_ptr<TSortStringList> dirsRight(TListingCollector::NewSubDirList());
    Scan.RefreshNode(Result.TreeView1.Selected, 5, dirsLeft.get(), dirsRight.get());
    if (Result.TreeView1.Selected) Scan.RescanSubtreeWithDirLists(shown, 0, dirsLeft.get(), dirsRight.get());
    RebuildFileList(true);
    ViewSettings.RefreshTimer.Enabled = ViewSettings.OptionsMonitoringThread1.Checked;
    Log(QStringLiteral("ViewRefresh1Click() exited-1"));
    if (!ViewSettings.OptionsMonitoringThread1.Checked) {
      SetMainProgress(0);
      return;
    }
  }

  const auto touches = [&shownPath](const TSide& side) {
    return TouchesFolder(side.Modifications, side.Root, shownPath);
  };
  const auto queued = [](const TSide& side) { return side.Modifications.Count() > 0; };
  const bool hit = std::ranges::any_of(Sides(), touches);
  if (gWriteLogFile && std::ranges::any_of(Sides(), queued)) View.DebugDumpModifications1Click();
  // Compared by path: the shown node may have gone with the rescan above.
  const auto showsShownNode = [&] {
    return Result.TreeView1.Selected && NodePath(Result.TreeView1.Selected, u'/') == shownPath;
  };
  const bool rebuild = hit && showsShownNode();
  ApplyModifications();
  if (rebuild && showsShownNode()) RebuildFileList(true);
  ViewSettings.RefreshTimer.Enabled = ViewSettings.OptionsMonitoringThread1.Checked;
  Log(QStringLiteral("ViewRefresh1Click() exited-2"));
  SetStatusText(QStringLiteral("Ready"));
}
