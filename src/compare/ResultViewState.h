#pragma once
// Plain state of the result view that the engine reads and writes under the window's names: the
// file list (ListView1: its item count, columns, selection and focus), the widest texts of its
// columns, a selection saved across a rebuild, the commands of the two pop-up menus and the
// file list's list boxes. The window shows this state when the engine's hooks tell it to and
// writes the user's selection back. GUI thread only.
//
// What holds: ListView1 shows ListViewItems[0 .. ItemCount() - 1]; its selection has one flag per
// item and is cleared whenever the item count is set, so an index never outlives the rows it
// was made for.

#include "compare/EngineControls.h"

#include <QString>
#include <QStringList>
#include <array>
#include <utility>
#include <vector>

// Per data column of the file list: the longest text seen for the node shown, and that text's
// width in pixels in the list's font (measured by the window).
struct TCompareDataWidth {
  QString AttribLeft;
  int AttribLeftWidth = 0;
  QString SizeLeft;
  int SizeLeftWidth = 0;
  QString TimeLeft;
  int TimeLeftWidth = 0;
  QString Name;
  int NameWidth = 0;
  QString SizeRight;
  int SizeRightWidth = 0;
  QString TimeRight;
  int TimeRightWidth = 0;
  QString AttribRight;
  int AttribRightWidth = 0;
};

class TListViewState {
 public:
  int ColumnCount = 6;  // 8 while the attribute columns are shown
  bool Enabled = false;
  int ItemFocused = -1;  // -1: no item has the focus

  int ItemCount() const { return FItemCount; }
  // A new item count: no item is selected or focused afterwards.
  void SetItemCount(int Count);
  bool Selected(int Index) const { return Index >= 0 && Index < FItemCount && FSelected[std::size_t(Index)]; }
  // Indexes outside the items are ignored.
  void SetSelected(int Index, bool Value);
  int SelCount() const { return FSelCount; }
  void ClearSelection();
  void SelectAll();
  // The first selected index after After (-1: from the start); -1 when there is none.
  int NextSelected(int After = -1) const;

 private:
  int FItemCount = 0;
  int FSelCount = 0;
  std::vector<bool> FSelected;
};

// One entry of a selection saved before a rebuild: a row's name and a number: the first selected
// row's index (first entry), 0 (the selected rows) or -1 (the focused row).
struct TSavedListItem {
  QString Name;
  int Object = 0;
};
using TSavedListSelection = std::vector<TSavedListItem>;

// Rows of the file list per status (0 to 16): selected (Sel) and not selected (Rest).
struct TListStatusCounts {
  std::array<int, 17> Sel{};
  std::array<int, 17> Rest{};
  int SelCount = 0;
};

// A one-line list box under the file list.
struct TListBoxState {
  QStringList Items;
  bool Visible = false;
};

// The hints of the file list's toolbar buttons; their enabling is in the engine's Commands.
struct TToolButtonHints {
  QString TBCopyNewerLeftToRight;
  QString TBCopyLeftToRight;
  QString TBDeleteLeft;
  QString TBDeleteRight;
  QString TBCopyRightToLeft;
  QString TBCopyNewerRightToLeft;
  QString TBExploreLeft;
  QString TBExploreRight;
};

