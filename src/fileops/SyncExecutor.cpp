// Execution of a planned synchronization, in its fixed order: backups, deletions, directory
// removal (children first) and creation (parents first) before the first copy, copies, the
// failure list with its retry, then the times of the created directories. Copies between local
// sides run ahead on worker threads (CopyAhead.h) and are taken in order on this thread.

#include "fileops/LocalPaths.h"
#include "fileops/Synchronization.h"
#include "foundation/EntryMetadata.h"
#include "foundation/FailureCause.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/FolderHandles.h"
#include "foundation/LocalPathAt.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "foundation/RowPromise.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

constexpr int CopyAheadThreads = 4;
// The folder handles a run keeps: a few folders of each side for this thread and each copy ahead.
constexpr std::size_t RunFolderHandles = 64;

bool SideHas(const TFileCommandHost& E, bool Left, bool TFileSpaceAbilities::*Ability) {
  return SpaceHas(E.Side(Left).FileSpace[0].get(), Ability);
}

// A side whose listed times follow its server's listing style and clock offset.
bool ListsByServerClock(const TSide& Side) { return Side.Abilities().ListedTimes == TListedTimes::ServerListing; }

}  // namespace

// The status line, painted a few times a second at most (SetStatusTextThrottled), not per file.
void TSynchronization::StepText(const QString& Text) {
  E.Window().SetStatusTextThrottled(Text);
  E.Window().ShowProgressInTrayTip(Text);
  E.Window().Log(Text);
}

bool TSynchronization::TargetRunsThroughLink(const QString& Path, bool IsLeft) {
  const QString& root = E.Side(IsLeft).Root;
  if (!SideHas(E, IsLeft, &TFileSpaceAbilities::SymbolicLinks) || !LocalPathRunsThroughLink(Path, root, FPlainFolders)) return false;
  E.Window().Log(QStringLiteral("Refused, the path runs through a symbolic link: ") + ToLocalPath(Path));
  return true;
}

void TSynchronization::Execute() {
  // Each local folder is opened once for the run's changes, on this thread and by the copies
  // ahead; the copies end before the handles they share, and no folder stays open after the run.
  const auto release = qScopeGuard([this] {
    FCopyAhead.reset();
    FFolders.reset();
  });
  FFolders = std::make_unique<TFolderHandles>(RunFolderHandles);
  const TFolderHandleScope folders(*FFolders);
  TFileChangeConfirmationState& form = E.Dialogs().FileChangeConfirmationFormNew;
  form.OwnerDataCount = 0;
  form.OwnerData = false;
  FCarriedOut = true;
  E.Window().SetCursor(TCursor::crHourGlass);
  const std::int64_t dirs = std::int64_t(FDirsToCreateLeft.size() + FDirsToCreateRight.size() + FDirsToDelete.size());
  const bool localSource = E.Side(FLastPassFromLeft).Rules.LocalCopyRoute;
  C.SetProgressRange(localSource ? FTransfers + FByteTotal + FDeleteCount + dirs
                                 : FDeleteCount + 2 * (FTransfers + FByteTotal) + dirs);
  PrepareFailureList();
  E.EnterBusyState(bsFileOperation);
  if (FOperations.empty()) RemovePlannedDirectories();
  bool stepsDone = false;
  std::size_t next = 0;
  for (; next < FOperations.size() && !FInterrupted; ++next) ExecuteOperation(next, stepsDone);
  if (FCopyAhead) {
    // After a stop: the copies begun ahead are done and take their place like the others.
    FCopyAhead->Stop();
    for (; next < FOperations.size(); ++next)
      if (FAheadJob[next] >= 0 && FCopyAhead->Started(std::size_t(FAheadJob[next]))) ExecuteOperation(next, stepsDone);
    FCopyAhead.reset();
  }
  if (FOperations.empty()) CreatePlannedDirectories();
  if (FInterrupted) Report(QStringLiteral("interrupted: the remaining operations were not carried out"));
  RetryFailures();
  RemoveUnusedBackupFolders();
  C.CreateDirectoriesOrSetTimes(FDirsToCreateRight, ptRight, true);
  C.CreateDirectoriesOrSetTimes(FDirsToCreateLeft, ptLeft, true);
  ListServerFoldersAgain();
  if (!E.SideFiles().FlushWrittenFileSystems()) Report(QStringLiteral("the copied files could not be flushed to disk"));
  ReportDirectoriesNotRemoved();
}

