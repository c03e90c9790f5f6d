#pragma once
// TSelectionCommandStates: what follows the file list's selection and the tree's (the Timer1
// work): the rows counted per status, the status bar's counts, the toolbar's flags and hints,
// the two pop-up menus and the Revkeep boxes. GUI thread only.

#include "compare/CommandStateTable.h"
#include "compare/ExternalProgramState.h"
#include "compare/ResultModel.h"
#include "compare/ResultViewHooks.h"
#include "compare/ResultViewState.h"
#include "compare/ShowFlags.h"
#include "compare/Side.h"
#include "compare/WindowServices.h"

#include <QString>
#include <array>

// The engine's parts the command states read and set.
struct TSelectionCommandParts {
  const TListViewState& ListView1;
  const TResultModel& Result;
  TCommandStates& Commands;
  TStatusBarState& StatusBar1;
  const std::array<TSide, 2>& Sides;
  const TShowFlags& ShowFlags;
  const TExternalProgramState& Programs;
};

class TSelectionCommandStates {
 public:
  TSelectionCommandStates(const TSelectionCommandParts& Parts, TResultViewHooks& Hooks, TWindowServices& Window)
      : ListView1(Parts.ListView1),
        Result(Parts.Result),
        Commands(Parts.Commands),
        StatusBar1(Parts.StatusBar1),
        FSides(Parts.Sides),
        Show(Parts.ShowFlags),
        Programs(Parts.Programs),
        FHooks(Hooks),
        FWindow(Window) {}
  TSelectionCommandStates(const TSelectionCommandStates&) = delete;
  TSelectionCommandStates& operator=(const TSelectionCommandStates&) = delete;

  // ---- Command states and status counts (CommandStates.cpp, TreePopupMenu.cpp)
  TFileListPopupState PopupMenu1;
  TTreePopupState PopupMenu2;
  TToolButtonHints ToolButtonHints;
  TListBoxState RevkeepLeftFileListBox;
  TListBoxState RevkeepRightFileListBox;
  TListStatusCounts CountListRows() const;
  // Counts into StatusBar1.Panels[1..3], toolbar flags and hints, PopupMenu1 and the Revkeep
  // boxes; then ShowStatusBarPanels, ShowToolbarButtons and ListCommandsChanged.
  void UpdateStatusBar();
  // PopupMenu2's states from the selected nodes; then TreePopupMenuChanged.
  void UpdateTreePopupMenu();
  // A node with children whose other side has no files and whose children are all one-sided
  // to this side.
  bool IsEffectivelyLeftOnly(const TTreeNode* Node) const;
  bool IsEffectivelyRightOnly(const TTreeNode* Node) const;
  // The rows were made anew: the next update looks up the Revkeep lines again.
  void RowsRebuilt() { gLastRevkeepRow = nullptr; }

 private:
  const TListViewState& ListView1;
  const TResultModel& Result;
  TCommandStates& Commands;
  TStatusBarState& StatusBar1;
  const std::array<TSide, 2>& FSides;
  const TShowFlags& Show;
  const TExternalProgramState& Programs;
  TResultViewHooks& FHooks;
  TWindowServices& FWindow;
  const CompareData* gLastRevkeepRow = nullptr;  // compared, never followed; null after a rebuild

  const TSide& Side(bool IsLeft) const { return FSides[SideIndex(IsLeft)]; }
  QString UpdateRevkeepLines(const std::array<int, 17>& Sel, bool HasTool, const QString& LeftDir,
                             const QString& RightDir);
};
