#pragma once
// The window's services that the engine and its rooms call: message boxes, the log, message
// processing, the cursor, the tray tip, and when to show the status panels, the gauge, the
// labels, the busy state, the toolbar and the tree. TForvikEngine implements them; the window
// (TForvikForm) overrides them, and the defaults here show nothing, so the engine also runs
// without a display and in tests. GUI thread only.

#include "compare/BusyState.h"
#include "foundation/ControlState.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/TreeNodes.h"

#include <QString>
#include <cstdint>

class TWindowServices {
 public:
  // A modal box (text, caption, MB_* flags) and its answer.
  virtual int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) = 0;
  // A line to the main log file, while logging is on.
  virtual void Log(const QString& Message) const = 0;
  virtual void ProcessPendingMessages() { ProcessMessages(); }
  virtual void SetCursor(TCursor Cursor) { SetScreenCursor(Cursor); }
  // Whether the main window is shown (not hidden, not in the tray).
  virtual bool MainFormShowing() const { return false; }
  virtual void SetTrayTip(const QString&) {}
  virtual void ShowLabels() {}
  virtual void ShowStatusBarPanels() {}
  virtual void ShowMainProgress() {}
  // The widget parts of entering and leaving the busy state (focus, bounds, pop-up menus, panels,
  // menus, the Escape key) beyond the controls the engine holds.
  virtual void BusyStateEntered(TBusyState) {}
  virtual void BusyStateLeft() {}
  virtual void ShowToolbarButtons() {}
  virtual void TreeBeginUpdate() {}
  virtual void TreeEndUpdate() {}
  virtual void TreeNodeImageChanged(TTreeNode*) {}
  virtual void TreeSelectionChanged() {}
  // Gives the tree the focus when the application is active and the window showing.
  virtual void FocusTreeView() {}
  virtual void MeasureWidestTexts() {}
  virtual void ApplyColorScheme() {}
  virtual void ShowRevkeepInitials(bool) {}
  virtual void UpdateDirLabels() {}
  virtual void UpdateWindowCaption() {}
  // The select-directories dialog, opened when no root is set.
  virtual void FileSelectDirectories1Click() {}
  // The compare-options dialog, shown modally with the state of RestartScanDlg; its result.
  virtual TModalResult ShowRestartScanDlg() { return mrNo; }

 protected:
  ~TWindowServices() = default;
};
