// The file list's selection: kept by name across rebuilds, extended by status, narrowed by the
// search of the whole tree (modes 1 to 6), and what a drag of it hands out.

#include "ResultViewFixture.h"

namespace {

class ListSelection : public ResultView {
 protected:
  void SetUp() override {
    ResultView::SetUp();
    E.ViewSettings.gSortColumn = lcName;
    E.ViewSettings.gSortAscending = true;
  }
  // One masked entry on each side given (masked by name).
  void Mask(TClWin32FindData* Entry) { Entry->IsMaskedByName = true; }
  // The rows of every status: lo, lom (11), ro, rom (14), same, samem (15), diff, diffm (16),
  // ln (2), rn (3).
  void AllStatuses() {
    File(Root, true, QStringLiteral("lo"), 1);
    Mask(File(Root, true, QStringLiteral("lom"), 1));
    File(Root, false, QStringLiteral("ro"), 1);
    Mask(File(Root, false, QStringLiteral("rom"), 1));
    Same(Root, QStringLiteral("same"));
    Mask(File(Root, true, QStringLiteral("samem"), 1));
    Mask(File(Root, false, QStringLiteral("samem"), 1));
    Different(Root, QStringLiteral("diff"));
    Mask(File(Root, true, QStringLiteral("diffm"), 1));
    Mask(File(Root, false, QStringLiteral("diffm"), 2));
    LeftNewer(Root, QStringLiteral("ln"));
    RightNewer(Root, QStringLiteral("rn"));
    Show(Root);
  }
  QString FocusedName() const {
    return E.View.ListView1.ItemFocused < 0 ? QString()
                                            : E.Result.ListViewItems[std::size_t(E.View.ListView1.ItemFocused)]->Name;
  }
};

TEST_F(ListSelection, RestoredByNameAfterARebuild) {
  for (const char* name : {"a", "b", "c", "d", "e"}) File(Root, true, QLatin1String(name), 1);
  Show(Root);
  Select({"b", "d"});
  E.View.ListView1.ItemFocused = RowOf(QStringLiteral("d"));
  const TSavedListSelection saved = E.View.SaveListViewSelection();
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved[0].Name, u"b");
  EXPECT_EQ(saved[0].Object, 1);
  EXPECT_EQ(saved[3].Object, -1);
  // b goes, and a new name comes before d: d keeps its selection and the focus by name.
  int index = 0;
  ASSERT_TRUE(Root->Data->Left().Files->Find(QStringLiteral("b"), index));
  Root->Data->Left().Files->Delete(index);
  File(Root, true, QStringLiteral("c2"), 1);
  Show(Root);
  E.View.RestoreListViewSelection(saved);
  EXPECT_EQ(SelectedNames(), QStringList({"d"}));
  EXPECT_EQ(FocusedName(), u"d");
}

TEST_F(ListSelection, AFocusAboveTheSelectionIsRestoredToo) {
  for (const char* name : {"a", "b", "c"}) File(Root, true, QLatin1String(name), 1);
  Show(Root);
  Select({"b", "c"});
  E.View.ListView1.ItemFocused = RowOf(QStringLiteral("a"));
  const TSavedListSelection saved = E.View.SaveListViewSelection();
  Show(Root);
  E.View.RestoreListViewSelection(saved);
  EXPECT_EQ(SelectedNames(), QStringList({"b", "c"}));
  EXPECT_EQ(FocusedName(), u"a");
}

TEST_F(ListSelection, AVanishedSelectionKeepsTheCursorNearby) {
  const std::tuple<int, int, const char*> cases[] = {
      // rows left, index of the first selected row before, row selected and focused after
      {4, 3, "n3"},
      {5, 3, "n3"},
      {3, 3, ""},  // the old index is past the end
      {4, 0, ""},  // the first row: nothing
  };
  for (const auto& [rows, first, expected] : cases) {
    TSavedListSelection saved = {{QStringLiteral("gone"), first}, {QStringLiteral("gone"), 0}, {QStringLiteral("also gone"), 0}};
    for (int i = 0; i < 6; ++i) File(Root, true, QStringLiteral("n%1").arg(i), 1);
    while (Root->Data->Left().Files->Count() > rows) Root->Data->Left().Files->Delete(Root->Data->Left().Files->Count() - 1);
    Show(Root);
    E.View.RestoreListViewSelection(saved);
    EXPECT_EQ(SelectedNames().join(u' '), QLatin1String(expected)) << rows << ' ' << first;
    EXPECT_EQ(FocusedName(), QLatin1String(expected)) << rows << ' ' << first;
    Root->Data->Left().Files->Clear();
  }
  // An empty list restores nothing.
  Show(Root);
  E.View.RestoreListViewSelection({{QStringLiteral("x"), 2}});
  EXPECT_EQ(E.View.ListView1.SelCount(), 0);
}

