// The delete commands of the file list and its toolbars: the selected files of the shown pair
// deleted on one side or on both, through the sides' file spaces (a local side into the trash
// while that option is on), failures listed with a forced retry. A held Shift or Ctrl turns a
// toolbar click into a selection of rows.

#include "fileops/FileCommands.h"
#include "fileops/LocalPaths.h"
#include "fileops/RowSource.h"
#include "foundation/FailureCause.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "foundation/RowPromise.h"
#include "foundation/UrlPaths.h"

namespace {

using TDeleteCommand = TFileCommands::TDeleteCommand;

// The statuses a command deletes.
DirectoryStatus StatusesOf(TDeleteCommand Sender, bool ShowNormal) {
  // All bits set or none, so that ANDing with it below keeps the masked forms or drops them
  // without a second branch.
  const DirectoryStatus masked = ShowNormal ? ~DirectoryStatus(0) : 0;
  switch (Sender) {
    // The two toolbar buttons take the masked forms whatever ShowNormal says; the other commands
    // take them only through the masked value.
    case TDeleteCommand::TBDeleteLeft: return WithMaskedForms(dsLeftOnly);
    case TDeleteCommand::TBDeleteRight: return WithMaskedForms(dsRightOnly);
    case TDeleteCommand::Delete1: return dsOneSided | (MaskedForms(dsOneSided) & masked);
    case TDeleteCommand::DeleteLeft1:
    case TDeleteCommand::DeleteRight1: {
      return dsUnmaskedRowStatuses | (MaskedForms(dsUnmaskedRowStatuses) & masked);
    }
    case TDeleteCommand::DeleteBoth1: {
      const DirectoryStatus paired = dsLeftNewer | dsRightNewer | dsClean;
      // dsSomethingDifferent joins without masked forms of its own: only those of the paired
      // statuses depend on ShowNormal.
      return paired | dsSomethingDifferent | (MaskedForms(paired) & masked);
    }
  }
  return 0;
}

// The selection a toolbar click with Shift or Ctrl held makes instead (SelectFilesByStatus
// modes); smAddByStatus for none.
TSelectionMode SelectionModeOf(TDeleteCommand Sender, bool Shift, bool Ctrl) {
  // Delete1Click tests the returned mode as a condition, so "none" works only while smAddByStatus
  // is the enumerator with the value zero.
  if (Sender != TDeleteCommand::TBDeleteLeft && Sender != TDeleteCommand::TBDeleteRight) return smAddByStatus;
  const bool left = Sender == TDeleteCommand::TBDeleteLeft;
  // Ctrl is tested first and therefore wins when both keys are held.
  if (Ctrl) return left ? smOnlyDoubleLeft : smOnlyDoubleRight;
  if (Shift) return left ? smOnlyFoundElsewhereRight : smOnlyFoundElsewhereLeft;
  return smAddByStatus;
}

}  // namespace

// One run of a delete command, from planning to the rebuilt view.
class TDeleteCommandRun {
 public:
  // Members are initialised in the order of their declaration, and FStatuses and FBusy read E, so
  // E has to stay declared before them. The mask is computed once and holds for the whole run.
  TDeleteCommandRun(TFileCommands& Commands, TDeleteCommand Sender)
      : C(Commands),
        E(Commands.E),
        FSender(Sender),
        FStatuses(StatusesOf(Sender, E.ShowFlags().gbShowNormal)),
        FBusy(E.HoldTreeBusy()) {}
  // The form's entries were made from raw pointers to records that FRecords owns. A destructor's
  // body runs before the members are destroyed, so the entries go first, on every way out of Run.
  ~TDeleteCommandRun() { E.Dialogs().NotCopiedForm.Entries.clear(); }
  void Run();

 private:
  bool Plan();
  void PlanFile(const CompareData& Row, bool Left);
  bool Confirmed();
  void DeleteAll();
  void Finish();
  QString RootOf(bool Left) const { return E.Side(Left).Root; }
  bool HasProtection(bool Left) const {
    return SpaceHas(E.Side(Left).FileSpace[0].get(), &TFileSpaceAbilities::ReadOnlyProtection);
  }

