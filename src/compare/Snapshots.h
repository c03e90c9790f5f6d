#pragma once
// TSnapshots: a snapshot of one folder, made by the engine's single-threaded scan of the folder
// against itself, written as a catalogue (and, when asked, an SQL script); and the snapshot
// dialog's command. GUI thread only.

#include "compare/OptionsInForce.h"
#include "compare/ResultModel.h"
#include "compare/ResultTreeData.h"
#include "compare/ShowFlags.h"
#include "compare/Side.h"
#include "compare/StatusLine.h"
#include "compare/StatusTexts.h"
#include "compare/StoredDialogStates.h"
#include "compare/TreeBusyHooks.h"
#include "compare/WindowServices.h"
#include "foundation/ControlState.h"
#include "foundation/NameCompare.h"

#include <QString>
#include <array>
#include <vector>

// What a snapshot needs of the engine besides the window: the snapshot dialog, the right
// directory label, the scan and the rows it gives, the recent snapshot names, the tree busy
// guard.
class TSnapshotHooks : public TTreeBusyHooks {
 public:
  // The snapshot dialog, shown modally with the state of SelSnapshotForm; its result.
  virtual TModalResult ShowSelSnapshotForm() { return mrCancel; }
  // A snapshot shows its one location on the left: the right directory label is emptied.
  virtual void ClearRightDirLabel() {}
  // The scan of the sides as they are set, single-threaded (StartComparison without the
  // warning that both sides are the same); true when it ran.
  virtual bool ScanSnapshotFolder() = 0;
  // The rows of every file below Root, the show flags as they are set.
  virtual void CollectSnapshotRows(TTreeNode* Root, TCompareRows& Rows) = 0;
  // Root and the nodes below it whose images show them identical.
  virtual void CollectCleanDirectories(TTreeNode* Root, std::vector<TTreeNode*>& Nodes) = 0;
  // The comparison and its tree cleared.
  virtual void ClearComparison() = 0;
  // The snapshot dialog's recent names from the settings file.
  virtual void LoadRecentSnapshotNames() = 0;

 protected:
  ~TSnapshotHooks() = default;
};

class TSnapshots {
 public:
  TSnapshots(std::array<TSide, 2>& Sides, TResultModel& Result, TOptionsInForce& Options, TShowFlags& ShowFlags,
             TStoredDialogStates& Dialogs, const TCompareFunc& NameCompare, TStatusLine& Line, TStatusTexts& Status,
             TWindowServices& Window, TSnapshotHooks& Hooks)
      : FSides(Sides), FResult(Result), FOptions(Options), FShowFlags(ShowFlags), FDialogs(Dialogs),
        FNameCompare(NameCompare), FLine(Line), FStatus(Status), FWindow(Window), FHooks(Hooks) {}
  TSnapshots(const TSnapshots&) = delete;
  TSnapshots& operator=(const TSnapshots&) = delete;

  // Records the tree at Dir in the catalogue SnapShotFileName (with SaveSQLfile also the SQL
  // script beside it, extension ".sql"), by a single-threaded scan of Dir against itself. Every
  // outcome is reported in a box; true when the catalogue was written. Nothing is written when
  // Dir is empty or cannot be listed or the scan is stopped, so an older catalogue is never
  // replaced by an empty or partial one. The catalogue keeps each file's time as the MS-DOS time
  // of its UTC calendar time. Never raises. The command line's snapshot calls it with SaveSQLfile.
  bool CreateSnapShot(const QString& Dir, const QString& RootName, const QString& SnapShotFileName, bool IncludeMD5,
                      bool SaveSQLfile);
  // The catalogue file of Rows (files) and Nodes (directories; the root is skipped), written
  // through a temporary file. False after the box "Failed to save snapshot in ...". Raises
  // EInOutError when the file's folder cannot be made.
  bool WriteSnapshotZip(const QString& Folder, const QString& FileName, const TCompareRows& Rows,
                        const std::vector<TTreeNode*>& Nodes);
  // The SQL script (UTF-8, CR LF, table "test"). False after the box "Failed to save text snapshot
  // in ...". Raises EInOutError when the file's folder cannot be made.
  bool WriteSqlSnapshot(const QString& Folder, const QString& RootName, const QString& FileName,
                        const TCompareRows& Rows, const std::vector<TTreeNode*>& Nodes);
  // "Select &Directory for Snapshot": the dialog, then CreateSnapShot, then an empty view.
  void FileSelectDirectoryforSnapshot1Click();

 private:
  TSide& Side(bool IsLeft) { return FSides[SideIndex(IsLeft)]; }
  void Log(const QString& Message) const { FWindow.Log(Message); }
  int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) {
    return FWindow.MessageBox(Text, Caption, Flags);
  }

  std::array<TSide, 2>& FSides;
  TResultModel& FResult;
  TOptionsInForce& FOptions;
  TShowFlags& FShowFlags;
  TStoredDialogStates& FDialogs;
  const TCompareFunc& FNameCompare;
  TStatusLine& FLine;
  TStatusTexts& FStatus;
  TWindowServices& FWindow;
  TSnapshotHooks& FHooks;
};
