// Classification of one directory pair: every status, the masks, the three modes and their
// counters, and the content criterion over in-memory sides.

#include "TestEngine.h"
#include "foundation/EntryList.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Builds a left and a right file list by hand, passes them to CompareFilesInDirectory and checks
// the answer. The fixture makes two in-memory trees, a root node and a list for either side; a
// test fills the lists, sets the mode and show flags, and then compares. The arguments pick the
// mode: true with no row list asks for the status bits alone, false with no row list fills
// E.Result.ListViewItems, and false with a row list fills that list. Counters in E.Result add up
// from call to call, so expected counts depend on the calls made before. The content tests also
// put real bytes into the trees, because digests are made from those.
class Classification : public testing::Test {
 protected:
  void SetUp() override {
    E.LeftTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
    E.RightTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
    UseRoots(QStringLiteral("mem://left"), QStringLiteral("mem://right"));
  }

  // Fresh roots and an empty root pair, as a scan start leaves them.
  void UseRoots(const QString& Left, const QString& Right) {
    // The roots are set before the node is added, and a second call replaces both Node and Info.
    // Entries must therefore be put into the lists after the last call, or they sit in a pair that
    // is no longer compared.
    E.UseRoots(Left, Right);
    Node = E.Result.TreeView1.Items.AddChild(nullptr, QStringLiteral("Root"));
    // Node->Data and Info are the same object: tests fill the lists through Info, and the
    // classifier reaches them through Node.
    Node->Data = Info = new TBothDirInfo;
    // Listing() leaves a side present with an empty list, so List() can take entries at once. That
    // is not the same as MakeAbsent(), which stands for a directory that is not there.
    Info->Left().Files.Listing();
    Info->Right().Files.Listing();
  }

  // Rows in output-list mode; the caller owns nothing afterwards.
  std::vector<std::pair<QString, TCompareStatus>> Rows(DirectoryStatus* Status = nullptr) {
    TCompareRows rows;
    // The empty path goes in front of the names, so a file f.txt comes back as "/f.txt". This call
    // also raises the hidden-kind counters in E.Result.
    const DirectoryStatus status = E.Classifier.CompareFilesInDirectory(QString(), Node, false, &rows);
    if (Status) *Status = status;
    std::vector<std::pair<QString, TCompareStatus>> out;
    // Names and statuses are copied out because the rows themselves are destroyed with the local
    // list on return.
    for (const std::unique_ptr<CompareData>& row : rows) out.emplace_back(row->Name, row->ImageIndex);
    return out;
  }

  TTestEngine E;
  TTreeNode* Node = nullptr;
  TBothDirInfo* Info = nullptr;
};

// Seconds is an offset handed to MakeEntry, so just the gap between the two sides matters, not the
// value itself.
struct TEntryShape {
  std::int64_t Size;
  double Seconds;
  DWORD Attributes = FILE_ATTRIBUTE_ARCHIVE;
  bool Masked = false;
};

// One input with its expected result in all three modes. An empty optional means that the side's
// list lacks the file, while the directory is still present there.
struct TPairCase {
  const char* What;
  TCompareSet Mode;
  bool Dst;
  std::optional<TEntryShape> Left;
  std::optional<TEntryShape> Right;
  // Row and Bits can disagree: a masked left-only file has the row csLeftOnlyMasked but 0 bits, so
  // it does not mark its directory as different.
  TCompareStatus Row;    // with gbShowNormal
  DirectoryStatus Bits;  // status-only
  char Hidden;           // without gbShowNormal: no row, counted as 'S'ame or 'M'asked; 0: still shown
};

constexpr TCompareSet TimeAndSize = coTimeStamp | coSize;
// Partner for the masked cases: against an entry of the same size at 100 seconds it is the older
// one, and against itself it is identical.
const TEntryShape Masked10{10, 0, FILE_ATTRIBUTE_ARCHIVE, true};

