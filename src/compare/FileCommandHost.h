#pragma once
// The engine as the file commands (src/fileops) see it: the two sides; the value parts they read
// and write back whole (options in force, show flags, command-line switches, their dialogs'
// states, tally, external programs, status line); the shown pair, the result tree, the operations
// on a side's files and the window, each an interface of its own; the filters in force, the busy
// state and the guards. Members carry the names the engine knows them by. The engine implements
// it (TForvikEngine::CommandHost); GUI thread only.
//
// The other way, the engine reaches the commands only through TFileCommandHooks, which the
// commands attach to their host for as long as they live.

#include "compare/BusyState.h"
#include "compare/CommandLineSwitch.h"
#include "compare/EngineControls.h"
#include "compare/ExternalProgramState.h"
#include "compare/FileCommandDialogs.h"
#include "compare/FileCommandTally.h"
#include "compare/OptionsInForce.h"
#include "compare/ResultTree.h"
#include "compare/ResultTreeData.h"
#include "compare/ResultViewState.h"
#include "compare/ShowFlags.h"
#include "compare/Side.h"
#include "compare/StatusLine.h"
#include "foundation/EntryMasks.h"
#include "foundation/FileOpRecords.h"
#include "foundation/FileSpace.h"
#include "foundation/SortStringList.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The side a synchronization copies from.
enum TWhere : std::uint8_t { LeftSide, RightSide, BothSides };

// The modes of SelectFilesByStatus: smAddByStatus adds the rows of the statuses; the others search
// the whole tree on the named side for the same file elsewhere, or in another directory (Double).
enum TSelectionMode : std::uint8_t {
  smAddByStatus = 0,
  smOnlyFoundElsewhereLeft = 1,
  smOnlyFoundElsewhereRight = 2,
  smDeselectFoundElsewhereLeft = 3,
  smDeselectFoundElsewhereRight = 4,
  smOnlyDoubleLeft = 5,
  smOnlyDoubleRight = 6,
};

// What the engine asks of the file commands: the synchronization the command line asked for and
// the Revkeep tool's newest note of a file.
class TFileCommandHooks {
 public:
  virtual bool PerformSynchronization(TWhere SourceSide, bool bShowDialog, bool bShowErrors,
                                      DirectoryStatus DelCritFiles, DirectoryStatus CopyCritFiles,
                                      DirectoryStatus DelCritDirs, DirectoryStatus CreateCritDirs, bool Backup) = 0;
  virtual void ShowLastRevkeepLine(const QString& FileName, QStringList& Lines) = 0;

 protected:
  ~TFileCommandHooks() = default;
};

// The pair the file list shows: its rows, the list's selection and pop-up states, the tree's
// selected nodes, and the rebuild of the rows.
class TShownPair {
 public:
  virtual TListViewState& ListView1() = 0;
  virtual TCompareRows& ListViewItems() = 0;
  virtual TFileListPopupState& PopupMenu1() = 0;
  virtual std::vector<TTreeNode*> TreeViewSelections() const = 0;
  virtual bool IsEffectivelyLeftOnly(const TTreeNode* Node) const = 0;
  virtual bool IsEffectivelyRightOnly(const TTreeNode* Node) const = 0;
  virtual void SelectFilesByStatus(DirectoryStatus Mask, std::uint8_t Mode) = 0;
  virtual void RebuildFileList(bool KeepView) = 0;
  virtual void RebuildFileListKeepingView(const void* Sender, bool FocusFirstItem) = 0;

 protected:
  ~TShownPair() = default;
};

// Operations on a side's files (TSideOperations, SideOperations.h).
class TSideFileOperations {
 public:
  virtual void ReadSingleFileFindData(TFileSpace* FileSpace, const QString& Name, const QString& Root,
                                      WIN32_FIND_DATAW& FindData, QString& MD5, bool bUseCache) = 0;
  virtual bool CopyFileAcrossSpaces(const QString& Source, const QString& Target, bool bFailIfExists, bool bFromLeft,
                                    TEntryMetadata& Entry, bool bMove, bool bBackup) = 0;
  virtual bool CopyFileBetweenLocalSides(const QString& Source, const QString& Target, bool bFailIfExists,
                                         bool bFromLeft, TEntryMetadata& Entry, bool bMove, bool bBackup) = 0;
  virtual bool FlushWrittenFileSystems() = 0;
  virtual bool RenameFileOrDirOnSide(const QString& Old, const QString& New, bool IsLeft,
                                     const TEntryMetadata& Entry) = 0;
  virtual bool ForceDirectoriesOnSide(const QString& Path, bool IsLeft) = 0;
  virtual bool DeleteFileOnSide(const QString& Path, bool IsLeft) = 0;
  // LikeFolder, when given, is the folder on the other side it copies: its permission bits go
  // with it where both spaces keep them.
  virtual bool CreateEmptyDirectoryOnSide(const QString& Path, bool IsLeft, const QString& LikeFolder = {}) = 0;
  virtual bool SetDirTimeAndAttributesOnSide(const QString& Path, bool IsLeft, const TEntryMetadata& Entry) = 0;
  virtual bool DeleteEmptyDirOnSide(const QString& Path, bool IsLeft) = 0;