TEST_F(ListSelection, ARefreshKeepsTopRowAndSelection) {
  for (const char* name : {"a", "c", "e"}) File(Root, true, QLatin1String(name), 1);
  Show(Root);
  Select({"c", "e"});
  E.TopIndex = 2;
  File(Root, true, QStringLiteral("b"), 1);  // the refresh found a new file above the selection
  E.RebuildFileList(true);
  EXPECT_EQ(SelectedNames(), QStringList({"c", "e"}));
  EXPECT_EQ(E.ScrolledTo, 2);
  // The selected rows vanish under the next refresh: nothing is selected, nothing breaks.
  Root->Data->Left().Files->Clear();
  File(Root, true, QStringLiteral("z"), 1);
  E.TopIndex = 3;
  E.ScrolledTo = -1;
  E.RebuildFileList(true);
  EXPECT_EQ(E.View.ListView1.SelCount(), 0);
  EXPECT_EQ(E.ScrolledTo, -1);  // no row 3 to scroll to
  EXPECT_EQ(Names(), QStringList({"z"}));
}

TEST_F(ListSelection, ByStatusAddsToTheSelection) {
  AllStatuses();
  Select({"ro", "rom"});
  E.SetStatusText(QStringLiteral("before"));
  E.View.SelectLeftOnly1Click();
  EXPECT_EQ(SelectedNames(), QStringList({"lo", "lom", "ro", "rom"}));
  EXPECT_EQ(E.StatusLine.gLastStatusText, QString());  // mode 0 clears the status text
  const std::pair<void (TResultView::*)(), const char*> cases[] = {
      {&TResultView::SelectLeftOnly1Click, "lo lom"},
      {&TResultView::SelectLeftNewer1Click, "ln"},
      {&TResultView::SelectIdentical1Click, "same samem"},
      {&TResultView::SelectRightNewer1Click, "rn"},
      {&TResultView::SelectRightOnly1Click, "ro rom"},
      {&TResultView::SelectAll1Click, "diff diffm ln lo lom rn ro rom same samem"},
  };
  for (const auto& [click, expected] : cases) {
    E.View.ListView1.ClearSelection();
    E.Commands.UpdateDue = false;
    (E.View.*click)();
    EXPECT_EQ(SelectedNames().join(u' '), QLatin1String(expected));
    EXPECT_TRUE(E.Commands.UpdateDue) << expected << ": the counts and command states follow";
  }
}

TEST_F(ListSelection, AnEmptyListSelectsNothingAndSaysNothing) {
  Show(Root);
  E.SetStatusText(QStringLiteral("before"));
  for (std::uint8_t mode = 0; mode <= 6; ++mode) E.View.SelectFilesByStatus(0x1FFFF, mode);
  EXPECT_EQ(E.StatusLine.gLastStatusText, u"before");
}

// Modes 1 to 6 search the whole tree.
class ElsewhereSearch : public ListSelection {
 protected:
  void SetUp() override {
    ListSelection::SetUp();
    Other = AddPair(Root, QStringLiteral("other"));
    Shown = AddPair(Root, QStringLiteral("shown"));
  }
  void ShowShown() { Show(Shown); }
  TTreeNode* Other = nullptr;
  TTreeNode* Shown = nullptr;
};

TEST_F(ElsewhereSearch, ShiftOnDeleteLeftSelectsFilesThatExistElsewhereRight) {
  File(Shown, true, QStringLiteral("a.txt"), 10);
  File(Shown, true, QStringLiteral("b.txt"), 10);
  File(Other, false, QStringLiteral("A.TXT"), 10);
  File(Other, false, QStringLiteral("b.txt"), 10, 3600);  // another time: no match
  ShowShown();
  E.View.SelectFilesByStatus(0x802, 2);
  EXPECT_EQ(SelectedNames(), QStringList({"a.txt"}));
  EXPECT_EQ(E.StatusLine.gLastStatusText, u"Only selected file(s) found elsewhere right, e.g. in: /R/other");
  // Only sizes count: both match, the text names the last row's match.
  E.Options.gCompareMode = coSize;
  E.View.SelectFilesByStatus(0x802, 2);
  EXPECT_EQ(SelectedNames(), QStringList({"a.txt", "b.txt"}));
  Other->Data->Right().Files->Clear();
  E.View.SelectFilesByStatus(0x802, 2);
  EXPECT_EQ(E.View.ListView1.SelCount(), 0);
  EXPECT_EQ(E.StatusLine.gLastStatusText, u"No file(s) elsewhere right found to select - NOTHING TO DO");
}

