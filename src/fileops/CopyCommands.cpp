// The copy and move commands of the file list and its toolbars: copy or move the selected files
// of the shown pair to the other side, copy the newer (or older) version over the other one, and
// back up the older version into "Obsolete/<date>" on its own side ("Copy to").

#include "fileops/FileCommands.h"
#include "fileops/LocalPaths.h"
#include "fileops/RowSource.h"
#include "foundation/EntryMetadata.h"
#include "foundation/FailureCause.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "foundation/RowPromise.h"
#include "foundation/UrlPaths.h"

#include <QDate>
#include <algorithm>

namespace {

// Copy and Move may have to make the target folder first. Backup stays on the source's side and
// runs in two steps, a local copy and then its storing. Newer writes over the file on the other
// side.
enum class TKind { Copy, Move, Backup, Newer };

// Which row statuses a command takes, by the side the file is read from, and what it does with
// them. A 0 stands for a side the command reads nothing from.
struct TCommandRule {
  DirectoryStatus LeftSource;
  DirectoryStatus RightSource;
  TKind Kind;
};

// ShowNormal matters for three commands only: CopyToOtherDirectory1, CopytoLeft1 and CopytoRight1
// take masked rows just when it is set, while the others take them in either case. For a row whose
// right file is newer, CopyMoreRecent1 reads the right side, whereas CopyLessRecent1 and
// CopyToToday1 read the left, the older one.
TCommandRule RuleOf(TFileCommands::TCopyCommand Sender, bool ShowNormal) {
  using C = TFileCommands::TCopyCommand;
  const DirectoryStatus leftOnly = dsLeftOnly | (ShowNormal ? MaskedForms(dsLeftOnly) : 0);
  const DirectoryStatus rightOnly = dsRightOnly | (ShowNormal ? MaskedForms(dsRightOnly) : 0);
  const DirectoryStatus different = dsSomethingDifferent | (ShowNormal ? MaskedForms(dsSomethingDifferent) : 0);
  switch (Sender) {
    case C::TBCopyLeftToRight: return {WithMaskedForms(dsLeftOnly), 0, TKind::Copy};
    case C::TBCopyRightToLeft: return {0, WithMaskedForms(dsRightOnly), TKind::Copy};
    case C::CopyToOtherDirectory1: return {leftOnly, rightOnly, TKind::Copy};
    case C::MovefromLefttoRight1: return {WithMaskedForms(dsLeftOnly), 0, TKind::Move};
    case C::MovefromRighttoLeft1: return {0, WithMaskedForms(dsRightOnly), TKind::Move};
    case C::CopyToToday1: return {WithMaskedForms(dsRightNewer), WithMaskedForms(dsLeftNewer), TKind::Backup};
    case C::TBCopyNewerLeftToRight: return {WithMaskedForms(dsLeftNewer), 0, TKind::Newer};
    case C::TBCopyNewerRightToLeft: return {0, WithMaskedForms(dsRightNewer), TKind::Newer};
    case C::CopyMoreRecent1: return {WithMaskedForms(dsLeftNewer), WithMaskedForms(dsRightNewer), TKind::Newer};
    case C::CopyLessRecent1: return {WithMaskedForms(dsRightNewer), WithMaskedForms(dsLeftNewer), TKind::Newer};
    case C::CopytoLeft1: return {0, different, TKind::Newer};
    case C::CopytoRight1: return {different, 0, TKind::Newer};
  }
  return {0, 0, TKind::Copy};
}

}  // namespace

// One run of a copy or move command, from planning to the rebuilt view.
class TCopyCommandRun {
 public:
  // The hold on the tree is taken with the object and kept in FBusy, so it lasts through the
  // dialogs and is given up on each early return from Run as well.
  TCopyCommandRun(TFileCommands& Commands, const TCommandRule& Rule)
      : C(Commands), E(Commands.E), FRule(Rule), FBusy(E.HoldTreeBusy()) {}
  // Planning changes the shared form's caption, so it is set back here even when the user
  // declined. The failure list was handed addresses of records, and it is emptied before FRecords
  // is destroyed with the members.
  ~TCopyCommandRun() {
    E.Dialogs().FileChangeConfirmationFormNew.Caption = QStringLiteral("Confirm File Operations");
    E.Dialogs().NotCopiedForm.Entries.clear();
  }
  void Run();

