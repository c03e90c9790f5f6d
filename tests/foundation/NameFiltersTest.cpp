/*
 * Tests masks with "*" and "?" at three levels: one mask against a name, a list separated by ";",
 * and a list compiled into text with a zero character after each mask plus a vector of mask
 * lengths. Compiling and matching go together, since the matcher takes both results. The
 * single-mask matcher is also compared with a slow recursive definition over a complete set of
 * short inputs.
 */
#include "foundation/NameFilters.h"

#include <gtest/gtest.h>

namespace {

// A compiled filter text, embedded QChar(0) separators included.
template <std::size_t N>
QString Compiled(const char16_t (&text)[N]) {
  // N counts the zero that the compiler appends, so N - 1 drops that one and keeps the written
  // separators: u"*\0" has N = 3 and gives two characters.
  return QString::fromUtf16(text, N - 1);
}

// The plain recursive definition of a glob, as a reference for the fast matcher.
bool ReferenceMatch(QStringView name, QStringView mask) {
  if (mask.isEmpty()) return name.isEmpty();
  // A star either stands for nothing, and the mask moves on, or takes one character and stays.
  // Trying both is exponential at worst, which is fine for the short inputs used here.
  if (mask[0] == u'*')
    return ReferenceMatch(name, mask.sliced(1)) || (!name.isEmpty() && ReferenceMatch(name.sliced(1), mask));
  if (name.isEmpty()) return false;
  const auto fold = [](QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c; };
  if (mask[0] != u'?' && fold(mask[0]) != fold(name[0])) return false;
  return ReferenceMatch(name.sliced(1), mask.sliced(1));
}

}  // namespace

TEST(NameFilters, CompileFilterAndFilterText) {
  const struct {
    QString text;
    QString filter;
    std::vector<int> lengths;
    QString backToText;
  } cases[] = {
      {"", Compiled(u"\0"), {}, ""},
      {"*.*", Compiled(u"*\0"), {1}, "*"},
      {"*", Compiled(u"*\0"), {1}, "*"},
      {"*.bak;~*", Compiled(u"*.bak\0~*\0"), {5, 2}, "*.bak;~*"},
      // Two complete "*.*" in a row share the ";" between them: only the first is replaced.
      {"*.*;*.*", Compiled(u"*\0*.*\0"), {1, 3}, "*;*.*"},
      {"*.*;a;*.*", Compiled(u"*\0a\0*\0"), {1, 1, 1}, "*;a;*"},
      // A mask that merely contains "*.*" stays as it is.
      {"x*.*;*.*y", Compiled(u"x*.*\0*.*y\0"), {4, 4}, "x*.*;*.*y"},
      {"a;;b", Compiled(u"a\0\0b\0"), {1, 0, 1}, "a;;b"},
      {"a;", Compiled(u"a\0\0"), {1, 0}, "a;"},
  };
  for (const auto& c : cases) {
    QString filter = c.text;
    // The stale 99 shows that CompileFilter replaces the old contents instead of appending to
    // them.
    std::vector<int> lengths{99};
    CompileFilter(filter, lengths);
    EXPECT_EQ(filter, c.filter) << c.text.toStdString();
    EXPECT_EQ(lengths, c.lengths) << c.text.toStdString();
    // The way back gives the compiled masks, not the typed text: "*.*" was shortened to "*" and
    // returns as "*".
    EXPECT_EQ(FilterText(filter), c.backToText) << c.text.toStdString();
  }
}

TEST(NameFilters, MatchesFilterStopsAtTheFirstEmptyMask) {
  // The list is taken by value because CompileFilter rewrites it in place.
  const auto matches = [](const QString& name, QString list) {
    std::vector<int> lengths;
    CompileFilter(list, lengths);
    return MatchesFilter(name, list, lengths);
  };
  EXPECT_TRUE(matches("x.BAK", "*.bak;~*"));
  EXPECT_TRUE(matches("~tmp", "*.bak;~*"));
  EXPECT_FALSE(matches("x.txt", "*.bak;~*"));
  EXPECT_TRUE(matches("", "*"));  // the match-everything form
  EXPECT_TRUE(matches("noext", "*.*"));
  EXPECT_FALSE(matches("x", ""));
  EXPECT_TRUE(matches("a", "a;;b"));
  // The lengths are 1, 0, 1, and the zero ends the search before "b" is tried.
  EXPECT_FALSE(matches("b", "a;;b"));
}