TEST_F(ElsewhereSearch, ModeTextsAndTheirSides) {
  File(Shown, true, QStringLiteral("l.txt"), 5);     // left only
  File(Shown, false, QStringLiteral("r.txt"), 6);    // right only
  File(Other, true, QStringLiteral("R.txt"), 6);     // r.txt elsewhere left
  File(Root, false, QStringLiteral("l.txt"), 5);     // l.txt elsewhere right, in the root pair
  ShowShown();
  const std::tuple<DirectoryStatus, std::uint8_t, const char*, const char*> cases[] = {
      {0x4010, 1, "r.txt", "Only selected file(s) found elsewhere left, e.g. in: /L/other"},
      {0x802, 2, "l.txt", "Only selected file(s) found elsewhere right, e.g. in: /R"},
      {0x4010, 3, "", "Deselected file(s) elsewhere left, e.g. in: /L/other"},
      {0x802, 4, "", "Deselected file(s) elsewhere right, e.g. in: /R"},
      {0x802, 3, "l.txt", "No file(s) elsewhere left found to exclude"},
      {0x4010, 4, "r.txt", "No file(s) elsewhere right found to exclude"},
      {0x802, 5, "", "No double file(s) left found to select - NOTHING TO DO"},
      {0x4010, 6, "", "No double file(s) right found to select - NOTHING TO DO"},
  };
  for (const auto& [mask, mode, selected, text] : cases) {
    E.View.ListView1.ClearSelection();
    E.View.SelectFilesByStatus(mask, mode);
    EXPECT_EQ(SelectedNames().join(u' '), QLatin1String(selected)) << int(mode);
    EXPECT_EQ(E.StatusLine.gLastStatusText, QLatin1String(text)) << int(mode);
  }
}

TEST_F(ElsewhereSearch, DoublesAreLookedForInOtherDirectoriesOnly) {
  File(Shown, true, QStringLiteral("d.txt"), 7);
  File(Shown, true, QStringLiteral("D.TXT"), 7);  // same directory: never a double
  ShowShown();
  E.View.SelectFilesByStatus(0x802, 5);
  EXPECT_EQ(E.View.ListView1.SelCount(), 0);
  File(Other, true, QStringLiteral("d.txt"), 7);
  E.View.SelectFilesByStatus(0x802, 5);
  EXPECT_EQ(SelectedNames(), QStringList({"D.TXT", "d.txt"}));
  EXPECT_EQ(E.StatusLine.gLastStatusText, u"Only selected double file(s) left, e.g. in: /L/other");
}

TEST_F(ElsewhereSearch, AttributesAndContentsAsCriteria) {
  File(Shown, true, QStringLiteral("a"), 3, 0, 0x20);
  File(Other, false, QStringLiteral("a"), 3, 0, 0x20 | 0x100);  // temporary: outside the classification's mask
  File(Shown, true, QStringLiteral("b"), 3);
  File(Other, false, QStringLiteral("b"), 4);
  ShowShown();
  E.Options.gCompareMode = coAttribute;
  E.View.SelectFilesByStatus(0x802, 2);
  EXPECT_EQ(SelectedNames(), QStringList({"b"}));  // every attribute bit counts here
  // Content: different sizes never match, whatever the digests; equal bytes do.
  TMemoryFileInfo info;
  info.LastWriteTime = TestTime(0);
  ASSERT_TRUE(E.LeftTree->AddDirectory(QStringLiteral("shown")));
  ASSERT_TRUE(E.RightTree->AddDirectory(QStringLiteral("other")));
  ASSERT_TRUE(E.LeftTree->AddFile(QStringLiteral("shown/a"), "abc", info));
  ASSERT_TRUE(E.RightTree->AddFile(QStringLiteral("other/a"), "abc", info));
  ASSERT_TRUE(E.LeftTree->AddFile(QStringLiteral("shown/b"), "abc", info));
  ASSERT_TRUE(E.RightTree->AddFile(QStringLiteral("other/b"), "abcd", info));
  E.Options.gCompareMode = coContent;
  E.View.SelectFilesByStatus(0x802, 2);
  EXPECT_EQ(SelectedNames(), QStringList({"a"}));
  const CompareData* a = E.Result.ListViewItems[std::size_t(RowOf(QStringLiteral("a")))].get();
  EXPECT_EQ(a->Left().MD5, u"900150983cd24fb0d6963f7d28e17f72");  // kept in the row
  const CompareData* b = E.Result.ListViewItems[std::size_t(RowOf(QStringLiteral("b")))].get();
  EXPECT_TRUE(b->Left().MD5.isEmpty());  // never read: the sizes differ
}

