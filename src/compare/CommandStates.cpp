// The Timer1 work: rows counted per status (selected and not), the status bar's counts, the
// toolbar buttons with their hints, the file list's pop-up commands and the Revkeep lines. The
// rules are applied in a fixed order: some read what an earlier rule (or the previous run) left.

#include "compare/SelectionCommandStates.h"
#include "compare/SidePaths.h"
#include "foundation/Exceptions.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NameFilters.h"
#include "foundation/NodePaths.h"

#include <QDate>

namespace {

const QString RevkeepMasks = QStringLiteral("*.c;*.cpp;*.inc;*.prg;*.pas;*.dpr;*.h");

QString Count(int N) { return QString::number(N); }

}  // namespace

// Each row goes into one of two tallies, selected or not, at the index of its status. SelCount is
// asked of the list itself, so it also counts a selected row whose status the loop skipped.
TListStatusCounts TSelectionCommandStates::CountListRows() const {
  TListStatusCounts counts;
  // The list's own count and the row vector can differ in size; the smaller one keeps the index
  // valid for both.
  const int rows = std::min(ListView1.ItemCount(), int(Result.ListViewItems.size()));
  for (int i = 0; i < rows; ++i) {
    const TCompareStatus status = Result.ListViewItems[std::size_t(i)]->ImageIndex;
    if (status < 0 || status >= TCompareStatus(counts.Sel.size())) continue;
    ++(ListView1.Selected(i) ? counts.Sel : counts.Rest)[std::size_t(status)];
  }
  counts.SelCount = ListView1.SelCount();
  return counts;
}