 protected:
  ~TSideFileOperations() = default;
};

// The window as the file commands use it: status line, gauge and log, and the GUI hooks (the
// window's, else the engine's defaults).
class TFileCommandWindow {
 public:
  virtual void SetStatusText(const QString& Text) = 0;
  virtual void SetStatusTextThrottled(const QString& Text) = 0;
  virtual void SetMainProgress(int Value) = 0;
  virtual void ShowProgressInTrayTip(const QString& Text) = 0;
  virtual void ShowFolderCountPanel() = 0;
  virtual void Log(const QString& Message) const = 0;
  virtual int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) = 0;
  virtual void ProcessPendingMessages() = 0;
  virtual void SetCursor(TCursor Cursor) = 0;
  virtual void ShowMainProgress() = 0;
  virtual void ListSelectionChanged() = 0;
  virtual void TreeSelectionChanged() = 0;
  virtual void TreeNodeImageChanged(TTreeNode* Node) = 0;
  virtual void DeselectTreeNode(TTreeNode* Node) = 0;
  virtual bool ShiftKeyDown() const = 0;
  virtual bool ControlKeyDown() const = 0;
  virtual TModalResult ShowSyncOptionsForm(bool BothSides) = 0;
  virtual TModalResult ShowConfirmationForm() = 0;
  virtual TModalResult ShowNotCopiedForm() = 0;
  virtual void CloseNotCopiedForm() = 0;
  virtual TModalResult ShowNewDirForm() = 0;
  virtual TModalResult ShowRevkeepForm() = 0;
  virtual bool ShowItemsInFileManager(const QStringList& Items) = 0;
  virtual void ReportUnattendedProblem(const QString& Line) = 0;

 protected:
  ~TFileCommandWindow() = default;
};

class TFileCommandHost {
 public:
  virtual ~TFileCommandHost() = default;

  // Held while its owner lives: the tree busy guard, or a batch of entry removals.
  class THold {
   public:
    virtual ~THold() = default;
  };

  // The engine calls Commands (null: none) for what only they do.
  virtual void AttachCommands(TFileCommandHooks* Commands) = 0;

  // ---- The sides
  virtual TSide& Side(bool IsLeft) = 0;
  virtual const TSide& Side(bool IsLeft) const = 0;

  // ---- What the commands read, and write back where they are not const
  virtual const TOptionsInForce& Options() const = 0;
  virtual TShowFlags& ShowFlags() = 0;
  virtual const TCommandLineSwitches& CommandLine() const = 0;
  virtual TFileCommandDialogs& Dialogs() = 0;
  virtual TFileCommandTally& Tally() = 0;
  virtual TExternalProgramState& ExternalPrograms() = 0;
  virtual TStatusLine& StatusLine() = 0;

  // ---- The engine's parts the commands call
  virtual TShownPair& ShownPair() = 0;
  virtual TResultTree& ResultTree() = 0;
  virtual TSideFileOperations& SideFiles() = 0;
  virtual TFileCommandWindow& Window() = 0;

  // ---- The filters in force
  virtual TFileMaskRules FileMaskRules(bool IsLeft) const = 0;
  virtual bool DirectoryPassesFilters(const QString& Name) const = 0;
  virtual bool ContainsExcludedSubdir(const QString& Dir, bool IsRight) = 0;

  // ---- Busy state and guards
  virtual std::atomic<TBusyState>& gBusyState() = 0;
  virtual void EnterBusyState(TBusyState State) = 0;
  virtual void LeaveBusyState() = 0;
  // The tree busy guard (TForvikEngine::TTreeBusyGuard) and a batch of entry removals
  // (TSideOperations::TEntryRemovalBatch), held until the result goes.
  virtual std::unique_ptr<THold> HoldTreeBusy() = 0;
  virtual std::unique_ptr<THold> HoldEntryRemovals() = 0;
};

// PairsSanitizedNames of the host's two sides.
inline bool PairsSanitizedNames(const TFileCommandHost& Host) {
  return PairsSanitizedNames(Host.Side(true), Host.Side(false));
}