// The failure list of the run, holding the steps the plan left out.
void TSynchronization::PrepareFailureList() {
  C.PrepareNotCopiedForm(
      QStringLiteral("The following files are not copied/deleted:"),
      QStringLiteral("&Force copy/removal of checked files"),
      QStringLiteral("Remove the attributes associated with the target file before deleting or copying and try again"),
      QStringLiteral("Do &not copy/remove"));
  for (const TStepLeftOut& step : FStepsLeftOut)
    E.Dialogs().NotCopiedForm.Entries.push_back({step.Path, nullptr, false, step.Reason});
}

// Each directory of the plan that is still there and was not to stay, with the cause of its last
// failure (one not tried, after a stop, has none).
void TSynchronization::ReportDirectoriesNotRemoved() {
  const QStringList failures = FDirsNotRemoved.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  const QString& deleteRoot = E.Side(FDeleteSide == ptLeft).Root;
  for (const TTreeNode* node : FDirsToDelete) {
    const QString path = deleteRoot + NodePath(node, u'/');
    if (FRemainingDirs.contains(path.toUpper())) continue;
    const QString local = ToLocalPath(path);
    const auto failure = std::find_if(failures.begin(), failures.end(), [&](const QString& Line) {
      return Line == local || Line.startsWith(local + QStringLiteral(": "));
    });
    Report(QStringLiteral("directory not removed: ") + (failure != failures.end() ? *failure : local));
  }
}

void TSynchronization::ExecuteOperation(std::size_t Index, bool& DirectoryStepsDone) {
  TExtCopyMoveInfo& op = *FOperations[Index];
  const std::size_t firstCopy = std::size_t(FBackupCount + FDeleteCount);
  const bool isCopy = Index >= firstCopy;
  const bool lastWithoutCopies = firstCopy == FOperations.size() && Index + 1 == FOperations.size();
  if (op.Purpose == apBackup) EnsureDayFolder(op);
  if (!DirectoryStepsDone && (isCopy || (lastWithoutCopies && op.Purpose == apBackup))) {
    DirectoryStepsDone = true;
    RunDirectorySteps();
    if (isCopy) StartCopiesAhead(firstCopy);
  }
  ClearFailureCause();
  const TRowPromiseScope promise(op);
  bool done;
  if (op.Purpose == apBackup) {
    done = Backup(op);
  } else if (op.SourceFile.isEmpty()) {
    done = Delete(op, Index);
  } else {
    if (FFailedBackups.contains(op.TargetFile)) {
      // Its backup failed: the target stays as it is (the backup is listed).
      E.Window().Log(QStringLiteral("Not copied, its backup failed: ") + ToLocalPath(op.SourceFile));
      return;
    }
    done = Copy(op, Index);
  }
  if (!DirectoryStepsDone && lastWithoutCopies) {
    DirectoryStepsDone = true;
    RunDirectorySteps();
  }
  if (done) {
    op.bSucceeded = true;
    E.Window().Log(QStringLiteral("Before Refresh(NameToWin32FindData)()"));
    const QString& positionRoot = E.Side(op.Position == ptLeft).Root;
    if (ListsByServerClock(E.Side(op.Position == ptLeft)))
      FServerListedFolders.insert(op.SourceFile.isEmpty() ? QString()
                                                          : ExtractUrlDir(StripPrefix(positionRoot, op.SourceFile)));
    if (!op.SourceFile.isEmpty()) C.ApplyFinishedOperation(&op);
  } else if (E.gBusyState() == bsInterrupting) {
    FInterrupted = true;
  } else {
    ++FFailedCount;
    FFailedBytes += op.Size;
    C.AddNotCopiedEntry(&op, C.StepFailureCause(op));
  }
  E.Window().ShowMainProgress();
}

