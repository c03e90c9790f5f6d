// PerformSynchronization and the small routines around it: the nested-selection check, applying
// a finished operation to the tree's lists, announcing the copies, the tray text, and the run's
// start and closing block.

#include "fileops/Synchronization.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NameCompare.h"
#include "foundation/NodePaths.h"
#include "foundation/UrlPaths.h"

#include <QDate>
#include <unordered_set>

namespace {

// Limits only the text of the message box; the log and the run's problems receive every path.
constexpr int MaxListedText = 20000;

// The entry of Op's source in its node's list on the Position side; null when gone.
TClWin32FindData* SourceEntry(const TExtCopyMoveInfo& Op) {
  if (!Op.SourceNode || !Op.SourceNode->Data) return nullptr;
  TSortStringList* list = Op.SourceNode->Data->Side(Op.Position == ptLeft).Files.List();
  if (!list) return nullptr;
  const QString name = ExtractUrlFileName(Op.SourceFile);
  // The planned index is just a first try. It is checked against the list's bounds and then by
  // name, and a search by name follows if either fails.
  int index = Op.SourceBDIndex;
  // Entries may have moved since the plan (copies of an earlier pass land in this list).
  if (index < 0 || index >= list->Count() ||
      static_cast<TClWin32FindData*>(list->Objects(index))->Win32FindData.cFileName != name)
    index = list->IndexOf(NameKey(name));
  return index < 0 ? nullptr : static_cast<TClWin32FindData*>(list->Objects(index));
}

}  // namespace

// Members are set up in the order of their declaration, so the tree is held busy before the
// selection is read. They are destroyed in reverse, so the hold ends only after the node lists are
// gone.
TSynchronization::TSynchronization(TFileCommands& Commands, TWhere SourceSide, bool bShowDialog, bool bShowErrors,
                                   const TCriteria& Criteria)
    : C(Commands),
      E(Commands.E),
      FSourceSide(SourceSide),
      FShowDialog(bShowDialog),
      FShowErrors(bShowErrors),
      FCriteria(Criteria),
      FBusy(E.HoldTreeBusy()),
      FSelection(E.ShownPair().TreeViewSelections()) {}

// Covers a way out that skipped Close after the view flags were changed, such as an exception.
// Close resets FViewFlagsSaved, so it doesn't run a second time here.
TSynchronization::~TSynchronization() {
  if (FViewFlagsSaved) Close();
}

// Plans everything first, then confirms, executes and closes. The returns ahead of SetViewFlags
// need no Close, because nothing has been changed that it would restore.
bool TSynchronization::Run() {
  if (FSelection.empty()) return false;
  if (C.CheckSelectionInSeparateTrees()) return false;
  // The return value is read from these tallies, so counts of an earlier run must not remain.
  E.Tally().giFilesCopied = E.Tally().giFilesDeleted = E.Tally().giFilesMoved = E.Tally().giDirsDeleted =
      E.Tally().giDirsCreated = 0;
  // Taken once, so a run that passes midnight still puts all its backups under one day.
  FDay = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  if (FShowDialog && !ShowDialog()) return false;
  E.Window().Log(QStringLiteral("PerformSynchronization: Passed dialog 1"));
  SetViewFlags();
  E.Window().SetCursor(TCursor::crHourGlass);
  CollectRows();
  E.Window().Log(QStringLiteral("PerformSynchronization: gathered nodes"));
  PlanDirectories();
  const bool oneSide = FSourceSide != BothSides;
  for (int pass = 0; pass < (oneSide ? 1 : 2); ++pass) {
    FLastPassFromLeft = oneSide ? FSourceSide == LeftSide : pass == 0;
    PlanFiles(FLastPassFromLeft);
  }
  // Must come after the passes and before FRows is cleared, since it reads the rows. The passes
  // themselves need them too, so they are freed no sooner.
  if (TwoWay()) NotePairsLeftDifferent();
  FRows.clear();
  TFileChangeConfirmationState& form = E.Dialogs().FileChangeConfirmationFormNew;
  form.OwnerDataCount =
      int(FDirsToCreateRight.size() + FDirsToCreateLeft.size() + FDirsToDelete.size() + FOperations.size());
  if (form.OwnerDataCount > 0) form.ColumnCaptions[0] = QStringLiteral("Perform the following operation(s)...");
  if (form.OwnerDataCount == 0) {
    E.Window().SetCursor(TCursor::crDefault);
    if (FShowErrors)
      E.Window().MessageBox(QStringLiteral("Nothing to synchronize!"), QStringLiteral("Forvik"),
                            MB_OK | MB_ICONINFORMATION);
    // Even with nothing to carry out, steps may have been refused. The form must be shown before
    // Close, which empties its entries.
    if (FShowErrors && !FStepsLeftOut.empty()) {
      PrepareFailureList();
      E.Window().ShowNotCopiedForm();
    }
    NamePairsLeftDifferent();
    Close();
    return false;
  }
  if (Confirm()) {
    Execute();
    NamePairsLeftDifferent();
  }
  Close();
  // True means that something was changed, not that all went well. A cancelled confirmation leaves
  // the tallies at 0 and gives false.
  return E.Tally().giFilesCopied > 0 || E.Tally().giFilesDeleted > 0 || E.Tally().giFilesMoved > 0 ||
         E.Tally().giDirsDeleted > 0 || E.Tally().giDirsCreated > 0;
}

