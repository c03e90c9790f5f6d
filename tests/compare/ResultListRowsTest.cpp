// The rebuild of the file list's rows for a node, the widest texts per column, the cells the
// window asks for and the type-ahead search.

#include "ResultViewFixture.h"
#include "compare/ResultListTexts.h"
#include "compare/TimeRules.h"
#include "foundation/EntryMetadata.h"

namespace {

using ListRows = ResultView;

// The first Show gives the list state worth resetting: the one left-only file is hidden by its
// flag yet counted, so the counter stands at 1 before the null node arrives.
TEST_F(ListRows, ANullNodeEmptiesAndDisablesTheList) {
  File(Root, true, QStringLiteral("a"), 1);
  E.ShowFlags.gbShowLeftOnly = false;
  Show(Root);
  EXPECT_TRUE(E.View.ListView1.Enabled);
  EXPECT_EQ(E.Result.giLeftOnlyCount, 1);
  // Cleared by hand, so the true at the end can only come from the call with the null node.
  E.Commands.UpdateDue = false;
  Show(nullptr);
  EXPECT_FALSE(E.View.ListView1.Enabled);
  EXPECT_EQ(E.View.ListView1.ItemCount(), 0);
  EXPECT_TRUE(E.Result.ListViewItems.empty());
  EXPECT_EQ(E.Result.giLeftOnlyCount, 0);  // no hidden rows of the node shown before
  EXPECT_EQ(E.StatusLine.gLastStatusText, u"Ready");
  EXPECT_TRUE(E.StatusBar1.Panels[0].Text.startsWith(QLatin1String("1 Folder(s) ")));
  EXPECT_TRUE(E.Commands.UpdateDue);
}

// Of the five files, l1 and l2 are hidden as left only and s as identical, which leaves r and n as
// rows and 2 and 1 in the counters.
TEST_F(ListRows, RowsCountersAndLabelOfANode) {
  TTreeNode* sub = AddPair(Root, QStringLiteral("sub"));
  File(sub, true, QStringLiteral("l1"), 1);
  File(sub, true, QStringLiteral("l2"), 1);
  File(sub, false, QStringLiteral("r"), 1);
  Same(sub, QStringLiteral("s"));
  LeftNewer(sub, QStringLiteral("n"));
  E.ShowFlags.gbShowLeftOnly = false;
  E.ShowFlags.gbShowNormal = false;
  // Set beforehand, because a flag that was already false would prove nothing about the rebuild.
  E.Commands[TCommand::TBDeleteLeft].Enabled = true;
  Show(sub);
  EXPECT_EQ(Names(), QStringList({"r", "n"}));  // descending names: no stored sort
  EXPECT_EQ(E.Result.giLeftOnlyCount, 2);
  EXPECT_EQ(E.Result.giSameCount, 1);
  EXPECT_FALSE(E.Commands[TCommand::TBDeleteLeft].Enabled);  // every rebuild clears the toolbar flags
  EXPECT_EQ(E.View.BothDirLabel.Caption, u"./sub");
  EXPECT_EQ(E.View.ListView1.ItemCount(), 2);
  EXPECT_EQ(E.View.ListView1.SelCount(), 0);
  EXPECT_EQ(E.View.ListView1.ItemFocused, -1);
  // Root has a subfolder but no files of its own, so both counters return to 0: they cover the
  // shown node alone and don't add up from one rebuild to the next.
  Show(Root);
  EXPECT_EQ(E.View.BothDirLabel.Caption, u".");
  EXPECT_EQ(E.Result.giLeftOnlyCount, 0);
  EXPECT_EQ(E.Result.giSameCount, 0);
}

TEST_F(ListRows, APairWithoutFilesHasNoRows) {
  TTreeNode* empty = AddPair(Root, QStringLiteral("empty"));
  TTreeNode* leftOnly = AddPair(Root, QStringLiteral("gone"), true, false);
  // Unlike a null node, a pair without files leaves the list enabled. Row 0 is already past the
  // end here, so its text is empty and its image is -1.
  for (TTreeNode* node : {empty, leftOnly}) {
    Show(node);
    EXPECT_TRUE(E.Result.ListViewItems.empty());
    EXPECT_TRUE(E.View.ListView1.Enabled);
    EXPECT_EQ(E.View.ListItemText(0, lcName), QString());
    EXPECT_EQ(E.View.ListItemImage(0), -1);
  }
}

TEST_F(ListRows, TheTreeLeavesNodeImagesAloneOtherCallersUpdateThem) {
  File(Root, true, QStringLiteral("a"), 1);
  // csClean is planted as a marker. It survives Show, while the same rebuild with the check box as
  // its sender must replace it in both indexes.
  Root->ImageIndex = Root->SelectedIndex = csClean;
  Show(Root);
  EXPECT_EQ(Root->ImageIndex, csClean);
  EXPECT_EQ(Root->SelectedIndex, csClean);
  E.View.BuildViewForDirectory(&E.ViewSettings.CheckBoxHideOldFiles, Root);
  EXPECT_NE(Root->SelectedIndex, csClean);
  EXPECT_NE(Root->ImageIndex, csClean);
}

TEST_F(ListRows, CellsOfTheShownRows) {
  E.Options.CurrentOptionsRecord->UseMetricPrefixForFileSizes = true;
  E.Options.CurrentOptionsRecord->DateFormatYYYYMMDD = true;
  // The attributes 0x21 are read-only (0x1) plus archive (0x20), shown as "RA", and 2048 bytes are
  // exactly 2.0 KB. The left side is absent, so its cells stay empty.
  File(Root, false, QStringLiteral("r.txt"), 2048, 0, 0x21);
  Show(Root);
  EXPECT_EQ(E.View.ListItemImage(0), csRightOnly);
  EXPECT_EQ(E.View.ListItemText(0, lcSizeLeft), QString());
  EXPECT_EQ(E.View.ListItemText(0, lcSizeRight), u"2.0  KB");
  EXPECT_EQ(E.View.ListItemText(0, lcModifiedRight), FileTimeToLocalText(TestTime(0)));
  EXPECT_EQ(E.View.ListItemText(0, lcAttribRight), u"RA");
  // With one row, 1 is the first index past the end and -1 lies before the start; both give an
  // empty text.
  EXPECT_EQ(E.View.ListItemText(1, lcName), QString());
  EXPECT_EQ(E.View.ListItemText(-1, lcName), QString());
}

TEST_F(ListRows, WidestTextsPerColumn) {
  File(Root, true, QStringLiteral("short"), 123456, 0, CopiedAttributeMask | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_SPARSE_FILE);  // masked: R H S A C I
  File(Root, false, QStringLiteral("a longer name"), 5);
  E.Options.CurrentOptionsRecord->DateFormatYYYYMMDD = true;
  // Sizes are measured as the cells show them; an absent side shows nothing.
  E.Options.CurrentOptionsRecord->UseMetricPrefixForFileSizes = false;
  Show(Root);
  // A reference, so the checks below see the values of the latest rebuild without fetching them
  // again.
  const TCompareDataWidth& w = E.View.gMaxColumnWidth;
  EXPECT_EQ(w.SizeLeft, u"123456");
  EXPECT_EQ(w.SizeRight, u"5");
  E.Options.CurrentOptionsRecord->UseMetricPrefixForFileSizes = true;
  Show(Root);
  // 123456 / 1024 is 120.56, rounded to one decimal.
  EXPECT_EQ(w.SizeLeft, u"120.6  KB");
  EXPECT_EQ(w.SizeRight, u"5    B");
  EXPECT_EQ(w.AttribLeft, u"RACHSI");
  EXPECT_EQ(w.AttribRight, u"A");
  EXPECT_EQ(w.Name, u"a longer name");
  // In this format the texts have the same length, so a 17-character pattern stands in for the
  // real times. The locale's format, tested below, keeps an actual time text.
  EXPECT_EQ(w.TimeLeft, u"YYYYMMDD hh:nn:ss");
  EXPECT_EQ(w.TimeRight, u"YYYYMMDD hh:nn:ss");
  E.Options.CurrentOptionsRecord->DateFormatYYYYMMDD = false;
  Show(Root);
  EXPECT_EQ(w.TimeLeft, FileTimeToLocalDateTimeStr(TestTime(0)));
  // Each rebuild starts afresh.
  TTreeNode* sub = AddPair(Root, QStringLiteral("sub"));
  File(sub, true, QStringLiteral("x"), 1);
  // "x" is shorter than the names shown before and sub has nothing on the right, so a width left
  // over from Root would show up in either check.
  Show(sub);
  EXPECT_EQ(w.Name, u"x");
  EXPECT_EQ(w.TimeRight, QString());
}

TEST_F(ListRows, TheWidestLocalTimeIsFoundAcrossManyTimes) {
  // Times of one quarter hour share a text length; a longer text anywhere is still found.
  CompareData row;
  QString widest;
  // Steps of 7 hours over 40 days reach each hour of the day, since 7 and 24 share no factor. The
  // inner loop takes ten seconds values, 0 to 873, inside one quarter hour.
  for (int hour = 0; hour < 24 * 40; hour += 7) {
    for (int second = 0; second < 900; second += 97) {
      row.Left().Time = TestTime(hour * 3600.0 + second);
      // Called directly, without a rebuild in between, so the widest text accumulates over the
      // whole loop.
      E.View.TrackWidestRowTexts(&row);
      const QString text = FileTimeToLocalDateTimeStr(row.Left().Time);
      if (text.size() > widest.size()) widest = text;
    }
  }
  // Only lengths are compared, because several times can share the greatest length and either text
  // would do.
  EXPECT_EQ(E.View.gMaxColumnWidth.TimeLeft.size(), widest.size());
}

TEST_F(ListRows, NamesOfTheLongestLength) {
  const QString ascii(255, u'x');
  QString euros;
  // The euro sign takes three bytes in UTF-8, so 85 of them reach 255 bytes with only 85
  // characters; the ASCII name is therefore the widest.
  for (int i = 0; i < 85; ++i) euros += QChar(0x20AC);  // 255 bytes in UTF-8
  File(Root, true, ascii, 1);
  Same(Root, euros);
  Show(Root);
  ASSERT_EQ(E.View.ListView1.ItemCount(), 2);
  EXPECT_EQ(E.View.gMaxColumnWidth.Name, ascii);
  // "XX" must match the lower-case name. A failed search would return -1, whose cell text is
  // empty, and the comparison would fail.
  EXPECT_EQ(E.View.ListItemText(E.View.ListView1DataFind(QStringLiteral("XX"), 0, false), lcName), ascii);
  EXPECT_EQ(E.View.ListItemText(RowOf(euros), lcName), euros);
}

TEST_F(ListRows, TypeAheadIgnoresAsciiCaseAndWrapsOnRequest) {
  for (const char* name : {"ABd", "Alpha", "abc", "beta"}) File(Root, true, QLatin1String(name), 1);
  // The expected results below are row indexes, so the order must be fixed first. It is ordinal:
  // "ABd" comes before "Alpha", and both before "abc".
  E.ViewSettings.gSortColumn = lcName;
  E.ViewSettings.gSortAscending = true;
  Show(Root);
  ASSERT_EQ(Names(), QStringList({"ABd", "Alpha", "abc", "beta"}));
  // The fields are text, start row, wrap and expected row. "ab" from row 1 skips "Alpha" and finds
  // "abc" at 2; from row 3 it finds nothing unless it wraps to row 0. A start past the end behaves
  // likewise, and an empty text matches the start row itself.
  const std::tuple<const char*, int, bool, int> cases[] = {
      {"ab", 0, false, 0}, {"ab", 1, false, 2}, {"ab", 3, false, -1}, {"ab", 3, true, 0},
      {"B", 0, false, 3},  {"ab", 10, false, -1}, {"ab", 10, true, 0}, {"zz", 0, true, -1},
      {"", 2, false, 2},
  };
  for (const auto& [text, start, wrap, expected] : cases)
    EXPECT_EQ(E.View.ListView1DataFind(QLatin1String(text), start, wrap), expected)
        << text << ' ' << start << ' ' << wrap;
}

TEST_F(ListRows, AStoredSortColumnOutsideTheColumnsChecksNothing) {
  // Column 12 doesn't exist, so the rows are ordered by name alone, still in the stored direction.
  // The files are added as b, a to make that order visible.
  E.ViewSettings.gSortColumn = 12;
  E.ViewSettings.gSortAscending = true;
  File(Root, true, QStringLiteral("b"), 1);
  File(Root, true, QStringLiteral("a"), 1);
  Show(Root);
  EXPECT_EQ(Names(), QStringList({"a", "b"}));
  for (const TMenuItemState& item : E.View.ArrangeIcons1) EXPECT_FALSE(item.Checked);
}

}  // namespace
