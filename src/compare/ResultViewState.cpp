/*
 * Holds the list's selection as one flag per item plus a running count, so the number selected is
 * known without a scan. SetItemCount sizes the flags, and the other methods rely on that size
 * matching FItemCount. The popup states pair each listed menu item with its name, so that code can
 * walk them generically.
 */
#include "compare/ResultViewState.h"

#include <algorithm>

// Also drops the old selection and focus, since indexes from the previous rows mean nothing for
// the new ones. A negative count becomes 0.
void TListViewState::SetItemCount(int Count) {
  FItemCount = std::max(0, Count);
  FSelected.assign(std::size_t(FItemCount), false);
  FSelCount = 0;
  ItemFocused = -1;
}

void TListViewState::SetSelected(int Index, bool Value) {
  if (Index < 0 || Index >= FItemCount) return;
  // Without this return, selecting a selected item again would raise FSelCount twice for one flag.
  if (FSelected[std::size_t(Index)] == Value) return;
  FSelected[std::size_t(Index)] = Value;
  FSelCount += Value ? 1 : -1;
}

// ItemFocused stays as it was; only SetItemCount resets it.
void TListViewState::ClearSelection() {
  std::fill(FSelected.begin(), FSelected.end(), false);
  FSelCount = 0;
}

void TListViewState::SelectAll() {
  std::fill(FSelected.begin(), FSelected.end(), true);
  FSelCount = FItemCount;
}

// Pass -1 for the first selected item, then each result in turn until -1 comes back. With items 2
// and 5 selected, the calls give 2, 5, -1.
int TListViewState::NextSelected(int After) const {
  for (int i = std::max(0, After + 1); i < FItemCount; ++i)
    if (FSelected[std::size_t(i)]) return i;
  return -1;
}

// The key is the member's identifier as spelled, so renaming a member changes its key too.
#define NAMED_ITEM(Item) std::pair<QString, TMenuItemState*>(QStringLiteral(#Item), &Item)

// The pointers lead into this object, so they are good only while it lives at the same place.
std::vector<std::pair<QString, TMenuItemState*>> TFileListPopupState::NamedItems() {
  return {NAMED_ITEM(SelectAll1),           NAMED_ITEM(SelectLeftOnly1),       NAMED_ITEM(SelectLeftNewer1),
          NAMED_ITEM(SelectIdentical1),     NAMED_ITEM(SelectRightNewer1),     NAMED_ITEM(SelectRightOnly1),
          NAMED_ITEM(CopyToOtherDirectory1), NAMED_ITEM(CopyMoreRecent1),      NAMED_ITEM(CopyLessRecent1),
          NAMED_ITEM(Rename1),              NAMED_ITEM(Prefix1),               NAMED_ITEM(Delete1),
          NAMED_ITEM(DeleteLeft1),          NAMED_ITEM(DeleteRight1),          NAMED_ITEM(DeleteBoth1),
          NAMED_ITEM(CopytoLeft1),          NAMED_ITEM(CopytoRight1),          NAMED_ITEM(CopyToToday1),
          NAMED_ITEM(Edit1),                NAMED_ITEM(EditLeftFile1),         NAMED_ITEM(EditRightFile1),
          NAMED_ITEM(Windiff1),             NAMED_ITEM(Open1),                 NAMED_ITEM(OpenLeftFile1),
          NAMED_ITEM(OpenRightFile1),       NAMED_ITEM(AddToRevkeep1),         NAMED_ITEM(MovefromLefttoRight1),
          NAMED_ITEM(MovefromRighttoLeft1), NAMED_ITEM(ListViewExploreLeft1),  NAMED_ITEM(ListViewExploreRight1),
          NAMED_ITEM(ListViewExploreBoth1)};
}

std::vector<std::pair<QString, TMenuItemState*>> TTreePopupState::NamedItems() {
  return {NAMED_ITEM(TreeViewWindiff),       NAMED_ITEM(TreeViewNewDirLeft),     NAMED_ITEM(TreeViewNewDirRight),
          NAMED_ITEM(TreeViewRenamedir),     NAMED_ITEM(TreeViewCopyDir),        NAMED_ITEM(TreeViewDeleteDirLeft),
          NAMED_ITEM(TreeViewDeleteDirRight), NAMED_ITEM(TreeViewExploreLeft),   NAMED_ITEM(TreeViewExploreRight),
          NAMED_ITEM(TreeViewExploreBoth)};
}

#undef NAMED_ITEM