// Time gives the direction once the gap is wide enough: sizes 10 and 11 at 0 and 4 seconds are
// merely different, while 10 and 12 at 0 and 10 seconds make the right newer. With size as the
// sole criterion, a gap of 5000 seconds between equal sizes is clean, yet with unequal sizes it
// still tells which side is newer. A masked status needs the mask on both sides when both have the
// file.
const TPairCase PairCases[] = {
    {"identical", TimeAndSize, false, TEntryShape{10, 0}, TEntryShape{10, 0}, csClean, dsClean, 'S'},
    {"size differs, times within 6 s", TimeAndSize, false, TEntryShape{10, 0}, TEntryShape{11, 4}, csSomethingDifferent,
     dsSomethingDifferent, 0},
    {"left an hour later", TimeAndSize, false, TEntryShape{10, 3600}, TEntryShape{10, 0}, csLeftNewer, dsLeftNewer, 0},
    {"an hour apart with the daylight-saving option", TimeAndSize, true, TEntryShape{10, 3600}, TEntryShape{10, 0},
     csClean, dsClean, 'S'},
    {"right later, size differs too", TimeAndSize, false, TEntryShape{10, 0}, TEntryShape{12, 10}, csRightNewer,
     dsRightNewer, 0},
    {"size differs, time not a criterion, times far apart", coSize, false, TEntryShape{10, 0}, TEntryShape{12, 5000},
     csRightNewer, dsRightNewer, 0},
    {"time differs, size only a criterion", coSize, false, TEntryShape{10, 0}, TEntryShape{10, 5000}, csClean, dsClean,
     'S'},
    {"archive bit alone differs", coAttribute, false, TEntryShape{10, 0, FILE_ATTRIBUTE_ARCHIVE}, TEntryShape{10, 0, 0},
     csSomethingDifferent, dsSomethingDifferent, 0},
    {"temporary and offline bits do not count", coAttribute, false, TEntryShape{10, 0, FILE_ATTRIBUTE_ARCHIVE},
     TEntryShape{10, 0, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE}, csClean, dsClean,
     'S'},
    {"read-only differs", coAttribute | coTimeStamp, false,
     TEntryShape{10, 0, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY}, TEntryShape{10, 0, FILE_ATTRIBUTE_ARCHIVE},
     csSomethingDifferent, dsSomethingDifferent, 0},
    {"left only", TimeAndSize, false, TEntryShape{10, 0}, std::nullopt, csLeftOnly, dsLeftOnly, 0},
    {"right only", TimeAndSize, false, std::nullopt, TEntryShape{10, 0}, csRightOnly, dsRightOnly, 0},
    {"masked left only", TimeAndSize, false, Masked10, std::nullopt, csLeftOnlyMasked, 0, 'M'},
    {"masked right only", TimeAndSize, false, std::nullopt, Masked10, csRightOnlyMasked, 0, 'M'},
    {"both masked, left newer", TimeAndSize, false, TEntryShape{10, 100, FILE_ATTRIBUTE_ARCHIVE, true}, Masked10, csLeftNewerMasked, 0,
     'M'},
    {"both masked, right newer", TimeAndSize, false, Masked10, TEntryShape{10, 100, FILE_ATTRIBUTE_ARCHIVE, true}, csRightNewerMasked,
     0, 'M'},
    {"both masked, identical", TimeAndSize, false, Masked10, Masked10, csCleanMasked, dsClean, 'S'},
    {"both masked, something different", TimeAndSize, false, Masked10, TEntryShape{11, 0, 0x20, true},
     csSomethingDifferentMasked, 0, 'M'},
    {"only the left masked: unmasked status", TimeAndSize, false, TEntryShape{10, 100, 0x20, true},
     TEntryShape{10, 0}, csLeftNewer, dsLeftNewer, 0},
    {"only the right masked: unmasked status", TimeAndSize, false, TEntryShape{10, 0}, Masked10, csClean, dsClean,
     'S'},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TPairCase.
// Failure messages then show the case's description instead of its raw bytes.
void PrintTo(const TPairCase& Case, std::ostream* Out) { *Out << Case.What; }

class PairStatus : public Classification, public testing::WithParamInterface<TPairCase> {};

// A missing shape leaves the list as it is, empty but present, which is how the left-only and
// right-only cases arise.
void Put(TSortStringList* List, const std::optional<TEntryShape>& Shape) {
  if (!Shape) return;
  TClWin32FindData* entry = MakeEntry(QStringLiteral("f.txt"), Shape->Size, Shape->Seconds, Shape->Attributes);
  // The mask is set directly on the entry, so the cases need no filter text.
  entry->IsMaskedByName = Shape->Masked;
  AddEntry(List, entry);
}

}  // namespace