// One run goes from the counts to the status bar, the toolbar, the pop-up commands, the Revkeep
// boxes and the Select submenu. The index is the row's status: 1 left only, 2 left newer, 3 right
// newer, 4 right only, 5 same, 6 different; 11 to 16 are the same statuses for masked rows. Later
// rules read flags that earlier ones wrote, so moving a block can change the result.
void TSelectionCommandStates::UpdateStatusBar() {
  TListStatusCounts counts = CountListRows();
  // While identical rows are not shown, the list has no rows to count for them, so the totals kept
  // in Result stand in. They go to the unselected side, so a selection's own counts are not
  // affected.
  if (!Show.gbShowNormal) {
    counts.Rest[5] += Result.giSameCount;
    counts.Rest[15] += Result.giMaskedCount;
  }
  const auto& rest = counts.Rest;
  const auto& raw = counts.Sel;  // each selected row by its own status
  const bool sel = counts.SelCount > 0;
  // Adds a status and its masked partner, from the selection if there is one and otherwise from
  // the unselected rows. With two selected rows of status 1 and one of status 11, pick(1, 11)
  // gives 3 whatever the other rows are.
  const auto pick = [&](int A, int B) { return sel ? raw[A] + raw[B] : rest[A] + rest[B]; };

  // Status bar.
  QString text = Result.giLeftOnlyCount > 0 ? QStringLiteral("Left Only (Hidden): ") + Count(Result.giLeftOnlyCount)
                                            : QStringLiteral("Left Only: ") + Count(pick(1, 11));
  text += Result.giLeftNewerCount > 0 ? QStringLiteral(", Left Newer (Hidden): ") + Count(Result.giLeftNewerCount)
                                      : QStringLiteral(", Left Newer: ") + Count(pick(2, 12));
  StatusBar1.Panels[1].Text = text;
  text = QStringLiteral("Same/Filtered: ") + Count(pick(5, 15));
  if (const int d = pick(6, 16); d > 0) text += QStringLiteral(" (Diff: ") + Count(d) + u')';
  StatusBar1.Panels[2].Text = text;
  text = Result.giRightOnlyCount > 0 ? QStringLiteral("Right Only (Hidden): ") + Count(Result.giRightOnlyCount)
                                     : QStringLiteral("Right Only: ") + Count(pick(4, 14));
  text += Result.giRightNewerCount > 0 ? QStringLiteral(", Right Newer (Hidden) ") + Count(Result.giRightNewerCount)
                                       : QStringLiteral(", Right Newer ") + Count(pick(3, 13));
  StatusBar1.Panels[3].Text = text;

  // Toolbar flags and hints: the copy, delete and show flags are only ever set here.
  const QString leftDir = SidePath(Side(true).TypedRoot, NodePath(Result.TreeView1.Selected, u'/'));
  const QString rightDir = SidePath(Side(false).TypedRoot, NodePath(Result.TreeView1.Selected, u'/'));
  Commands[TCommand::TBShowNormal].Enabled = true;
  // The number of hidden rows is part of the sum: with no such row in the list but giLeftOnlyCount
  // at 4, the filter button is still enabled. Masked rows (11 to 14) do not count for the show
  // buttons, though they do for the copy and delete buttons below.
  if (raw[1] + Result.giLeftOnlyCount + rest[1] > 0) Commands[TCommand::TBShowLeftOnly].Enabled = true;
  if (raw[2] + Result.giLeftNewerCount + rest[2] > 0) Commands[TCommand::TBShowLeftNewer].Enabled = true;
  if (raw[4] + Result.giRightOnlyCount + rest[4] > 0) Commands[TCommand::TBShowRightOnly].Enabled = true;
  if (raw[3] + Result.giRightNewerCount + rest[3] > 0) Commands[TCommand::TBShowRightNewer].Enabled = true;
  // Starts from empty hints, so a hint whose condition no longer holds does not keep the folder
  // names of an earlier run.
  ToolButtonHints = TToolButtonHints();
  const bool anyNode = Result.TreeView1.Items.GetFirstNode() != nullptr;
  Commands[TCommand::TBExploreLeft].Enabled = anyNode;
  Commands[TCommand::TBExploreRight].Enabled = anyNode;
  if (raw[2] + raw[12] + rest[2] + rest[12] > 0) {
    Commands[TCommand::TBCopyNewerLeftToRight].Enabled = true;
    ToolButtonHints.TBCopyNewerLeftToRight = QStringLiteral("Copy more recent files from ") + leftDir + QStringLiteral(" to ") + rightDir;
  }
  if (raw[1] + raw[11] + rest[1] + rest[11] > 0) {
    Commands[TCommand::TBCopyLeftToRight].Enabled = true;
    ToolButtonHints.TBCopyLeftToRight = QStringLiteral("Copy new files from ") + leftDir + QStringLiteral(" to ") + rightDir;
    Commands[TCommand::TBDeleteLeft].Enabled = true;
    ToolButtonHints.TBDeleteLeft = QStringLiteral("Delete files only in ") + leftDir;
  }
  if (raw[4] + raw[14] + rest[4] + rest[14] > 0) {
    Commands[TCommand::TBCopyRightToLeft].Enabled = true;
    ToolButtonHints.TBCopyRightToLeft = QStringLiteral("Copy new files from ") + rightDir + QStringLiteral(" to ") + leftDir;
    Commands[TCommand::TBDeleteRight].Enabled = true;
    ToolButtonHints.TBDeleteRight = QStringLiteral("Delete files only in ") + rightDir;
  }
  if (raw[3] + raw[13] + rest[3] + rest[13] > 0) {
    Commands[TCommand::TBCopyNewerRightToLeft].Enabled = true;
    ToolButtonHints.TBCopyNewerRightToLeft = QStringLiteral("Copy more recent files from ") + rightDir + QStringLiteral(" to ") + leftDir;
  }

  // From here on masked selections count with their unmasked status while identical rows show.
  std::array<int, 17> s = raw;
  // With raw[2] at 1 and raw[12] at 2, s[2] becomes 3. The masked entries of s stay as they were,
  // and rest is not folded, so the rules below see unselected masked rows only where they name 11
  // to 16.
  if (Show.gbShowNormal)
    for (int k = 1; k <= 6; ++k) s[std::size_t(k)] += raw[std::size_t(k + 10)];

  // The explore buttons also need their command: as the previous run left the list's item.
  TFileListPopupState& m = PopupMenu1;
  const TTreePopupState& t = PopupMenu2;
  Commands[TCommand::TBExploreLeft].Enabled =
      Commands[TCommand::TBExploreLeft].Enabled && (m.ListViewExploreLeft1.Enabled || t.TreeViewExploreLeft.Enabled);
  Commands[TCommand::TBExploreRight].Enabled =
      Commands[TCommand::TBExploreRight].Enabled && (m.ListViewExploreRight1.Enabled || t.TreeViewExploreRight.Enabled);
  FWindow.ShowToolbarButtons();

  // The file list's pop-up commands.
  const bool oneSided = s[1] + rest[1] > 0 || s[4] + rest[4] > 0;
  // These three look at selected and unselected rows together and tell whether the list has such
  // rows; the sel... flags below look at the selection only.
  const bool newer = s[2] + rest[2] > 0 || s[3] + rest[3] > 0;
  const bool twoSided = newer || s[5] + rest[5] > 0 || s[6] + rest[6] > 0;
  const bool selOne = s[1] > 0 || s[4] > 0;
  const bool selNewer = s[2] > 0 || s[3] > 0;
  const bool selTwo = selNewer || s[5] > 0 || s[6] > 0;
  const bool hasTool = !Programs.gsRevkeepProg.isEmpty();

  // Without a selection the rows in the list decide. With one, a single selected row that exists
  // on both sides rules the command out: s[1] at 2 and s[5] at 1 disables it.
  m.CopyToOtherDirectory1.Enabled = oneSided && !(sel && selTwo);
  const bool copyRecent = newer && !(sel && (s[5] > 0 || selOne || s[6] > 0));
  m.CopyMoreRecent1.Enabled = copyRecent;
  m.CopyLessRecent1.Enabled = copyRecent;
  m.CopyToToday1.Enabled = copyRecent;
  m.CopyToToday1.Visible = copyRecent;
  // Now() counts days from 30 December 1899 and the cast drops the time of day: 2.75 becomes 2,
  // which gives 1900-01-01.
  m.CopyToToday1.Caption = QStringLiteral("Copy olde&st to ./Obsolete/") +
                           QDate(1899, 12, 30).addDays(qint64(Now())).toString(QStringLiteral("yyyy-MM-dd"));
  m.AddToRevkeep1.Visible = hasTool && copyRecent;
  m.AddToRevkeep1.Enabled = hasTool && copyRecent;
  const bool twoSidedSelection = selTwo && !selOne;
  m.Windiff1.Enabled = twoSidedSelection;
  for (TMenuItemState* item : {&m.EditLeftFile1, &m.EditRightFile1, &m.OpenLeftFile1, &m.OpenRightFile1}) {
    item->Visible = twoSidedSelection;
    item->Enabled = twoSidedSelection;
  }
  m.DeleteBoth1.Enabled = twoSidedSelection;
  // A selected row that is only on the right has no left file, so one such row disables this
  // command whatever else is selected. DeleteRight1 mirrors the rule.
  m.DeleteLeft1.Enabled = (twoSided || s[1] + rest[1] > 0) && s[4] == 0;
  m.DeleteLeft1.Visible = m.DeleteLeft1.Enabled;
  m.DeleteRight1.Enabled = (twoSided || s[4] + rest[4] > 0) && s[1] == 0;
  m.DeleteRight1.Visible = m.DeleteRight1.Enabled;
  const bool oneSidedSelection = selOne && !selTwo;
  m.Edit1.Enabled = oneSidedSelection;
  m.Delete1.Enabled = oneSidedSelection;
  m.Delete1.Visible = oneSidedSelection;
  m.Open1.Enabled = oneSidedSelection;
  // Adds to the values set from copyRecent above, so it has to stay after them: either a newer
  // file to copy or a purely one-sided selection makes the command available.
  m.AddToRevkeep1.Visible = m.AddToRevkeep1.Visible || (hasTool && oneSidedSelection);
  m.AddToRevkeep1.Enabled = m.AddToRevkeep1.Enabled || (hasTool && oneSidedSelection);
  // Reads raw instead of s, so masked rows are tested by their own status even while identical
  // rows are hidden. Left-only and right-only rows selected together enable both move commands.
  const bool onlyOneSidedSelected = sel && raw[2] + raw[3] + raw[5] + raw[6] + raw[12] + raw[13] + raw[15] + raw[16] == 0;
  m.MovefromLefttoRight1.Enabled = onlyOneSidedSelected && (raw[1] > 0 || raw[11] > 0);
  m.MovefromRighttoLeft1.Enabled = onlyOneSidedSelected && (raw[4] > 0 || raw[14] > 0);
  // "&Delete" covers the one side that is selected.
  if (m.Delete1.Enabled && m.DeleteLeft1.Enabled != m.DeleteRight1.Enabled) {
    m.DeleteLeft1.Visible = false;
    m.DeleteRight1.Visible = false;
  }
  m.Rename1.Enabled = (s[1] == 1 || s[4] == 1 || s[5] == 1 || s[15] == 1) && !(sel && (selNewer || s[6] > 0));
  m.Prefix1.Enabled = s[1] >= 1 || (s[4] >= 1 && !(sel && (selNewer || s[6] > 0)));
  // Written after the toolbar rule has read it, so a change made here reaches TBExploreLeft's
  // state on the next run.
  m.ListViewExploreLeft1.Enabled =
      t.TreeViewExploreLeft.Enabled && (s[1] == 1 || s[2] == 1 || s[3] == 1 || s[5] == 1 || s[6] == 1);
  ToolButtonHints.TBExploreLeft = leftDir;
  m.ListViewExploreRight1.Enabled =
      t.TreeViewExploreRight.Enabled && (s[4] == 1 || s[3] == 1 || s[2] == 1 || s[5] == 1 || s[6] == 1);
  m.ListViewExploreBoth1.Enabled = m.ListViewExploreLeft1.Enabled && m.ListViewExploreRight1.Enabled;
  ToolButtonHints.TBExploreRight = rightDir;
  // Failures come back as text, so the remaining rules still run and the message box opens after
  // the window has been told of the new states.
  const QString revkeepFailure = UpdateRevkeepLines(s, hasTool, leftDir, rightDir);
  const bool copyDifferent = s[6] + rest[6] > 0 && !(sel && (s[5] > 0 || selOne || selNewer));
  for (TMenuItemState* item : {&m.CopytoRight1, &m.CopytoLeft1}) {
    item->Visible = copyDifferent;
    item->Enabled = copyDifferent;
  }

  // The Select submenu: statuses the list has unselected rows of, and whose show filter is on.
  if (Show.gbShowNormal) {
    m.SelectLeftOnly1.Enabled = rest[1] + rest[11] > 0;
    m.SelectLeftNewer1.Enabled = rest[2] + rest[12] > 0;
    m.SelectIdentical1.Enabled = rest[5] + rest[15] > 0;
    m.SelectRightOnly1.Enabled = rest[4] + rest[14] > 0;
    m.SelectRightNewer1.Enabled = rest[3] + rest[13] > 0;
  } else {
    m.SelectLeftOnly1.Enabled = rest[1] > 0;
    m.SelectLeftNewer1.Enabled = rest[2] > 0;
    m.SelectIdentical1.Enabled = false;
    m.SelectRightOnly1.Enabled = rest[4] > 0;
    m.SelectRightNewer1.Enabled = rest[3] > 0;
  }
  // These tests can only turn items off, so they must follow both branches above, which assign the
  // items afresh.
  if (!Show.gbShowLeftOnly) m.SelectLeftOnly1.Enabled = false;
  if (!Show.gbShowLeftNewer) m.SelectLeftNewer1.Enabled = false;
  if (!Show.gbShowRightNewer) m.SelectRightNewer1.Enabled = false;
  if (!Show.gbShowRightOnly) m.SelectRightOnly1.Enabled = false;
  m.SelectAll1.Enabled = true;
  FWindow.ShowStatusBarPanels();
  FHooks.ListCommandsChanged();
  if (!revkeepFailure.isEmpty()) FWindow.MessageBox(revkeepFailure, QStringLiteral("Forvik"), MB_OK | MB_ICONERROR);
}