void TSynchronization::Close() {
  TFileChangeConfirmationState& form = E.Dialogs().FileChangeConfirmationFormNew;
  // The form is emptied first, so that it neither counts nor points to records that are freed
  // further down.
  form.OwnerDataCount = 0;
  form.OwnerData = false;
  form.BackupCount = form.DeleteCount = 0;
  form.CopyInfoList = nullptr;
  form.DirsToCreateLeft = form.DirsToCreateRight = form.DirsToDelete = nullptr;
  form.RemainingDirs = nullptr;
  // The failure list refers to the records freed here.
  E.Dialogs().NotCopiedForm.Entries.clear();
  FOperations.clear();
  FRows.clear();
  E.Window().SetMainProgress(0);
  if (FCarriedOut) {
    // Rescans the selected node if it is still the remembered one, otherwise the remembered
    // parent, and failing that the first node of the tree.
    TTreeNode* node = E.ResultTree().TreeView1().Selected;
    if (!node || NodePath(node, u'/') != FRememberedPath)
      node = FindNodeByPath(E.ResultTree().TreeView1().Items, FRememberedParentPath, PairsSanitizedNames(E), nullptr);
    if (!node) node = E.ResultTree().TreeView1().Items.GetFirstNode();
    if (node) E.ResultTree().RescanSubtree(node, 0, false, nullptr, nullptr);
  }
  E.Window().ShowFolderCountPanel();
  E.Window().ShowProgressInTrayTip(QStringLiteral("Forvik"));
  E.Window().SetStatusText(QStringLiteral("Ready"));
  bool* flags[5] = {&E.ShowFlags().gbShowNormal, &E.ShowFlags().gbShowLeftOnly, &E.ShowFlags().gbShowLeftNewer,
                    &E.ShowFlags().gbShowRightOnly, &E.ShowFlags().gbShowRightNewer};
  // The user's filters must be back before RebuildFileList, or the list would be built with the
  // run's opened ones.
  for (int i = 0; i < 5; ++i) *flags[i] = FSavedShow[i];
  FViewFlagsSaved = false;
  if (FCarriedOut) E.ShownPair().RebuildFileList(true);
  E.LeaveBusyState();
  E.Window().SetCursor(TCursor::crDefault);
  form.Caption = QStringLiteral("Confirm File Operations");
  // The run's last word, after every "Ready" of the steps above.
  if (const QString links = LinksLeftOutLine(E.Side(true), E.Side(false)); !links.isEmpty())
    E.Window().SetStatusText(QStringLiteral("Ready, but ") + links);
}

void TSynchronization::Report(const QString& Line) { E.Tally().gSynchronizationProblems.append(Line); }

// The command line does its two-way run as two one-sided calls. Answering true only for the one
// from the right names each pair once, after both directions had their turn.
bool TSynchronization::TwoWay() const {
  return FSourceSide == BothSides || (!FShowDialog && FSourceSide == RightSide && E.CommandLine().gbSynchronizeTwoWay);
}

// Different with neither side newer (also masked, when the run takes masked files): no pass of a
// two-way run copies such a pair.
void TSynchronization::NotePairsLeftDifferent() {
  for (const std::unique_ptr<CompareData>& row : FRows)
    if (row->ImageIndex == csSomethingDifferent || row->ImageIndex == csSomethingDifferentMasked)
      FPairsLeftDifferent.append(row->Name);
}

void TSynchronization::NamePairsLeftDifferent() {
  if (FPairsLeftDifferent.isEmpty()) return;
  for (const QString& path : FPairsLeftDifferent) {
    const QString line = QStringLiteral("left different, neither side newer: ") + path;
    E.Window().Log(line);
    Report(line);
  }
  // The log and the problems are filled before this return, so a run without messages still
  // records the pairs.
  if (!FShowErrors) return;
  QString list = FPairsLeftDifferent.join(QStringLiteral("\r\n"));
  // A list of 25000 characters is cut to its first 20000 and "...", which may end in the middle of
  // a path.
  if (list.size() > MaxListedText) list = list.left(MaxListedText) + QStringLiteral("...");
  E.Window().MessageBox(QStringLiteral("These files were left different, neither side is newer:\r\n") + list,
                        QStringLiteral("Forvik"), MB_OK | MB_ICONINFORMATION);
}