 private:
  bool Plan();
  void PlanRow(const CompareData& Row, bool FromLeft);
  void PrepareFailureList();
  void DirectoryStep(bool Left);
  void CopyToFolders(bool Left);
  void Pass(bool Left);
  void Transfer(TExtCopyMoveInfo& Info);
  void StoreBackups(bool Left);
  void Failed(TExtCopyMoveInfo& Info, bool& PassEnded);
  void Finish();
  QString RootOf(bool Left) const { return E.Side(Left).Root; }
  TFileSpace* SpaceOf(bool Left) const { return E.Side(Left).FileSpace[0].get(); }
  bool SideHas(bool Left, bool TFileSpaceAbilities::*Ability) const { return SpaceHas(SpaceOf(Left), Ability); }

  TFileCommands& C;
  TFileCommandHost& E;
  const TCommandRule FRule;
  const std::unique_ptr<TFileCommandHost::THold> FBusy;
  // The selected folder of the tree; one node stands for the folder on both sides.
  TTreeNode* FNode = nullptr;
  // Put directly behind a side's Root to give the folder there; a file name needs a "/" in
  // between.
  QString FPath;  // P
  QString FDate;
  // Owns the records through pointers, so an address given to the failure list or to StoreBackups
  // stays good while the vector grows or is sorted.
  TCopyMoveRecords FRecords;
  // The progress range: a share for each planned file, plus one unit for each folder DirectoryStep
  // has to make.
  std::int64_t FTotal = 0;
  // The range for the forced retry, summed by Failed over the files that did not get through.
  std::int64_t FRetryTotal = 0;
  std::vector<TTreeNode*> FDirsToCreate[2];  // [0] right (left sources), [1] left (right sources)
  // Set when a planned row has one of the statuses for which the folder on the other side may be
  // missing; only then does DirectoryStep look for it.
  bool FOneSided[2] = {};                    // [0] left sources, [1] right sources
  bool FBackupRows[2] = {};
  // Set by CopyToFolders before the passes; Transfer gives it to backups that have no target node
  // yet.
  TTreeNode* FBackupNode = nullptr;
  bool FBusyEntered = false;
};

// The order matters: the plan sums the progress and asks the user, then the target folders are
// made, then the files are copied from left and from right. Finish runs only once the plan was
// accepted, so the returns before it leave the shown list as it was.
void TCopyCommandRun::Run() {
  FNode = E.ResultTree().TreeView1().Selected;
  if (!FNode || !FNode->Data) return;
  if (FNode->Data->NotListable()) {
    E.Window().SetStatusText(QStringLiteral("This folder could not be listed on both sides: nothing is copied"));
    return;
  }
  FPath = NodePath(FNode, u'/');
  FDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  // Newer prepares its failure list before planning; the other kinds do so in PrepareFailureList,
  // after the plan is accepted.
  if (FRule.Kind == TKind::Newer)
    C.PrepareNotCopiedForm(
        QStringLiteral("The following files are not copied:"), QStringLiteral("&Force copy of checked files"),
        QStringLiteral("Remove the attributes associated with the target file(s) before copying and try again"),
        QStringLiteral("Do &not copy"));
  if (!Plan()) return;
  E.Window().SetCursor(TCursor::crHourGlass);
  C.SetProgressRange(FTotal);
  if (FRule.Kind != TKind::Newer) PrepareFailureList();
  // Folders for both directions come before any file, as a file needs its folder and a backup
  // needs the node found here.
  for (const bool left : {true, false}) {
    const int side = left ? 0 : 1;
    if (FRule.Kind == TKind::Backup && FBackupRows[side]) CopyToFolders(left);
    else if (FRule.Kind != TKind::Newer && FOneSided[side]) DirectoryStep(left);
  }
  E.EnterBusyState(bsFileOperation);
  FBusyEntered = true;
  // Transfer finds a source again by its SourceBDIndex. Going from the highest index down, an
  // entry leaving the list shifts none that is still to come: of 3, 7 and 9, taking out 9 leaves 3
  // and 7 where they were.
  if (FRule.Kind == TKind::Move)
    std::stable_sort(FRecords.begin(), FRecords.end(), [](const auto& Item1, const auto& Item2) {
      return TFileCommands::CompareSourceIndexDesc(*Item1, *Item2);
    });
  Pass(true);
  Pass(false);
  Finish();
}

