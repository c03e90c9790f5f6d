// Rows, presence, node images and the collections over the tree.

#include "TestEngine.h"
#include "foundation/EntryList.h"

#include <gtest/gtest.h>

// A directory's status is a set of bits, one per status found in it, so 0x20 is bit 5 alone and
// 0x22 is bits 1 and 5. The table pins down the few exact sets that have an image of their own;
// the other sets listed here give 6.
TEST(NodeImages, ExactStatusSetsMapToImages) {
  struct Case {
    DirectoryStatus Status;
    int Image, Selected;
  };
  // The empty set shows the same image as 0x20. A single bit is not enough for an image of its
  // own: 0x4 and 0x40 give 6, just as the mixture 0x12 does. 0x10000000 is the one case where the
  // two images differ, 28 unselected and 6 selected, so the two functions can't be merged into
  // one.
  for (const Case& c : {Case{0, 5, 5}, Case{0x20, 5, 5}, Case{0x2, 1, 1}, Case{0x10, 4, 4}, Case{0x10000000, 28, 6},
                        Case{0x22, 6, 6}, Case{0x4, 6, 6}, Case{0x40, 6, 6}, Case{0x12, 6, 6}, Case{0x10000020, 6, 6},
                        Case{0x100, 6, 6}}) {
    EXPECT_EQ(ImageOfDirectoryStatus(c.Status), c.Image) << std::hex << c.Status;
    EXPECT_EQ(SelectedImageOfDirectoryStatus(c.Status), c.Selected) << std::hex << c.Status;
  }
}

// The named sets are constants that other code tests with bit operations. Spelling each one out as
// status numbers makes a changed or misplaced bit fail under the name of its set.
TEST(StatusSets, EachSetHoldsTheStatusesItNames) {
  struct Case {
    const char* Name;
    DirectoryStatus Set;
    std::vector<TCompareStatus> Statuses;
  };
  // A masked status is its unmasked one plus 10, so MaskedForms turns {1, 2, 3, 5, 6} into {11,
  // 12, 13, 15, 16}. Statuses 7 to 10 belong to dsEveryStatus but not to dsRowStatuses.
  const Case cases[] = {
      {"dsUnmaskedRowStatuses", dsUnmaskedRowStatuses, {1, 2, 3, 4, 5, 6}},
      {"dsRowStatuses", dsRowStatuses, {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}},
      {"dsEveryStatus", dsEveryStatus, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"dsOneSided", dsOneSided, {1, 4}},
      {"dsLeftOnlyOrNewer", dsLeftOnlyOrNewer, {1, 2}},
      {"dsRightOnlyOrNewer", dsRightOnlyOrNewer, {3, 4}},
      {"dsLeftDiffersNotOlder", dsLeftDiffersNotOlder, {1, 2, 6}},
      {"dsRightDiffersNotOlder", dsRightDiffersNotOlder, {3, 4, 6}},
      {"dsLeftDiffers", dsLeftDiffers, {1, 2, 3, 6}},
      {"dsRightDiffers", dsRightDiffers, {2, 3, 4, 6}},
      {"dsOnLeft", dsOnLeft, {1, 2, 3, 5, 6}},
      {"dsOnRight", dsOnRight, {2, 3, 4, 5, 6}},
      {"dsDirectoryOnLeft", dsDirectoryOnLeft, {1, 5, 6}},
      {"dsDirectoryOnRight", dsDirectoryOnRight, {4, 5, 6}},
      {"MaskedForms(dsOnLeft)", MaskedForms(dsOnLeft), {11, 12, 13, 15, 16}},
  };
  for (const Case& c : cases) {
    DirectoryStatus expected = 0;
    // Status n is bit n: {1, 4} becomes 0x2 | 0x10 = 0x12. The 1 is cast first so that the shift
    // is done in the set's own type.
    for (TCompareStatus status : c.Statuses) expected |= DirectoryStatus(1) << status;
    EXPECT_EQ(c.Set, expected) << c.Name;
  }
  DirectoryStatus images = 0;
  // The bound is inclusive, as csUnknown has an image too and its bit must be in dsEveryImage.
  for (TCompareStatus status = 0; status <= csUnknown; ++status) images |= DirectoryStatus(1) << status;
  EXPECT_EQ(dsEveryImage, images);
}

