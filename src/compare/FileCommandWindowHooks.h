#pragma once
// The window's parts of the file commands: their dialogs, the modifier keys, the tree's
// selection and the clipboard. TForvikEngine implements them with the answers of a run without a
// window (Cancel, no key held); the window (TForvikForm) overrides them. GUI thread only.

#include "foundation/ControlState.h"
#include "foundation/TreeNodes.h"

#include <QString>

class TFileCommandWindowHooks {
 public:
  // The synchronization dialog (state SyncOptionsForm), the confirmation window and the failure
  // list (states in TFileCommandDialogs), each shown modally; their results.
  virtual TModalResult ShowSyncOptionsForm(bool /*BothSides*/) { return mrCancel; }
  virtual TModalResult ShowConfirmationForm() { return mrCancel; }
  virtual TModalResult ShowNotCopiedForm() { return mrCancel; }
  // The one-line entry window with the texts of NewDirForm; its result.
  virtual TModalResult ShowNewDirForm() { return mrCancel; }
  // Whether a Shift key is held (a copy or delete button then selects rows); a Ctrl key (a
  // delete button then selects other rows).
  virtual bool ShiftKeyDown() const { return false; }
  virtual bool ControlKeyDown() const { return false; }
  // Node leaves the tree's selection.
  virtual void DeselectTreeNode(TTreeNode*) {}
  virtual void SetClipboardText(const QString&) {}

 protected:
  ~TFileCommandWindowHooks() = default;
};