// Turns the selected rows into records and confirmation lines. False means that nothing is to be
// copied, because no row fitted or the user did not confirm.
bool TCopyCommandRun::Plan() {
  C.ResetConfirmationList(2);
  for (int i = E.ShownPair().ListView1().NextSelected(); i >= 0; i = E.ShownPair().ListView1().NextSelected(i)) {
    if (std::size_t(i) >= E.ShownPair().ListViewItems().size()) break;
    const CompareData& row = *E.ShownPair().ListViewItems()[std::size_t(i)];
    const unsigned status = unsigned(row.ImageIndex);
    // A row is planned once at most: the left mask is tried first, and a selected row that fits
    // neither is passed over without a message.
    if (StatusInMask(status, FRule.LeftSource)) PlanRow(row, true);
    else if (StatusInMask(status, FRule.RightSource)) PlanRow(row, false);
  }
  TFileChangeConfirmationState& form = E.Dialogs().FileChangeConfirmationFormNew;
  // With no fitting row, the statuses the command does take are passed on for selection, and the
  // run ends without a dialog.
  if (form.Items.empty()) {
    E.ShownPair().SelectFilesByStatus(FRule.LeftSource | FRule.RightSource, smAddByStatus);
    return false;
  }
  const bool one = form.Items.size() == 1;
  const bool move = FRule.Kind == TKind::Move;
  // Newer sets only the column captions here, since PlanRow has already put both roots into the
  // form's caption.
  if (FRule.Kind == TKind::Newer) {
    form.ColumnCaptions = {one ? QStringLiteral("Copy the following file...") : QStringLiteral("Copy the following files..."),
                           one ? QStringLiteral("Over this file?") : QStringLiteral("Over these files?")};
  } else {
    form.ColumnCaptions = {
        QStringLiteral("%1 the following %2...").arg(move ? QStringLiteral("Move") : QStringLiteral("Copy"),
                                                     one ? QStringLiteral("file") : QStringLiteral("files")),
        move ? QStringLiteral("To...") : (one ? QStringLiteral("As this file?") : QStringLiteral("As these files?"))};
    form.Caption = (move ? QStringLiteral("Move ") : QStringLiteral("Copy ")) + QStringLiteral("the file(s) below ?");
  }
  // With the option off, the plan counts as accepted and no form is shown.
  if (E.Options().CurrentOptionsRecord->ShowConfirmationDialog && E.Window().ShowConfirmationForm() != mrOk)
    return false;
  return true;
}