TEST(NodeImages, SettingAnImageReportsChangeAndEnablesNextChange) {
  TTestEngine engine;
  TTreeNode* node = engine.Result.TreeView1.Items.AddChild(nullptr, QStringLiteral("Root"));
  // The command starts disabled, so that finding it enabled further down can only come from an
  // image that was set in between.
  engine.Commands[TCommand::ViewNextChange1].Enabled = false;
  // The result tells whether the image index changed. Image 5 is a change for a fresh node, but it
  // marks no difference, so there is still no next change to go to.
  EXPECT_TRUE(engine.SetNodeImageFromStatus(node, 0x20));
  EXPECT_FALSE(engine.Commands[TCommand::ViewNextChange1].Enabled);
  EXPECT_FALSE(engine.SetNodeImageFromStatus(node, 0));  // still 5
  // From 5 to 4 is a change, and 4 stands for a difference, which is what enables the command.
  EXPECT_TRUE(engine.SetNodeImageFromStatus(node, 0x10));
  EXPECT_EQ(std::pair(node->ImageIndex, node->SelectedIndex), std::pair(4, 4));
  EXPECT_TRUE(engine.Commands[TCommand::ViewNextChange1].Enabled);
  // This setter touches the selected image alone: 0x10000000 gives 6 there, while ImageIndex keeps
  // the 4 from the step before.
  engine.SetNodeSelectedImageFromStatus(node, 0x10000000);
  EXPECT_EQ(std::pair(node->ImageIndex, node->SelectedIndex), std::pair(4, 6));
}

TEST(CompareDataRows, RowsCopyWhatTheyShow) {
  std::unique_ptr<TClWin32FindData> left(MakeEntry(QStringLiteral("Name.txt"), 5, 10, 0x21));
  // The size needs more than 32 bits. Cut to 32 bits anywhere on its way into the row, it would
  // arrive as 7.
  std::unique_ptr<TClWin32FindData> right(MakeEntry(QStringLiteral("NAME.TXT"), (std::int64_t(1) << 32) + 7, 20));
  right->FMD5 = QStringLiteral("abc");
  CompareData* row = nullptr;
  // The left entry is null, so the left side must hold its "nothing here" values: index -1, size
  // -1, no attributes and the null time. Name and upper-case key then come from the right,
  // "NAME.TXT" and "rk".
  NewCompareData(-1, 3, QStringLiteral("lk"), QStringLiteral("rk"), nullptr, right.get(), row);
  ASSERT_TRUE(row);
  EXPECT_EQ(std::tuple(row->Left().BDIndex, row->Left().Size, row->Left().Attrib, row->Left().ContentsReadable, row->ImageIndex),
            std::tuple(-1, std::int64_t(-1), DWORD(0), false, csUndefined));
  EXPECT_EQ(row->Left().Time, NullFileTime);
  EXPECT_EQ(std::tuple(row->Name, row->NameUpperCase, row->Right().Size, row->Right().BDIndex, row->Right().MD5),
            std::tuple(QStringLiteral("NAME.TXT"), QStringLiteral("rk"), (std::int64_t(1) << 32) + 7, 3,
                       QStringLiteral("abc")));
  // The row belongs to the test, while the entries stay with their unique_ptrs. The row holds
  // copies, so deleting it leaves both entries usable for the next one.
  delete row;
  row = nullptr;
  // With both entries present the left one supplies the name and the key, though each side keeps
  // its own time and attributes.
  NewCompareData(0, 3, QStringLiteral("lk"), QStringLiteral("rk"), left.get(), right.get(), row);
  EXPECT_EQ(std::tuple(row->Name, row->NameUpperCase, row->Left().Attrib, row->Right().Time),
            std::tuple(QStringLiteral("Name.txt"), QStringLiteral("lk"), DWORD(0x21), TestTime(20)));
  delete row;
  CompareData* untouched = nullptr;
  // Without an entry on either side no row is made, and the caller's pointer stays null.
  NewCompareData(0, 0, {}, {}, nullptr, nullptr, untouched);
  EXPECT_EQ(untouched, nullptr);
}

