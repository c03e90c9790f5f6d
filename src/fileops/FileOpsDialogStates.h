#pragma once
// The states of the synchronization-options and Revkeep dialogs as far as the settings file
// carries them; both dialogs exist from start-up, the engine owns one state of each for the run.
// GUI thread only.

#include "foundation/ControlState.h"

#include <QStringList>

struct TSyncOptionsFormState {
  TCheckBoxState CheckBoxCopyToOtherDir{.Checked = true};
  TCheckBoxState CheckBoxCopyMoreRecent{.Checked = true};
  TCheckBoxState CheckBoxOverwriteMoreRecent{.Checked = true};
  TCheckBoxState CheckBoxDeleteOnlyOtherSide{.Checked = true};
  TCheckBoxState CheckBoxBackup;
  TCheckBoxState CheckBoxOverwriteConflicts;
  // RadioGroupIncludeMasked.ItemIndex: 0 "Include masked files", 1 "Exclude masked files".
  int RadioGroupIncludeMasked = 1;
};

struct TRevkeepFormState {
  QStringList ComboBoxRevkeepText;  // the last texts given to the Revkeep tool, most recent first
  QString Text;                     // the combo's text: the note to add
};
