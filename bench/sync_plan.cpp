// Planning a synchronization of 1,000,000 rows in 50,000 directory pairs on in-memory sides:
// seconds of the plan (copies; copies with backups; deletions) and of the first 1,000 lines of
// the confirmation list, and the heap the plan holds when it is confirmed (its records; the rows
// are freed by then). Nothing is carried out: the confirmation is answered Cancel.
//
//   sync_plan [FILES [DIRECTORIES]]

#include "BenchEngine.h"
#include "fileops/FileCommands.h"
#include "support/FileSpaceMemory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point From) { return std::chrono::duration<double>(Clock::now() - From).count(); }

// The bytes the heap has handed out and not taken back.
long long HeapInUse() { return (long long)mallinfo2().uordblks; }

class TPlanEngine : public TBenchEngine {
 public:
  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  Clock::time_point Start;
  double PlanSeconds = 0;
  double LinesSeconds = 0;
  long long PlanInUse = 0;
  int Operations = 0;

  TPlanEngine() : TBenchEngine(WithFileCommands) {
    LeftTree = Left;
    RightTree = Right;
    OnMessageBox = [](const QString& Text) {
      std::printf("  box: %s\n", qPrintable(Text));
      return 1;
    };
    ProcessesMessages = false;
    OnConfirmationForm = [this] { return ShowConfirmationForm(); };
  }

 private:
  TModalResult ShowConfirmationForm() {
    PlanSeconds = Seconds(Start);
    PlanInUse = HeapInUse();
    Operations = FileCommandDialogs.FileChangeConfirmationFormNew.ItemCount();
    const Clock::time_point lines = Clock::now();
    std::size_t chars = 0;
    for (int i = 0; i < 1000 && i < Operations; ++i)
      chars += std::size_t(FileCommands().ConfirmationLineText(i).size());
    LinesSeconds = Seconds(lines);
    if (chars == 0) std::printf("  no lines\n");
    return mrCancel;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t files = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const std::int64_t dirs = argc > 2 ? std::atoll(argv[2]) : 50000;
  TPlanEngine E;
  Clock::time_point t = Clock::now();
  E.Left->GenerateTree(QString(), dirs, files, 1);
  E.Right->GenerateTree(QString(), dirs, files, 1);
  std::printf("generated %lld files in %lld directories per side: %.2f s\n", (long long)files, (long long)dirs, Seconds(t));
  E.Side(true).TypedRoot = E.Left->Root();
  E.Side(false).TypedRoot = E.Right->Root();
  E.ScanStart.UpdateNodeNames();
  E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
  t = Clock::now();
  E.ScanStart.ButtonStartScanClick();
  std::printf("scanned: %.2f s, %d tree nodes\n", Seconds(t), E.Result.TreeView1.Items.Count());
  E.Result.TreeView1.Selected = E.Result.TreeView1.Items.GetFirstNode();
  E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;

  const struct {
    const char* What;
    DirectoryStatus Delete, Copy;
    bool Backup;
  } plans[] = {{"copies", 0, 0x20, false}, {"copies with backups", 0, 0x20, true}, {"deletions", 0x20, 0, false}};
  for (const auto& plan : plans) {
    for (int round = 0; round < 2; ++round) {  // the later of two runs is quoted
      const long long before = HeapInUse();
      E.Start = Clock::now();
      E.FileCommands().PerformSynchronization(LeftSide, false, false, plan.Delete, plan.Copy, 0, 0, plan.Backup);
      if (round == 0) continue;
      const double perOp = E.Operations ? double(E.PlanInUse - before) / E.Operations : 0;
      std::printf("%-20s %8d operations  plan %.3f s  1,000 lines %.4f s  plan held %.1f MiB (%.0f bytes per operation)\n",
                  plan.What, E.Operations, E.PlanSeconds, E.LinesSeconds, double(E.PlanInUse - before) / 1048576.0, perOp);
    }
  }
  return 0;
}