// The commands of the file list's pop-up menu whose states UpdateStatusBar sets. "Select...",
// "Properties" and the separators are not touched.
struct TFileListPopupState {
  TMenuItemState SelectAll1{.Caption = QStringLiteral("All")};
  TMenuItemState SelectLeftOnly1{.Caption = QStringLiteral("Left Only")};
  TMenuItemState SelectLeftNewer1{.Caption = QStringLiteral("Left Newer")};
  TMenuItemState SelectIdentical1{.Caption = QStringLiteral("Identical")};
  TMenuItemState SelectRightNewer1{.Caption = QStringLiteral("Right Newer")};
  TMenuItemState SelectRightOnly1{.Caption = QStringLiteral("Right Only")};
  TMenuItemState CopyToOtherDirectory1{.Caption = QStringLiteral("Copy to &Other Directory"), .Enabled = false};
  TMenuItemState CopyMoreRecent1{.Caption = QStringLiteral("Copy More &Recent"), .Enabled = false};
  TMenuItemState CopyLessRecent1{.Caption = QStringLiteral("Copy &Less Recent"), .Enabled = false};
  TMenuItemState Rename1{.Caption = QStringLiteral("Rena&me or Move"), .Enabled = false};
  TMenuItemState Prefix1{.Caption = QStringLiteral("Prefix"), .Enabled = false};
  TMenuItemState Delete1{.Caption = QStringLiteral("&Delete"), .Enabled = false};
  TMenuItemState DeleteLeft1{.Caption = QStringLiteral("Delete Le&ft"), .Enabled = false, .Visible = false};
  TMenuItemState DeleteRight1{.Caption = QStringLiteral("Delete Ri&ght"), .Enabled = false, .Visible = false};
  TMenuItemState DeleteBoth1{.Caption = QStringLiteral("Delete &Both"), .Enabled = false};
  TMenuItemState CopytoLeft1{.Caption = QStringLiteral("Co&py to Left"), .Enabled = false, .Visible = false};
  TMenuItemState CopytoRight1{.Caption = QStringLiteral("Cop&y to Right"), .Enabled = false, .Visible = false};
  TMenuItemState CopyToToday1{.Caption = QStringLiteral("Copy to"), .Enabled = false, .Visible = false};
  TMenuItemState Edit1{.Caption = QStringLiteral("&Edit"), .Enabled = false};
  TMenuItemState EditLeftFile1{.Caption = QStringLiteral("Ed&it Left File(s)"), .Enabled = false, .Visible = false};
  TMenuItemState EditRightFile1{.Caption = QStringLiteral("Edi&t Right File(s)"), .Enabled = false, .Visible = false};
  TMenuItemState Windiff1{.Caption = QStringLiteral("Com&pare File"), .Enabled = false};
  TMenuItemState Open1{.Caption = QStringLiteral("Open"), .Enabled = false};
  TMenuItemState OpenLeftFile1{.Caption = QStringLiteral("Open Left"), .Enabled = false, .Visible = false};
  TMenuItemState OpenRightFile1{.Caption = QStringLiteral("Open Right"), .Enabled = false, .Visible = false};
  TMenuItemState AddToRevkeep1{.Caption = QStringLiteral("Add to Revkeep..."), .Enabled = false, .Visible = false};
  TMenuItemState MovefromLefttoRight1{.Caption = QStringLiteral("&Move from Left to Right"), .Enabled = false};
  TMenuItemState MovefromRighttoLeft1{.Caption = QStringLiteral("Move from Right to Left (&N)"), .Enabled = false};
  TMenuItemState ListViewExploreLeft1{.Caption = QStringLiteral("Explore Left"), .Enabled = false};
  TMenuItemState ListViewExploreRight1{.Caption = QStringLiteral("Explore Right"), .Enabled = false};
  TMenuItemState ListViewExploreBoth1{.Caption = QStringLiteral("Explore Both"), .Enabled = false};

  // Every item above under its component name, for a window that binds its items by name.
  std::vector<std::pair<QString, TMenuItemState*>> NamedItems();
};

// The commands of the tree's pop-up menu whose states UpdateTreePopupMenu sets ("&Advanced" and
// its items are not touched).
struct TTreePopupState {
  TMenuItemState TreeViewWindiff{.Caption = QStringLiteral("Start Com&parison Utility")};
  TMenuItemState TreeViewNewDirLeft{.Caption = QStringLiteral("New directory &Left")};
  TMenuItemState TreeViewNewDirRight{.Caption = QStringLiteral("New directory &Right")};
  TMenuItemState TreeViewRenamedir{.Caption = QStringLiteral("R&ename directory")};
  TMenuItemState TreeViewCopyDir{.Caption = QStringLiteral("&Copy directory")};
  TMenuItemState TreeViewDeleteDirLeft{.Caption = QStringLiteral("&Delete directory Left")};
  TMenuItemState TreeViewDeleteDirRight{.Caption = QStringLiteral("Delete directory R&ight")};
  TMenuItemState TreeViewExploreLeft{.Caption = QStringLiteral("E&xplore Left")};
  TMenuItemState TreeViewExploreRight{.Caption = QStringLiteral("Ex&plore Right")};
  TMenuItemState TreeViewExploreBoth{.Caption = QStringLiteral("Explore Both")};

  std::vector<std::pair<QString, TMenuItemState*>> NamedItems();
};
