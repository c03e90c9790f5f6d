// The caption and its shortening of paths, the directory labels' colours per scheme and the
// watermark labels, with a text width of 7 pixels per character.

#include "compare/WindowCaption.h"

#include <gtest/gtest.h>

namespace {

int Width(const QString& Text) { return int(Text.size()) * 7; }

// The caption's two names, unquoted.
std::pair<QString, QString> Names(const QString& Caption) {
  // The names are cut out by length, so this text must match the caption's fixed start character
  // for character. Its 21 characters end with the quote that opens the left name.
  const QString prefix = QStringLiteral("Forvik :: Comparing \"");
  EXPECT_TRUE(Caption.startsWith(prefix)) << Caption.toStdString();
  // The search runs from the end, so the same text inside the left name would do no harm, but
  // inside the right name it would move the split. Here and_ is the separator's position; the
  // separator is 7 characters long, and chopped(1) drops the closing quote. Quotes doubled inside
  // a name come back still doubled.
  const qsizetype and_ = Caption.lastIndexOf(QLatin1String("\" and \""));
  return {Caption.mid(prefix.size(), and_ - prefix.size()), Caption.mid(and_ + 7).chopped(1)};
}

// The widths walk down the steps of the shortening. At 7 pixels a character the whole path of 24
// characters needs 168. One pixel less gives the 23 characters of "/.../user/docs/file.txt", or
// 161. A text exactly as wide as the limit still fits. After the directories the leading slash
// goes, then the dots, and the bare name comes back even when it is wider than the limit or the
// limit is negative.
TEST(MinimizeName, DirectoriesMakeWayFromTheFirstOn) {
  const QString path = QStringLiteral("/home/user/docs/file.txt");
  const std::pair<int, const char*> cases[] = {
      {Width(path), "/home/user/docs/file.txt"},
      {Width(path) - 1, "/.../user/docs/file.txt"},
      {Width(QStringLiteral("/.../docs/file.txt")), "/.../docs/file.txt"},
      {Width(QStringLiteral("/.../file.txt")), "/.../file.txt"},
      {Width(QStringLiteral(".../file.txt")), ".../file.txt"},
      {10, "file.txt"},  // nothing fits: the name alone
      {-5, "file.txt"},
  };
  for (const auto& [width, expected] : cases) EXPECT_EQ(MinimizeName(path, width, Width), QLatin1String(expected)) << width;
  // The head of a location stays.
  EXPECT_EQ(MinimizeName(QStringLiteral("ftp://host/alpha/beta/f"), 150, Width), u"ftp://host/.../beta/f");
  // The server counts as the head but the share does not: the full 26 characters need 182 pixels,
  // the shortened 24 need 168 and fit in 170.
  EXPECT_EQ(MinimizeName(QStringLiteral("//server/share/directory/f"), 170, Width), u"//server/.../directory/f");
  // A relative path has no leading slash to keep, so the result starts with the dots: 11
  // characters, 77 of 80 pixels.
  EXPECT_EQ(MinimizeName(QStringLiteral("relative/alpha/b"), 80, Width), u".../alpha/b");
  // A local folder whose name ends in ":" is no head.
  EXPECT_EQ(MinimizeName(QStringLiteral("/srv/x://y/alpha/f"), Width(QStringLiteral("/.../alpha/f")), Width),
            u"/.../alpha/f");
  EXPECT_EQ(MinimizeName(QStringLiteral("single"), 7, Width), u"single");
}

TEST(WindowCaption, AProfileNamesOnlyTheProfile) {
  // The profile wins although both paths are given, and the quotes inside its name are not doubled
  // as those in paths are.
  EXPECT_EQ(WindowCaption(QStringLiteral("my \"p\""), QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/a"),
                          QStringLiteral("/b"), 800, Width),
            u"Forvik :: Using Profile \"my \"p\"\"");
  // With either path empty there is nothing to compare, and the caption falls back to the bare
  // program name.
  EXPECT_EQ(WindowCaption({}, {}, QStringLiteral("/b"), {}, QStringLiteral("/b"), 800, Width), u"Forvik");
  EXPECT_EQ(WindowCaption({}, QStringLiteral("/a"), {}, QStringLiteral("/a"), {}, 800, Width), u"Forvik");
}

TEST(WindowCaption, ShortPathsStayAndQuotesAreDoubled) {
  // The right name ends in three quotes: the last one of the path doubled, then the one that
  // closes the name.
  EXPECT_EQ(WindowCaption({}, QStringLiteral("/a"), QStringLiteral("/b \"x\""), QStringLiteral("/a"),
                          QStringLiteral("/b \"x\""), 2000, Width),
            u"Forvik :: Comparing \"/a\" and \"/b \"\"x\"\"\"");
}

TEST(WindowCaption, LongPathsShareTheRoom) {
  const QString left = QStringLiteral("/home/someone/projects/forvik/src/compare");
  const QString right = QStringLiteral("/mnt/backup/someone/projects/forvik/src/compare");
  const int window = 800;
  // The room is what the window leaves after the caption's fixed text and a reserve of 200 pixels:
  // 800 - 203 - 200 = 397. The paths need 287 and 329, so both have to give way.
  const int room = window - Width(QStringLiteral("Forvik :: Comparing \"\" and \"\"")) - 200;
  const auto [l, r] = Names(WindowCaption({}, left, right, left, right, window, Width));
  EXPECT_TRUE(l.contains(QLatin1String("...")));
  EXPECT_TRUE(r.contains(QLatin1String("...")));
  EXPECT_TRUE(l.endsWith(QLatin1String("/compare")));
  EXPECT_LE(Width(l) + Width(r), room);
  // A short left path stays whole; the right one gets the rest of the room.
  const auto [l2, r2] = Names(WindowCaption({}, QStringLiteral("/a"), right, QStringLiteral("/a"), right, window, Width));
  EXPECT_EQ(l2, u"/a");
  // More than half of the room shows that the split is not fixed: what "/a" does not use goes to
  // the other side. The right path needs 329 of the 383 pixels left.
  EXPECT_GT(Width(r2), room / 2);
  EXPECT_LE(Width(r2), room - Width(QStringLiteral("/a")));
}

TEST(WindowCaption, NamesThatCannotBeShortenedAreCut) {
  // Two last components of 254 characters: no room ever makes them short enough.
  const QString left = u'/' + QString(254, u'l');
  const QString right = u'/' + QString(254, u'r');
  // The widths cover a room below zero (300 - 403) and one that is wider than both names (20000).
  // The names are cut in either case, so the limit on the caption's length holds whatever the
  // window's width.
  for (const int window : {300, 1600, 20000}) {
    const QString caption = WindowCaption({}, left, right, left, right, window, Width);
    const auto [l, r] = Names(caption);
    // The two names together may have at most 223 characters, although each path alone has 255.
    EXPECT_LT(l.size() + r.size() + 31, 255) << window;
    EXPECT_TRUE(l.endsWith(QLatin1String("lll")));
    EXPECT_TRUE(r.startsWith(QLatin1String("...")));
  }
}

TEST(ColourSchemes, DirectoryLabelColours) {
  const std::tuple<int, std::uint32_t, std::uint32_t> cases[] = {
      {0, 0xFF0000, 0x0000FF}, {1, 0x00C000, 0x0000FF}, {2, 0xFF0000, 0xFF00FF},
      {3, 0x00C000, 0xFF00FF}, {4, 0xFF0000, 48830},    {5, 0x0000FF, 0x00C000},
  };
  for (const auto& [scheme, left, right] : cases) {
    const auto colours = DirLabelColorsOfScheme(scheme);
    // This has to stop the test, because reading through an empty optional below would be
    // undefined.
    ASSERT_TRUE(colours.has_value()) << scheme;
    EXPECT_EQ(colours->Left, left) << scheme;
    EXPECT_EQ(colours->Right, right) << scheme;
  }
  // The schemes run from 0 to 5; a number just outside either end gives no colours instead of a
  // default.
  EXPECT_FALSE(DirLabelColorsOfScheme(6).has_value());
  EXPECT_FALSE(DirLabelColorsOfScheme(-1).has_value());
}

TEST(Watermark, NetworkLocationsAndTheirLabels) {
  // The prefix must stand at the very start and in lower case. The blanks in front of the short
  // labels are part of the expected text and are compared too.
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"ftp://host/dir", true, "         ftp"},
      {"sftp://host/dir", true, "       sftp"},
      // Only the prefixes of the location kinds mark a network side.
      {"zip:///tmp/a.zip/dir", true, "         zip"},
      {"http://host", false, ""},
      {"FTP://host/dir", false, ""},
      {"//server/share/dir", true, "network drive"},
      {"/home/me", false, ""},
      {"relative/ftp://x", false, ""},
      {"abcdef://x", false, ""},
  };
  for (const auto& [location, network, label] : cases) {
    EXPECT_EQ(IsNetworkLocation(QLatin1String(location)), network) << location;
    // The label is checked for network locations alone; the empty labels in the table are mere
    // placeholders.
    if (network) {
      EXPECT_EQ(WatermarkLabel(QLatin1String(location)), QLatin1String(label)) << location;
    }
  }
}

}  // namespace