TEST_P(PairStatus, RowsAndBitsInEveryMode) {
  const TPairCase& c = GetParam();
  E.Options.gCompareMode = c.Mode;
  E.Options.CurrentOptionsRecord->IgnoreDaylightSavingDifferences = c.Dst;
  Put(Info->Left().Files.List(), c.Left);
  Put(Info->Right().Files.List(), c.Right);

  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString(), Node, true, nullptr), c.Bits) << "status only";
  EXPECT_TRUE(E.Result.ListViewItems.empty());

  // For the identical masked pair Bits is dsClean, but this call returns 0 because the pair gets
  // the row csCleanMasked. Once normal rows are switched off below, the same pair has no row and
  // returns dsClean.
  DirectoryStatus listed = 0;
  const auto rows = Rows(&listed);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first, QStringLiteral("/f.txt"));
  EXPECT_EQ(rows[0].second, c.Row);
  // A masked row adds no bit; an equal pair without a row adds its bit whatever the masks.
  EXPECT_EQ(listed, c.Row > csMasked ? 0 : c.Bits);

  E.ShowFlags.gbShowNormal = false;
  EXPECT_EQ(Rows().size(), c.Hidden ? 0u : 1u);
  // The calls above may already have counted this pair; without the reset the exact counts of 1
  // below would not hold.
  E.Result.giSameCount = E.Result.giMaskedCount = 0;
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString(), Node, false, nullptr), c.Bits) << "list mode";
  EXPECT_EQ(E.Result.ListViewItems.size(), c.Hidden ? 0u : 1u);
  EXPECT_EQ(E.Result.giMaskedCount, c.Hidden == 'M' ? 1 : 0);
  EXPECT_EQ(E.Result.giSameCount, c.Hidden == 'S' ? 1 : 0);
  E.Result.DisposeListViewItems();
}

// Cases are named by their index because gtest allows only letters, digits and underscores in
// these names, and the descriptions contain spaces and commas. Inserting a case renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Statuses, PairStatus, testing::ValuesIn(PairCases),
                         [](const testing::TestParamInfo<TPairCase>& Info) { return std::to_string(Info.index); });

TEST_F(Classification, AListOutOfOrderOrWithATwiceKeptNameFailsTheMerge) {
  const struct {
    std::vector<const char*> Left;
    // For the sorted list, null here, the merge gives three rows: "a" and "c" on the left only and
    // "b" on both sides.
    const char* Broken;  // what the check reports, or null
  } cases[] = {
      {{"a", "b", "c"}, nullptr},
      {{"a", "c", "b"}, "merge order: \"c\" does not come before \"b\""},
      {{"a", "a", "b"}, "merge order: \"a\" does not come before \"a\""},
  };
  // The right list is filled once and serves all rounds; just the left list is replaced.
  AddEntry(Info->Right().Files.List(), MakeEntry(QStringLiteral("b"), 1, 0));
  for (const auto& c : cases) {
    // The second name tells the rounds apart: "b", "c" and "a".
    SCOPED_TRACE(c.Left.size() > 1 ? c.Left[1] : "");
    Info->Left().Files.Adopt(std::make_unique<TSortStringList>());  // unsorted: keeps the order given
    Info->Left().Files->OwnsObjects = true;
    for (const char* name : c.Left) AddEntry(Info->Left().Files.List(), MakeEntry(QString::fromLatin1(name), 1, 0));
    // The macro passes only if Rows() raises exactly one non-fatal gtest failure containing this
    // text, so a second report from the same merge would fail the test.
    if (c.Broken) EXPECT_NONFATAL_FAILURE(Rows(), c.Broken);
    else EXPECT_EQ(Rows().size(), 3u);
  }
}

// The steps build on each other: each comparison sees the sides as the lines before left them, so
// their order matters.
TEST_F(Classification, PresenceShortcuts) {
  AddEntry(Info->Right().Files.List(), MakeEntry(QStringLiteral("a"), 1, 0));
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString(), Node, true, nullptr), dsRightOnly);
  Info->Left().Files.MakeAbsent();
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString(), Node, true, nullptr), dsRightOnly);
  // In list mode the right side's files become right-only rows, even masked ones.
  Info->Right().Files->Clear();
  // No file is left on the right, yet the answer stays dsRightOnly: the directory's presence on
  // one side decides, not its contents.
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString(), Node, false, nullptr), dsRightOnly);
  Info->Right().Files.MakeAbsent();
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString(), Node, true, nullptr), dsClean);
  // Without a node the directory is looked up by its path, and a path that has no node gives
  // dsNotFound rather than dsClean.
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QStringLiteral("/nowhere"), nullptr, true, nullptr), dsNotFound);
  Info->Left().Files.Listing();
  Info->Right().Files.Listing();
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString(), nullptr, true, nullptr), dsClean);  // found by its path
  Info->Right().Files.MakeNotListable();
  AddEntry(Info->Left().Files.List(), MakeEntry(QStringLiteral("a"), 1, 0));
  // The left file "a" is not called left-only, because nobody knows whether the right has it too.
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString(), Node, true, nullptr), dsNotListable);
  EXPECT_TRUE(Rows().empty());  // nothing beneath an unknown side gets a status
}

