#include "foundation/StrUtil.h"

#include <gtest/gtest.h>

TEST(StrUtil, CopyAroundACharacter) {
  EXPECT_EQ(CopyBeforeLast("a/b/c", u'/'), "a/b");
  EXPECT_EQ(CopyAfterLast("a/b/c", u'/'), "c");
  EXPECT_EQ(CopyBeforeFirst("a=b=c", u'='), "a");
  EXPECT_EQ(CopyAfterFirst("a=b=c", u'='), "b=c");
  EXPECT_EQ(CopyAfterLast("a/b/", u'/'), "");
  for (const auto copy : {CopyBeforeLast, CopyAfterLast, CopyBeforeFirst, CopyAfterFirst})
    EXPECT_EQ(copy("abc", u'/'), "");
}

TEST(StrUtil, CopyAfterLastOf) {
  const TCharSet separators = CharSetOf("/\\:");
  EXPECT_EQ(CopyAfterLastOf("C:\\a/b:c", separators), "c");
  EXPECT_EQ(CopyAfterLastOf("dir/", separators), "");
  EXPECT_EQ(CopyAfterLastOf("plain", separators), "");
  // A code unit above 255 is never in a set of one-byte characters, whatever its low byte.
  EXPECT_EQ(CopyAfterLastOf(QString::fromUtf8("x/a\xc5\x81y"), CharSetOf("A/")), QString::fromUtf8("a\xc5\x81y"));
}

TEST(StrUtil, StripPrefix) {
  EXPECT_EQ(StripPrefix("/home/me", "/home/me/a.txt"), "/a.txt");
  EXPECT_EQ(StripPrefix("/home/me", "/x/home/me/a.txt"), "/x/home/me/a.txt");
  EXPECT_EQ(StripPrefix("/Home/me", "/home/me/a.txt"), "/home/me/a.txt");
  EXPECT_EQ(StripPrefix("", "abc"), "abc");
}

TEST(StrUtil, CommaField) {
  const struct {
    const char* text;
    int n;
    int expected;
  } cases[] = {
      {"10,,x,7", 1, 10}, {"10,,x,7", 2, 0}, {"10,,x,7", 3, 0},          {"10,,x,7", 4, 7},
      {"10,,x,7", 5, 0},  {"10,,x,7", 0, -2147483647}, {"10,,x,7", -3, -2147483647},
      {"", 1, 0},         {" -5,$10", 1, -5}, {" -5,$10", 2, 16},        {"1,99999999999", 2, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CommaField(c.text, c.n), c.expected) << c.text << " #" << c.n;
}

TEST(StrUtil, IsInteger) {
  const struct {
    const char* text;
    int value;
  } numbers[] = {
      {"0", 0},          {"42", 42},          {"  -12", -12},      {"+7", 7},
      {"007", 7},        {"$1F", 31},         {"x1f", 31},         {"X1F", 31},
      {"0x1F", 31},      {"-$10", -16},       {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},       {"0X7fffffff", 2147483647},
      {"$FFFFFFFF", -1}, {"$80000000", -2147483647 - 1},  // hexadecimal gives the 32 bits
  };
  for (const auto& c : numbers) {
    int value = 12345;
    EXPECT_TRUE(TryStrToInt(QString(c.text), value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_TRUE(IsInteger(c.text)) << c.text;
  }
  for (const char* no : {"", " ", "-", "+", "$", "x", "0x", "12 ", "1 2", "1.5", "1e3", "- 5", "2147483648",
                         "-2147483649", "$100000000", "0x1G", "99999999999999999999", "abc"})
    EXPECT_FALSE(IsInteger(no)) << no;
}

TEST(StrUtil, CharSetToStringIsInCodeOrder) {
  TCharSet set = CharSetOf("ba");
  set.set(0);
  set.set(0xFF);
  EXPECT_EQ(CharSetToString(set), QString(QChar(0)) + "ab" + QChar(0xFF));
  EXPECT_EQ(CharSetToString(TCharSet()), "");
}

TEST(StrUtil, MakeIdentifier) {
  const struct {
    QString in;
    QString out;
  } cases[] = {
      {"7zip.rar", "i7ziprar"},
      {"1st copy", "onestcopy"},
      {"50% done", "i50pctdone"},
      {"Abc_1", "Abc_1"},
      {"", ""},
      {"!!.-", ""},
      {"0.rar", "zerorar"},
      {"4x", "fourx"},
      {"-3 x", "threex"},  // everything up to the digit is replaced
      {"a-b.rar", "abrar"},
      {"_x y", "_xy"},
      {"%1", "pct1"},
      // Already an identifier in the Unicode sense: kept as it is.
      {QString::fromUtf8("\xc3\x9c" "ber"), QString::fromUtf8("\xc3\x9c" "ber")},
      // Only the low byte of each code unit counts: U+0141 keeps as "A".
      {QString::fromUtf8("5\xc5\x81.rar"), "i5Arar"},
  };
  for (const auto& c : cases) {
    QString s = c.in;
    MakeIdentifier(s);
    EXPECT_EQ(s, c.out) << c.in.toStdString();
  }
}
