// Planning of a synchronization: the dialog, the rows of the selected subtrees, the directories
// to create and remove, and one record per file to back up, delete or copy.

#include "fileops/Synchronization.h"
#include "fileops/RowSource.h"
#include "compare/ResultListTexts.h"
#include "compare/EngineLog.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

#include <QDate>
#include <algorithm>

namespace {

// SetViewFlags tests the criteria against this set. If any criterion names an identical or masked
// status, gbShowNormal has to be on as well.
constexpr DirectoryStatus MaskedOrIdenticalStatuses = dsClean | MaskedForms(dsUnmaskedRowStatuses);

// Both digests must be present, because two empty strings would compare as equal and pass off a
// pair without digests as identical. Hex digits may differ in letter case, so the comparison
// ignores it.
bool DigestsEqual(const CompareData& Row) {
  return !Row.Left().MD5.isEmpty() && !Row.Right().MD5.isEmpty() &&
         Row.Left().MD5.compare(Row.Right().MD5, Qt::CaseInsensitive) == 0;
}

}  // namespace

// Without a dialog the masks come straight from the caller's criteria, and FromLeft and OneSide
// change nothing. With one they are built from the check boxes relative to the pass: what only the
// source has is copied, and what only the target has is deleted or backed up.
TSynchronization::TPassMasks TSynchronization::MasksOfPass(const TSyncOptionsFormState* Dialog, bool FromLeft,
                                                           bool OneSide, const TCriteria& Criteria) {
  TPassMasks m;
  if (!Dialog) {
    m.BackupOn = Criteria.Backup;
    m.Copy = Criteria.CopyCritFiles;
    // With backup on, a file due for deletion goes into the Backup mask and Delete stays 0, so
    // PlanFiles makes a backup record for it and no deletion.
    if (m.BackupOn) m.Backup = Criteria.CopyCritFiles | Criteria.DelCritFiles;
    else m.Delete = Criteria.DelCritFiles;
    m.CreateDirs = Criteria.CreateCritDirs;
    m.RemoveDirs = Criteria.DelCritDirs;
    // No check box has a say here, so both collections run and the two directory masks alone
    // decide which folders are taken.
    m.CollectCreate = m.CollectRemove = true;
    return m;
  }
  const TSyncOptionsFormState& d = *Dialog;
  const bool masked = d.RadioGroupIncludeMasked == 0;
  const bool backup = m.BackupOn = d.CheckBoxBackup.Checked;
  // ShowDialog only disables this box for a two-way run and leaves its tick as it was, so an old
  // tick has to be ignored here through OneSide.
  const bool deleteOther = OneSide && d.CheckBoxDeleteOnlyOtherSide.Checked;
  const DirectoryStatus sourceOnly = StatusSetsOf(FromLeft).Only;
  const DirectoryStatus targetOnly = StatusSetsOf(!FromLeft).Only;
  // CreateDirs is filled even when the copy box is unticked. CollectCreate decides whether
  // PlanDirectories uses it.
  m.CreateDirs = sourceOnly;
  m.RemoveDirs = deleteOther ? targetOnly : 0;
  m.CollectCreate = d.CheckBoxCopyToOtherDir.Checked;
  m.CollectRemove = deleteOther;
  // Copies of one status, with their backups and the masked form while masked files count.
  auto copy = [&m, masked, backup](TCompareStatus Status) {
    const DirectoryStatus bit = StatusBit(Status);
    m.Copy |= bit;
    if (masked) m.Copy |= MaskedForms(bit);
    if (backup) m.Backup |= bit | (masked ? MaskedForms(bit) : 0);
  };
  if (d.CheckBoxCopyToOtherDir.Checked) {
    // This plain assignment must stay ahead of the copy() calls below, whose bits it would wipe
    // out. No backup bit is set, since a file that only the source has replaces nothing on the
    // target.
    m.Copy = sourceOnly;
    if (masked) m.Copy |= MaskedForms(sourceOnly);
  }
  if (d.CheckBoxCopyMoreRecent.Checked) copy(NewerStatus(FromLeft));
  // This and the next choice are limited to one-sided runs. In a two-way run the same pair would
  // be planned for copying in both passes, once in each direction.
  if (OneSide && d.CheckBoxOverwriteConflicts.Checked) copy(csSomethingDifferent);
  if (OneSide && d.CheckBoxOverwriteMoreRecent.Checked) copy(NewerStatus(!FromLeft));
  if (deleteOther) {
    // With backup on, the files only the target has are moved to the day folder instead of being
    // deleted. The Backup mask may already hold bits from copy(), so it is extended, while Delete
    // is still 0 and can be assigned.
    DirectoryStatus& mask = backup ? m.Backup : m.Delete;
    if (backup) mask |= targetOnly;
    else mask = targetOnly;
    if (masked) mask |= MaskedForms(targetOnly);
  }
  return m;
}

