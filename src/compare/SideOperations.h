#pragma once
// TSideOperations: the file operations on the two sides that the file commands use (copy, move,
// rename, delete, folders), and the result tree's entry lists brought up to date after them.
// Commands name a side and full "/"-paths (the side's root + tree path + name); these pick item 0
// of that side's file spaces and its root. Booleans report success. A copy or move never leaves
// a partial file under the target's name and loses nothing on either side when it fails. A step
// that processes messages holds the engine's tree busy guard. GUI thread only.

#include "compare/FileCommandHost.h"
#include "compare/FileCommandTally.h"
#include "compare/OptionsInForce.h"
#include "compare/ResultModel.h"
#include "compare/Side.h"
#include "compare/StatusLine.h"
#include "compare/StatusTexts.h"
#include "compare/TreeBusyHooks.h"
#include "compare/WindowServices.h"
#include "foundation/FileOpRecords.h"
#include "foundation/FileSpace.h"
#include "foundation/SortStringList.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// What the side operations need of the engine besides the window: the clock offset an upload
// measured, the tree busy guard, and the walk's rule for subdirectories.
class TSideOperationsHooks : public TTreeBusyHooks {
 public:
  // The clock offset (hours) an upload to Space has measured; nullopt when it measured none.
  virtual std::optional<int> UploadClockOffsetOf(const TFileSpace* Space) const {
    return Space && Space->Abilities().ClockOffsetFromUploads ? Space->ServerTimeZoneOffset() : std::nullopt;
  }
  // From FindData on, the first entry of the listing that a walk enters (FindNextIncludedSubdir).
  virtual bool NextWalkedSubdir(TFileSpace* FileSpace, TFindHandle hFindFile, WIN32_FIND_DATAW& FindData,
                                QString& MD5) const = 0;

 protected:
  ~TSideOperationsHooks() = default;
};

class TSideOperations final : public TSideFileOperations {
 public:
  TSideOperations(std::array<TSide, 2>& Sides, TResultModel& Result, const TOptionsInForce& Options,
                  TFileCommandTally& Tally, TStatusLine& Line, TStatusTexts& Status, TWindowServices& Window,
                  TSideOperationsHooks& Hooks)
      : CurrentOptionsRecord(Options.CurrentOptionsRecord), hhProgressBar1(Line.hhProgressBar1), FSides(Sides),
        FResult(Result), FTally(Tally), FStatus(Status), FWindow(Window), FHooks(Hooks) {}
  TSideOperations(const TSideOperations&) = delete;
  TSideOperations& operator=(const TSideOperations&) = delete;

  void ReadSingleFileFindData(TFileSpace* FileSpace, const QString& Name, const QString& Root,
                              WIN32_FIND_DATAW& FindData, QString& MD5, bool bUseCache) override;
  // The size of one file; -1 when nothing is found or it is a directory.
  std::int64_t GetFileSizeOnSide(const QString& Name, bool IsLeft);
  // True when Dir has an immediate subdirectory that the include filter admits and the exclude
  // filter rejects; the options' exclude filter is the same afterwards, whatever happens.
  bool ContainsExcludedSubdir(const QString& Dir, bool IsRight);
  // Same attributes (CopiedAttributeMask) and name; for files also the same size and local time to the second.
  static bool FindDataUnchanged(const WIN32_FIND_DATAW& A, const WIN32_FIND_DATAW& B);
  // Copies (or with bMove moves) one file from the side bFromLeft names to the other side (to its
  // own side with bBackup). Entry describes the source as listed and comes back as stored. A move
  // counts as done only once the source is gone too.
  bool CopyFileAcrossSpaces(const QString& Source, const QString& Target, bool bFailIfExists, bool bFromLeft,
                            TEntryMetadata& Entry, bool bMove, bool bBackup) override;
  // The end of a command that copied (a copy command, a synchronization, an unattended run):
  // flushes once every file system the local copies since the last call wrote to, before the
  // command reports success. False, after an error box naming the failure, when a flush failed.
  bool FlushWrittenFileSystems() override;
  // The same for two local sides, without gauge catch-up and FTP handling.
  bool CopyFileBetweenLocalSides(const QString& Source, const QString& Target, bool bFailIfExists, bool bFromLeft,
                                 TEntryMetadata& Entry, bool bMove, bool bBackup) override;
  bool RenameFileOrDirOnSide(const QString& Old, const QString& New, bool IsLeft,
                             const TEntryMetadata& Entry) override;
  // Makes Path with its missing parents through the side's own file space, top down.
  bool ForceDirectoriesOnSide(const QString& Path, bool IsLeft) override;
  bool DeleteFileOnSide(const QString& Path, bool IsLeft) override;
  bool CreateEmptyDirectoryOnSide(const QString& Path, bool IsLeft, const QString& LikeFolder = {}) override;
  // The directory gets Entry's times and its attributes under CopiedAttributeMask.
  bool SetDirTimeAndAttributesOnSide(const QString& Path, bool IsLeft, const TEntryMetadata& Entry) override;
  bool DeleteEmptyDirOnSide(const QString& Path, bool IsLeft) override;
  // After a finished operation: mirrors the source entry into the target's list (Target empty:
  // removes the source entry), reading nothing from either side. Null nodes are looked up.
  void RefreshNameToWin32FindData(bool bFromLeft, const QString& Source, const QString& Target,
                                  TActionPurpose Purpose, TTreeNode* SourceNode, TTreeNode* TargetNode);

  // While one is held, the entries RefreshNameToWin32FindData removes stay in their lists, marked
  // and counted as gone, and its end drops them in one pass per list: a command that removes many
  // entries of one large list stays linear. The lists must outlive it. Batches nest; the
  // outermost one drops.
  class TEntryRemovalBatch {
   public:
    explicit TEntryRemovalBatch(TSideOperations& Operations) : FOperations(Operations) {
      ++FOperations.FRemovalBatchDepth;
    }
    ~TEntryRemovalBatch();
    TEntryRemovalBatch(const TEntryRemovalBatch&) = delete;
    TEntryRemovalBatch& operator=(const TEntryRemovalBatch&) = delete;

   private:
    TSideOperations& FOperations;
  };

 private:
  TSide& Side(bool IsLeft) { return FSides[SideIndex(IsLeft)]; }
  void Log(const QString& Message) const { FWindow.Log(Message); }
  int MessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) {
    return FWindow.MessageBox(Text, Caption, Flags);
  }
  void SetMainProgress(int Value) { FStatus.SetMainProgress(Value); }
  bool EntryRemoved(TSortStringList* List, const TObject* Entry) const;
  void RemoveListEntry(TSortStringList* List, int Index);

  const POptionsRecord& CurrentOptionsRecord;
  TGaugeState& hhProgressBar1;
  std::array<TSide, 2>& FSides;
  TResultModel& FResult;
  TFileCommandTally& FTally;
  TStatusTexts& FStatus;
  TWindowServices& FWindow;
  TSideOperationsHooks& FHooks;
  // Entries removed while a TEntryRemovalBatch is held, per list.
  int FRemovalBatchDepth = 0;
  std::unordered_map<TSortStringList*, std::unordered_set<const TObject*>> FRemovedEntries;
};
