// The engine's side of the hooks of its side operations, snapshots and scan start: its tree busy
// guard, its walk's rule for subdirectories, its scan of a snapshot's folder, and the sides' new
// file spaces.

#include "compare/ForvikEngine.h"
#include "filespaces/SpaceFactories.h"
#include "foundation/NodePaths.h"

void TForvikEngine::EnterTreeBusy() { ++FCriticalSectionEntered; }

void TForvikEngine::LeaveTreeBusy() { --FCriticalSectionEntered; }

bool TForvikEngine::NextWalkedSubdir(TFileSpace* FileSpace, TFindHandle hFindFile, WIN32_FIND_DATAW& FindData,
                                     QString& MD5) const {
  return Listings.FindNextIncludedSubdir(FileSpace, hFindFile, FindData, MD5);
}

bool TForvikEngine::ScanSnapshotFolder() { return ScanStart.StartComparison(false); }

void TForvikEngine::CollectSnapshotRows(TTreeNode* Root, TCompareRows& Rows) {
  Classifier.CompareFilesInDirectory(NodePath(Root, u'/'), Root, false, &Rows);
  Scan.CollectDescendantCompareData(Root, Rows);
}

void TForvikEngine::CollectCleanDirectories(TTreeNode* Root, std::vector<TTreeNode*>& Nodes) {
  Scan.CollectNodesByStatus(Root, dsClean, Nodes);
}

void TForvikEngine::ClearComparison() { ScanStart.ClearResults(true); }

void TForvikEngine::LoadRecentSnapshotNames() {
  if (FSettings) FSettings->LoadRecentSnapshotNames();
}

std::unique_ptr<TFileSpace> TForvikEngine::NewFileSpace(const TLocation& Location, bool IsLeft) {
  const TSide& side = Side(IsLeft);
  return NewFileSpaceFor(Location, {side.UserName, side.Password, side.Port}, ScanStart.SpaceSettings(IsLeft));
}