// Words the option form for the chosen direction and returns true only when the user accepts it.
// The ticks themselves are read later, by MasksOfPass.
bool TSynchronization::ShowDialog() {
  TSyncOptionsFormState& d = E.Dialogs().SyncOptionsForm;
  E.Window().Log(QStringLiteral("PerformSynchronization: showing dialog"));
  const bool both = FSourceSide == BothSides;
  const QString source = FSourceSide == LeftSide ? QStringLiteral("left") : both ? QString() : QStringLiteral("right");
  const QString other = FSourceSide == LeftSide ? QStringLiteral("right") : both ? QStringLiteral("other") : QStringLiteral("left");
  // The form's state belongs to the host and outlives this run, so boxes that an earlier two-way
  // run disabled must be enabled again.
  for (TCheckBoxState* box : {&d.CheckBoxOverwriteMoreRecent, &d.CheckBoxDeleteOnlyOtherSide, &d.CheckBoxOverwriteConflicts})
    box->Enabled = true;
  d.CheckBoxOverwriteMoreRecent.Caption = QStringLiteral("O&verwrite more recent files on the ") + other + QStringLiteral(" side");
  d.CheckBoxDeleteOnlyOtherSide.Caption = QStringLiteral("&Delete files and directories only at the ") + other + QStringLiteral(" side");
  d.CheckBoxOverwriteConflicts.Caption = QStringLiteral("Overwrite conflicts at the ") + other + QStringLiteral(" side");
  d.CheckBoxOverwriteMoreRecent.Hint = QStringLiteral("When checked, all newer files on the ") + other +
                                       QStringLiteral(" side will be overwritten with older files on the ") + source +
                                       QStringLiteral(" side");
  d.CheckBoxDeleteOnlyOtherSide.Hint = QStringLiteral("When checked, all files and directories on the ") + other +
                                       QStringLiteral(" side without a matching file/directory on the ") + source +
                                       QStringLiteral(" side will be deleted");
  d.CheckBoxOverwriteConflicts.Hint = QStringLiteral("When checked, all files on the ") + other +
                                      QStringLiteral(" side with different attributes or contents will be updated");
  if (!both) {
    E.Window().Log(QStringLiteral("PerformSynchronization: Single Side"));
    d.CheckBoxCopyMoreRecent.Caption = QStringLiteral("Copy &more recent files from the ") + source + QStringLiteral(" side");
    d.CheckBoxCopyMoreRecent.Hint =
        QStringLiteral("When checked, all newer files and directories on the ") + source + QStringLiteral(" side will be copied");
    d.CheckBoxCopyToOtherDir.Caption = QStringLiteral("&Copy to the ") + other + QStringLiteral(" side");
    d.CheckBoxCopyToOtherDir.Hint = QStringLiteral("When checked, all files and directories on the ") + source +
                                    QStringLiteral(" side without a matching file/directory on the ") + other +
                                    QStringLiteral(" side will be copied");
  } else {
    E.Window().Log(QStringLiteral("PerformSynchronization: BothSides"));
    // These three choices need one side to be the target, which a two-way run doesn't have. Only
    // Enabled changes; MasksOfPass passes over their ticks when OneSide is false.
    for (TCheckBoxState* box : {&d.CheckBoxOverwriteMoreRecent, &d.CheckBoxDeleteOnlyOtherSide, &d.CheckBoxOverwriteConflicts})
      box->Enabled = false;
    d.CheckBoxCopyMoreRecent.Caption = QStringLiteral("Copy &more recent files");
    d.CheckBoxCopyMoreRecent.Hint = QStringLiteral("When checked, all newer files and directories will be copied");
    d.CheckBoxCopyToOtherDir.Caption = QStringLiteral("&Copy to the other side");
    d.CheckBoxCopyToOtherDir.Hint =
        QStringLiteral("When checked, all files and directories without a matching file/directory on the other side will be copied");
  }
  return E.Window().ShowSyncOptionsForm(both) == mrOk;
}

