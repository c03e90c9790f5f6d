#pragma once
// The states of the file commands' windows (FileCommandStates.h) and of the converters' dialog,
// one of each for the run: the commands fill them, the window shows them, and the settings file
// carries the synchronization, Revkeep and converter dialogs' values. GUI thread only.

#include "compare/FileCommandStates.h"
#include "compare/SnapshotConverterStates.h"

#include <vector>

struct TFileCommandDialogs {
  TFileChangeConfirmationState FileChangeConfirmationFormNew;
  TNotCopiedFormState NotCopiedForm;
  // The one-line entry window of the rename, prefix and directory commands.
  TNewDirFormState NewDirForm;
  std::vector<TRenameInfo> RenameInfos;  // of the confirmation items of a rename
  TSyncOptionsFormState SyncOptionsForm;
  TRevkeepFormState RevkeepForm;
  TBinaryToAsciiConvertersFrmState BinaryToAsciiConvertersFrm;
};
