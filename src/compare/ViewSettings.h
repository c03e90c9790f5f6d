#pragma once
// The view state the settings file carries besides the show flags: Hide Old Files, the file
// list's sort and column widths, the tree panel's width, the refresh timer and the ticks of the
// menu items it stores. GUI thread only.

#include "compare/EngineControls.h"
#include "foundation/ControlState.h"

#include <QString>
#include <vector>

struct TViewSettings {
  bool gbHideOldFiles = false;
  TCheckBoxState CheckBoxHideOldFiles;
  int gSortColumn = -1;  // the file list's logical sort column; -1: unsorted
  bool gSortAscending = false;
  std::vector<int> gColumnWidths{20, 60, 70, 140, 100, 140, 70, 60};  // the eight logical columns
  int Panel13Width = 0;  // the tree panel's width, stored as "SplitterPos"; 0 until known
  TTimerState RefreshTimer;
  TMenuItemState CompareTreesDefault1{.Checked = true};  // the radio item of the scan mode in force
  TMenuItemState OptionsMonitoringThread1;
  TMenuItemState OptionsFileattributes1;
  TMenuItemState OptionsWritelogfile1;
  TMenuItemState OptionsMinimizetotray1;
};
