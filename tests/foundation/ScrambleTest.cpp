#include "foundation/Scramble.h"

#include <gtest/gtest.h>

TEST(Scramble, KnownForms) {
  const struct {
    QString clear;
    QString scrambled;
  } cases[] = {
      {"", ""},
      {"abc", "CEr"},
      {"a", "p"},                       // 97 + 15
      {"q", QString(QChar(0))},         // 113 + 15 reaches 128: less 128
      {"\x7f", QString(QChar(14))},     // 127 + 15 - 128
      {"@@", QString(QChar(0)) + "O"},  // a scrambled ASCII password may hold U+0000
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScramblePassword(c.clear), c.scrambled) << c.clear.toStdString();
    EXPECT_EQ(UnscramblePassword(c.scrambled), c.clear) << c.clear.toStdString();
  }
}

TEST(Scramble, EveryAsciiTextRoundTrips) {
  // Each scrambled unit depends on its right neighbour only, so all pairs cover every step.
  for (char16_t a = 0; a < 128; ++a) {
    for (char16_t b = 0; b < 128; ++b) {
      const QString clear = QString(QChar(a)) + QChar(b);
      ASSERT_EQ(UnscramblePassword(ScramblePassword(clear)), clear) << int(a) << "," << int(b);
    }
  }
  const QString longer = "p@ss W0rd;%/\\:\"'\t~";
  EXPECT_EQ(UnscramblePassword(ScramblePassword(longer)), longer);
}

TEST(Scramble, UnitsOf128AndMoreDoNotComeBack) {
  // The stored form is fixed; these are the documented losses, not something to repair.
  const QString e_acute = QString::fromUtf8("\xc3\xa9");  // U+00E9
  EXPECT_EQ(ScramblePassword(e_acute), "x");                // 0xE9 + 15 - 128 = 0x78
  EXPECT_EQ(UnscramblePassword("x"), "i");                  // 0x78 - 15 = 0x69
  const QString mixed = QString::fromUtf8("pa\xc3\x9f");    // "paß"
  const QString back = UnscramblePassword(ScramblePassword(mixed));
  EXPECT_EQ(back.size(), mixed.size());
  EXPECT_NE(back, mixed);
}
