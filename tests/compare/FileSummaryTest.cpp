// The summary file over in-memory sides: its lines, its totals, and a file that cannot be written.

#include "TestEngine.h"
#include "foundation/NodePaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Runs whole scans over two in-memory trees and compares the text file they write with the exact
// rows and totals expected. A test fills Left and Right through File and Both, adjusts filters or
// flags on E, and only then starts the scan, because the file is written as part of it. Afterwards
// Body and Totals cut the file into its two halves, while tests that care about encoding read the
// raw bytes. E works on the same tree objects the fixture holds, so what a test adds after SetUp
// is what the scan finds.
class Summary : public testing::Test {
 protected:
  // The log is switched on here for the whole fixture, so a test that needs a scan without a
  // summary has to turn it off itself.
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    E.LeftTree = Left;
    E.RightTree = Right;
    E.Side(true).TypedRoot = Left->Root();
    E.Side(false).TypedRoot = Right->Root();
    E.ScanStart.UpdateNodeNames();
    E.CommandLine.gbCreateStatusLog = true;
    E.CommandLine.gsStatusLogFileName = Dir.filePath(QStringLiteral("summary.txt"));
  }
  // The content is four bytes whatever the arguments, so two files of one name differ by time
  // alone. Masked merely appends ".bak"; the file counts as masked only once the test has also set
  // the "*.bak" filter.
  void File(TMemoryTree& Tree, const QString& Path, double Seconds = 0, bool Masked = false) {
    TMemoryFileInfo info;
    info.LastWriteTime = TestTime(Seconds);
    ASSERT_TRUE(Tree.AddFile(Masked ? Path + QStringLiteral(".bak") : Path, "data", info));
  }
  void Both(const QString& Path) {
    File(*Left, Path);
    File(*Right, Path);
  }
  // The lines after the header, up to the totals.
  QStringList Body() {
    QStringList lines =
        QString::fromUtf8(ReadFileBytes(E.CommandLine.gsStatusLogFileName)).split(QStringLiteral("\r\n"));
    const qsizetype overview = lines.indexOf(QStringLiteral("Overview"));
    // Without the guard an index of 1 would give mid a length of -1, which means everything to the
    // end. A missing "Overview" gives -1 and also ends up as an empty list.
    return overview < 2 ? QStringList() : lines.mid(1, overview - 2);
  }
  QString Totals() {
    const QString text = QString::fromUtf8(ReadFileBytes(E.CommandLine.gsStatusLogFileName));
    // Runs to the end of the file, so a comparison with TotalsText also fails if anything follows
    // the totals.
    return text.mid(text.indexOf(QStringLiteral("Files:")));
  }

  // Trees with every kind of row and directory, shown or hidden, masked or not.
  void EveryKind() {
    for (int i = 0; i < 3; ++i) Both(QStringLiteral("same%1").arg(i));
    // One file brings two left-only directories with it, "one" and "one/two".
    File(*Left, QStringLiteral("one/two/l1"));
    File(*Right, QStringLiteral("r/r1"));
    File(*Left, QStringLiteral("newer"), 100);
    File(*Right, QStringLiteral("newer"), 0);
    File(*Left, QStringLiteral("older"), 0);
    File(*Right, QStringLiteral("older"), 100);
    File(*Left, QStringLiteral("masked"), 100, true);
    File(*Right, QStringLiteral("masked"), 0, true);
    File(*Left, QStringLiteral("masked-only"), 0, true);
    // A directory whose only pair is equal and masked on both sides.
    File(*Left, QStringLiteral("hidden/equal"), 0, true);
    File(*Right, QStringLiteral("hidden/equal"), 0, true);
    ASSERT_TRUE(Left->AddDirectory(QStringLiteral("empty")));
    Both(QStringLiteral("locked/x"));
    // The right side can still list "locked", so the pair has one known and one unknown side.
    ASSERT_TRUE(Left->SetListingFails(QStringLiteral("locked")));
    SetFilterText(E.Options.CurrentOptionsRecord->FileFilters, QStringLiteral("*.bak"));
    // Hides three kinds and leaves the others shown, so the trees hold both visible and hidden
    // rows.
    E.ShowFlags.gbShowNormal = E.ShowFlags.gbShowLeftOnly = E.ShowFlags.gbShowRightNewer = false;
  }
  // Every node's path with its icons, in tree order.
  QStringList Icons() {
    QStringList icons;
    // A std::function rather than auto, because the lambda has to call itself by name; it adds a
    // parent before its children.
    std::function<void(const TTreeNode*)> add = [&](const TTreeNode* Node) {
      icons << NodePath(Node, u'/') + QStringLiteral(" %1 %2").arg(Node->ImageIndex).arg(Node->SelectedIndex);
      for (int i = 0; i < Node->Count(); ++i) add(Node->Item(i));
    };
    if (const TTreeNode* root = E.Result.TreeView1.Items.GetFirstNode()) add(root);
    return icons;
  }

  QTemporaryDir Dir;
  std::shared_ptr<TMemoryTree> Left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  std::shared_ptr<TMemoryTree> Right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  // Declared last and so destroyed first, while the trees and the temporary folder still exist.
  TTestEngine E;
};