// Adds one record and the matching confirmation line, so the two lists have the same length and
// order. Values from the row come first and are replaced below by what a fresh read of the source
// gives.
void TCopyCommandRun::PlanRow(const CompareData& Row, bool FromLeft) {
  TExtCopyMoveInfo* info = FRecords.emplace_back(std::make_unique<TExtCopyMoveInfo>()).get();
  info->Status = std::uint8_t(Row.ImageIndex);
  info->Position = PositionOf(FromLeft);
  TakeSourceFromRow(Row.Side(FromLeft), *info);
  info->Listed.Source = ListedFromRow(Row.Side(FromLeft));
  info->SourceRoot = RootOf(FromLeft);
  info->SourceFile = info->SourceRoot + FPath + u'/' + Row.Name;
  info->SourceNode = FNode;
  const std::size_t side = SideIndex(FromLeft);
  if (FRule.Kind == TKind::Backup) {
    info->Purpose = apBackup;
    // A backup never leaves its side: "/x/f.txt" goes to "/x/Obsolete/", the day's date and
    // "f.txt" below the same root.
    info->TargetRoot = info->SourceRoot;
    info->TargetFile = info->SourceRoot + FPath + QStringLiteral("/Obsolete/") + FDate + u'/' + Row.Name;
    // The row shows nothing about the dated folder, so the target is listed as absent instead of
    // being taken from the other side's file.
    info->Listed.Target = {TListedFile::TKind::Absent};
    FBackupRows[side] = true;
  } else {
    info->Purpose = FRule.Kind == TKind::Move ? apMove : apCopy;
    info->TargetRoot = RootOf(!FromLeft);
    info->TargetFile = info->TargetRoot + FPath + u'/' + Row.Name;
    info->TargetNode = FNode;
    info->Listed.Target = ListedFromRow(Row.Side(!FromLeft));
    const unsigned status = unsigned(Row.ImageIndex);
    if (status == 1 || status == 11 || status == 4 || status == 14) FOneSided[side] = true;
  }
  if (FRule.Kind == TKind::Newer) {
    info->TargetBDIndex = Row.Side(!FromLeft).BDIndex;
    // The target is expected to exist here, as the command is meant to replace it.
    info->bCopyFailIfExists = false;
    E.Dialogs().FileChangeConfirmationFormNew.Caption =
        QStringLiteral("Copy from \"") + TFileCommands::NormalizeLocalPath(RootOf(FromLeft)) +
        QStringLiteral("\" to \"") + TFileCommands::NormalizeLocalPath(RootOf(!FromLeft)) + QStringLiteral("\" ?");
  }
  // The source as it is now, not as the scan saw it.
  TSortStringList* list = FNode->Data->Side(FromLeft).Files.List();
  // The fresh data goes into the folder's own list entry and from there into the record, so both
  // agree even if the user then declines. An index outside the list keeps the row's values.
  if (list && info->SourceBDIndex >= 0 && info->SourceBDIndex < list->Count()) {
    auto* entry = static_cast<TClWin32FindData*>(list->Objects(info->SourceBDIndex));
    E.SideFiles().ReadSingleFileFindData(SpaceOf(FromLeft), info->SourceFile, info->SourceRoot, entry->Win32FindData,
                                         entry->FMD5, false);
    info->FileTime = entry->Win32FindData.ftLastWriteTime;
    info->Size = entry->Win32FindData.fileSize();
    info->Attr = entry->Win32FindData.dwFileAttributes;
  }
  // The added 1 lets an empty file move the progress too. A file of 1000 bytes counts 1001 on the
  // local route and 2002 otherwise; an empty one counts 1 or 2.
  FTotal += (E.Side(FromLeft).Rules.LocalCopyRoute ? 1 : 2) * (info->Size + 1);
  E.Dialogs().FileChangeConfirmationFormNew.Items.push_back(
      {ToLocalPath(info->SourceFile), ToLocalPath(info->TargetFile)});
}

void TCopyCommandRun::PrepareFailureList() {
  const bool move = FRule.Kind == TKind::Move;
  const QString done = move ? QStringLiteral("moved") : QStringLiteral("copied");
  const QString verb = move ? QStringLiteral("move") : QStringLiteral("copy");
  const QString doing = move ? QStringLiteral("moving") : QStringLiteral("copying");
  C.PrepareNotCopiedForm(QStringLiteral("The following files are not ") + done + u':',
                         QStringLiteral("&Force ") + verb + QStringLiteral(" of checked files"),
                         QStringLiteral("Remove the attributes associated with the target file(s) before ") + doing +
                             QStringLiteral(" and try again"),
                         QStringLiteral("Do &not ") + verb);
}

// Makes sure of "Obsolete" and the dated folder in it, in this order: the second lies in the
// first, and its node is looked for below the one just found.
void TCopyCommandRun::CopyToFolders(bool Left) {
  TFileSpace* space = SpaceOf(Left);
  const QString root = RootOf(Left);
  const QString f1 = root + FPath + QStringLiteral("/Obsolete");
  const bool obsoletePasses = E.DirectoryPassesFilters(QStringLiteral("Obsolete"));
  // The node is looked up only if the folder exists and the filters let it through. The other
  // branch queues a node just for a name that passes, so a filtered folder is used without being
  // shown.
  if (space->DirectoryExists(f1, root) && obsoletePasses) {
    FBackupNode =
        FindNodeByPath(E.ResultTree().TreeView1().Items, QStringLiteral("/Obsolete"), PairsSanitizedNames(E), FNode);
  } else {
    E.Window().Log(QStringLiteral("Creating ") + f1 + QStringLiteral(" relative to ") + root);
    space->CreateEmptyDirectory(f1, root);
    if (obsoletePasses) FBackupNode = C.QueueDirAdded(f1, Left, FNode);
  }
  const QString f2 = f1 + u'/' + FDate;
  if (space->DirectoryExists(f2, root) && obsoletePasses) {
    FBackupNode = FindNodeByPath(E.ResultTree().TreeView1().Items, u'/' + FDate, PairsSanitizedNames(E), FBackupNode);
  } else {
    E.Window().Log(QStringLiteral("Creating ") + f2 + QStringLiteral(" relative to ") + root);
    space->CreateEmptyDirectory(f2, root);
    if (E.DirectoryPassesFilters(FDate)) FBackupNode = C.QueueDirAdded(f2, Left, FBackupNode);
  }
}