void TSynchronization::EnsureDayFolder(TExtCopyMoveInfo& Op) {
  const auto known = FDayFolders.find(Op.TargetDir);
  if (known != FDayFolders.end()) {
    Op.TargetNode = known->second.Node;
    return;
  }
  const bool left = Op.Position == ptLeft;
  TDayFolder folder;
  folder.Left = left;
  TFileSpace* space = E.Side(left).FileSpace[0].get();
  const QString& root = E.Side(left).Root;
  const QString dayPath = QStringLiteral("/Obsolete/") + FDay;
  if (space->DirectoryExists(Op.TargetDir, root)) {
    Op.TargetNode = FindNodeByPath(E.ResultTree().TreeView1().Items, dayPath, false, Op.SourceNode);
  } else if (!TargetRunsThroughLink(Op.TargetFile, left)) {
    const QString obsolete = ExcludeTrailingSlash(ExtractUrlDir(ExcludeTrailingSlash(Op.TargetDir)));
    if (space->DirectoryExists(obsolete, root)) {
      folder.ObsoleteNode =
          FindNodeByPath(E.ResultTree().TreeView1().Items, QStringLiteral("/Obsolete"), false, Op.SourceNode);
    } else if (space->CreateEmptyDirectory(obsolete, root)) {
      // A folder that could not be made gets no node: the window shows only what is there.
      folder.ObsoleteMade = true;
      folder.ObsoleteNode = C.QueueDirAdded(obsolete, left, Op.SourceNode);
    }
    if (!TargetRunsThroughLink(Op.TargetFile, left) && space->CreateEmptyDirectory(Op.TargetDir, root)) {
      folder.DayMade = true;
      Op.TargetNode = FindNodeByPath(E.ResultTree().TreeView1().Items, dayPath, false, Op.SourceNode);
      if (!Op.TargetNode && folder.ObsoleteNode)
        Op.TargetNode = C.QueueDirAdded(ExcludeTrailingSlash(Op.TargetDir), left, folder.ObsoleteNode);
    }
  }
  folder.Node = Op.TargetNode;
  FDayFolders.emplace(Op.TargetDir, folder);
}

void TSynchronization::RemoveUnusedBackupFolders() {
  QSet<QString> used;
  for (std::size_t i = 0; i < std::size_t(FBackupCount); ++i)
    if (FOperations[i]->bSucceeded) used.insert(FOperations[i]->TargetDir);
  for (const auto& [dir, folder] : FDayFolders) {
    if (used.contains(dir)) continue;
    if (folder.DayMade && !RemoveFolderMade(dir, folder.Left, folder.Node)) continue;
    if (folder.ObsoleteMade)
      RemoveFolderMade(ExcludeTrailingSlash(ExtractUrlDir(ExcludeTrailingSlash(dir))), folder.Left, folder.ObsoleteNode);
  }
}

bool TSynchronization::RemoveFolderMade(const QString& Path, bool Left, TTreeNode* Node) {
  if (!E.SideFiles().DeleteEmptyDirOnSide(ExcludeTrailingSlash(Path), Left)) {
    E.Window().Log(QStringLiteral("Backup folder kept: ") + WithFailureCause(ToLocalPath(Path)));
    return false;
  }
  E.Window().Log(QStringLiteral("Backup folder removed, it took no backup: ") + ToLocalPath(Path));
  C.ForgetRemovedDirectory(Node, Left);
  return true;
}

bool TSynchronization::Backup(TExtCopyMoveInfo& Op) {
  StepText(QStringLiteral("Moving ") + ToLocalPath(Op.SourceFile) + QStringLiteral(" to ") + ToLocalPath(Op.TargetFile) +
           QStringLiteral("..."));
  const bool left = Op.Position == ptLeft;
  if (TargetRunsThroughLink(Op.SourceFile, left) || TargetRunsThroughLink(Op.TargetFile, left)) {
    FFailedBackups.insert(Op.SourceFile);
    return false;
  }
  const bool moved = FReplacedByCopy.contains(Op.SourceFile)
                         ? KeepBackup(Op)
                         : E.SideFiles().RenameFileOrDirOnSide(Op.SourceFile, Op.TargetFile, left, Op);
  if (moved)
    ++E.Tally().giFilesMoved;
  else FFailedBackups.insert(Op.SourceFile);
  E.Window().ProcessPendingMessages();
  return moved;
}