// Directories have no "newer" counts, hence five numbers for files and three for directories.
QString TotalsText(int LeftOnly, int LeftNewer, int Same, int RightNewer, int RightOnly, int DirsLeft, int DirsSame,
                   int DirsRight) {
  // Labels are padded to 12 characters and numbers right-aligned to 20, so 120 is preceded by 17
  // spaces.
  auto line = [](const char* Label, int N) { return QLatin1String(Label) + u'\t' + QStringLiteral("%1").arg(N, 20) + QStringLiteral("\r\n"); };
  return QStringLiteral("Files:\r\n") + line("Left Only:  ", LeftOnly) + line("Left Newer: ", LeftNewer) +
         line("Same:       ", Same) + line("Right Newer:", RightNewer) + line("Right Only: ", RightOnly) +
         QStringLiteral("\r\nDirectories:\r\n") + line("Left Only:  ", DirsLeft) + line("Same:       ", DirsSame) +
         line("Right Only: ", DirsRight);
}

}  // namespace

TEST_F(Summary, LinesOfASmallComparison) {
  Both(QStringLiteral("a.txt"));
  File(*Left, QStringLiteral("sub/b.txt"));
  E.ScanStart.ButtonStartScanClick();
  // The root is the row with the empty name, and a directory's row comes before those of its
  // files.
  EXPECT_EQ(Body(), (QStringList{QStringLiteral("\"\",Both Sides"), QStringLiteral("\"/a.txt\",Clean"),
                                 QStringLiteral("\"/sub\",Left Only"), QStringLiteral("\"/sub/b.txt\",Left Only")}));
  // The root itself counts as a directory on both sides, which gives the 1 under Same beside "sub"
  // under Left Only.
  EXPECT_EQ(Totals(), TotalsText(1, 0, 1, 0, 0, 1, 1, 0));
}

TEST_F(Summary, EveryNameCountedOnceMaskedOnesIncluded) {
  for (int i = 0; i < 120; ++i) Both(QStringLiteral("same%1").arg(i));
  File(*Left, QStringLiteral("one/two/l1"));
  File(*Left, QStringLiteral("one/two/l2"));
  File(*Right, QStringLiteral("r/r1"));
  File(*Left, QStringLiteral("newer"), 100);
  File(*Right, QStringLiteral("newer"), 0);
  File(*Left, QStringLiteral("older"), 0);
  File(*Right, QStringLiteral("older"), 100);
  File(*Left, QStringLiteral("sized"), 0);
  // Same time as the left file but 11 bytes against 4, so only the size tells them apart.
  ASSERT_TRUE(Right->AddFile(QStringLiteral("sized"), "longer data", TMemoryFileInfo{TestTime(0)}));
  File(*Left, QStringLiteral("masked"), 100, true);
  File(*Right, QStringLiteral("masked"), 0, true);
  File(*Left, QStringLiteral("masked-only"), 0, true);
  SetFilterText(E.Options.CurrentOptionsRecord->FileFilters, QStringLiteral("*.bak"));
  // The summary shows every kind whatever the view hides.
  E.ShowFlags.gbShowNormal = E.ShowFlags.gbShowLeftOnly = E.ShowFlags.gbShowRightNewer = false;
  E.ScanStart.ButtonStartScanClick();
  const QStringList body = Body();
  EXPECT_TRUE(body.contains(QStringLiteral("\"/same0\",Clean")));
  EXPECT_TRUE(body.contains(QStringLiteral("\"/masked.bak\",Left Newer Masked")));
  EXPECT_TRUE(body.contains(QStringLiteral("\"/masked-only.bak\",Left Only Masked")));
  EXPECT_TRUE(body.contains(QStringLiteral("\"/sized\",Something Different")));
  EXPECT_TRUE(body.contains(QStringLiteral("\"/one/two/l2\",Left Only")));
  EXPECT_TRUE(body.contains(QStringLiteral("\"/older\",Right Newer")));
  // Left only: l1, l2, masked-only; left newer: newer, masked; same: 120; right newer: older and
  // the equal-time "sized"; right only: r1. Directories: root; one, two; r.
  EXPECT_EQ(Totals(), TotalsText(3, 2, 120, 2, 1, 2, 1, 1));
  // Spelled out by hand, so that a mistake in TotalsText's own padding cannot go unnoticed.
  EXPECT_TRUE(Totals().contains(QStringLiteral("Same:       \t                 120\r\n")));
  // The summary listed the hidden kinds, yet the view's flags must read as they did before the
  // scan.
  EXPECT_FALSE(E.ShowFlags.gbShowNormal || E.ShowFlags.gbShowLeftOnly || E.ShowFlags.gbShowRightNewer);
  EXPECT_TRUE(E.ShowFlags.gbShowLeftNewer && E.ShowFlags.gbShowRightOnly);
}

