// The prefix command on 100,000 selected rows of one directory pair on in-memory sides: seconds of
// a prefix in place ("old_") and of a move of every row into a new folder ("sub/"), each from the
// entry window's OK to the rebuilt file list.
//
//   rename_commands [ROWS]

#include "compare/ForvikEngine.h"
#include "foundation/FileSpaceMemory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point From) { return std::chrono::duration<double>(Clock::now() - From).count(); }

class TRenameEngine : public TForvikEngine {
 public:
  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  QString Answer;
  int Boxes = 0;

 protected:
  int MessageBox(const QString& Text, const QString&, std::uint32_t) override {
    if (++Boxes <= 3) std::printf("  box: %s\n", qPrintable(Text));
    return 1;
  }
  void ProcessPendingMessages() override {}
  std::unique_ptr<TFileSpace> NewFileSpace(TFileSpaceKind, bool IsLeft) override {
    return std::make_unique<TFileSpaceMemory>(IsLeft ? Left : Right);
  }
  TModalResult ShowNewDirForm() override {
    NewDirForm.Text = Answer;
    return mrOk;
  }
};

// Every row of the shown pair selected, then the prefix; the seconds it took and the rows after.
void Prefix(TRenameEngine& E, const QString& Text, const char* What) {
  E.TreeView1.Selected = E.TreeView1.Items.GetFirstNode();
  E.BuildViewForDirectory(&E, E.TreeView1.Selected);
  E.ListView1.SelectAll();
  const int rows = E.ListView1.SelCount();
  E.Answer = Text;
  const Clock::time_point t = Clock::now();
  E.Rename1Click(false);
  std::printf("%-34s %7d rows  %.3f s\n", What, rows, Seconds(t));
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t rows = argc > 1 ? std::atoll(argv[1]) : 100000;
  TRenameEngine E;
  TMemoryFileInfo info;
  for (std::int64_t i = 0; i < rows; ++i)
    E.Left->AddGeneratedFile(QStringLiteral("f%1.txt").arg(i, 7, 10, QChar(u'0')), 100, std::uint64_t(i), info);
  E.Right->AddDirectory(QStringLiteral("other"));
  E.GlobalLeftNodeNameBackslash = E.Left->Root();
  E.GlobalRightNodeNameBackslash = E.Right->Root();
  E.UpdateNodeNames();
  E.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
  E.CurrentOptionsRecord->ShowConfirmationDialog = false;
  Clock::time_point t = Clock::now();
  E.ButtonStartScanClick();
  std::printf("scanned %lld left-only files: %.2f s\n", (long long)rows, Seconds(t));
  Prefix(E, QStringLiteral("old_"), "prefix \"old_\" in place");
  Prefix(E, QStringLiteral("sub/"), "prefix \"sub/\" (a move into sub)");
  TTreeNode* first = E.TreeView1.Items.GetFirstNode();
  TTreeNode* sub = nullptr;
  for (int i = 0; first && i < first->Count(); ++i)
    if (first->Item(i)->Text == u"sub") sub = first->Item(i);
  const int moved = sub && sub->Data && sub->Data->FilesLeft ? sub->Data->FilesLeft->Count() : 0;
  std::printf("entries in sub: %d, left in the root: %d\n", moved,
              first && first->Data && first->Data->FilesLeft ? first->Data->FilesLeft->Count() : -1);
  return moved == rows ? 0 : 1;
}
