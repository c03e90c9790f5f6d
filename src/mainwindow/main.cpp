// The program entry: the toolkit's messages sent to the log, the platform chosen, the application made,
// the main window and the forms of the entry made in their order, the event loop run, the main
// window's state saved and freed.
// The parameters belong to Forvik alone (decoded like file names, so a non-UTF-8 path still names
// its folder); Qt is given none of them to interpret.

#include "compare/CommandLineSwitch.h"
#include "foundation/FileNameCodec.h"
#include "foundation/ReplaceFile.h"
#include "mainwindow/FormShells.h"
#include "mainwindow/ForvikApplication.h"
#include "mainwindow/ForvikForm.h"
#include "mainwindow/MessageBoxView.h"
#include "mainwindow/SignalStop.h"
#include "mainwindow/ToolkitMessages.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

// The fetch threads' heaps grow by hundreds of megabytes on large trees: reserved in large steps,
// and not handed back piecemeal while the scan frees its records, they cost few system calls.
// Only address space is reserved; pages still come as they are touched. Fixed settings end the
// allocator's own tuning, so blocks up to the size it would have reached (copy buffers) keep
// coming from the heap instead of a mapping of their own each time.
void ReserveHeapInLargeSteps() {
  constexpr int step = 64 << 20;
  mallopt(M_TOP_PAD, step);
  mallopt(M_TRIM_THRESHOLD, 4 * step);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  ReserveHeapInLargeSteps();
  IgnoreFileSizeSignal();
  QStringList params;
  for (int i = 1; i < argc; ++i) params.append(DecodeFileName(QByteArray(argv[i])));
  const QString program = DecodeFileName(QByteArray(argv[0]));

  const bool showMainForm = !FindCmdLineSwitch(params, QStringLiteral("NOGUI"));
  RouteToolkitMessagesToLog();
  ChooseOffscreenPlatformWithoutDisplay(!showMainForm);
  QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  TForvikApplication app(qtArgc, qtArgv);
  ApplyStoredWidgetStyle();

  TForvikForm form(params, showMainForm);
  form.Settings.CommandLineProgram = program;
  if (RunWithoutDisplay()) InstallSignalStop(form);
  const TEntryForms forms = CreateEntryForms();
  if (showMainForm) form.show();
  int status = app.exec();
  form.FormDestroy();
  // Settings that could not be saved at the end have said so in an error box.
  if (status == 0 && ErrorBoxShown()) status = 1;
  // Settings are saved, temporary files gone and every file written is closed: the process ends
  // without freeing its result tree object by object, which would take longer than the scan.
  std::fflush(nullptr);
  std::_Exit(status);
}