// Saves the user's five view filters and then opens them. Run calls this before CollectRows, and
// Close puts the saved values back.
void TSynchronization::SetViewFlags() {
  // Close restores by position, so its array must list the same flags in the same order.
  bool* flags[5] = {&E.ShowFlags().gbShowNormal, &E.ShowFlags().gbShowLeftOnly, &E.ShowFlags().gbShowLeftNewer,
                    &E.ShowFlags().gbShowRightOnly, &E.ShowFlags().gbShowRightNewer};
  for (int i = 0; i < 5; ++i) FSavedShow[i] = *flags[i];
  FViewFlagsSaved = true;
  const DirectoryStatus all = FCriteria.DelCritFiles | FCriteria.CopyCritFiles | FCriteria.DelCritDirs | FCriteria.CreateCritDirs;
  // The form's masked setting counts here even in a run that shows no dialog.
  E.ShowFlags().gbShowNormal =
      E.Dialogs().SyncOptionsForm.RadioGroupIncludeMasked == 0 || (all & MaskedOrIdenticalStatuses) != 0;
  E.ShowFlags().gbShowLeftOnly = E.ShowFlags().gbShowLeftNewer = E.ShowFlags().gbShowRightOnly =
      E.ShowFlags().gbShowRightNewer = true;
}

// A node that could not be listed (here or above) takes no part; each is logged once.
bool TSynchronization::LeftOut(TTreeNode* Node) {
  // The walk starts at the node itself and goes up to the root, so one unlistable ancestor is
  // enough to leave the node out.
  for (const TTreeNode* n = Node; n; n = n->Parent()) {
    if (!n->Data || !n->Data->NotListable()) continue;
    const QString line = QStringLiteral("PerformSynchronization: left out (not listable): ") +
                         ToLocalPath(NodePath(n, u'/').isEmpty() ? E.Side(true).Root : NodePath(n, u'/'));
    // Only the unlistable node itself produces a log line and a problem entry. A node merely
    // beneath one gets the answer true in silence, which keeps a large subtree from flooding the
    // log.
    if (n == Node) {
      E.Window().Log(line);
      Report(QStringLiteral("left out (not listable): ") + (NodePath(n, u'/').isEmpty() ? QStringLiteral("/") : NodePath(n, u'/')));
    }
    return true;
  }
  return false;
}

// Goes depth first and tests only each child's own state, because CollectRows and the levels above
// have already cleared the ancestors.
void TSynchronization::CollectRowsBelow(TTreeNode* Node) {
  for (TTreeNode* child = Node->getFirstChild(); child; child = child->getNextSibling()) {
    if (child->Data && child->Data->NotListable()) {
      // Called for its log line and problem entry; the answer is already known to be true. The
      // continue then skips the whole subtree.
      LeftOut(child);
      continue;
    }
    E.ResultTree().CompareFilesInDirectory(NodePath(child, u'/'), child, false, &FRows);
    CollectRowsBelow(child);
  }
}

// Relies on CheckSelectionInSeparateTrees having run first. If a selected node lay beneath
// another, its rows would be collected twice and its files planned twice.
void TSynchronization::CollectRows() {
  for (TTreeNode* node : FSelection) {
    if (LeftOut(node)) continue;
    E.ResultTree().CompareFilesInDirectory(NodePath(node, u'/'), node, false, &FRows);
    CollectRowsBelow(node);
  }
  E.Window().ShowFolderCountPanel();
  E.Window().SetStatusText(QStringLiteral("Ready"));
  E.Window().ShowProgressInTrayTip(QStringLiteral("Forvik"));
  C.ResetConfirmationList(1);
  // The confirmation list now takes its rows from the counts and pointers that the planning fills
  // in. Close switches this off again.
  E.Dialogs().FileChangeConfirmationFormNew.OwnerData = true;
}

