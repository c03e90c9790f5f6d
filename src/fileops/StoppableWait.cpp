// Programs Forvik waits for while the window stays alive: converters to text and the Revkeep
// tool. The wait runs in the busy state, so the Start button is the Stop button meanwhile.

#include "fileops/FileCommands.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/Launch.h"

#include <QElapsedTimer>

int TFileCommands::RunAndWaitStoppable(const QString& Program, const QStringList& Args, bool ExactArgs) {
  const THandle child = LaunchInGroup(Program, Args, ExactArgs, false);
  if (child == 0) return -1;
  const std::unique_ptr<TFileCommandHost::THold> guard = E.HoldTreeBusy();
  const bool enteredBusyState = E.gBusyState() == bsIdle;
  if (enteredBusyState) E.EnterBusyState(bsFileOperation);
  QElapsedTimer waited;
  waited.start();
  // Nobody can press Stop without a display: the wait has a bound there.
  const bool bounded = RunWithoutDisplay();
  const int exitCode = WaitPumpingUntil(child, [&] {
    return E.gBusyState() == bsInterrupting || (bounded && waited.elapsed() >= E.ExternalPrograms().ChildWaitLimitMs);
  });
  if (enteredBusyState) E.LeaveBusyState();
  return exitCode;
}