// The last history line of the first selected row's file on each side, looked up once per row.
// A tool that cannot be asked leaves its box empty; the first failure's text comes back, to be
// shown once the refresh is done.
QString TSelectionCommandStates::UpdateRevkeepLines(const std::array<int, 17>& Sel, bool HasTool,
                                                    const QString& LeftDir, const QString& RightDir) {
  const int first = ListView1.NextSelected();
  const CompareData* row = first >= 0 && std::size_t(first) < Result.ListViewItems.size()
                               ? Result.ListViewItems[std::size_t(first)].get()
                               : nullptr;
  // Compares addresses only; the remembered row is never read through. For the same row, or with
  // no row selected, fresh is false and both boxes keep their lines.
  const bool fresh = row && row != gLastRevkeepRow;
  // Remembered before the tool is asked, so a lookup that fails is not repeated, with its message,
  // at every refresh while the same row stays first.
  if (row) gLastRevkeepRow = row;
  QString failure;
  // A new row either gets its line looked up or has its box emptied, and visibility then follows
  // from the lines. A row that is not new changes no lines.
  const auto update = [&](TListBoxState& Box, bool SideSelected, const TSide& Of, const QString& Dir) {
    if (SideSelected && fresh && HasTool && Of.Abilities().ProgramsOpenPaths && MatchesMaskList(row->Name, RevkeepMasks)) {
      try {
        FHooks.ShowLastRevkeepLine(JoinPath(Dir, row->Name), Box.Items);
      } catch (const Exception& e) {
        // Drops lines that may have been added before the exception.
        Box.Items.clear();
        if (failure.isEmpty()) failure = e.Message;
      }
    } else if (fresh) {
      Box.Items.clear();
    }
    Box.Visible = !Box.Items.isEmpty();
  };
  // The right side goes first, so its message is the one kept when both lookups fail. Status 5 is
  // in neither condition: a new row selected alone with that status empties both boxes.
  update(RevkeepRightFileListBox, Sel[4] == 1 || Sel[2] == 1 || Sel[3] == 1 || Sel[6] == 1, Side(false), RightDir);
  update(RevkeepLeftFileListBox, Sel[1] == 1 || Sel[2] == 1 || Sel[3] == 1 || Sel[6] == 1, Side(true), LeftDir);
  return failure;
}