// Adds matching folders parent first, so a folder always stands in List before the folders within
// it. Children are visited even when their parent doesn't match.
void TSynchronization::CollectDirs(TTreeNode* Node, DirectoryStatus Mask, std::vector<TTreeNode*>& List) {
  if (Node->Data && Node->Data->NotListable()) return;
  if (StatusInMask(unsigned(Node->ImageIndex), Mask)) List.push_back(Node);
  for (TTreeNode* child = Node->getFirstChild(); child; child = child->getNextSibling()) CollectDirs(child, Mask, List);
}

namespace {

// A folder whose pair holds it on both sides.
bool OnBothSides(const TTreeNode* Folder) {
  // A null folder or one without data counts as not on both sides, so RowKeptFromRemoval can pass
  // in a lookup that found nothing.
  const TBothDirInfo* info = Folder ? Folder->Data : nullptr;
  return info && info->Left().Files.Holds() && info->Right().Files.Holds();
}

}  // namespace

// A side's root is never removed or backed up, nor a folder that stands on both sides unless
// the run removes such folders (the tree's delete directory command), whatever a node's status
// says; each one refused is a step left out.
bool TSynchronization::KeptFromRemoval(const TTreeNode* Folder, bool FoldersOnBothSidesGo, const QString& Root) {
  const bool root = !Folder->Parent();
  // FoldersOnBothSidesGo lifts only the second condition; a root is kept in any case.
  const bool kept = root || (!FoldersOnBothSidesGo && OnBothSides(Folder));
  if (kept)
    LeaveOut(Root + NodePath(Folder, u'/'),
             root ? QStringLiteral("a side's root is never removed") : QStringLiteral("the folder stands on both sides"));
  return kept;
}

// A file's step never takes a folder away: a row without a name stands for its folder, and one
// named like a folder on both sides is no file there.
bool TSynchronization::RowKeptFromRemoval(const CompareData& Row, const QString& Name, const QString& Root) {
  // A row name ending in a slash has no last part. Taken as a file, its path would be the folder
  // itself.
  if (Name.isEmpty()) {
    LeaveOut(Root + Row.Name, QStringLiteral("a file's step never takes its folder away"));
    // True makes PlanFiles skip the whole row, so the copy that would have followed the backup
    // isn't planned either.
    return true;
  }
  if (!OnBothSides(FindChildNodeByText(Row.Node, Name, PairsSanitizedNames(E)))) return false;
  LeaveOut(Root + Row.Name, QStringLiteral("the folder stands on both sides"));
  return true;
}

// Named once, however many passes refuse it: in the log, among the run's problems and, unticked
// for no retry can take it, in the failure list.
void TSynchronization::LeaveOut(const QString& Path, const QString& Reason) {
  // Without the trailing slash, a folder named as "x/" and as "x" counts as one step. Only the
  // path is compared, so the first reason given is the one that stays.
  const QString local = ToLocalPath(ExcludeTrailingSlash(Path));
  if (std::any_of(FStepsLeftOut.begin(), FStepsLeftOut.end(),
                  [&](const TStepLeftOut& Step) { return Step.Path == local; }))
    return;
  // Run reads this list too: if nothing else was planned, it still shows the failure form for the
  // steps left out.
  FStepsLeftOut.push_back({local, Reason});
  const QString line = QStringLiteral("not removed: ") + local + QStringLiteral(": ") + Reason;
  E.Window().Log(QStringLiteral("PerformSynchronization: ") + line);
  Report(line);
}