// The backup of a file that a copy then replaces is made beside it, so that the file is never
// away: the copy then replaces it whole. On a local side a hard link or a local copy; on the
// other kinds a copy through the side's own space, stored under the backup's name only once whole.
bool TSynchronization::KeepBackup(const TExtCopyMoveInfo& Op) {
  const bool left = Op.Position == ptLeft;
  TFileSpace* space = E.Side(left).FileSpace[0].get();
  if (!SpaceHas(space, &TFileSpaceAbilities::HardLinks)) {
    TEntryMetadata copied = WithCopiedAttributes(Op);
    return E.SideFiles().CopyFileAcrossSpaces(Op.SourceFile, Op.TargetFile, true, left, copied, false, true);
  }
  ProcessMessages();
  space->Snooze();
  const QString& root = E.Side(left).Root;
  const bool kept = !space->Interrupting() && KeepLocalBackup(Op.SourceFile, Op.TargetFile, root);
  space->ReportProgress(double(Op.Size) + 1.0);
  return kept;
}

bool TSynchronization::Delete(TExtCopyMoveInfo& Op, std::size_t Index) {
  StepText(QStringLiteral("Removing ") + ToLocalPath(Op.TargetFile) + QStringLiteral("..."));
  const bool targetIsLeft = Op.Position == ptRight;
  const bool deleted = !TargetRunsThroughLink(Op.TargetFile, targetIsLeft) &&
                       E.SideFiles().DeleteFileOnSide(Op.TargetFile, targetIsLeft);
  if (Index % 65536 == 0) E.Window().ProcessPendingMessages();
  if (deleted) {
    C.ApplyFinishedOperation(&Op);
    ++E.Tally().giFilesDeleted;
  }
  return deleted;
}

bool TSynchronization::Copy(TExtCopyMoveInfo& Op, std::size_t Index) {
  StepText(QStringLiteral("Copying ") + ToLocalPath(Op.SourceFile) + QStringLiteral(" to ") + ToLocalPath(Op.TargetFile) +
           QStringLiteral("..."));
  if (FCopyAhead && FAheadJob[Index] >= 0) return CopiedAhead(Op, std::size_t(FAheadJob[Index]));
  const bool fromLeft = Op.Position == ptLeft;
  const QString& targetRoot = E.Side(!fromLeft).Root;
  if (TargetRunsThroughLink(Op.TargetFile, !fromLeft)) return false;
  if (E.Options().CurrentOptionsRecord->IgnoreTargetAttributes &&
      SideHas(E, !fromLeft, &TFileSpaceAbilities::ReadOnlyProtection))
    C.ClearTargetProtection(Op.TargetFile, targetRoot, !FShowErrors);
  const bool bothLocal = E.Side(true).Rules.LocalCopyRoute && E.Side(false).Rules.LocalCopyRoute;
  Op.Attr &= CopiedAttributeMask;
  bool copied;
  if (bothLocal && Op.Status == csAttributesOnly) {
    copied = SetLocalAttributes(Op.TargetFile, targetRoot, Op.Attr);
  } else if (bothLocal) {
    copied = E.SideFiles().CopyFileBetweenLocalSides(Op.SourceFile, Op.TargetFile, Op.bCopyFailIfExists, fromLeft, Op,
                                                     false, false);
  } else {
    copied = E.SideFiles().CopyFileAcrossSpaces(Op.SourceFile, Op.TargetFile, Op.bCopyFailIfExists, fromLeft, Op,
                                                false, false);
  }
  if (copied) ++E.Tally().giFilesCopied;
  return copied;
}

