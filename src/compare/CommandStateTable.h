#pragma once
// TCommandStates: one table of the main window's commands and the controls the engine drives,
// each with its caption, checked, enabled and visible state, under the controls' names. The
// engine writes the table; the window shows it when the engine's hooks (ShowLabels,
// ShowToolbarButtons, BusyStateEntered, ...) tell it to look. GUI thread only.

#include "compare/EngineControls.h"

#include <array>
#include <cstddef>
#include <cstdint>

enum class TCommand : std::uint8_t {
  // The copy, delete, explore and show-filter buttons of the file list's toolbar: enabled only by
  // UpdateStatusBar, from the rows the list has.
  TBCopyNewerLeftToRight,
  TBCopyLeftToRight,
  TBCopyRightToLeft,
  TBCopyNewerRightToLeft,
  TBDeleteLeft,
  TBDeleteRight,
  TBExploreLeft,
  TBExploreRight,
  TBShowNormal,
  TBShowLeftOnly,
  TBShowLeftNewer,
  TBShowRightOnly,
  TBShowRightNewer,
  // The scan buttons and the full-tree buttons.
  ButtonStartScan,
  PauseBitBtn,
  PlayBitBtn,
  tbFullSyncToRight,
  tbFullCollapse,
  tbFullSyncToLeft,
  // Menu items.
  CompareTrees1,
  CompareTreesMoreOptions1,
  ViewNextChange1,
  // The scan's start and duration labels.
  Label1,
  Label2,
};

class TCommandStates {
 public:
  TCommandStates();

  TMenuItemState& operator[](TCommand Command) { return FStates[std::size_t(Command)]; }
  const TMenuItemState& operator[](TCommand Command) const { return FStates[std::size_t(Command)]; }

  // Turns off the toolbar buttons that UpdateStatusBar enables (TBCopyNewerLeftToRight ...
  // TBShowRightNewer).
  void DisableToolbarButtons();

  // The command states are to be brought up to date from the list (UpdateStatusBar) once the
  // window's one-shot timer (Timer1) runs out; it restarts while this is set.
  bool UpdateDue = false;

 private:
  std::array<TMenuItemState, std::size_t(TCommand::Label2) + 1> FStates;
};