// Finds which folders the target side lacks and has them made before the files arrive.
void TCopyCommandRun::DirectoryStep(bool Left) {
  const bool targetLeft = !Left;
  TFileSpace* space = SpaceOf(targetLeft);
  const QString root = RootOf(targetLeft);
  const QString dir = root + FPath;
  if (space->DirectoryExists(dir, root)) return;
  E.Window().Log(dir + QStringLiteral(" needs to be created"));
  std::vector<TTreeNode*>& list = FDirsToCreate[SideIndex(Left)];
  // Climbs from the selected folder to the first one that exists, putting each node in front, so
  // that parents come before children. For "/a/b/c" with only "/a" there, the list becomes b, c.
  for (TTreeNode* n = FNode; n && !space->DirectoryExists(root + NodePath(n, u'/'), root); n = n->Parent())
    list.insert(list.begin(), n);
  FTotal += std::int64_t(list.size());
  C.SetProgressRange(FTotal);
  // The list is kept for a second call, with true, in Finish: files written into a folder change
  // its time, so the times have to wait for them.
  C.CreateDirectoriesOrSetTimes(list, PositionOf(targetLeft), false);
}

// Handles the records read from one side. All files are announced to their file spaces before the
// first is transferred, and a failure ends the pass only if it came from an interruption.
void TCopyCommandRun::Pass(bool Left) {
  const TPositionType position = PositionOf(Left);
  for (const auto& info : FRecords) {
    if (info->Position != position) continue;
    SpaceOf(Left)->PrepareCopyOfFile(info->SourceFile, info->SourceRoot, *info);
    // A backup's target is left out here; StoreBackups announces the local copies to the same
    // space later.
    if (info->Purpose != apBackup) SpaceOf(!Left)->PrepareCopyOfFile(info->TargetFile, info->TargetRoot, *info);
  }
  bool ended = false;
  for (const auto& info : FRecords) {
    if (ended) break;
    if (info->Position != position || info->SourceFile.isEmpty() || info->TargetFile.isEmpty()) continue;
    const QString text = (FRule.Kind == TKind::Move ? QStringLiteral("Moving ") : QStringLiteral("Copying ")) +
                         ToLocalPath(info->SourceFile) + QStringLiteral("...");
    E.Window().SetStatusText(text);
    E.Window().ShowProgressInTrayTip(text);
    E.Window().Log(text);
    E.StatusLine().StatusPanelText->Repaint();
    const bool targetLeft = info->Purpose == apBackup ? Left : !Left;
    // Attributes that protect an existing target would block the overwriting, so they are cleared
    // first if the option asks for it. A backup is written under a new path and needs none of
    // this.
    if (E.Options().CurrentOptionsRecord->IgnoreTargetAttributes &&
        SideHas(targetLeft, &TFileSpaceAbilities::ReadOnlyProtection) && info->Purpose != apBackup)
      SetLocalAttributes(info->TargetFile, info->TargetRoot, 0);
    // Without this, a file that fails without noting a cause would be listed with the cause of an
    // earlier one.
    ClearFailureCause();
    // Lives until the end of this turn of the loop, so what the row showed applies to this one
    // file's transfer.
    const TRowPromiseScope promise(*info);
    Transfer(*info);
    if (info->bSucceeded) continue;
    Failed(*info, ended);
  }
  // Storing starts after every source of the side was tried, and not at all when the pass was
  // interrupted.
  if (FRule.Kind == TKind::Backup && !ended) StoreBackups(Left);
  E.Window().ShowMainProgress();
}

