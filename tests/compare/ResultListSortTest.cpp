// The sort orders of the file list's columns, the column clicks that change them, and the
// columns' state (arrange items, header arrow, remembered widths).

#include "ResultViewFixture.h"
#include "compare/ResultListTexts.h"

#include <random>

namespace {

CompareData* Row(const QString& Name, TCompareStatus Status, std::int64_t SizeLeft, double TimeLeft, DWORD AttribLeft,
                 std::int64_t SizeRight, double TimeRight, DWORD AttribRight) {
  auto* row = new CompareData;
  row->Name = Name;
  row->NameUpperCase = NameKey(Name);
  row->ImageIndex = Status;
  row->Left().Size = SizeLeft;
  row->Left().Time = SizeLeft < 0 ? NullFileTime : TestTime(TimeLeft);
  row->Left().Attrib = AttribLeft;
  row->Right().Size = SizeRight;
  row->Right().Time = SizeRight < 0 ? NullFileTime : TestTime(TimeRight);
  row->Right().Attrib = AttribRight;
  return row;
}

class ListSort : public ResultView {
 protected:
  // Made become the file list's rows, which take them over.
  void SetRows(std::initializer_list<CompareData*> Made) {
    E.Result.ListViewItems.clear();
    for (CompareData* row : Made) E.Result.ListViewItems.emplace_back(row);
  }
  // b left only, A identical, c right only, a left newer.
  void FourRows() {
    SetRows({Row("b", csLeftOnly, 5, 100, 0x20, -1, 0, 0), Row("A", csClean, 10, 0, 0x21, 10, 0, 0x20),
             Row("c", csRightOnly, -1, 0, 0, 7, 50, 0x2), Row("a", csLeftNewer, 3, 200, 0x20, 3, 0, 0x20)});
    E.View.SetListItemCount(4);
  }
  QString Sorted(int Column, bool Ascending) {
    E.ViewSettings.gSortColumn = Column;
    E.ViewSettings.gSortAscending = Ascending;
    E.View.SortListViewItems();
    return Names().join(u' ');
  }
};

TEST_F(ListSort, EveryColumnAscendingAndDescending) {
  FourRows();
  const std::pair<int, const char*> cases[] = {
      {lcStatus, "b a c A"},         // 1, 2, 4, 5
      {lcAttribLeft, "c a b A"},     // "", "A" (tie: by name), "RA"
      {lcSizeLeft, "c a b A"},       // the absent side (-1) first
      {lcModifiedLeft, "c A b a"},   // the null time first
      {lcName, "A a b c"},           // ordinal: upper case before lower case
      {lcModifiedRight, "b A a c"},  // A and a at the same time: by name
      {lcSizeRight, "b a c A"},
      {lcAttribRight, "b A a c"},    // "", "A", "A", "H"
      {-1, "A a b c"},               // no sort column: the name alone
      {12, "A a b c"},               // a damaged stored column: the same
  };
  for (const auto& [column, expected] : cases) {
    EXPECT_EQ(Sorted(column, true), QLatin1String(expected)) << column;
    QStringList reversed = QString::fromLatin1(expected).split(u' ');
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(Sorted(column, false), reversed.join(u' ')) << column;
  }
}

TEST_F(ListSort, OnlyMaskedAttributeBitsCount) {
  // Temporary (0x100) and offline (0x1000) are outside the mask: both rows sort as "A", by name.
  SetRows({Row("y", csClean, 1, 0, 0x20 | 0x100, 1, 0, 0x20), Row("x", csClean, 1, 0, 0x20 | 0x1000, 1, 0, 0x20)});
  EXPECT_EQ(Sorted(lcAttribLeft, true), u"x y");
}

TEST_F(ListSort, RowsEqualInBothPassesKeepTheirOrder) {
  SetRows({Row("n", csClean, 1, 0, 0x20, 1, 0, 0x20), Row("m", csClean, 1, 0, 0x20, 1, 0, 0x20),
           Row("n", csClean, 1, 0, 0x20, 1, 0, 0x20)});
  const CompareData* first = E.Result.ListViewItems[0].get();
  const CompareData* third = E.Result.ListViewItems[2].get();
  for (const bool ascending : {true, false}) {
    Sorted(lcSizeLeft, ascending);
    const auto at = [this](const CompareData* Row) {
      return std::ranges::find_if(E.Result.ListViewItems, [Row](const auto& Held) { return Held.get() == Row; });
    };
    const auto firstAt = at(first);
    const auto thirdAt = at(third);
    EXPECT_LT(firstAt, thirdAt) << ascending;
  }
}

TEST_F(ListSort, TheFastSortAgreesWithTheComparer) {
  std::mt19937 random(7);
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  for (int i = 0; i < 400; ++i) {
    const bool left = pick(4) != 0;
    const bool right = !left || pick(3) != 0;
    E.Result.ListViewItems.emplace_back(Row(QStringLiteral("f%1").arg(pick(150)), pick(17), left ? pick(5) : -1,
                                            pick(4) * 7.0, DWORD(pick(0x4000)), right ? pick(5) : -1, pick(4) * 7.0,
                                            DWORD(pick(0x4000))));
  }
  const auto agrees = [&] {
    for (int column = -1; column < ListColumnCount; ++column) {
      for (const bool ascending : {true, false}) {
        Sorted(column, ascending);
        for (std::size_t i = 1; i < E.Result.ListViewItems.size(); ++i)
          ASSERT_LE(E.View.CompareListRows(E.Result.ListViewItems[i - 1].get(), E.Result.ListViewItems[i].get()), 0)
              << column << ' ' << ascending << ' ' << i;
      }
    }
  };
  agrees();
  // Names sharing a long prefix, but for one that the sort's sample of names does not see.
  E.Result.DisposeListViewItems();
  for (int i = 0; i < 300; ++i) {
    const QString name = i == 5 ? QStringLiteral("prefix_") : QStringLiteral("prefix_name_%1").arg(pick(1000));
    E.Result.ListViewItems.emplace_back(Row(name, pick(17), pick(5), 0, 0x20, pick(5), 0, 0x20));
  }
  agrees();
  Sorted(lcName, true);
  EXPECT_EQ(Names().first(), u"prefix_");
}

// Clicks on the file list's headers and the items of "Arrange F&iles".
class ColumnClicks : public ResultView {
 protected:
  void SetUp() override {
    ResultView::SetUp();
    File(Root, true, QStringLiteral("b"), 5, 100);
    Same(Root, QStringLiteral("A"), 10);
    File(Root, false, QStringLiteral("c"), 7, 50);
    LeftNewer(Root, QStringLiteral("a"));
  }
  void Attributes(bool Shown) {
    E.ViewSettings.OptionsFileattributes1.Checked = Shown;
    E.View.UpdateListColumns();
  }
  int CheckedArrangeItem() const {
    int checked = -1;
    for (int i = 0; i < 8; ++i)
      if (E.View.ArrangeIcons1[std::size_t(i)].Checked) {
        EXPECT_EQ(checked, -1) << "two checked items";
        checked = i;
      }
    return checked;
  }
};

TEST_F(ColumnClicks, WithoutAStoredSortNamesComeDescendingAndNothingIsChecked) {
  Show(Root);
  EXPECT_EQ(E.ViewSettings.gSortColumn, -1);
  EXPECT_FALSE(E.ViewSettings.gSortAscending);
  EXPECT_EQ(Names(), QStringList({"c", "b", "a", "A"}));
  EXPECT_EQ(CheckedArrangeItem(), -1);
  EXPECT_EQ(E.View.HeaderSortArrowColumn(), -1);
}

TEST_F(ColumnClicks, NameTwiceAndModifiedNewestFirst) {
  Attributes(true);
  Show(Root);
  E.View.ListView1ColumnClick(4);
  EXPECT_EQ(Names(), QStringList({"A", "a", "b", "c"}));
  EXPECT_TRUE(E.ViewSettings.gSortAscending);
  E.View.ListView1ColumnClick(4);
  EXPECT_EQ(Names(), QStringList({"c", "b", "a", "A"}));
  E.View.ListView1ColumnClick(3);  // "Modified Left": newest first
  EXPECT_EQ(E.ViewSettings.gSortColumn, lcModifiedLeft);
  EXPECT_FALSE(E.ViewSettings.gSortAscending);
  EXPECT_EQ(Names().first(), u"a");
  E.View.ListView1ColumnClick(3);
  EXPECT_TRUE(E.ViewSettings.gSortAscending);
  EXPECT_EQ(Names().first(), u"c");
  EXPECT_EQ(CheckedArrangeItem(), lcModifiedLeft);
  EXPECT_EQ(E.View.HeaderSortArrowColumn(), 3);
}

TEST_F(ColumnClicks, AClickDropsTheSelection) {
  Show(Root);
  Select({"a", "b"});
  const int resets = E.ItemCountChanges;
  E.View.ListView1ColumnClick(0);
  EXPECT_EQ(E.View.ListView1.SelCount(), 0);
  EXPECT_EQ(E.View.ListView1.ItemCount(), 4);
  EXPECT_EQ(E.ItemCountChanges, resets + 1);
}

TEST_F(ColumnClicks, WithoutAttributeColumnsVisualIndexesShift) {
  Attributes(false);
  Show(Root);
  E.View.ListView1ColumnClick(1);  // "Size Left"
  EXPECT_EQ(E.ViewSettings.gSortColumn, lcSizeLeft);
  EXPECT_TRUE(E.ViewSettings.gSortAscending);
  EXPECT_EQ(E.View.HeaderSortArrowColumn(), 1);
  EXPECT_EQ(Names(), QStringList({"c", "b", "A", "a"}));  // A and a both 10 bytes: by name
  // The hidden "Attrib Right" as sort column: no arrow, its hidden item checked.
  E.ViewSettings.gSortColumn = lcAttribRight;
  E.View.UpdateListColumns();
  EXPECT_EQ(E.View.HeaderSortArrowColumn(), -1);
  EXPECT_EQ(CheckedArrangeItem(), lcAttribRight);
  EXPECT_FALSE(E.View.ArrangeIcons1[lcAttribRight].Visible);
  // A hidden "Attrib Left" puts no arrow on the status column either.
  E.ViewSettings.gSortColumn = lcAttribLeft;
  EXPECT_EQ(E.View.HeaderSortArrowColumn(), -1);
}

TEST_F(ColumnClicks, ArrangeItemsMapToColumns) {
  for (const bool shown : {true, false}) {
    Attributes(shown);
    Show(Root);
    for (int item = 0; item < 8; ++item) {
      E.ViewSettings.gSortColumn = -1;
      E.View.byStatus1Click(item);
      // byAttributeLeft1 always clicks visual column 1, which is "Size Left" without attributes.
      const int expected = !shown && item == lcAttribLeft ? lcSizeLeft : item;
      EXPECT_EQ(E.ViewSettings.gSortColumn, expected) << shown << ' ' << item;
    }
    // Choosing the current sort column's item reverses the order.
    const bool ascending = E.ViewSettings.gSortAscending;
    E.View.byStatus1Click(lcAttribRight);
    EXPECT_EQ(E.ViewSettings.gSortAscending, !ascending);
    E.ViewSettings.gSortColumn = lcSizeRight;
    E.View.byStatus1Click(99);  // any other item: column 0
    EXPECT_EQ(E.ViewSettings.gSortColumn, lcStatus);
  }
}

TEST_F(ColumnClicks, AttributeColumnsKeepTheirWidthsWhenTheyGoAndCome) {
  Attributes(true);
  EXPECT_EQ(E.View.ListView1.ColumnCount, 8);
  E.ColumnWidths = {{1, 44}, {7, 55}, {4, 300}};
  const int changes = E.ColumnChanges;
  Attributes(false);
  EXPECT_EQ(E.View.ListView1.ColumnCount, 6);
  EXPECT_EQ(E.ViewSettings.gColumnWidths[lcAttribLeft], 44);
  EXPECT_EQ(E.ViewSettings.gColumnWidths[lcAttribRight], 55);
  EXPECT_EQ(E.ViewSettings.gColumnWidths[lcName], 100);  // only the attribute columns' widths are taken
  EXPECT_EQ(E.ColumnChanges, changes + 1);
  Attributes(true);
  EXPECT_TRUE(E.View.ArrangeIcons1[lcAttribLeft].Visible);
  // A resize with six columns stores visual column 1 as logical 2.
  Attributes(false);
  E.View.ListViewEndColumnResize({24, 90, 150, 200, 150, 80, 999});
  EXPECT_EQ(E.ViewSettings.gColumnWidths, (std::vector<int>{24, 44, 90, 150, 200, 150, 80, 55}));
  Attributes(true);
  E.View.ListViewEndColumnResize({20, 61, 70, 140, 100, 140, 70, 62});
  EXPECT_EQ(E.ViewSettings.gColumnWidths, (std::vector<int>{20, 61, 70, 140, 100, 140, 70, 62}));
}

TEST_F(ColumnClicks, WidestTextWidthsSizeTheColumns) {
  E.View.gMaxColumnWidth.NameWidth = 120;
  E.View.gMaxColumnWidth.SizeLeftWidth = 30;
  E.View.gMaxColumnWidth.AttribRightWidth = 12;
  Attributes(false);
  EXPECT_EQ(E.View.ListViewDividerDblClick(0, 50), 24);
  EXPECT_EQ(E.View.ListViewDividerDblClick(1, 50), 45);   // "Size Left"
  EXPECT_EQ(E.View.ListViewDividerDblClick(3, 50), 135);  // "Name"
  EXPECT_EQ(E.View.ListViewDividerDblClick(9, 50), 65);   // no such column: only + 15
  EXPECT_EQ(E.View.WidestColumnWidths(), (std::vector<int>{24, 45, 15, 135, 15, 15}));
  Attributes(true);
  EXPECT_EQ(E.View.ListViewDividerDblClick(7, 50), 27);
  EXPECT_EQ(E.View.WidestColumnWidths().size(), 8u);
}

}  // namespace