  TFileCommands& C;
  TFileCommandHost& E;
  const TDeleteCommand FSender;
  const DirectoryStatus FStatuses;
  // Held from construction until the run object is destroyed, thus also across the dialogs and the
  // forced retry.
  const std::unique_ptr<TFileCommandHost::THold> FBusy;
  TTreeNode* FNode = nullptr;
  QString FPath;  // P
  // Runs parallel to the confirmation form's Items: record i belongs to item i. The records sit
  // behind pointers, so their addresses survive growth of the vector.
  TCopyMoveRecords FRecords;
  // Failures of the first pass only; they set the progress range of the forced retry.
  std::int64_t FFailures = 0;
};

void TDeleteCommandRun::Run() {
  FNode = E.ResultTree().TreeView1().Selected;
  if (!FNode || !FNode->Data) return;
  FPath = NodePath(FNode, u'/');
  C.PrepareNotCopiedForm(
      QStringLiteral("The following files are not deleted:"), QStringLiteral("&Force removal of checked files"),
      QStringLiteral("Remove the attributes associated with the target file(s) before deleting and try again"),
      QStringLiteral("Do &not remove"));
  // Plan fills the list that Confirmed shows, so it comes first, and a false result keeps the
  // dialogs from opening. Leaving here skips Finish too, so the view is not rebuilt.
  if (!Plan() || !Confirmed()) return;
  E.Window().SetCursor(TCursor::crHourGlass);
  // Counts records and not rows: three rows planned on both sides give a range of 6.
  C.SetProgressRange(std::int64_t(FRecords.size()));
  DeleteAll();
  Finish();
}

bool TDeleteCommandRun::Plan() {
  C.ResetConfirmationList(1);
  for (int i = E.ShownPair().ListView1().NextSelected(); i >= 0; i = E.ShownPair().ListView1().NextSelected(i)) {
    if (std::size_t(i) >= E.ShownPair().ListViewItems().size()) break;
    const CompareData& row = *E.ShownPair().ListViewItems()[std::size_t(i)];
    const unsigned status = unsigned(row.ImageIndex);
    if (!StatusInMask(status, FStatuses)) continue;
    // The row's status is looked at before the command: 1 or 11 plans the left file alone, 4 or 14
    // the right one alone. Only the remaining statuses let Sender choose the side, or both sides
    // in the last branch.
    if (status == 1 || status == 11) PlanFile(row, true);
    else if (status == 4 || status == 14) PlanFile(row, false);
    else if (FSender == TDeleteCommand::DeleteLeft1) PlanFile(row, true);
    else if (FSender == TDeleteCommand::DeleteRight1) PlanFile(row, false);
    else {
      PlanFile(row, true);
      PlanFile(row, false);
    }
  }
  TFileChangeConfirmationState& form = E.Dialogs().FileChangeConfirmationFormNew;
  // No selected row had a fitting status. The command then selects the rows it could delete and
  // stops, so nothing is deleted until it is invoked again.
  if (form.Items.empty()) {
    E.ShownPair().SelectFilesByStatus(FStatuses, smAddByStatus);
    return false;
  }
  form.ColumnCaptions = {form.Items.size() == 1 ? QStringLiteral("Delete the following file?")
                                                : QStringLiteral("Delete the following files?")};
  return true;
}

// Appends exactly one record and one form item per call, which is what keeps the two lists aligned
// by index.
void TDeleteCommandRun::PlanFile(const CompareData& Row, bool Left) {
  TExtCopyMoveInfo* info = FRecords.emplace_back(std::make_unique<TExtCopyMoveInfo>()).get();
  info->Status = std::uint8_t(Row.ImageIndex);
  info->TargetRoot = RootOf(Left);
  info->TargetFile = info->TargetRoot + FPath + u'/' + Row.Name;
  info->TargetNode = FNode;
  // DeleteAll derives the side to delete on from this field by reversing it: a left file is stored
  // as ptRight, and ptRight there yields left == true. Both places have to change together.
  info->Position = PositionOf(!Left);  // the other side
  info->Size = Row.Side(Left).Size;
  info->Listed.Target = ListedFromRow(Row.Side(Left));
  info->Purpose = apCopy;
  E.Dialogs().FileChangeConfirmationFormNew.Items.push_back({ToLocalPath(info->TargetFile), QString()});
}