// Fills the three directory lists for every pass at once and gives them to the confirmation form.
// It must run after CollectRows, which logs the unlistable nodes, and before PlanFiles, which
// needs the finished deletion list.
void TSynchronization::PlanDirectories() {
  const TSyncOptionsFormState* dialog = FShowDialog ? &E.Dialogs().SyncOptionsForm : nullptr;
  const bool oneSide = FSourceSide != BothSides;
  for (TTreeNode* node : FSelection) {
    // A two-way run makes two passes, first with the left side as source and then with the right.
    for (int pass = 0; pass < (oneSide ? 1 : 2); ++pass) {
      const bool fromLeft = oneSide ? FSourceSide == LeftSide : pass == 0;
      const TPassMasks masks = MasksOfPass(dialog, fromLeft, oneSide, FCriteria);
      // Each node overwrites these paths, so the last selected one remains. Close uses them to
      // find the node to rescan.
      FRememberedPath = NodePath(node, u'/');
      FRememberedParentPath = NodePath(node->Parent(), u'/');
      FRemembered = true;
      // The same test as LeftOut but without its log line, since CollectRows has already reported
      // these nodes.
      bool leftOut = false;
      for (const TTreeNode* n = node; n; n = n->Parent()) leftOut = leftOut || (n->Data && n->Data->NotListable());
      if (leftOut) continue;
      // A folder found only on the source has to be made on the opposite side, hence the crossed
      // lists: a pass from the left fills the right side's list.
      if (masks.CollectCreate) CollectDirs(node, masks.CreateDirs, fromLeft ? FDirsToCreateRight : FDirsToCreateLeft);
      if (masks.CollectRemove) {
        CollectDirs(node, masks.RemoveDirs, FDirsToDelete);
        // Any bit beyond the one-sided statuses means that this run also removes folders standing
        // on both sides.
        const bool foldersOnBothSidesGo = (masks.RemoveDirs & ~dsOneSided) != 0;
        const QString& root = E.Side(!fromLeft).Root;
        // The filter goes over the whole list, including entries of earlier nodes. Those pass
        // again, as the flag is the same in every pass, and LeaveOut names a refused folder only
        // once.
        std::erase_if(FDirsToDelete, [this, foldersOnBothSidesGo, &root](TTreeNode* Dir) {
          return KeptFromRemoval(Dir, foldersOnBothSidesGo, root);
        });
        // There is one deletion list and one side for it: the target side of the last pass that
        // collected removals.
        FDeleteSide = PositionOf(!fromLeft);
      }
    }
  }
  TFileChangeConfirmationState& form = E.Dialogs().FileChangeConfirmationFormNew;
  form.LeftToRight = FSourceSide != RightSide;
  form.PrefixLeftSide = E.Side(true).Root;
  form.PrefixRightSide = E.Side(false).Root;
  // The form gets pointers to this run's own lists, so Close must clear them before the lists go.
  form.DirsToCreateLeft = &FDirsToCreateLeft;
  form.DirsToCreateRight = &FDirsToCreateRight;
  form.DirsToDelete = &FDirsToDelete;
  E.Window().Log(QStringLiteral("PerformSynchronization: collected directories"));
}