TEST_F(ElsewhereSearch, AnUnreadableFileNeverMatchesAndIsNotTriedAgain) {
  File(Shown, true, QStringLiteral("u"), 3);
  File(Other, false, QStringLiteral("u"), 3);
  TMemoryFileInfo info;
  ASSERT_TRUE(E.RightTree->AddDirectory(QStringLiteral("other")));
  ASSERT_TRUE(E.RightTree->AddFile(QStringLiteral("other/u"), "abc", info));
  // The left file is not in the left tree: its digest cannot be made.
  ShowShown();
  E.Options.gCompareMode = coContent;
  E.View.SelectFilesByStatus(0x802, 2);
  EXPECT_EQ(E.View.ListView1.SelCount(), 0);
  EXPECT_FALSE(E.Result.ListViewItems[0]->Left().ContentsReadable);
}

TEST_F(ListSelection, DragHandsOutTheFileOfEachRowsSide) {
  TTreeNode* sub = AddPair(Root, QStringLiteral("sub"));
  File(sub, true, QStringLiteral("l"), 1);
  File(sub, false, QStringLiteral("r"), 1);
  Mask(File(sub, true, QStringLiteral("m"), 1));
  Mask(File(sub, false, QStringLiteral("m"), 2));  // status 16: nothing to drag
  Same(sub, QStringLiteral("s"));
  Declare(true, LocalFolder);
  Declare(false, LocalFolder);
  Show(sub);
  E.View.ListView1.SelectAll();
  EXPECT_EQ(E.View.ListViewDragFiles(), QStringList({"mem://left/sub/l", "mem://right/sub/r", "mem://left/sub/s"}));
  // A remote side has no file a drop target could take.
  Declare(true, {.Kind = TFileSpaceKind::Ftp});
  EXPECT_EQ(E.View.ListViewDragFiles(), QStringList({"mem://right/sub/r"}));
}

TEST_F(ListSelection, ShowFiltersRebuildKeepingTheSelection) {
  AllStatuses();
  Select({"diff", "lo"});
  E.View.TBShowNormalClick(&E.ShowFlags.gbShowLeftOnly);
  EXPECT_FALSE(E.ShowFlags.gbShowLeftOnly);
  EXPECT_EQ(SelectedNames(), QStringList({"diff"}));
  EXPECT_EQ(RowOf(QStringLiteral("lo")), -1);
  for (bool* flag : {&E.ShowFlags.gbShowLeftNewer, &E.ShowFlags.gbShowRightNewer, &E.ShowFlags.gbShowRightOnly})
    E.View.TBShowNormalClick(flag);
  E.ExpectBox(QStringLiteral("This will hide all files!"));
  E.View.TBShowNormalClick(&E.ShowFlags.gbShowNormal);
  // What no filter hides stays: the rows of status 6.
  EXPECT_EQ(Names(), QStringList({"diff"}));
  EXPECT_EQ(SelectedNames(), QStringList({"diff"}));
  const bool before = E.ShowFlags.gbShowNormal;
  E.View.TBShowNormalClick(nullptr);  // not a show flag: nothing
  EXPECT_EQ(E.ShowFlags.gbShowNormal, before);
}

TEST_F(ListSelection, HidingOldFilesAsksBeforeItRescans) {
  File(Root, true, QStringLiteral("a"), 1);
  Show(Root);
  E.ViewSettings.CheckBoxHideOldFiles.Checked = false;
  E.View.CheckBoxHideOldFilesClick();  // unchanged: nothing, no box
  E.ViewSettings.CheckBoxHideOldFiles.Checked = true;
  E.ExpectBox(QStringLiteral("Restart the scan?"), IDNO);
  E.View.CheckBoxHideOldFilesClick();
  EXPECT_TRUE(E.ViewSettings.gbHideOldFiles);
  EXPECT_EQ(Names(), QStringList({"a"}));
}

}  // namespace
