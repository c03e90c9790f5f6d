// Programs Forvik waits for while the window stays alive: converters to text and the Revkeep
// tool. The wait runs in the busy state, so the Start button is the Stop button meanwhile.

#include "compare/ForvikEngine.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/Launch.h"

#include <QElapsedTimer>

int TForvikEngine::RunAndWaitStoppable(const QString& Program, const QStringList& Args, bool ExactArgs) {
  const THandle child = LaunchInGroup(Program, Args, ExactArgs, false);
  if (child == 0) return -1;
  const TTreeBusyGuard guard(*this);
  const bool enteredBusyState = gBusyState == bsIdle;
  if (enteredBusyState) EnterBusyState(bsFileOperation);
  QElapsedTimer waited;
  waited.start();
  // Nobody can press Stop without a display: the wait has a bound there.
  const bool bounded = RunWithoutDisplay();
  const int exitCode = WaitPumpingUntil(child, [&] {
    return gBusyState == bsInterrupting || (bounded && waited.elapsed() >= ChildWaitLimitMs);
  });
  if (enteredBusyState) LeaveBusyState();
  return exitCode;
}
