// The file commands of the file list on ROWS selected rows (default 100,000) of one directory
// pair on in-memory sides, each run as the window runs it (every window and box answered at once
// with OK or Yes) from the selection to the rebuilt list. Prints the seconds of each case, the
// rows the list keeps afterwards and the files each side keeps (goal: under 2 s each).
//
//   file_commands [ROWS [CASE]]
//
// CASE runs only the cases whose name contains it. A case is a row of the table in main():
// its name, the files it puts into the folder "pair" of each side, and the command it runs on
// all rows of that pair.

#include "BenchEngine.h"
#include "fileops/FileCommands.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "support/FileSpaceMemory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point From) { return std::chrono::duration<double>(Clock::now() - From).count(); }

class TCommandEngine : public TBenchEngine {
 public:
  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  int Boxes = 0;
  QString EntryText;  // what the one-line entry window is given

  // Every box and window answered at once: OK or Yes; the entry window with EntryText.
  TCommandEngine() : TBenchEngine(WithFileCommands) {
    LeftTree = Left;
    RightTree = Right;
    OnMessageBox = [this](const QString& Text) {
      if (++Boxes <= 3) std::printf("  box: %s\n", qPrintable(Text.left(200)));
      return IDYES;
    };
    ProcessesMessages = false;
    OnConfirmationForm = [] { return mrOk; };
    OnNewDirForm = [this] {
      FileCommandDialogs.NewDirForm.Text = EntryText;
      return mrOk;
    };
  }

  // Files the side's folder "pair" keeps.
  int FilesLeft(bool IsLeft) {
    TFileSpaceMemory space(IsLeft ? Left : Right);
    const QString dir = (IsLeft ? Left : Right)->Root() + QStringLiteral("/pair");
    int count = 0;
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle handle = space.FileNameFindFirst(dir + QStringLiteral("/*"), dir, data, md5, false);
    if (handle == INVALID_FIND_HANDLE) return -1;
    do count += !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    while (space.FileNameFindNext(handle, data, md5));
    space.FileNameFindClose(handle);
    return count;
  }
};

// The files of one case: with a name on the left, on the right, or on both (with the same
// contents when Same is set).
struct TFiles {
  bool Left;
  bool Right;
  bool Same = false;
};

struct TCase {
  const char* Name;
  TFiles Files;
  std::function<void(TCommandEngine&)> Command;
};

// "Prefix" (F4) with Text typed into its entry window.
void Prefix(TCommandEngine& E, const QString& Text) {
  E.EntryText = Text;
  E.FileCommands().Rename1Click(false);
}

void RunCase(const TCase& Case, int Rows) {
  TCommandEngine E;
  for (int i = 0; i < Rows; ++i) {
    const QString name = QStringLiteral("pair/file%1.dat").arg(i, 6, 10, QChar(u'0'));
    if (Case.Files.Left) E.Left->AddFile(name, Case.Files.Same ? "same" : "left");
    if (Case.Files.Right) E.Right->AddFile(name, Case.Files.Same ? "same" : "right");
  }
  E.Left->AddDirectory(QStringLiteral("pair"));
  E.Right->AddDirectory(QStringLiteral("pair"));
  E.Side(true).TypedRoot = E.Left->Root();
  E.Side(false).TypedRoot = E.Right->Root();
  E.ScanStart.UpdateNodeNames();
  E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
  E.Options.CurrentOptionsRecord->ShowConfirmationDialog = true;
  E.ShowFlags.gbShowNormal = true;
  E.ScanStart.ButtonStartScanClick();
  E.Result.TreeView1.Selected = FindNodeByPath(E.Result.TreeView1.Items, QStringLiteral("/pair"), false, nullptr);
  if (!E.Result.TreeView1.Selected) {
    std::printf("%-28s no pair in the tree\n", Case.Name);
    return;
  }
  E.View.BuildViewForDirectory(&E, E.Result.TreeView1.Selected);
  E.View.ListView1.SelectAll();
  const int selected = E.View.ListView1.SelCount();
  const Clock::time_point start = Clock::now();
  Case.Command(E);
  const double seconds = Seconds(start);
  std::printf("%-28s %7d rows  %7.3f s  rows kept %d  files kept left %d right %d\n", Case.Name, selected, seconds,
              E.View.ListView1.ItemCount(), E.FilesLeft(true), E.FilesLeft(false));
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  using D = TFileCommands::TDeleteCommand;
  const TCase cases[] = {
      {"delete, left-only rows", {true, false}, [](TCommandEngine& E) { E.FileCommands().Delete1Click(D::Delete1); }},
      {"delete both, identical rows",
       {true, true},
       [](TCommandEngine& E) { E.FileCommands().Delete1Click(D::DeleteBoth1); }},
      {"prefix old_, left-only rows", {true, false}, [](TCommandEngine& E) { Prefix(E, QStringLiteral("old_")); }},
      {"prefix old_, identical rows", {true, true, true}, [](TCommandEngine& E) { Prefix(E, QStringLiteral("old_")); }},
      {"move into sub/, left-only rows", {true, false}, [](TCommandEngine& E) { Prefix(E, QStringLiteral("sub/")); }},
  };
  for (const TCase& c : cases)
    if (only.isEmpty() || QString::fromLatin1(c.Name).contains(only)) RunCase(c, rows);
  return 0;
}
