#pragma once
// TResultModel: the result of a comparison and the only owner of its data. The tree
// (TreeView1.Items) owns its nodes, and each node's Data (TBothDirInfo) is freed here before the
// node goes; ListViewItems, the rows of the shown pair, are owned here too. Besides them: the rows
// the show flags hide, counted while the file list is built, and the totals of the file summary.
// GUI thread only.

#include "compare/EngineControls.h"
#include "compare/ResultTreeData.h"

#include <cstdint>
#include <vector>

class TResultModel {
 public:
  TResultModel() = default;
  TResultModel(const TResultModel&) = delete;
  TResultModel& operator=(const TResultModel&) = delete;
  ~TResultModel();

  TTreeViewState TreeView1;
  TCompareRows ListViewItems;
  // Rows hidden by the show flags, counted while the file list is built.
  int giSameCount = 0;
  int giMaskedCount = 0;
  int giLeftOnlyCount = 0;
  int giLeftNewerCount = 0;
  int giRightOnlyCount = 0;
  int giRightNewerCount = 0;
  // Totals of the file summary, counted by WriteFileSummary over the names of the finished scan.
  std::uint64_t giTotalsLeftOnly = 0;
  std::uint64_t giTotalsLeftNewer = 0;
  std::uint64_t giTotalsSame = 0;
  std::uint64_t giTotalsRightNewer = 0;
  std::uint64_t giTotalsRightOnly = 0;
  std::uint64_t giTotalsDirsLeftOnly = 0;
  std::uint64_t giTotalsDirsSame = 0;
  std::uint64_t giTotalsDirsRightOnly = 0;

  void DisposeListViewItems();
  // Frees the data of Node and of its whole subtree; the nodes stay.
  void FreeTreeData(TTreeNode* Node);
  // Nothing selected; every node's data, the nodes and the rows freed.
  void ClearTree();

  // The summary totals (FileSummary.cpp): all zero, then one name or directory counted.
  void ClearSummaryTotals();
  void CountSummaryRow(const TClWin32FindData* Left, const TClWin32FindData* Right, TCompareStatus Status);
  void CountSummaryDirectory(const TTreeNode* Node);
};