TEST_F(Classification, HiddenKindsAreCountedNotShown) {
  AddEntry(Info->Left().Files.List(), MakeEntry(QStringLiteral("newer"), 1, 100));
  AddEntry(Info->Right().Files.List(), MakeEntry(QStringLiteral("newer"), 1, 0));
  AddEntry(Info->Left().Files.List(), MakeEntry(QStringLiteral("older"), 1, 0));
  AddEntry(Info->Right().Files.List(), MakeEntry(QStringLiteral("older"), 1, 100));
  AddEntry(Info->Left().Files.List(), MakeEntry(QStringLiteral("only-l"), 1, 0));
  AddEntry(Info->Right().Files.List(), MakeEntry(QStringLiteral("only-r"), 1, 0));
  E.ShowFlags.gbShowLeftNewer = E.ShowFlags.gbShowRightNewer = E.ShowFlags.gbShowLeftOnly =
      E.ShowFlags.gbShowRightOnly = false;
  // The returned bits still name all four kinds: hiding a kind removes its rows, not its effect on
  // the directory's status.
  const DirectoryStatus all = dsLeftNewer | dsRightNewer | dsLeftOnly | dsRightOnly;
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString(), Node, false, nullptr), all);
  EXPECT_TRUE(E.Result.ListViewItems.empty());
  EXPECT_EQ(std::tuple(E.Result.giLeftNewerCount, E.Result.giRightNewerCount, E.Result.giLeftOnlyCount,
                       E.Result.giRightOnlyCount),
            std::tuple(1, 1, 1, 1));
  // The output list withholds them alike and counts them too.
  DirectoryStatus status = 0;
  EXPECT_TRUE(Rows(&status).empty());
  EXPECT_EQ(status, all);
  EXPECT_EQ(std::tuple(E.Result.giLeftNewerCount, E.Result.giRightNewerCount, E.Result.giLeftOnlyCount,
                       E.Result.giRightOnlyCount),
            std::tuple(2, 2, 2, 2));
  // Status-only calls leave the counters alone.
  E.Classifier.CompareFilesInDirectory(QString(), Node, true, nullptr);
  EXPECT_EQ(E.Result.giLeftNewerCount, 2);
}

TEST_F(Classification, OutputRowsCarryPathNodeAndCaseExactKeys) {
  // X gets no Data; it serves as a step on the path to y. The root node's own name is not part of
  // that path.
  TTreeNode* x = E.Result.TreeView1.Items.AddChild(Node, QStringLiteral("X"));
  TTreeNode* y = E.Result.TreeView1.Items.AddChild(x, QStringLiteral("y"));
  y->Data = new TBothDirInfo;
  y->Data->Left().Files.Listing();
  y->Data->Right().Files.Listing();
  AddEntry(y->Data->Left().Files.List(), MakeEntry(QStringLiteral("b.TXT"), 1, 0));
  TCompareRows rows;
  E.Classifier.CompareFilesInDirectory(QStringLiteral("/X/y"), nullptr, false, &rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->Name, QStringLiteral("/X/y/b.TXT"));
  EXPECT_EQ(rows[0]->NameUpperCase, QStringLiteral("/X/y/b.TXT"));  // names are case-sensitive: keys are the names
  EXPECT_EQ(rows[0]->Node, y);
  // The file is on the left only, so the right side of the row has no entry to point to and holds
  // -1.
  EXPECT_EQ(rows[0]->Right().BDIndex, -1);
}