// Carries out one record and leaves the outcome in bSucceeded, which Pass reads. For a backup this
// is the first half only: a local copy is fetched and its place kept in the record for
// StoreBackups.
void TCopyCommandRun::Transfer(TExtCopyMoveInfo& Info) {
  const bool left = Info.Position == ptLeft;
  if (Info.Purpose == apBackup) {
    QString localName;
    QString localRoot;
    Info.bSucceeded =
        SpaceOf(left)->GetLocalCopyOfFile(Info.SourceFile, Info.SourceRoot, Info, localName, localRoot, true);
    if (Info.bSucceeded) {
      if (!Info.TargetNode) Info.TargetNode = FBackupNode;
      Info.IntermediateFile = localName;
      Info.IntermediateRoot = localRoot;
    }
    return;
  }
  const bool targetLeft = !left;
  QSet<QString> plain;
  // A target whose path runs through a link is left alone, as the file would land somewhere other
  // than the path says. The set is new for each call, so no folder is taken as plain from an
  // earlier check.
  if (SideHas(targetLeft, &TFileSpaceAbilities::SymbolicLinks) && LocalPathRunsThroughLink(Info.TargetFile, Info.TargetRoot, plain)) return;
  Info.Attr &= CopiedAttributeMask;
  Info.bSucceeded = E.SideFiles().CopyFileAcrossSpaces(Info.SourceFile, Info.TargetFile, Info.bCopyFailIfExists, left,
                                                       Info, Info.Purpose == apMove, false);
  if (!Info.bSucceeded) return;
  E.Window().Log(QStringLiteral("Before Refresh(NameToWin32FindData)()"));
  TSortStringList* list = FNode->Data->Side(left).Files.List();
  if (list && Info.SourceBDIndex >= 0 && Info.SourceBDIndex < list->Count()) {
    auto* entry = static_cast<TClWin32FindData*>(list->Objects(Info.SourceBDIndex));
    // Size and time are put back into the list entry from the record before the refresh below, so
    // that it works with the values the copy ended with.
    entry->Win32FindData.setFileSize(Info.Size);
    entry->Win32FindData.ftLastWriteTime = Info.FileTime;
  }
  E.ResultTree().RefreshNameToWin32FindData(left, Info.SourceFile, Info.TargetFile, Info.Purpose, FNode, FNode);
  // A move changes the source side as well, hence a second refresh for the source path alone, with
  // no target name.
  if (Info.Purpose == apMove)
    E.ResultTree().RefreshNameToWin32FindData(left, Info.SourceFile, QString(), apCopy, FNode, FNode);
}

// Tells an interruption from a real failure. The first ends the pass without an entry in the list;
// the second is listed with its cause, and the pass goes on to the next file.
void TCopyCommandRun::Failed(TExtCopyMoveInfo& Info, bool& PassEnded) {
  if (E.gBusyState() == bsInterrupting) {
    // An interrupted copy over an existing file may have changed it: read it again.
    if (FRule.Kind == TKind::Newer)
      E.ResultTree().RefreshNameToWin32FindData(Info.Position != ptLeft, Info.TargetFile, QString(), Info.Purpose,
                                                Info.TargetNode, nullptr);
    PassEnded = true;
    return;
  }
  C.AddNotCopiedEntry(&Info, FailureCause());
  const bool local = E.Side(Info.Position == ptLeft).Rules.LocalCopyRoute;
  // Uses the weights of the first run, except that Newer counts double on the local route too:
  // 1000 bytes give 2002 there, against 1001 for a plain copy.
  FRetryTotal += (FRule.Kind == TKind::Newer ? 2 : (local ? 1 : 2)) * (Info.Size + 1);
}

