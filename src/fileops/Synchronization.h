#pragma once
// One run of PerformSynchronization: the work data of the call, the planning of directories and
// files (SyncPlanner.cpp), the execution in its fixed order (SyncExecutor.cpp) and the closing
// block, which runs on every way out.
//
// What holds:
// - The plan is made from the tree as it stands; nothing on disk changes before the confirmation.
// - A side's root is never deleted or backed up, whatever the rows and the nodes' statuses say,
//   nor a folder that stands on both sides, unless a run that removes such folders removes it
//   as a directory: a row or directory that names one takes no part, and each such step left out
//   is a failure of the run (named among its problems and, unticked, in the failure list).
// - A pair that could not be listed, and everything beneath it, takes no part: no record and no
//   directory step is made from it, and each such top node is logged (and reported unattended).
// - A backup that fails protects its file: the copy planned for the same row is skipped; when the
//   retry then makes the backup, that copy follows it.
// - A local file that a copy replaces is backed up without being taken away (a second name in
//   the day folder, else a copy), so every target holds its old or its new contents throughout.
// - A backup keeps the file's own modification time.
// - Records are kept in execution order: backups [0, B), deletions [B, B + D), copies after.
// - A two-way run (the window's, or the second call of the command line's) names the pairs it
//   leaves different, neither side newer: in the log, among the run's problems, and in a message.
// GUI thread only.

#include "fileops/CopyAhead.h"
#include "fileops/FileCommands.h"

#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>

class TSynchronization {
 public:
  struct TCriteria {
    DirectoryStatus DelCritFiles = 0;
    DirectoryStatus CopyCritFiles = 0;
    DirectoryStatus DelCritDirs = 0;
    DirectoryStatus CreateCritDirs = 0;
    bool Backup = false;
  };

  TSynchronization(TFileCommands& Commands, TWhere SourceSide, bool bShowDialog, bool bShowErrors,
                   const TCriteria& Criteria);
  ~TSynchronization();
  TSynchronization(const TSynchronization&) = delete;
  TSynchronization& operator=(const TSynchronization&) = delete;

  bool Run();

  // The masks of one pass, as the planner derives them (public for the planner's tests).
  struct TPassMasks {
    DirectoryStatus Copy = 0;    // C
    DirectoryStatus Delete = 0;  // D
    DirectoryStatus Backup = 0;  // K
    DirectoryStatus CreateDirs = 0;
    DirectoryStatus RemoveDirs = 0;
    bool BackupOn = false;
    bool CollectCreate = false;
    bool CollectRemove = false;
  };
  static TPassMasks MasksOfPass(const TSyncOptionsFormState* Dialog, bool FromLeft, bool OneSide,
                                const TCriteria& Criteria);

 private:
  // Planning (SyncPlanner.cpp).
  bool ShowDialog();
  void SetViewFlags();
  void CollectRows();
  void CollectRowsBelow(TTreeNode* Node);
  bool LeftOut(TTreeNode* Node);
  void CollectDirs(TTreeNode* Node, DirectoryStatus Mask, std::vector<TTreeNode*>& List);
  bool KeptFromRemoval(const TTreeNode* Folder, bool FoldersOnBothSidesGo, const QString& Root);
  bool RowKeptFromRemoval(const CompareData& Row, const QString& Name, const QString& Root);
  void LeaveOut(const QString& Path, const QString& Reason);
  void PlanDirectories();
  void PlanFiles(bool FromLeft);
  void PlanRow(const CompareData& Row, const TPassMasks& Masks, bool FromLeft);
  bool Confirm();
  bool TwoWay() const;
  void NotePairsLeftDifferent();
  void NamePairsLeftDifferent();
  // Execution (SyncExecutor.cpp).
  void Execute();
  // Empties the failure list and sets its texts; the steps left out go in, unticked, as entries
  // no retry takes.
  void PrepareFailureList();
  void ExecuteOperation(std::size_t Index, bool& DirectoryStepsDone);
  void EnsureDayFolder(TExtCopyMoveInfo& Op);
  // The backup folders this run made that took no backup go again, with their nodes; rmdir only,
  // so a folder something else put anything into stays.
  void RemoveUnusedBackupFolders();
  bool RemoveFolderMade(const QString& Path, bool Left, TTreeNode* Node);
  bool Backup(TExtCopyMoveInfo& Op);
  bool KeepBackup(const TExtCopyMoveInfo& Op);
  bool Delete(TExtCopyMoveInfo& Op, std::size_t Index);
  bool Copy(TExtCopyMoveInfo& Op, std::size_t Index);
  void StartCopiesAhead(std::size_t FirstCopy);
  bool CopiedAhead(TExtCopyMoveInfo& Op, std::size_t Job);
  void TakeEventsEverySlice();
  void RunDirectorySteps();
  void RemovePlannedDirectories();
  void ReportDirectoriesNotRemoved();
  void CreatePlannedDirectories();
  void RetryFailures();
  void FinishRowsOfRetriedBackups();
  // Lists again the folders changed on a side whose listed times follow its server's listing
  // style and clock offset, which an upload may have measured anew.
  void ListServerFoldersAgain();
  bool TargetRunsThroughLink(const QString& Path, bool IsLeft);
  void Report(const QString& Line);
  void StepText(const QString& Text);
  // The closing block.
  void Close();

