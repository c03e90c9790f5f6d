#pragma once
// TFileCommands: the file commands and the synchronization on the engine's narrow view
// (TFileCommandHost). Every command plans one TExtCopyMoveInfo per file first, lists the plan in
// the confirmation window (shown while ShowConfirmationDialog is on), then carries it out;
// failures go, ticked, into the failure list with its forced retry. Nothing happens at or below
// a pair that could not be listed. One tree busy guard is held from planning to the end of every
// command. While it lives it is attached to its host, which runs the command line's
// synchronization and reads Revkeep notes through it. GUI thread only.

#include "compare/FileCommandHost.h"
#include "fileops/ExternalPrograms.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TEntryMoves;
struct TConverterItem;

class TFileCommands final : public TFileCommandHooks {
 public:
  explicit TFileCommands(TFileCommandHost& Host);
  ~TFileCommands();
  TFileCommands(const TFileCommands&) = delete;
  TFileCommands& operator=(const TFileCommands&) = delete;

  // The engine the commands work on.
  TFileCommandHost& E;

  // Confirmation window (ConfirmationList.cpp): plain mode with no items and ColumnCount columns.
  void ResetConfirmationList(int ColumnCount);
  // The text of line Index in owner-data mode (ListView1Data).
  QString ConfirmationLineText(int Index) const;
  // The lines for the clipboard: the selected ones, or all when Selected is empty.
  QString ConfirmationClipboardText(const std::vector<int>& Selected) const;

  // Failure list and forced retry (ForcedRetry.cpp).
  void PrepareNotCopiedForm(const QString& Caption, const QString& ForceCaption, const QString& ForceHint,
                            const QString& CancelCaption);
  // A failed operation, ticked, with the cause of its failure (FailureCause.h).
  void AddNotCopiedEntry(TExtCopyMoveInfo* Info, const QString& Cause);
  // The cause of Info's failure just now (FailureCause.h), worded for the step's target
  // (FailureWording.h): the file a backup moves, else the file a copy or deletion changes.
  QString StepFailureCause(const TExtCopyMoveInfo& Info) const;
  // Retries the ticked entries harder; Silent shows no closing message.
  void DoForcedOperations(bool Silent);
  // True when a file or folder of that name exists on the side (as far as its space can tell).
  bool NameTakenOnSide(const QString& Path, bool IsLeft);

  // Directory steps (DirectorySteps.cpp). Sides are ptLeft or ptRight.
  void ExtractRemainingDirs(const std::vector<TTreeNode*>& DirsToDeleteList, QSet<QString>& RemainingDirs,
                            TPositionType Side, DirectoryStatus BackupCritFiles);
  // Removes the listed directories, children first; the text of those that could not be removed
  // (one local path + ": " + the failure's cause + "\r\n" each). Removed ones leave the list.
  QString RemoveDirectories(std::vector<TTreeNode*>& List, const QSet<QString>& RemainingDirs, TPositionType Side);
  // The node of a directory just removed from the side Left: that side's list becomes absent, and
  // the node goes when neither side holds the directory and it has no children.
  void ForgetRemovedDirectory(TTreeNode* Node, bool Left);
  // Create mode: the text of the directories that could not be created ("/" path + ": " + the
  // cause + "\r\n" each).
  QString CreateDirectoriesOrSetTimes(const std::vector<TTreeNode*>& List, TPositionType Side, bool SetTimes);

  // Synchronization (Synchronization.cpp, SyncPlanner.cpp, SyncExecutor.cpp).
  bool PerformSynchronization(TWhere SourceSide, bool bShowDialog, bool bShowErrors, DirectoryStatus DelCritFiles,
                              DirectoryStatus CopyCritFiles, DirectoryStatus DelCritDirs,
                              DirectoryStatus CreateCritDirs, bool Backup) override;
  // True (after the question) when a selected node lies inside another selected one.
  bool CheckSelectionInSeparateTrees();
  void ApplyFinishedOperation(const TExtCopyMoveInfo* Op);
  void PrepareCopyOfAllFiles(const TCopyMoveRecords& CopyInfoList);

  // Synchronization commands (SyncCommands.cpp).
  void TreeViewAdvancedSynchronizeLeftToRight1Click(TWhere SourceSide);
  void TreeViewAdvancedTwowaysynchronization1Click();
  void TreeViewDeleteDirClick(bool DeleteLeft);
  void TreeViewCopyDirClick();
  // Node becomes the tree's selected node (and the file list shows it).
  void SelectTreeNode(TTreeNode* Node);
  // The file list's first row gets the focus when the list has rows and none is selected.
  void FocusFirstRowWhenNoneSelected();
  // The end of a file command: the folder count panel, "Ready", the tray tip back, the cursor.
  void CloseFileCommand();