// The second half of a backup: writes the local copies fetched by Transfer into the dated folder.
// Records without such a copy have failed already and are not reported twice.
void TCopyCommandRun::StoreBackups(bool Left) {
  const TPositionType position = PositionOf(Left);
  std::vector<TExtCopyMoveInfo*> stored;
  for (const auto& info : FRecords)
    if (info->Position == position && info->bSucceeded && !info->IntermediateFile.isEmpty())
      stored.push_back(info.get());
  for (const TExtCopyMoveInfo* info : stored)
    SpaceOf(Left)->PrepareCopyOfFile(info->IntermediateFile, info->IntermediateRoot, *info);
  const bool filtersPass = E.DirectoryPassesFilters(QStringLiteral("Obsolete")) && E.DirectoryPassesFilters(FDate);
  for (TExtCopyMoveInfo* info : stored) {
    QSet<QString> plain;
    ClearFailureCause();
    const TRowPromiseScope promise(*info);
    // From here bSucceeded tells about the storing and no longer about the fetching. The link
    // check stands first, so that nothing is written when it finds one.
    info->bSucceeded = !(SideHas(Left, &TFileSpaceAbilities::SymbolicLinks) && LocalPathRunsThroughLink(info->TargetFile, info->TargetRoot, plain)) &&
                       SpaceOf(Left)->AddLocalFileToFileSpace(info->IntermediateFile, info->IntermediateRoot,
                                                             info->TargetFile, info->TargetRoot, *info, true);
    if (info->bSucceeded) {
      // The tree gets the new file only if both folder names pass the filters; otherwise the
      // backup exists on disk without being shown.
      if (filtersPass)
        E.ResultTree().RefreshNameToWin32FindData(Left, info->SourceFile, info->TargetFile, apBackup, FNode,
                                                  info->TargetNode);
      continue;
    }
    bool ended = false;
    Failed(*info, ended);
    // After an interruption the copies left over are not stored.
    if (ended) return;
  }
}

// Offers the failed files for a forced retry, then finishes the folders and the view. It also
// leaves the busy state that Run entered, so nothing between the two may return early.
void TCopyCommandRun::Finish() {
  E.Window().SetMainProgress(0);
  if (!E.Dialogs().NotCopiedForm.Entries.empty()) {
    if (E.Window().ShowNotCopiedForm() == mrOk) {
      C.SetProgressRange(FRetryTotal);
      C.DoForcedOperations(false);
      E.Window().SetMainProgress(0);
    }
  }
  // Comes after the retry, which may still write into these folders. List 0 belongs to left
  // sources, so its folders are on the right.
  if (!FDirsToCreate[0].empty()) C.CreateDirectoriesOrSetTimes(FDirsToCreate[0], ptRight, true);
  if (!FDirsToCreate[1].empty()) C.CreateDirectoriesOrSetTimes(FDirsToCreate[1], ptLeft, true);
  // Stands after the last write of the command, folder times included, so that the flush covers
  // them all.
  E.SideFiles().FlushWrittenFileSystems();
  if (FRule.Kind == TKind::Backup && FBackupNode) E.ResultTree().RefreshSubtree(FBackupNode, 5);
  E.ShownPair().RebuildFileList(true);
  E.LeaveBusyState();
  C.CloseFileCommand();
}

// With Shift held, the two toolbar copy buttons only change the selection, using the same masks as
// the copy would, and nothing is copied.
void TFileCommands::CopyToOtherDirectory1Click(TCopyCommand Sender) {
  const TCommandRule rule = RuleOf(Sender, E.ShowFlags().gbShowNormal);
  if (E.Window().ShiftKeyDown() &&
      (Sender == TCopyCommand::TBCopyLeftToRight || Sender == TCopyCommand::TBCopyRightToLeft)) {
    E.ShownPair().SelectFilesByStatus(rule.LeftSource | rule.RightSource, Sender == TCopyCommand::TBCopyLeftToRight
                                                                              ? smDeselectFoundElsewhereRight
                                                                              : smDeselectFoundElsewhereLeft);
    return;
  }
  // The run is a temporary that ends with this statement, so its destructor tidies the shared
  // forms before the handler returns.
  TCopyCommandRun(*this, rule).Run();
}

// The same run as above, but Shift has no special meaning here.
void TFileCommands::CopyMoreRecent1Click(TCopyCommand Sender) {
  TCopyCommandRun(*this, RuleOf(Sender, E.ShowFlags().gbShowNormal)).Run();
}