bool TFileCommands::PerformSynchronization(TWhere SourceSide, bool bShowDialog, bool bShowErrors,
                                           DirectoryStatus DelCritFiles, DirectoryStatus CopyCritFiles,
                                           DirectoryStatus DelCritDirs, DirectoryStatus CreateCritDirs, bool Backup) {
  TSynchronization run(*this, SourceSide, bShowDialog, bShowErrors,
                       {DelCritFiles, CopyCritFiles, DelCritDirs, CreateCritDirs, Backup});
  return run.Run();
}

// Returns true when the selection is nested, which tells Run to stop.
bool TFileCommands::CheckSelectionInSeparateTrees() {
  const std::vector<TTreeNode*> selection = E.ShownPair().TreeViewSelections();
  const std::unordered_set<const TTreeNode*> selected(selection.begin(), selection.end());
  // Every ancestor counts, not just the direct parent: with "a" and "a/b/c" selected, "c" is
  // nested although "b" is not selected.
  auto nested = [&selected](const TTreeNode* Node) {
    for (const TTreeNode* n = Node->Parent(); n; n = n->Parent())
      if (selected.count(n)) return true;
    return false;
  };
  bool found = false;
  for (const TTreeNode* node : selection)
    if ((found = nested(node))) break;
  if (!found) return false;
  // On Yes the nested nodes are deselected and the topmost ones stay, whose subtrees include them.
  // The tests use the selection as first read, so deselecting one node doesn't alter the answer
  // for the next.
  if (E.Window().MessageBox(QStringLiteral("Selected nodes have to be in separate trees.\r\nWiden selection?"),
                            QStringLiteral("Confirm"), MB_YESNOCANCEL | MB_ICONQUESTION) == IDYES)
    for (auto it = selection.rbegin(); it != selection.rend(); ++it)
      if (nested(*it)) E.Window().DeselectTreeNode(*it);
  // True even after the selection was corrected, so the user has to start the command again.
  return true;
}

void TFileCommands::ApplyFinishedOperation(const TExtCopyMoveInfo* Op) {
  const bool left = Op->Position == ptLeft;
  // An empty source marks a deletion. Its Position names the source side, so the file that went is
  // on the other one.
  if (Op->SourceFile.isEmpty()) {
    E.ResultTree().RefreshNameToWin32FindData(!left, Op->TargetFile, QString(), apCopy, Op->TargetNode, nullptr);
    return;
  }
  // Source and target of a backup lie on the same side, so both calls get the same flag. The
  // second has the form used for a deletion, with an empty new name, and is for the original's
  // entry.
  if (Op->Purpose == apBackup) {
    E.ResultTree().RefreshNameToWin32FindData(left, Op->SourceFile, Op->TargetFile, apBackup, Op->SourceNode,
                                              Op->TargetNode);
    E.ResultTree().RefreshNameToWin32FindData(left, Op->SourceFile, QString(), apCopy, Op->SourceNode, nullptr);
    return;
  }
  // The source's entry takes the size and time held in the record before the refresh below runs.
  // If the entry is gone, this step is skipped.
  if (TClWin32FindData* entry = SourceEntry(*Op)) {
    entry->Win32FindData.setFileSize(Op->Size);
    entry->Win32FindData.ftLastWriteTime = Op->FileTime;
  }
  E.ResultTree().RefreshNameToWin32FindData(left, Op->SourceFile, Op->TargetFile, apCopy, Op->SourceNode,
                                            Op->TargetNode);
}

void TFileCommands::PrepareCopyOfAllFiles(const TCopyMoveRecords& CopyInfoList) {
  for (const auto& op : CopyInfoList) {
    // Deletions have no source and transfer nothing, so there is no copy to announce.
    if (op->SourceFile.isEmpty()) continue;
    const bool left = op->Position == ptLeft;
    // Each side is given the path that lies on it: for a copy from the left, the left gets
    // SourceFile and the right TargetFile, and the other way round from the right.
    E.Side(true).FileSpace[0]->PrepareCopyOfFile(left ? op->SourceFile : op->TargetFile, E.Side(true).Root, *op);
    E.Side(false).FileSpace[0]->PrepareCopyOfFile(left ? op->TargetFile : op->SourceFile, E.Side(false).Root, *op);
  }
}
