// The engine's services to the result view, and the engine's own answers to the result view's
// hooks where no window overrides them.

#include "compare/EngineViewServices.h"

#include "compare/ForvikEngine.h"
#include "foundation/DesktopFileManager.h"

// Returns a copy of the state at the moment of the call; it does not follow later changes.
TBusyState TEngineViewServices::BusyState() const { return FEngine.gBusyState; }
void TEngineViewServices::EnterTreeBusy() { FEngine.EnterTreeBusy(); }
void TEngineViewServices::LeaveTreeBusy() { FEngine.LeaveTreeBusy(); }
// With StatusOnly false and a list given, the classifier is used as in the engine's
// CollectSnapshotRows, which gathers a folder's rows this way.
DirectoryStatus TEngineViewServices::CompareFilesInDirectory(const QString& Path, TTreeNode* Node, bool StatusOnly,
                                                             TCompareRows* OutList) {
  return FEngine.Classifier.CompareFilesInDirectory(Path, Node, StatusOnly, OutList);
}
void TEngineViewServices::SetNodeSelectedImageFromStatus(TTreeNode* Node, DirectoryStatus Status) {
  FEngine.SetNodeSelectedImageFromStatus(Node, Status);
}
void TEngineViewServices::AdjustIconsBottomUp(const QString& Path, TTreeNode* Node) {
  FEngine.Scan.AdjustIconsBottomUp(Path, Node);
}
void TEngineViewServices::RefreshSubtree(TTreeNode* Node, std::uint8_t Mode) { FEngine.Scan.RefreshSubtree(Node, Mode); }
// The digest comes back through MD5, while Entry is passed by value, so the caller's metadata is
// left as it was.
void TEngineViewServices::FileMD5OnSpace(QString& MD5, TFileSpace* FileSpace, const QString& Path, TEntryMetadata Entry,
                                         bool IsLeft) {
  FEngine.Classifier.FileMD5OnSpace(MD5, FileSpace, Path, Entry, IsLeft);
}

// Without a window's override at most one node is selected. The result is that node or an empty
// list, so callers find no null entry in it.
std::vector<TTreeNode*> TForvikEngine::TreeViewSelections() const {
  if (Result.TreeView1.Selected) return {Result.TreeView1.Selected};
  return {};
}

// The default answer leaves the properties to the desktop's file manager and returns its result.
bool TForvikEngine::ShowItemProperties(const QStringList& Files) { return ShowItemPropertiesOnDesktop(Files); }
