// A scan of a small fixture pair on the local disk: the tree it builds and its summary file,
// byte for byte.

#include "TestEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Writes real files with fixed times below a temporary directory and points an engine at its L and
// R folders. Each file stands for one outcome, and the expected texts and totals in the tests
// count these files, so adding one here changes them.
class OnDiskPair : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Put(QStringLiteral("L/a.txt"), "hello");
    Put(QStringLiteral("R/a.txt"), "hello");
    // Same length and same time but a different last byte: only a comparison of content can tell
    // these two apart.
    Put(QStringLiteral("L/diff.txt"), "abc");
    Put(QStringLiteral("R/diff.txt"), "abd");
    // The bytes are equal and the left file is 100 seconds newer, the reverse of the diff.txt
    // case.
    Put(QStringLiteral("L/new.txt"), "x", 100);
    Put(QStringLiteral("R/new.txt"), "x");
    // A quote in the name makes the summary file escape it.
    Put(QStringLiteral("L/q\"uote.txt"), "q");
    Put(QStringLiteral("R/q\"uote.txt"), "q");
    Put(QStringLiteral("R/right.txt"), "r");
    Put(QStringLiteral("L/sub/b.txt"), "b");
    // Present on both sides but empty, which gives the summary a directory without files.
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("L/both")));
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("R/both")));
    E.Side(true).TypedRoot = Dir.filePath(QStringLiteral("L"));
    E.Side(false).TypedRoot = Dir.filePath(QStringLiteral("R"));
    // Takes the typed roots over as the sides' roots, so it has to come after both are set and
    // before a scan starts.
    E.ScanStart.UpdateNodeNames();
    E.CommandLine.gbCreateStatusLog = true;
    E.CommandLine.gsStatusLogFileName = Dir.filePath(QStringLiteral("summary.txt"));
  }

  // Writes one file below the temporary directory, creating its folders as needed. The time is a
  // fixed UTC instant plus Seconds, so neither the clock nor the machine's time zone affects the
  // result.
  void Put(const QString& Relative, const QByteArray& Data, int Seconds = 0) {
    const QString path = Dir.filePath(Relative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Data);
    ASSERT_TRUE(file.flush());  // before the time is set: a later write would change it
    const QDateTime time = QDateTime(QDate(2020, 6, 15), QTime(12, 0), QTimeZone::utc()).addSecs(Seconds);
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  }

  // Declared before the engine and so destroyed after it: the folders outlive everything that may
  // still refer to them.
  QTemporaryDir Dir;
  TTestEngine E;
};

}  // namespace

// The scan looks at time and size only, so diff.txt is Clean here in spite of its changed byte.
TEST_F(OnDiskPair, TreeAndSummaryByTimeStampAndSize) {
  E.ScanStart.ButtonStartScanClick();
  // The number after a directory is its image: 5 for the equal "both", 1 for the left-only "sub",
  // and 6 for the root, whose contents are mixed. In each directory the files come before the
  // subdirectories.
  EXPECT_EQ(DumpTree(E), QStringLiteral("Root 6\n"
                                        "  a.txt: Clean\n"
                                        "  diff.txt: Clean\n"
                                        "  new.txt: Left Newer\n"
                                        "  q\"uote.txt: Clean\n"
                                        "  right.txt: Right Only\n"
                                        "  both 5\n"
                                        "  sub 1\n"
                                        "    b.txt: Left Only\n"));
  // The totals follow from the fixture. The three same files are a.txt, diff.txt and q"uote.txt;
  // the two same directories are the root, listed with an empty name, and "both". A quote inside a
  // name is doubled, and lines end in CR LF on every platform.
  const QByteArray expected = "File summary for \"" + Dir.filePath(QStringLiteral("L")).toUtf8() + "\" vs. \"" +
                              Dir.filePath(QStringLiteral("R")).toUtf8() +
                              "\"\r\n"
                              "\"\",Both Sides\r\n"
                              "\"/a.txt\",Clean\r\n"
                              "\"/diff.txt\",Clean\r\n"
                              "\"/new.txt\",Left Newer\r\n"
                              "\"/q\"\"uote.txt\",Clean\r\n"
                              "\"/right.txt\",Right Only\r\n"
                              "\"/both\",Both Sides,no files\r\n"
                              "\"/sub\",Left Only\r\n"
                              "\"/sub/b.txt\",Left Only\r\n"
                              "\r\n"
                              "Overview\r\n"
                              "Files:\r\n"
                              "Left Only:  \t                   1\r\n"
                              "Left Newer: \t                   1\r\n"
                              "Same:       \t                   3\r\n"
                              "Right Newer:\t                   0\r\n"
                              "Right Only: \t                   1\r\n"
                              "\r\n"
                              "Directories:\r\n"
                              "Left Only:  \t                   1\r\n"
                              "Same:       \t                   2\r\n"
                              "Right Only: \t                   0\r\n";
  EXPECT_EQ(ReadFileBytes(E.CommandLine.gsStatusLogFileName), expected);
  // Nothing but the summary was left beside it.
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("summary.txt")});

  // A second scan of the same run writes the totals of its own names, not a running sum.
  E.ScanStart.ButtonStartScanClick();
  EXPECT_EQ(ReadFileBytes(E.CommandLine.gsStatusLogFileName), expected);
}

TEST_F(OnDiskPair, ContentFindsTheChangedByte) {
  // Content replaces time and size instead of joining them. That is why new.txt turns Clean
  // although its times still differ by 100 seconds.
  E.Options.gCompareMode = coContent;
  E.ScanStart.ButtonStartScanClick();
  // The leading line break and two spaces tie the match to a whole line directly below the root,
  // so a longer name with the same ending can't satisfy it.
  EXPECT_TRUE(DumpTree(E).contains(QStringLiteral("\n  diff.txt: Something Different\n")));
  EXPECT_TRUE(DumpTree(E).contains(QStringLiteral("\n  new.txt: Clean\n")));  // differs by nothing but time
  EXPECT_TRUE(ReadFileBytes(E.CommandLine.gsStatusLogFileName).contains("\"/diff.txt\",Something Different\r\n"));
}
