// The file summary of a finished scan: a line per directory pair and per file with its status,
// then the totals. UTF-8 (names keep their bytes), CR LF line ends, written whole through a
// temporary file. The totals count every name of the result tree exactly once, files of
// directories present on one side included; a directory that could not be listed on a side has
// no file lines and counts nowhere.

#include "compare/FileSummary.h"
#include "compare/PairClassifier.h"
#include "compare/ScanDriver.h"
#include "compare/SummaryRows.h"
#include "foundation/ReplaceFile.h"
#include "compare/TimeRules.h"
#include "foundation/NodePaths.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QString TotalLine(const char* Label, std::uint64_t Count) {
  return QLatin1String(Label) + u'\t' + QStringLiteral("%1").arg(Count, 20);
}

}  // namespace

void TFileSummary::WriteFileSummary() {
  const std::unique_ptr<TSummaryRows> rows = SummaryRowsOfTree();
  QByteArray& out = rows->Out();
  AppendSummaryLine(out, QString());
  AppendSummaryLine(out, QStringLiteral("Overview"));
  AppendSummaryLine(out, QStringLiteral("Files:"));
  AppendSummaryLine(out, TotalLine("Left Only:  ", FResult.giTotalsLeftOnly));
  AppendSummaryLine(out, TotalLine("Left Newer: ", FResult.giTotalsLeftNewer));
  AppendSummaryLine(out, TotalLine("Same:       ", FResult.giTotalsSame));
  AppendSummaryLine(out, TotalLine("Right Newer:", FResult.giTotalsRightNewer));
  AppendSummaryLine(out, TotalLine("Right Only: ", FResult.giTotalsRightOnly));
  AppendSummaryLine(out, QString());
  AppendSummaryLine(out, QStringLiteral("Directories:"));
  AppendSummaryLine(out, TotalLine("Left Only:  ", FResult.giTotalsDirsLeftOnly));
  AppendSummaryLine(out, TotalLine("Same:       ", FResult.giTotalsDirsSame));
  AppendSummaryLine(out, TotalLine("Right Only: ", FResult.giTotalsDirsRightOnly));
  ReplaceFileWith(FSwitches.gsStatusLogFileName, out);
}

// The walk's rows when it met every node of the tree in the tree's order, else rows made here.
std::unique_ptr<TSummaryRows> TFileSummary::SummaryRowsOfTree() {
  std::vector<TTreeNode*> nodes;
  if (TTreeNode* first = FResult.TreeView1.Items.GetFirstNode())
    FScan.CollectNodesByStatus(first, dsEveryImage, nodes);
  std::unique_ptr<TSummaryRows> rows = std::move(FScan.FWalkSummaryRows);
  if (rows && std::ranges::equal(rows->Nodes(), nodes)) return rows;
  rows = std::make_unique<TSummaryRows>(FResult, FSides[SideIndex(true)].TypedRoot, FSides[SideIndex(false)].TypedRoot,
                                        qsizetype(FResult.TreeView1.Items.Count()));
  for (TTreeNode* node : nodes) {
    rows->OpenDirectory(node);
    FClassifier.VisitNameStatuses(NodePath(node, u'/'), node,
                                  [&](const TClWin32FindData* Left, const TClWin32FindData* Right,
                                      TCompareStatus Status) { rows->AddRow(Left, Right, Status); });
    rows->CloseDirectory(node);
  }
  return rows;
}

void TResultModel::ClearSummaryTotals() {
  for (std::uint64_t* total : {&giTotalsLeftOnly, &giTotalsLeftNewer, &giTotalsSame, &giTotalsRightNewer,
                               &giTotalsRightOnly, &giTotalsDirsLeftOnly, &giTotalsDirsSame, &giTotalsDirsRightOnly})
    *total = 0;
}

void TResultModel::CountSummaryDirectory(const TTreeNode* Node) {
  switch (NodePresenceStatus(Node)) {
    case dsClean:
      ++giTotalsDirsSame;
      break;
    case dsLeftOnly:
      ++giTotalsDirsLeftOnly;
      break;
    case dsRightOnly:
      ++giTotalsDirsRightOnly;
      break;
    default:
      break;
  }
}

// One name in the categories of the totals: masked names included; of the pairs that differ, left
// newer only when the left time is later as listed, every other one right newer.
void TResultModel::CountSummaryRow(const TClWin32FindData* Left, const TClWin32FindData* Right, TCompareStatus Status) {
  switch (Status % MaskedOffset) {
    case csLeftOnly:
      ++giTotalsLeftOnly;
      break;
    case csRightOnly:
      ++giTotalsRightOnly;
      break;
    case csClean:
      ++giTotalsSame;
      break;
    default:
      ++(CompareFileTime(Left ? Left->Win32FindData.ftLastWriteTime : NullFileTime,
                         Right ? Right->Win32FindData.ftLastWriteTime : NullFileTime) > 0
             ? giTotalsLeftNewer
             : giTotalsRightNewer);
      break;
  }
}
