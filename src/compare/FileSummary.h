#pragma once
// TFileSummary: the file summary of a finished scan, written to the file the command line names
// ("-SUMMARY="): a line per directory pair and per file with its status, then the totals. It
// takes the rows the scan's walk made when they cover the finished tree, else makes them from
// the pair classifier. GUI thread only.

#include "compare/CommandLineSwitch.h"
#include "compare/ResultModel.h"
#include "compare/Side.h"

#include <array>
#include <memory>

class TPairClassifier;
class TScanDriver;
class TSummaryRows;

class TFileSummary {
 public:
  TFileSummary(const std::array<TSide, 2>& Sides, TResultModel& Result, const TCommandLineSwitches& Switches,
               TScanDriver& Scan, TPairClassifier& Classifier)
      : FSides(Sides), FResult(Result), FSwitches(Switches), FScan(Scan), FClassifier(Classifier) {}
  TFileSummary(const TFileSummary&) = delete;
  TFileSummary& operator=(const TFileSummary&) = delete;

  void WriteFileSummary();

 private:
  std::unique_ptr<TSummaryRows> SummaryRowsOfTree();

  const std::array<TSide, 2>& FSides;
  TResultModel& FResult;
  const TCommandLineSwitches& FSwitches;
  TScanDriver& FScan;
  TPairClassifier& FClassifier;
};