TEST(CompareDataRows, StatusTexts) {
  EXPECT_EQ(CompareStatusText(csSomethingDifferentMasked), QStringLiteral("Something Different Masked"));
  EXPECT_EQ(CompareStatusText(csClean), QStringLiteral("Clean"));
  // 10 lies in the gap below the masked statuses and still has a text; 17 is past the last one and
  // gives an empty string instead of failing.
  EXPECT_EQ(CompareStatusText(10), QStringLiteral("Dum2"));
  EXPECT_EQ(CompareStatusText(17), QString());
}

TEST(Presence, FromTheListsAndTheMarkers) {
  TTreeNodes nodes;
  TTreeNode* node = nodes.AddChild(nullptr, QStringLiteral("Root"));
  EXPECT_EQ(NodePresenceStatus(node), dsNotFound);  // no data at all
  TBothDirInfo info;
  node->Data = &info;
  EXPECT_EQ(NodePresenceStatus(node), dsNotFound);
  // Presence depends on whether a side has a list, not on what is in it. An empty listing on the
  // right is enough for dsRightOnly.
  info.Right().Files.Listing();
  EXPECT_EQ(NodePresenceStatus(node), dsRightOnly);
  info.Left().Files.Listing();
  EXPECT_EQ(NodePresenceStatus(node), dsClean);  // two empty lists
  AddEntry(info.Right().Files.List(), MakeEntry(QStringLiteral("x"), 1, 0));
  // Freeing removes the entries but keeps the lists, so the node still counts as present on both
  // sides afterwards.
  FreeBothDirInfoFiles(&info);
  EXPECT_EQ(std::pair(info.Left().Files->Count(), info.Right().Files->Count()), std::pair(0, 0));
  info.Left().Files.MakeAbsent();
  FreeBothDirInfoFiles(&info);  // a null list is left alone
  EXPECT_EQ(NodePresenceStatus(node), dsRightOnly);
  // A side that could not be listed decides the result even though the right side still has its
  // list.
  info.Left().Files.MakeNotListable();
  EXPECT_EQ(NodePresenceStatus(node), dsNotListable);
  info.Right().Files.MakeAbsent();
  // info is declared after nodes and is therefore destroyed first. Clearing the pointer keeps the
  // tree from holding the address of a dead object.
  node->Data = nullptr;
}

TEST(NodeCollectors, NodesByImageAndRowsInPreOrder) {
  TTestEngine engine;
  TTreeNodes& items = engine.Result.TreeView1.Items;
  TTreeNode* root = items.AddChild(nullptr, QStringLiteral("Root"));
  TTreeNode* a = items.AddChild(root, QStringLiteral("a"));
  TTreeNode* b = items.AddChild(a, QStringLiteral("b"));
  TTreeNode* c = items.AddChild(root, QStringLiteral("c"));
  root->ImageIndex = 6;
  a->ImageIndex = 1;
  b->ImageIndex = 28;
  c->ImageIndex = 1;
  for (TTreeNode* node : {root, a, b, c}) {
    node->Data = new TBothDirInfo;
    node->Data->Left().Files.Listing();
    AddEntry(node->Data->Left().Files.List(), MakeEntry(node->Text + QStringLiteral(".txt"), 1, 0));
  }
  std::vector<TTreeNode*> nodes;
  // The mask is tested against the bit of each node's image: 0x2 is bit 1, which matches a and c
  // but neither root (6) nor b (28).
  engine.Scan.CollectNodesByStatus(root, 0x2, nodes);
  EXPECT_EQ(nodes, (std::vector<TTreeNode*>{a, c}));
  nodes.clear();
  // 0x1FFFFFFF has bits 0 to 28 set, just enough to take in b with image 28. The order is parent
  // before child, so b comes between a and c.
  engine.Scan.CollectNodesByStatus(root, 0x1FFFFFFF, nodes);
  EXPECT_EQ(nodes, (std::vector<TTreeNode*>{root, a, b, c}));
  TCompareRows rows;
  // The start node's own files are left out: there is no row for Root.txt. Names carry the path
  // below the start node, as in "/a/b/b.txt", so equal file names in different directories stay
  // apart.
  engine.Scan.CollectDescendantCompareData(root, rows);
  QStringList names;
  for (const std::unique_ptr<CompareData>& row : rows) names << row->Name;
  EXPECT_EQ(names, (QStringList{QStringLiteral("/a/a.txt"), QStringLiteral("/a/b/b.txt"), QStringLiteral("/c/c.txt")}));
}
