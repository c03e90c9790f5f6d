// The texts of the file list's rows: attribute letters, sizes with and without metric prefixes,
// times, and the columns with and without the attribute columns.

#include "TestEngine.h"
#include "compare/ResultListTexts.h"
#include "compare/TimeRules.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The tests write "." as the decimal separator and the C locale's date format.
class ListTexts : public testing::Test {
 protected:
  void SetUp() override {
    FSaved = QLocale();
    QLocale::setDefault(QLocale::c());
  }
  void TearDown() override { QLocale::setDefault(FSaved); }

 private:
  QLocale FSaved;
};

TEST_F(ListTexts, AttributeLettersInTheirOrder) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, ""},
      {0x1, "R"},
      {0x20 | 0x1, "RA"},
      {0x10, ""},  // directory, device, normal, reparse point and the like give no text
      {0x40 | 0x80 | 0x400 | 0x8000, ""},
      {0x2 | 0x4 | 0x800, "CHS"},
      {0x200, "(SP)"},
      {0x1 | 0x20 | 0x800 | 0x2 | 0x4 | 0x100 | 0x200 | 0x1000 | 0x2000 | 0x4000 | 0x10000 | 0x20000 | 0x80000 | 0x100000,
       "RACHST(SP)OIEVXPU"},
      {0xFFFFFFFF, "RACHST(SP)OIEVXPU"},
  };
  for (const auto& [attributes, text] : cases)
    EXPECT_EQ(AttributeLetters(attributes), QLatin1String(text)) << std::hex << attributes;
}

TEST_F(ListTexts, SizesPlainAndScaled) {
  const std::tuple<std::int64_t, const char*, const char*> cases[] = {
      {-1, "", ""},  // an absent side
      {0, "0", "0    B"},
      {100, "100", "100    B"},
      {1023, "1023", "1023    B"},
      {1024, "1024", "1.0  KB"},
      {1536, "1536", "1.5  KB"},
      {1048524, "1048524", "1023.9  KB"},  // below 1023.95 KB
      {1048525, "1048525", "1.0  MB"},     // 1023.95 KB would print as 1024.0: the next unit
      {1048576, "1048576", "1.0  MB"},
      {std::int64_t(5) << 40, "5497558138880", "5.0  TB"},
      {INT64_MAX, "9223372036854775807", "8.0  EB"},
  };
  for (const auto& [size, plain, scaled] : cases) {
    EXPECT_EQ(ListSizeText(size, false), QLatin1String(plain)) << size;
    EXPECT_EQ(ListSizeText(size, true), QLatin1String(scaled)) << size;
  }
}

TEST_F(ListTexts, UnitNamesAndScaleCounts) {
  const char* units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ByteUnitName(i), QLatin1String(units[i]));
  EXPECT_EQ(ByteUnitName(9), u"1024^9B");
  EXPECT_EQ(ByteUnitName(-1), u"1024^-1B");
  double value = 0;
  EXPECT_EQ(ScaleByteCount(1023, value), 0);
  EXPECT_EQ(value, 1023.0);
  EXPECT_EQ(ScaleByteCount(3 * 1024 * 1024, value), 2);
  EXPECT_EQ(value, 3.0);
}

TEST_F(ListTexts, DecimalSeparatorOfTheLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(ScaledSizeText(1536), u"1,5  KB");
  EXPECT_EQ(ScaledSizeText(1536 * 1024 * 1024LL), u"1,5  GB");  // no group separators
}

TEST_F(ListTexts, TimesEmptyOnlyForTheNullTime) {
  EXPECT_EQ(ListTimeText(NullFileTime, true), QString());
  EXPECT_EQ(ListTimeText(NullFileTime, false), QString());
  const FILETIME oneTick = FILETIME::fromTicks(1);  // the earliest time is still a time
  EXPECT_FALSE(ListTimeText(oneTick, true).isEmpty());
  const FILETIME t = TestTime(0);
  EXPECT_EQ(ListTimeText(t, true), FileTimeToLocalText(t));
  EXPECT_EQ(ListTimeText(t, false), FileTimeToLocalDateTimeStr(t));
  EXPECT_EQ(ListTimeText(t, true).size(), 17);  // yyyymmdd hh:mm:ss
}

TEST_F(ListTexts, CellsOfARowAbsentOnTheLeft) {
  CompareData row;
  row.Name = QStringLiteral("b.txt");
  row.Right().Size = 2048;
  row.Right().Time = TestTime(0);
  row.Right().Attrib = 0x21;
  row.ImageIndex = csRightOnly;
  const QString expected[] = {"", "", "", "", "b.txt", FileTimeToLocalText(TestTime(0)), "2.0  KB", "RA"};
  for (int column = 0; column < ListColumnCount; ++column)
    EXPECT_EQ(ListCellText(row, column, true, true), expected[column]) << column;
  EXPECT_EQ(ListCellText(row, 8, true, true), QString());
  EXPECT_EQ(ListCellText(row, -1, true, true), QString());
}

TEST_F(ListTexts, VisualAndLogicalColumns) {
  // Without the attribute columns every visual index above 0 is one less than its logical one.
  const int logicalWithout[] = {0, 2, 3, 4, 5, 6};
  for (int visual = 0; visual < 6; ++visual) {
    EXPECT_EQ(LogicalListColumn(visual, false), logicalWithout[visual]);
    EXPECT_EQ(VisualListColumn(logicalWithout[visual], false), visual);
  }
  EXPECT_EQ(VisualListColumn(lcAttribLeft, false), -1);
  EXPECT_EQ(VisualListColumn(lcAttribRight, false), -1);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(LogicalListColumn(i, true), i);
    EXPECT_EQ(VisualListColumn(i, true), i);
  }
  EXPECT_EQ(VisualListColumn(8, true), -1);
  EXPECT_STREQ(ListColumnSpecs[lcModifiedLeft].Caption, "Modified Left");
  EXPECT_TRUE(ListColumnSpecs[lcSizeRight].RightAligned);
  EXPECT_EQ(ListColumnSpecs[lcAttribLeft].InitialWidth, -1);  // the remembered width
}

}  // namespace