  // Copy and move commands (CopyCommands.cpp) and the routines the file commands share
  // (FileOpsShared.cpp).
  enum class TCopyCommand : std::uint8_t {
    TBCopyLeftToRight,
    TBCopyRightToLeft,
    CopyToOtherDirectory1,
    MovefromLefttoRight1,
    MovefromRighttoLeft1,
    CopyToToday1,
    TBCopyNewerLeftToRight,
    TBCopyNewerRightToLeft,
    CopyMoreRecent1,
    CopyLessRecent1,
    CopytoLeft1,
    CopytoRight1
  };
  void CopyToOtherDirectory1Click(TCopyCommand Sender);
  void CopyMoreRecent1Click(TCopyCommand Sender);
  // Delete commands (DeleteCommands.cpp): the controls that call Delete1Click.
  enum class TDeleteCommand : std::uint8_t {
    TBDeleteLeft,
    TBDeleteRight,
    Delete1,
    DeleteLeft1,
    DeleteRight1,
    DeleteBoth1
  };
  void Delete1Click(TDeleteCommand Sender);
  void SetProgressRange(std::int64_t Total);
  TTreeNode* QueueDirAdded(const QString& Path, bool IsLeft, TTreeNode* ParentNode);
  // A local path made absolute and cleaned of "." and ".." (lexically: links are not followed;
  // no ".." above "/").
  static QString NormalizeLocalPath(const QString& Path);
  // Makes every missing directory of Path (a directory at or below Root) from the top down on the
  // side, each with its tree node; the node of Path, or null when Path lies outside Root, a
  // directory could not be made, or a level has no node (filtered out).
  TTreeNode* FindOrCreateNodesForPath(bool IsLeft, TFileSpace* FileSpace, const QString& Root, const QString& Path);
  // Sort order of a move: the highest SourceBDIndex first.
  static bool CompareSourceIndexDesc(const TExtCopyMoveInfo& Item1, const TExtCopyMoveInfo& Item2);
  // Sets a local file's attributes as far as Linux keeps them (the owner write bit).
  static bool SetLocalFileAttributes(const QString& Path, const QString& Root, DWORD Attr);
  // Clears the attributes of a local target before it is forced; a read-only file made writable
  // is named in the log, and on standard error too when Unattended.
  void ClearTargetProtection(const QString& Path, const QString& Root, bool Unattended);

  // Rename and prefix commands (RenameCommands.cpp). Rename1Click serves "Rena&me or Move" (F2,
  // IsRename) and "Prefix" (F4): the selected rows are renamed in place on their side (both
  // sides for an identical first row), each rename refusing an existing target; the entries move
  // inside the tree instead of a rescan. A failed rename is reported at once in its own box.
  void Rename1Click(bool IsRename);
  bool FillRenameConfirmationList(const QString& Dir, bool BothSides, bool IsRename, std::int64_t& Total);
  // Moves the entry OldName of the selected node's list of a side to the node of NewPath (the new
  // path below the side's root); freed when NewPath lies outside the tree. Within a command the
  // lists are brought up to date together at its end (FinishEntryMoves), so that many renames
  // in one large list stay linear.
  void RenameNodeListEntry(const QString& Dir, const QString& OldName, const QString& NewPath, bool IsLeft);
  // A full path of a side in its normal form: a local side's path cleaned of "." and ".."
  // (symbolic links are not followed); on other sides only the path part after the location's
  // host is cleaned, so ".." never leaves the host.
  QString NormalizeSidePath(const QString& Path, bool IsLeft) const;

  // Directory commands (DirectoryCommands.cpp): a new directory of one name under every selected
  // node on one side, and the rename or move of the selected node's directory on its sides.
  void TreeViewNewdirectoryClick(bool Left);
  void TreeViewRenamedirClick();

  // External programs (ExternalPrograms.cpp): the selected rows to the editor, the comparison
  // tool or the desktop's default program; explore a node or row (Side: ExploreLeft/Right/Both).
  void ListView1DblClick(TOpenSender Sender);
  void TreeView1WindiffClick();
  void TreeViewExploreClick(int Side);
  void Exploreleft1Click(int Side);
  void TBExploreClick(int Side, bool ListHasFocus);
  void ExploreNode(TTreeNode* Node, int Side);
  void ExploreListItem(int Row, int Side);
  // FileName (local) becomes the text its extension's converter writes, or stays (also when the
  // converter was stopped or killed).
  void ConvertBinaryToAscii(QString& FileName);
  // A converter or the Revkeep tool runs while events are processed, in the busy state: the Stop
  // button ends the wait and kills it with whatever it started; without a display, where nobody
  // can press it, so does the bound ChildWaitLimitMs. Its exit code; -1 when it was stopped,
  // killed or could not be started (after the launcher's box).
  int RunAndWaitStoppable(const QString& Program, const QStringList& Args, bool ExactArgs);
  // The newest note of FileName from the Revkeep tool into Lines (RevkeepTool.cpp); without the
  // tool none. Raises Exception when the tool cannot be started.
  void ShowLastRevkeepLine(const QString& FileName, QStringList& Lines) override;

 private:
  friend class TSynchronization;
  friend class TCopyCommandRun;
  friend class TDeleteCommandRun;
  friend class TRenameCommandRun;
  friend class TDirectoryRenameRun;
  // The entry moves of the running rename command (null outside one).
  TEntryMoves* FEntryMoves = nullptr;
  void FinishEntryMoves();
  QString SideRowPath(bool IsLeft, const QString& Name) const;
  // A local copy of a side's file (the file itself on a local side); the box when it fails.
  bool FetchFile(bool IsLeft, const QString& FullPath, TEntryMetadata Entry, QString& LocalName);
  bool FetchRowFile(bool IsLeft, const CompareData& Row, QString& LocalName);
  void CompareRowFiles(const CompareData& Row);
  // xdg-open on File, not waited for; its failure is shown when it ends.
  void OpenWithDefaultProgram(const QString& File);
  void ShowInFileManager(const QString& Target);
  void ExploreTargets(int Side, const QString& LeftTarget, const QString& RightTarget);
  bool SideHasDirectory(bool IsLeft, const QString& Dir);
  const TConverterItem* FindConverter(const QString& FileName) const;
  // "Add to Revkeep...": the note dialog (false: the command ends), then the note for one file.
  bool AskRevkeepNote();
  void AddRevkeepNote(const QString& LocalFile);
};