// Plans one pass over FRows and merges its records with those of the pass before, so that
// FOperations keeps its order of backups, deletions and copies. Each row yields at most one backup
// and one copy or deletion.
void TSynchronization::PlanFiles(bool FromLeft) {
  const TSyncOptionsFormState* dialog = FShowDialog ? &E.Dialogs().SyncOptionsForm : nullptr;
  const bool oneSide = FSourceSide != BothSides;
  E.Window().Log(dialog ? QStringLiteral("PerformSynchronization: using dialog SyncOptionsForm")
                        : QStringLiteral("PerformSynchronization: skipping dialog SyncOptionsForm"));
  const TPassMasks masks = MasksOfPass(dialog, FromLeft, oneSide, FCriteria);
  E.Window().Log(masks.BackupOn ? QStringLiteral("PerformSynchronization: backup option is set")
                                : QStringLiteral("PerformSynchronization: backup option is NOT set"));
  C.ExtractRemainingDirs(FDirsToDelete, FRemainingDirs, FDeleteSide, masks.Backup);
  // The same status is to be both copied and deleted. With backup on this can't happen, since
  // Delete is then 0.
  const bool conflictingFiles = (masks.Copy & masks.Delete) != 0;
  const bool conflictingDirs = (masks.CreateDirs & masks.RemoveDirs) != 0;
  // A file conflict is shown only when errors are, a directory conflict in any case. Planning goes
  // on after the message, and for files the copy wins because the loop tests it first.
  if ((FShowErrors && conflictingFiles) || conflictingDirs)
    E.Window().MessageBox(QStringLiteral("Conflicting settings passed to PerformSynchronization()"),
                          QStringLiteral("Forvik"), MB_OK);
  // Backups go in at B and deletions at B + D: collected apart, joined once.
  const auto taken = [this](std::ptrdiff_t First, std::ptrdiff_t Last) {
    return TCopyMoveRecords(std::make_move_iterator(FOperations.begin() + First),
                            std::make_move_iterator(FOperations.begin() + Last));
  };
  // The counts still describe the previous pass and are 0 in the first. With B = 2, D = 1 and six
  // records, backups take 0 to 1, deletions 2 and copies 3 to 5.
  TCopyMoveRecords backups = taken(0, FBackupCount);
  TCopyMoveRecords deletions = taken(FBackupCount, FBackupCount + FDeleteCount);
  TCopyMoveRecords copies = taken(FBackupCount + FDeleteCount, std::ptrdiff_t(FOperations.size()));
  const QString& sourceRoot = E.Side(FromLeft).Root;
  const QString& targetRoot = E.Side(!FromLeft).Root;
  const TPositionType sourcePos = PositionOf(FromLeft);
  const TPositionType targetPos = PositionOf(!FromLeft);
  // The rows of a folder come one after another: the target folder's path is made once for them.
  QString dir;
  QString targetDir;
  for (const std::unique_ptr<CompareData>& rowPtr : FRows) {
    const CompareData& row = *rowPtr;
    const unsigned status = unsigned(row.ImageIndex);
    // "/docs/a.txt" gives "/docs". Without a slash lastIndexOf returns -1, which is raised to 0
    // and gives an empty folder, the root.
    const QStringView rowDir = QStringView(row.Name).left(std::max<qsizetype>(row.Name.lastIndexOf(u'/'), 0));
    // The null test is for the first row: if it lies in the root, its empty folder equals the
    // still empty dir, and targetDir would never be set.
    if (targetDir.isNull() || rowDir != dir) {
      dir = rowDir.toString();
      targetDir = targetRoot + dir;
    }
    const bool takesAway = StatusInMask(status, masks.Backup) || StatusInMask(status, masks.Delete);
    const QString name = takesAway ? ExtractUrlFileName(row.Name) : QString();
    // The guard comes before any record is made, so a refused row leaves neither a backup nor a
    // copy behind.
    if (takesAway && RowKeptFromRemoval(row, name, targetRoot)) continue;
    if (StatusInMask(status, masks.Backup)) {
      // The scan's size of the target: a file that vanished since makes the backup fail (and its
      // copy is then skipped), one that appeared makes the fail-if-exists copy fail; both listed.
      const TRowSide& target = row.Side(!FromLeft);
      const std::int64_t size = target.Size;
      const QString path = targetRoot + row.Name;
      if (gWriteLogFile) E.Window().Log(QStringLiteral("PerformSynchronization: Attempt to backup ") + path);
      // Zero is a valid size, so empty files are backed up too. A negative one means the scan
      // found no file on the target.
      if (size >= 0) {
        if (gWriteLogFile) E.Window().Log(QStringLiteral("PerformSynchronization: Found file to backup ") + path);
        TExtCopyMoveInfo* op = backups.emplace_back(std::make_unique<TExtCopyMoveInfo>()).get();
        op->Purpose = apBackup;
        op->Position = targetPos;
        op->SourceFile = path;
        // The backup stays on the target's own side, beside the file: "/docs/a.txt" goes to
        // "/docs/Obsolete/", then the day's folder, then "a.txt".
        op->TargetDir = targetDir + QStringLiteral("/Obsolete/") + FDay;
        op->TargetFile = op->TargetDir + u'/' + name;
        op->SourceRoot = targetRoot;
        op->TargetRoot = targetRoot;
        TakeSourceFromRow(target, *op);
        // The target is listed as absent, because no file is expected yet under the backup's name.
        op->Listed = {ListedFromRow(target), {TListedFile::TKind::Absent}};
        op->SourceNode = row.Node;
        op->Status = std::uint8_t(status);
        // A file that is backed up and then replaced counts as two transfers. With an old size of
        // 300 and a new one of 500, FByteTotal grows by 800.
        ++FTransfers;
        FByteTotal += size;
      } else {
        if (gWriteLogFile)
          E.Window().Log(QStringLiteral("PerformSynchronization: File to backup does not exist: ") + path);
        if (FShowErrors)
          E.Window().MessageBox(QStringLiteral("something is wrong with the criteria for the synchronization (1)"),
                                QStringLiteral("Forvik"), MB_OK);
      }
    }
    TExtCopyMoveInfo* op = nullptr;
    // Copy is tested before Delete, so a row never gets both. For a row that is only backed up, op
    // stays null and the rest of the loop is skipped.
    if (StatusInMask(status, masks.Copy)) {
      op = copies.emplace_back(std::make_unique<TExtCopyMoveInfo>()).get();
      op->Position = sourcePos;
      op->SourceFile = sourceRoot + row.Name;
      op->TargetFile = targetRoot + row.Name;
      op->TargetDir = targetDir;
      op->SourceRoot = sourceRoot;
      op->TargetRoot = targetRoot;
      TakeSourceFromRow(row.Side(FromLeft), *op);
      op->Listed = {ListedFromRow(row.Side(FromLeft)), ListedFromRow(row.Side(!FromLeft))};
      op->TargetBDIndex = row.Side(!FromLeft).BDIndex;
      op->SourceNode = row.Node;
      op->TargetNode = row.Node;
      // For a one-sided status the scan saw nothing on the target, so a file that has turned up
      // there since must not be overwritten.
      op->bCopyFailIfExists = StatusInMask(status, WithMaskedForms(dsOneSided));
      if (StatusInMask(status, masks.Backup)) FReplacedByCopy.insert(op->TargetFile);
      ++FTransfers;
      FByteTotal += op->Size;
    } else if (StatusInMask(status, masks.Delete)) {
      op = deletions.emplace_back(std::make_unique<TExtCopyMoveInfo>()).get();
      // A deletion carries the source's position although its file lies on the target, and its
      // SourceFile stays empty. ApplyFinishedOperation recognizes it by the empty name and flips
      // the side.
      op->Position = sourcePos;
      op->TargetFile = targetRoot + row.Name;
      op->TargetDir = targetDir;
      op->TargetRoot = targetRoot;
      op->TargetNode = row.Node;
      op->Listed.Target = ListedFromRow(row.Side(!FromLeft));
    }
    if (!op) continue;
    op->Status = std::uint8_t(status);
    // Only attributes differ: they are set in place, unless a backup moves the target away first.
    const DirectoryStatus different = WithMaskedForms(dsSomethingDifferent);
    if (StatusInMask(status, different) && DigestsEqual(row) && !StatusInMask(status, masks.Backup))
      op->Status = csAttributesOnly;
  }
  // The counts may change only now, after the old ones were used to split the list. They must
  // match the order in which the parts are joined below.
  FBackupCount = int(backups.size());
  FDeleteCount = int(deletions.size());
  FOperations.clear();
  FOperations.reserve(backups.size() + deletions.size() + copies.size());
  for (TCopyMoveRecords* part : {&backups, &deletions, &copies})
    FOperations.insert(FOperations.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
  E.Window().Log(QStringLiteral("PerformSynchronization: collected files"));
}

// Fills in the rest of the form and asks the user. When the option turns the dialog off the answer
// is true, but the form has been filled all the same.
bool TSynchronization::Confirm() {
  TFileChangeConfirmationState& form = E.Dialogs().FileChangeConfirmationFormNew;
  form.RemainingDirs = &FRemainingDirs;
  // A plan of deletions, directories or empty files alone has no bytes to announce, so the caption
  // leaves the amount out.
  if (FByteTotal == 0) {
    form.Caption = QStringLiteral("Confirm File Operations");
  } else {
    double value = 0;
    const int unit = ScaleByteCount(FByteTotal, value);
    form.Caption = QStringLiteral("Confirm File Operations; ") + ByteUnitName(unit) + QStringLiteral(" to copy: ") +
                   QString::asprintf("%.1f", value);
  }
  form.BackupCount = FBackupCount;
  form.DeleteCount = FDeleteCount;
  form.CopyInfoList = &FOperations;
  E.Window().SetCursor(TCursor::crDefault);
  if (!E.Options().CurrentOptionsRecord->ShowConfirmationDialog) return true;
  return E.Window().ShowConfirmationForm() == mrOk;
}
