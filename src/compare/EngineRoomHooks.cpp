// The engine's side of the hooks of its side operations and snapshots: its tree busy guard, its
// walk's rule for subdirectories, and its scan of a snapshot's folder.

#include "compare/ForvikEngine.h"
#include "foundation/NodePaths.h"

void TForvikEngine::EnterTreeBusy() { ++FCriticalSectionEntered; }

void TForvikEngine::LeaveTreeBusy() { --FCriticalSectionEntered; }

bool TForvikEngine::NextWalkedSubdir(TFileSpace* FileSpace, TFindHandle hFindFile, WIN32_FIND_DATAW& FindData,
                                     QString& MD5) const {
  return Listings.FindNextIncludedSubdir(FileSpace, hFindFile, FindData, MD5);
}

bool TForvikEngine::ScanSnapshotFolder() { return StartComparison(false); }

void TForvikEngine::CollectSnapshotRows(TTreeNode* Root, TCompareRows& Rows) {
  Classifier.CompareFilesInDirectory(NodePath(Root, u'/'), Root, false, &Rows);
  Scan.CollectDescendantCompareData(Root, Rows);
}

void TForvikEngine::CollectCleanDirectories(TTreeNode* Root, std::vector<TTreeNode*>& Nodes) {
  Scan.CollectNodesByStatus(Root, dsClean, Nodes);
}

void TForvikEngine::ClearComparison() { ClearResults(true); }

void TForvikEngine::LoadRecentSnapshotNames() {
  if (FSettings) FSettings->LoadRecentSnapshotNames();
}
