#pragma once
// The status line and the main gauge: the panel texts go to (the engine's own until the window
// puts its panel there), the last text shown and when, the hint shown instead of it, the gauge.
// GUI thread only.

#include "compare/EngineControls.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/WinTypes.h"

#include <QString>

struct TStatusLine {
  TPanel* StatusPanelText = nullptr;  // the status line; the window may put its own panel here
  QString gLastStatusText;
  TDateTime gLastStatusTime = 0;
  QString StatusPanelHint;  // shown on the status line while StatusPanelShowHint
  bool StatusPanelShowHint = false;
  TGaugeState hhProgressBar1;
};