  TFileCommands& C;
  TFileCommandHost& E;
  const TWhere FSourceSide;
  const bool FShowDialog;
  const bool FShowErrors;
  const TCriteria FCriteria;
  const std::unique_ptr<TFileCommandHost::THold> FBusy;

  std::vector<TTreeNode*> FSelection;
  TCompareRows FRows;
  TCopyMoveRecords FOperations;
  // The files whose backup failed: the copies planned over them are skipped.
  QSet<QString> FFailedBackups;
  // The files backed up that a copy then replaces.
  QSet<QString> FReplacedByCopy;
  int FBackupCount = 0;  // B
  int FDeleteCount = 0;  // D
  std::vector<TTreeNode*> FDirsToCreateLeft;
  std::vector<TTreeNode*> FDirsToCreateRight;
  std::vector<TTreeNode*> FDirsToDelete;
  QSet<QString> FRemainingDirs;
  QStringList FPairsLeftDifferent;  // "/"-paths below the roots
  struct TStepLeftOut {
    QString Path;  // local form
    QString Reason;
  };
  std::vector<TStepLeftOut> FStepsLeftOut;  // refused by the guard above
  QString FDirsNotRemoved;  // the last removal's failures, one "path: cause" line each
  QSet<QString> FServerListedFolders;  // folders changed on a side that ListsByServerClock
  QSet<QString> FPlainFolders;  // local folders known to be no links
  // A day folder made sure of, with its node, and what of it this run made: the folder "Obsolete"
  // (then with its node) and the day folder itself.
  struct TDayFolder {
    TTreeNode* Node = nullptr;
    bool Left = false;
    bool DayMade = false;
    bool ObsoleteMade = false;
    TTreeNode* ObsoleteNode = nullptr;
  };
  std::unordered_map<QString, TDayFolder> FDayFolders;  // by TargetDir
  QString FDay;
  std::int64_t FByteTotal = 0;
  std::int64_t FTransfers = 0;
  TPositionType FDeleteSide = ptRight;
  bool FLastPassFromLeft = true;
  bool FDirectoryStepsRun = false;
  bool FCarriedOut = false;
  bool FViewFlagsSaved = false;
  bool FSavedShow[5] = {};
  QString FRememberedPath;
  QString FRememberedParentPath;
  bool FRemembered = false;
  std::int64_t FFailedBytes = 0;
  int FFailedCount = 0;
  bool FInterrupted = false;
  // The local folders' handles while Execute runs, shared with the copies ahead.
  std::unique_ptr<TFolderHandles> FFolders;
  // The copies between two local sides run ahead on worker threads; FAheadJob gives each
  // operation's job, or -1.
  std::unique_ptr<TCopyAhead> FCopyAhead;
  std::vector<std::ptrdiff_t> FAheadJob;
  std::chrono::steady_clock::time_point FEventsTaken;  // when the window's events were last taken
};