// The copies a copy would make at this point as the loop reaches them: between local sides, not
// attributes alone, not over a file whose backup failed, not through a link, and without the
// option that clears the targets' attributes first. None once Stop was pressed.
void TSynchronization::StartCopiesAhead(std::size_t FirstCopy) {
  if (E.gBusyState() == bsInterrupting || !E.Side(true).Rules.LocalCopyRoute ||
      !E.Side(false).Rules.LocalCopyRoute ||
      E.Options().CurrentOptionsRecord->IgnoreTargetAttributes)
    return;
  std::vector<TCopyJob> jobs;
  FAheadJob.assign(FOperations.size(), -1);
  const QByteArray leftRoot = LocalPathBytes(E.Side(true).Root, E.Side(true).Root).value_or(QByteArray());
  const QByteArray rightRoot = LocalPathBytes(E.Side(false).Root, E.Side(false).Root).value_or(QByteArray());
  const QByteArray sourceRoots[2] = {rightRoot, leftRoot};  // by "from the left"
  const QByteArray targetRoots[2] = {leftRoot, rightRoot};
  jobs.reserve(FOperations.size() - FirstCopy);
  // The copies of one folder come one after another: its way is asked once.
  QString wayAsked;
  bool throughLink = false;
  for (std::size_t i = FirstCopy; i < FOperations.size(); ++i) {
    const TExtCopyMoveInfo& op = *FOperations[i];
    if (op.Purpose == apBackup || op.SourceFile.isEmpty() || op.Status == csAttributesOnly || FFailedBackups.contains(op.TargetFile))
      continue;
    const bool fromLeft = op.Position == ptLeft;
    const QString& sourceRoot = E.Side(fromLeft).Root;
    const QString& targetRoot = E.Side(!fromLeft).Root;
    const QStringView folder = QStringView(op.TargetFile).left(op.TargetFile.lastIndexOf(u'/') + 1);
    if (i == FirstCopy || folder != wayAsked) {
      throughLink = LocalPathRunsThroughLink(op.TargetFile, targetRoot, FPlainFolders);
      wayAsked = folder.toString();
    }
    if (throughLink) continue;
    const std::optional<QByteArray> source = LocalPathBytes(op.SourceFile, sourceRoot);
    const std::optional<QByteArray> target = LocalPathBytes(op.TargetFile, targetRoot);
    if (!source || !target) continue;
    FAheadJob[i] = std::ptrdiff_t(jobs.size());
    jobs.push_back({*source, *target, op.bCopyFailIfExists, op.FileTime, op.Size, op.Attr & CopiedAttributeMask,
                    sourceRoots[fromLeft], targetRoots[fromLeft], op.Listed});
  }
  if (!jobs.empty()) FCopyAhead = std::make_unique<TCopyAhead>(std::move(jobs), CopyAheadThreads, *FFolders);
}

// A copy begun ahead, taken in its turn: its result, and the gauge moved as the copy would have
// moved it. A stop, also one that comes while it waits, ends the copies still running as it ends
// a copy of its own, and a job that had not begun is not carried out; a pause begins no further
// copy until Play.
bool TSynchronization::CopiedAhead(TExtCopyMoveInfo& Op, std::size_t Job) {
  const auto followButtons = [this] {
    if (E.gBusyState() == bsInterrupting) FCopyAhead->Stop();
    FCopyAhead->Hold(E.gBusyState() == bsPaused);
  };
  followButtons();
  std::int64_t size = Op.Size;
  const bool copied = FCopyAhead->Result(Job, size, [&] {
    ProcessMessages();
    followButtons();
  });
  Op.Size = size;
  const bool fromLeft = Op.Position == ptLeft;
  E.Side(!fromLeft).FileSpace[0]->ReportProgress(double(size), 1);
  TakeEventsEverySlice();
  if (copied) ++E.Tally().giFilesCopied;
  return copied;
}

// The window's events between copies begun ahead, once per slice of TCopyAhead::WaitSliceMs
// rather than per file: a click on Stop or Pause is still followed within the slice.
void TSynchronization::TakeEventsEverySlice() {
  const auto now = std::chrono::steady_clock::now();
  if (now - FEventsTaken < std::chrono::milliseconds(TCopyAhead::WaitSliceMs)) return;
  ProcessMessages();
  FEventsTaken = std::chrono::steady_clock::now();
}

void TSynchronization::RunDirectorySteps() {
  FDirectoryStepsRun = true;
  RemovePlannedDirectories();
  CreatePlannedDirectories();
  C.PrepareCopyOfAllFiles(FOperations);
}