TEST_F(Classification, NamesDifferingOnlyInCaseAreTwoNames) {
  AddEntry(Info->Left().Files.List(), MakeEntry(QStringLiteral("README"), 1, 0));
  AddEntry(Info->Left().Files.List(), MakeEntry(QStringLiteral("readme"), 1, 0));
  AddEntry(Info->Right().Files.List(), MakeEntry(QStringLiteral("readme"), 1, 0));
  AddEntry(Info->Right().Files.List(), MakeEntry(QStringLiteral("Readme"), 1, 0));
  auto rows = Rows();
  // Sorting makes the check independent of row order. QString compares by character code, so
  // capitals come first: "/README", "/Readme", "/readme".
  std::sort(rows.begin(), rows.end());
  const std::vector<std::pair<QString, TCompareStatus>> expected = {
      {QStringLiteral("/README"), csLeftOnly}, {QStringLiteral("/Readme"), csRightOnly}, {QStringLiteral("/readme"), csClean}};
  EXPECT_EQ(rows, expected);
}

// Content over in-memory sides: digests are made from local copies, once per entry.
class ContentCriterion : public Classification {
 protected:
  // Registers a file in both places the comparison uses: the trees supply the bytes, the lists
  // supply size, time and digest. Both sides get time 0, so texts of equal length can differ by
  // content alone.
  void Pair(const QString& Name, const QByteArray& Left, const QByteArray& Right, const QString& RightMd5 = {}) {
    TMemoryFileInfo info;
    info.LastWriteTime = TestTime(0);
    // A failed ASSERT leaves this helper but not the calling test, which would go on without the
    // pair.
    ASSERT_TRUE(E.LeftTree->AddFile(Name, Left, info));
    // Set after the left file was added, so the digest belongs to the right file alone and the
    // left one has to be made from its bytes.
    info.MD5 = RightMd5;
    ASSERT_TRUE(E.RightTree->AddFile(Name, Right, info));
    TClWin32FindData* left = MakeEntry(Name, Left.size(), 0);
    TClWin32FindData* right = MakeEntry(Name, Right.size(), 0);
    right->FMD5 = RightMd5;
    AddEntry(Info->Left().Files.List(), left);
    AddEntry(Info->Right().Files.List(), right);
  }
};

TEST_F(ContentCriterion, BytesDecideAndUnreadableFilesDiffer) {
  E.Options.gCompareMode = coContent | coSize | coTimeStamp;
  Pair(QStringLiteral("same"), "abc", "abc");
  Pair(QStringLiteral("changed"), "abc", "abd");
  Pair(QStringLiteral("unreadable"), "abc", "abc");
  // A snapshot delivers its digest in upper case; it still matches the lower-case one.
  Pair(QStringLiteral("snap"), "abc", "abc", QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
  // Both files hold "abc", so the difference expected for this pair comes from the failed read and
  // not from the bytes.
  ASSERT_TRUE(E.RightTree->SetReadFails(QStringLiteral("unreadable")));
  auto rows = Rows();
  std::sort(rows.begin(), rows.end());
  const std::vector<std::pair<QString, TCompareStatus>> expected = {{QStringLiteral("/changed"), csSomethingDifferent},
                                                                     {QStringLiteral("/same"), csClean},
                                                                     {QStringLiteral("/snap"), csClean},
                                                                     {QStringLiteral("/unreadable"), csSomethingDifferent}};
  EXPECT_EQ(rows, expected);
  int index = 0;
  ASSERT_TRUE(Info->Right().Files->Find(QStringLiteral("unreadable"), index));
  EXPECT_FALSE(EntryAt(*Info->Right().Files.List(), index)->FContentsReadable);
  // Once unreadable, an entry is not tried again: it stays different even when it could be read now.
  ASSERT_TRUE(E.RightTree->SetReadFails(QStringLiteral("unreadable"), false));
  // The bits of all pairs are joined: the equal pairs add dsClean beside the dsSomethingDifferent
  // of the others.
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString(), Node, true, nullptr), dsClean | dsSomethingDifferent);
}

TEST_F(ContentCriterion, ATreeComparedWithItselfReadsEachFileOnce) {
  // Two trees under one root name: the right side is never read, it takes the left digest.
  E.RightTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  // Called again after the right tree was replaced and before Pair, which fills the lists of the
  // new Info.
  UseRoots(QStringLiteral("mem://left"), QStringLiteral("mem://left"));
  E.Options.gCompareMode = coContent;
  // The bytes differ on purpose of the check: dsClean can come out only if "xyz" is never read.
  Pair(QStringLiteral("f"), "abc", "xyz");
  EXPECT_EQ(E.Classifier.CompareFilesInDirectory(QString(), Node, true, nullptr), dsClean);
  EXPECT_EQ(EntryAt(*Info->Right().Files.List(), 0)->FMD5, EntryAt(*Info->Left().Files.List(), 0)->FMD5);
}
