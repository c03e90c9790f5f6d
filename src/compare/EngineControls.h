#pragma once
// Plain state of the main window's controls that the engine reads and writes under their names
// (StatusBar1.Panels[0].Text, OptionsMonitoringThread1.Checked, TreeView1.Selected, ...). The
// window shows them; the engine tells it through its hooks when to look. GUI thread only.

#include "foundation/ControlState.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/TreeNodes.h"

#include <QString>
#include <array>

// A text panel without a widget: the status line until the window puts its own panel in place.
class TTextPanel : public TPanel {
 public:
  QString Caption() const override { return FCaption; }
  void SetCaption(const QString& Value) override { FCaption = Value; }
  void Repaint() override {}

 private:
  QString FCaption;
};

struct TStatusPanelState {
  QString Text;
};

struct TStatusBarState {
  std::array<TStatusPanelState, 4> Panels;
};

// The main gauge: its range and position.
struct TGaugeState {
  int Min = 0;
  int Max = 100;
  int Position = 0;
};

struct TMenuItemState {
  QString Caption;
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
};

struct TTimerState {
  bool Enabled = false;
};

// The result tree: its nodes (the engine's data), the selected node and whether the tree takes
// input. While ChangeHandlersAttached is false the window's expanding, collapsing and changing
// handlers stand aside (the scan changes the tree itself meanwhile).
struct TTreeViewState {
  TTreeNodes Items;
  TTreeNode* Selected = nullptr;
  bool Enabled = true;
  bool ChangeHandlersAttached = true;
};