TEST(NameFilters, MatchesFilterSurvivesLengthsThatDoNotFit) {
  // The filter is four characters long, with masks at 0 and 2. A length of 50 runs past the end,
  // -1 is no length, and 2 would need a separator at index 2, where "b" stands.
  const QString filter = Compiled(u"a\0b\0");
  EXPECT_FALSE(MatchesFilter("b", filter, {50}));
  EXPECT_FALSE(MatchesFilter("b", filter, {-1, 1}));
  EXPECT_FALSE(MatchesFilter("ab", filter, {2}));  // a mask must end at a separator
  EXPECT_TRUE(MatchesFilter("b", filter, {1, 1}));
}

TEST(NameFilters, MatchesMaskList) {
  // An empty mask ends the list here too: ";*" matches nothing because its first mask is empty,
  // while "a;b;" still finds "b" before the empty end.
  const struct {
    const char* name;
    const char* masks;
    bool expected;
  } cases[] = {
      {"x.txt", "", false},          {"x.txt", ";*", false},        {"noext", "*.*", true},
      {"noext", "a;*.*", true},      {"b", "a;b", true},            {"b", "a;;b", false},
      {"Y.DOC", "*.txt;*.doc", true}, {"x.pdf", "*.txt;*.doc", false}, {"b", "a;b;", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMaskList(c.name, c.masks), c.expected) << c.name << " / " << c.masks;
}

TEST(NameFilters, WildcardMatchTable) {
  const struct {
    QString name;
    QString mask;
    bool expected;
  } cases[] = {
      {"bab", "*a", false},
      {"ba", "*a", true},
      {"a", "a*", true},
      {"", "*?", false},
      {"", "?", false},
      {"", "", true},
      {"x", "", false},
      {"", "*", true},
      {"", "**", true},
      {"readme.txt", "README.*", true},
      {QString::fromUtf8("\xc3\x89"), QString::fromUtf8("\xc3\xa9"), false},  // É vs é: ASCII folding only
      {"abb", "*?b", true},  // "?" re-consumes from each resume point
      {"abcabd", "*ab?", true},
      {"abcabd", "a*b*d", true},
      {"abcabc", "a*b*d", false},
      {"aXbXc", "*x*x*", true},
      {"mississippi", "*sip*", true},
      {"mississippi", "m*iss*ppi", true},
      {"mississippi", "m*iss*ppx", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"abc", "*c*", true},
      {"abc", "a**c", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WildcardMatch(c.name, c.mask), c.expected) << c.name.toStdString() << " / " << c.mask.toStdString();
}

TEST(NameFilters, WildcardMatchAgreesWithTheGlobDefinition) {
  // Every mask up to four characters over {a, b, *, ?} against every name up to four over {a, b, A}.
  const auto all = [](QStringView alphabet, int maxLength) {
    std::vector<QString> out{QString()};
    // Strings are appended while the loop runs and get extended in their turn, shortest first,
    // until they reach the maximum length. An index is used because push_back may move the
    // elements and would invalidate an iterator.
    for (std::size_t i = 0; i < out.size(); ++i)
      if (out[i].size() < maxLength)
        for (QChar c : alphabet) out.push_back(out[i] + c);
    return out;
  };
  const auto masks = all(u"ab*?", 4);
  const auto names = all(u"abA", 4);
  // Counts all mismatches but prints the first five. There are 341 masks (1 + 4 + 16 + 64 + 256)
  // and 121 names, so a broken matcher could otherwise print thousands of lines.
  int mismatches = 0;
  for (const QString& mask : masks)
    for (const QString& name : names)
      if (WildcardMatch(name, mask) != ReferenceMatch(name, mask) && ++mismatches <= 5)
        ADD_FAILURE() << name.toStdString() << " / " << mask.toStdString();
  EXPECT_EQ(mismatches, 0);
}
