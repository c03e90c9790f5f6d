#pragma once
// TSummaryRows: the lines of the file summary up to its totals, in one buffer: the title, then
// per directory pair its line and the lines of its names with their statuses, counted into the
// result's summary totals as they are added. Filled by the summary itself or, while a scan is to
// end in a summary, by the scan's walk from the classification it makes anyway; the nodes it
// holds lines for are kept in their order, so the summary can tell whether they are its own.

#include "compare/ResultModel.h"
#include "compare/ResultTreeData.h"

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

class TSummaryRows {
 public:
  // Room is kept for about BytesPerNode bytes of each of NodeCount nodes.
  TSummaryRows(TResultModel& Result, const QString& LeftRoot, const QString& RightRoot, qsizetype NodeCount);
  TSummaryRows(const TSummaryRows&) = delete;
  TSummaryRows& operator=(const TSummaryRows&) = delete;

  // The rows of Node follow until CloseDirectory(Node).
  void OpenDirectory(const TTreeNode* Node);
  void AddRow(const TClWin32FindData* Left, const TClWin32FindData* Right, TCompareStatus Status);
  void CloseDirectory(const TTreeNode* Node);

  // The nodes with lines, in the order of their lines.
  const std::vector<const TTreeNode*>& Nodes() const { return FNodes; }
  QByteArray& Out() { return FOut; }

 private:
  TResultModel& FResult;
  QByteArray FOut;
  QString FPath;            // of the open directory
  std::string FHead;        // its rows' opening: a double quote and the quoted path with its "/"
  std::string FRowLines;    // its rows, which follow its line
  std::vector<const TTreeNode*> FNodes;
};

// A summary line of the file's bytes with its CR LF.
void AppendSummaryLine(QByteArray& Out, const QString& Line);