TEST_F(Summary, NamesKeepTheirBytesWithQuotesDoubled) {
  const struct {
    QString Path;     // on the left only
    QByteArray Line;  // its line in the file
  } cases[] = {
      {QStringLiteral("a\"b.txt"), "\"/a\"\"b.txt\",Left Only"},
      {QStringLiteral("\"\""), "\"/\"\"\"\"\",Left Only"},
      {QStringLiteral("na\u00EFve \"q\".txt"), "\"/na\xC3\xAFve \"\"q\"\".txt\",Left Only"},
      {QStringLiteral("raw") + QChar(0xDCFF) + QStringLiteral("\".txt"), "\"/raw\xFF\"\".txt\",Left Only"},
      {QStringLiteral("d\u00EF\"r/x\"y"), "\"/d\xC3\xAF\"\"r/x\"\"y\",Left Only"},
      {QStringLiteral("d\u00EF\"r/plain"), "\"/d\xC3\xAF\"\"r/plain\",Left Only"},
  };
  for (const auto& c : cases) File(*Left, c.Path);
  E.ScanStart.ButtonStartScanClick();
  // Compared as bytes, since FF is not valid UTF-8 and decoding would replace it.
  const QByteArray bytes = ReadFileBytes(E.CommandLine.gsStatusLogFileName);
  for (const auto& c : cases) EXPECT_TRUE(bytes.contains(c.Line + "\r\n")) << c.Line.toStdString();
  // Two cases share this directory; its own row needs the doubling too, and the leading line break
  // pins the match to a whole line.
  EXPECT_TRUE(bytes.contains("\r\n\"/d\xC3\xAF\"\"r\",Left Only\r\n"));
}

TEST_F(Summary, UnknownSidesAndEmptyDirectories) {
  Both(QStringLiteral("locked/x"));
  // With the left side unlisted, nobody can say that "deeper" is missing there, so it must not be
  // reported as right only.
  File(*Right, QStringLiteral("locked/deeper/y"));
  ASSERT_TRUE(Left->SetListingFails(QStringLiteral("locked")));
  ASSERT_TRUE(Left->AddDirectory(QStringLiteral("empty")));
  ASSERT_TRUE(Right->AddDirectory(QStringLiteral("empty")));
  E.ScanStart.ButtonStartScanClick();
  // Neither x nor y gets a row, and "deeper" takes over the state of its parent.
  EXPECT_EQ(Body(), (QStringList{QStringLiteral("\"\",Both Sides,no files"), QStringLiteral("\"/empty\",Both Sides,no files"),
                                 QStringLiteral("\"/locked\",Left Not Listable"),
                                 QStringLiteral("\"/locked/deeper\",Left Not Listable")}));
  // Only the root and "empty" are counted; directories with an unknown side enter no total.
  EXPECT_EQ(Totals(), TotalsText(0, 0, 0, 0, 0, 0, 2, 0));
}

TEST_F(Summary, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
  Both(QStringLiteral("a.txt"));
  // The folder "missing" is never created, so the file cannot be opened.
  E.CommandLine.gsStatusLogFileName = Dir.filePath(QStringLiteral("missing/summary.txt"));
  // Gives the end of the scan something to do, without which the check for no synchronizations
  // would prove nothing.
  E.CommandLine.gbSynchronizeLeftToRight = true;
  E.ExpectBox(QStringLiteral("missing/summary.txt"));
  E.ScanStart.ButtonStartScanClick();
  // Hidden entries are included so that a leftover temporary file would show up as well.
  EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
  EXPECT_TRUE(E.Synchronizations.empty());  // the failed end of the scan acts on nothing
  EXPECT_TRUE(E.ShowFlags.gbShowNormal);
  EXPECT_EQ(E.StatusLine.gLastStatusText, QStringLiteral("Ready"));
}

// The scan's walk gives the summary its rows: they are those a summary made from the finished
// tree gives, and the tree's icons are those of a scan without a summary.
TEST_F(Summary, TheWalksRowsAreThoseOfTheFinishedTreeAndLeaveTheIconsAsTheyAre) {
  EveryKind();
  E.CommandLine.gbCreateStatusLog = false;
  E.ScanStart.ButtonStartScanClick();
  // The baseline has to come from a scan with the log off, before the second scan goes over the
  // same trees.
  const QStringList iconsWithout = Icons();
  E.CommandLine.gbCreateStatusLog = true;
  E.ScanStart.ButtonStartScanClick();
  // Read now, because WriteFileSummary below writes to the same file name.
  const QByteArray fromWalk = ReadFileBytes(E.CommandLine.gsStatusLogFileName);
  EXPECT_EQ(Icons(), iconsWithout);
  // This row is there although gbShowNormal is off and the pair is masked.
  EXPECT_TRUE(fromWalk.contains("\"/hidden/equal.bak\",Clean Masked\r\n"));
  EXPECT_TRUE(fromWalk.contains("\"/masked.bak\",Left Newer Masked\r\n"));
  E.FileSummary.WriteFileSummary();
  EXPECT_EQ(ReadFileBytes(E.CommandLine.gsStatusLogFileName), fromWalk);
  EXPECT_FALSE(E.ShowFlags.gbShowNormal || E.ShowFlags.gbShowLeftOnly || E.ShowFlags.gbShowRightNewer);
}