// With the option off, neither question is asked, not even the one for both sides. With it on,
// DeleteBoth1 needs a Yes before the list of files is shown as well.
bool TDeleteCommandRun::Confirmed() {
  if (!E.Options().CurrentOptionsRecord->ShowConfirmationDialog) return true;
  if (FSender == TDeleteCommand::DeleteBoth1 &&
      E.Window().MessageBox(QStringLiteral("Are you REALLY sure that you want to delete on both sides?"),
                            QStringLiteral("Confirm"), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return false;
  return E.Window().ShowConfirmationForm() == mrOk;
}

void TDeleteCommandRun::DeleteAll() {
  // Every success drops an entry of the node's lists; the batch keeps that linear.
  const std::unique_ptr<TFileCommandHost::THold> removals = E.HoldEntryRemovals();
  const std::vector<TConfirmationItem>& items = E.Dialogs().FileChangeConfirmationFormNew.Items;
  for (std::size_t i = 0; i < items.size() && i < FRecords.size(); ++i) {
    // An item with an empty caption is passed over without touching its file; the index still
    // advances, so later items keep their records.
    if (items[i].Caption.isEmpty()) continue;
    TExtCopyMoveInfo& info = *FRecords[i];
    const bool left = info.Position == ptRight;
    const QString text = QStringLiteral("Deleting ") + items[i].Caption + QStringLiteral("...");
    E.Window().SetStatusText(text);
    E.Window().ShowProgressInTrayTip(text);
    E.Window().Log(text);
    E.StatusLine().StatusPanelText->Repaint();
    // Only a local file has attributes to clear.
    if (E.Options().CurrentOptionsRecord->IgnoreTargetAttributes && HasProtection(left))
      SetLocalAttributes(info.TargetFile, info.TargetRoot, 0);
    // Lives to the end of this iteration and so spans both the deletion and the refresh of the
    // tree's data.
    const TRowPromiseScope promise(info);
    info.bSucceeded = E.SideFiles().DeleteFileOnSide(info.TargetFile, left);
    if (info.bSucceeded) {
      E.ResultTree().RefreshNameToWin32FindData(left, info.TargetFile, QString(), apCopy, FNode, nullptr);
    } else {
      ++FFailures;
      // The cause is read directly after the failed deletion, before another call can replace it.
      C.AddNotCopiedEntry(&info, FailureCause());
    }
    E.Window().ShowMainProgress();
  }
  E.Window().SetMainProgress(0);
  // The retry needs at least one failure and an OK in the form. The removal hold above is still in
  // force during it.
  if (E.Dialogs().NotCopiedForm.Entries.empty() || E.Window().ShowNotCopiedForm() != mrOk) return;
  // The bar starts over for the retry: 10 records with 3 failures run first to 10, then to 3.
  C.SetProgressRange(FFailures);
  C.DoForcedOperations(false);
  E.Window().SetMainProgress(0);
}

void TDeleteCommandRun::Finish() {
  // The rows are rebuilt before the focus is set, since the focus has to land on a row of the new
  // list. This also runs when the retry was declined.
  E.ShownPair().RebuildFileList(true);
  C.FocusFirstRowWhenNoneSelected();
  C.CloseFileCommand();
}

void TFileCommands::Delete1Click(TDeleteCommand Sender) {
  // A nonzero mode means a modified toolbar click: rows are selected by the same statuses a
  // deletion would use, and no run is started.
  if (const TSelectionMode mode = SelectionModeOf(Sender, E.Window().ShiftKeyDown(), E.Window().ControlKeyDown())) {
    E.ShownPair().SelectFilesByStatus(StatusesOf(Sender, E.ShowFlags().gbShowNormal), mode);
    return;
  }
  // The temporary is destroyed at the end of this statement, which clears the failure entries and
  // releases the busy hold.
  TDeleteCommandRun(*this, Sender).Run();
}