void TSynchronization::RemovePlannedDirectories() {
  FDirsNotRemoved = C.RemoveDirectories(FDirsToDelete, FRemainingDirs, FDeleteSide);
  if (!FDirsNotRemoved.isEmpty() && FShowErrors)
    E.Window().MessageBox(QStringLiteral("Failed to remove directories:\r\n") + FDirsNotRemoved,
                          QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
}

void TSynchronization::CreatePlannedDirectories() {
  const TPositionType target = PositionOf(!FLastPassFromLeft);
  FDeleteSide = target;
  TTreeNode* selected = E.ResultTree().TreeView1().Selected;
  if ((!FDirsToCreateLeft.empty() || !FDirsToCreateRight.empty()) && selected && selected->Parent()) {
    // Each list is completed against its own side.
    for (const bool left : {true, false}) {
      std::vector<TTreeNode*>& list = left ? FDirsToCreateLeft : FDirsToCreateRight;
      if (list.empty()) continue;
      TFileSpace* space = E.Side(left).FileSpace[0].get();
      const QString& root = E.Side(left).Root;
      for (TTreeNode* n = selected->Parent(); n && !(n->Data && n->Data->NotListable()); n = n->Parent()) {
        if (space->DirectoryExists(root + NodePath(n, u'/'), root)) break;
        list.insert(list.begin(), n);
      }
    }
  }
  const QString failed = C.CreateDirectoriesOrSetTimes(FDirsToCreateRight, ptRight, false) +
                         C.CreateDirectoriesOrSetTimes(FDirsToCreateLeft, ptLeft, false);
  if (failed.isEmpty()) return;
  for (const QString& line : failed.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    Report(QStringLiteral("directory not created: ") + line);
  if (FShowErrors)
    E.Window().MessageBox(QStringLiteral("Failed to create directories:\r\n") + failed, QStringLiteral("Forvik"),
                          MB_OK | MB_ICONERROR);
}

void TSynchronization::RetryFailures() {
  if (E.Dialogs().NotCopiedForm.Entries.empty()) return;
  E.Window().ProcessPendingMessages();
  E.Dialogs().NotCopiedForm.HorizontalExtentChars = 260;
  if (FShowErrors && E.Window().ShowNotCopiedForm() != mrOk) return;
  C.SetProgressRange(std::int64_t(E.StatusLine().hhProgressBar1.Max) + 2 * FFailedBytes + FFailedCount);
  C.DoForcedOperations(!FShowErrors);
  FinishRowsOfRetriedBackups();
  FDirsNotRemoved = C.RemoveDirectories(FDirsToDelete, FRemainingDirs, FDeleteSide);
  for (const QString& line : E.Tally().gLastForcedFailureLines) Report(line);
}

// A backup the retry made (as a copy) lets its row go on: the copy planned over the file, or
// where none was planned, the removal the backup stands for.
void TSynchronization::FinishRowsOfRetriedBackups() {
  const std::size_t firstCopy = std::size_t(FBackupCount + FDeleteCount);
  for (std::size_t i = 0; i < std::size_t(FBackupCount); ++i) {
    TExtCopyMoveInfo& backup = *FOperations[i];
    if (!backup.bSucceeded || !FFailedBackups.remove(backup.SourceFile)) continue;
    const bool left = backup.Position == ptLeft;
    if (!FReplacedByCopy.contains(backup.SourceFile)) {
      const TRowPromiseScope promise(backup);
      if (E.SideFiles().DeleteFileOnSide(backup.SourceFile, left)) {
        E.ResultTree().RefreshNameToWin32FindData(left, backup.SourceFile, QString(), apCopy, backup.SourceNode,
                                                  nullptr);
        ++E.Tally().giFilesDeleted;
      } else {
        ++E.Tally().giFilesFailed;
        Report(QStringLiteral("not removed after its backup: ") + WithFailureCause(ToLocalPath(backup.SourceFile)));
      }
      continue;
    }
    for (std::size_t j = firstCopy; j < FOperations.size(); ++j) {
      TExtCopyMoveInfo& copy = *FOperations[j];
      if (copy.TargetFile != backup.SourceFile || copy.SourceFile.isEmpty()) continue;
      const TRowPromiseScope promise(copy);
      if (Copy(copy, j)) {
        copy.bSucceeded = true;
        C.ApplyFinishedOperation(&copy);
      } else {
        ++E.Tally().giFilesFailed;
        Report(QStringLiteral("not copied after its backup: ") + WithFailureCause(ToLocalPath(copy.SourceFile)));
      }
    }
  }
}

void TSynchronization::ListServerFoldersAgain() {
  if (!ListsByServerClock(E.Side(true)) && !ListsByServerClock(E.Side(false))) return;
  for (const QString& dir : FServerListedFolders)
    if (TTreeNode* node = FindNodeByPath(E.ResultTree().TreeView1().Items, dir, PairsSanitizedNames(E),
                                         E.ResultTree().TreeView1().Items.GetFirstNode()))
      E.ResultTree().RefreshNode(node, 5, nullptr, nullptr);
}
