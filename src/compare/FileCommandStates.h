#pragma once
// What the windows of the file commands hold between the engine and their widgets: the
// confirmation window, the failure list, the one-line entry window, and the synchronization and
// Revkeep dialogs as far as the settings file carries them. Each window exists once for the run;
// the engine owns one state of each, the commands fill them and the window shows them. No state
// owns the records, nodes and lists it refers to. GUI thread only.

#include "foundation/ControlState.h"
#include "foundation/FileOpRecords.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

class TTreeNode;

// One line of the confirmation list in plain mode.
struct TConfirmationItem {
  QString Caption;
  QString SubItem;  // the target, with two columns
};

struct TFileChangeConfirmationState {
  QString Caption = QStringLiteral("Confirm File Operations");
  QStringList ColumnCaptions{QStringLiteral("Copy the following files")};
  // Plain mode: one item per planned operation, in step with the command's record list.
  std::vector<TConfirmationItem> Items;
  // Owner-data mode: the lines are made from these on demand (LineText).
  bool OwnerData = false;
  int OwnerDataCount = 0;
  const QSet<QString>* RemainingDirs = nullptr;  // upper-cased full paths that stay
  const std::vector<TTreeNode*>* DirsToCreateLeft = nullptr;
  const std::vector<TTreeNode*>* DirsToCreateRight = nullptr;
  const std::vector<TTreeNode*>* DirsToDelete = nullptr;
  const TCopyMoveRecords* CopyInfoList = nullptr;
  QString PrefixLeftSide;
  QString PrefixRightSide;
  bool LeftToRight = true;
  int BackupCount = 0;
  int DeleteCount = 0;

  int ItemCount() const { return OwnerData ? OwnerDataCount : int(Items.size()); }
};

// The one-line entry window (TNewDirForm) that the rename, prefix and directory commands share:
// each sets all three texts before showing it; after OK, Text holds what was typed.
struct TNewDirFormState {
  QString Caption = QStringLiteral("Enter name of new directory");
  QString Label = QStringLiteral("New Directory Name:");
  QString Text;  // ebDirectoryName
};

// One planned rename of a file, in step with the confirmation items: the file on its side.
struct TRenameInfo : TEntryMetadata {
  bool IsLeft = true;
};

// One failed operation: its text, its record (owned by the caller's list), its tick, and why it
// failed as the system or the server gave it (empty when nothing told).
struct TNotCopiedEntry {
  QString Text;
  // Null for a step the plan left out: shown without a tick, never retried.
  TExtCopyMoveInfo* Info = nullptr;
  bool Checked = true;
  QString Cause;
};

struct TNotCopiedFormState {
  QString Caption = QStringLiteral("The following files are not copied:");
  QString btnForceCaption = QStringLiteral("&Force copy of checked files");
  QString btnForceHint =
      QStringLiteral("Remove the attributes associated with the target file before copying and try again");
  QString btnCancelCaption = QStringLiteral("Do &not copy");
  std::vector<TNotCopiedEntry> Entries;
  int HorizontalExtentChars = 0;  // the list scrolls sideways over this many "X" widths
  bool Visible = false;           // shown (modally) right now; the retry closes it when done
};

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
