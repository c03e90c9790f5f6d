// window_sync LEFT RIGHT
// A left-to-right synchronization as a person starts it in the window: the main window (on the
// offscreen platform) compares LEFT with RIGHT as its command line asks, then the tree's
// "Synchronize from left to right" button is clicked with the root selected, and the dialog is
// answered with the boxes that make the target an image of the source (copy missing, newer, older
// and different files, delete what the source lacks; no backup, masked files left out), without
// the confirmation window. Prints the seconds of the comparison and of the synchronization (from
// the click until the command has returned, closing block included) and the counts; a failure
// list, when one opens, is declined and makes the exit status 1. Run by sync_vs_rsync.sh.

#include "mainwindow/FormShells.h"
#include "mainwindow/ForvikApplication.h"
#include "mainwindow/ForvikForm.h"
#include "mainwindow/NotCopiedForm.h"
#include "mainwindow/SyncOptionsForm.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>

namespace {

// The window as a person has it: it stays open after its command-line work.
class TBenchForm : public TForvikForm {
 public:
  using TForvikForm::TForvikForm;
  bool EndsWhenCommandLineWorkIsDone() const override { return false; }
};

constexpr qint64 WaitLimitMs = 30 * 60 * 1000;

// Answers the synchronization dialog and declines a failure list; Failed counts its entries.
void AnswerDialogs(int& Failed) {
  QWidget* modal = QApplication::activeModalWidget();
  if (auto* dialog = dynamic_cast<TSyncOptionsForm*>(modal)) {
    for (QCheckBox* box : {dialog->CheckBoxCopyToOtherDir, dialog->CheckBoxCopyMoreRecent,
                           dialog->CheckBoxOverwriteMoreRecent, dialog->CheckBoxDeleteOnlyOtherSide,
                           dialog->CheckBoxOverwriteConflicts})
      box->setChecked(true);
    dialog->CheckBoxBackup->setChecked(false);
    dialog->RadioExcludeMasked->setChecked(true);
    dialog->BitBtn1->click();
  } else if (auto* failures = dynamic_cast<TNotCopiedForm*>(modal)) {
    Failed += failures->CheckListBox1->count();
    failures->btnCancel->click();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_sync LEFT RIGHT\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QElapsedTimer total;
  total.start();
  int qtArgc = 1;
  TForvikApplication app(qtArgc, argv);
  TBenchForm form({QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])}, true);
  const TEntryForms forms = CreateEntryForms();
  form.show();
  // The comparison the command line asks for runs from the first showing.
  while ((!form.StartupFinished() || form.gBusyState != bsIdle) && total.elapsed() < WaitLimitMs)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  QApplication::processEvents();
  TTreeNode* root = form.Result.TreeView1.Items.GetFirstNode();
  if (!root || form.gBusyState != bsIdle) {
    std::fprintf(stderr, "window_sync: the comparison did not end with a result\n");
    return 1;
  }
  const double scanSeconds = double(total.elapsed()) / 1000.0;
  form.RunCommand([&] { form.FileCommands.SelectTreeNode(root); });
  form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  int failed = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] { AnswerDialogs(failed); });
  answer.start(10);
  QElapsedTimer sync;
  sync.start();
  form.Ui.tbFullSyncToRight->click();
  const double syncSeconds = double(sync.elapsed()) / 1000.0;
  answer.stop();
  std::printf(
      "window: comparison %.2f s, synchronization %.2f s; copied %u, deleted %u, directories %u+%u, failed %d\n",
      scanSeconds, syncSeconds, form.Tally.giFilesCopied, form.Tally.giFilesDeleted, form.Tally.giDirsCreated,
      form.Tally.giDirsDeleted, failed);
  std::fflush(nullptr);
  std::_Exit(failed > 0 ? 1 : 0);
}
