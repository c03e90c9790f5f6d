/*
 * Tests how entry names are compared and turned into keys, and the sorted string list that holds
 * them with their objects. A process-wide flag decides whether case counts, and both the key and
 * the chosen comparison follow it, so a test that changes the flag restores it through a guard.
 * The last test fills one list name by name and another in bulk and expects the same result. Small
 * checks of the records for directory entries and file operations stand in between.
 */
#include "foundation/EntryList.h"
#include "foundation/FileOpRecords.h"
#include "foundation/NameCompare.h"

#include <QStringList>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Restores the process-wide key rule after a test that changes it.
struct CaseRuleGuard {
  // Read when the guard is built, so the guard must be declared before the flag is changed.
  bool saved = gbCaseInsensitiveNames;
  ~CaseRuleGuard() { gbCaseInsensitiveNames = saved; }
};

// Reduces a comparison result to -1, 0 or 1, because the tests rely on its sign and not on its
// size.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TEST(NameCompare, EqualityIsExactOrAsciiFolded) {
  const QString eAcute = QString(QChar(0x00E9)), EAcute = QString(QChar(0x00C9));
  const struct { QString a, b; int sensitive, insensitive; } cases[] = {
      {"readme.txt", "README.TXT", 2, 0},  // 2: non-zero, sign from the locale
      {"a", "a", 0, 0},
      {eAcute, EAcute, 2, 1},  // never one name: the ordinal tie-break keeps them apart
      {"a", "ab", -1, -1},
      {"", "x", -1, -1},
  };
  for (const auto& c : cases) {
    const int s = CompareNamesCaseSensitive(c.a, c.b);
    const int i = CompareNamesCaseInsensitive(c.a, c.b);
    if (c.sensitive == 2) EXPECT_NE(s, 0) << c.a.toStdString();
    else EXPECT_EQ(Sign(s), c.sensitive) << c.a.toStdString();
    EXPECT_EQ(Sign(i), c.insensitive) << c.a.toStdString();
    EXPECT_EQ(Sign(CompareNamesCaseSensitive(c.b, c.a)), -Sign(s));  // antisymmetric
  }
}

TEST(NameCompare, NameKeyFollowsTheCaseRule) {
  CaseRuleGuard guard;
  // The literal is split because a hex escape takes all hex digits that follow, and the "e" of
  // "e.txt" is one.
  const QString strasse = QString::fromUtf8("Stra\xc3\x9f" "e.txt");
  gbCaseInsensitiveNames = false;
  EXPECT_EQ(NameKey(strasse), strasse);
  EXPECT_EQ(EntryNameCompare(), &CompareNamesCaseSensitive);
  gbCaseInsensitiveNames = true;
  EXPECT_EQ(NameKey(strasse), QString::fromUtf8("STRA\xc3\x9f" "E.TXT"));  // ß is not ASCII
  EXPECT_EQ(EntryNameCompare(), &CompareNamesCaseInsensitive);
}

TEST(EntryList, KeepsCaseDistinctNamesApartAndRefusesDuplicates) {
  std::unique_ptr<TSortStringList> list(NewEntryList());
  // Needs the case-sensitive rule in force: with case ignored, "readme" and "README" would both
  // get the key "README".
  for (const char* name : {"readme", "README", "b", "a"}) list->AddObject(NameKey(name), new TClWin32FindData);
  ASSERT_EQ(list->Count(), 4);
  // Strictly rising neighbours prove both the order and the absence of equal names.
  for (int i = 1; i < list->Count(); ++i)
    EXPECT_LT(list->CompareStrings(list->Strings(i - 1), list->Strings(i)), 0);

  // Lives on the stack, so a list that refuses the name must neither keep nor free the object.
  TClWin32FindData duplicate;
  EXPECT_THROW(list->AddObject(NameKey("readme"), &duplicate), EStringListError);
  EXPECT_EQ(list->Count(), 4);
  EXPECT_GE(list->IndexOf("README"), 0);
  EXPECT_EQ(list->IndexOf("Readme"), -1);
}

TEST(EntryList, CaseInsensitiveListMergesCaseVariants) {
  TSortStringList list;
  list.SetSorted(true);
  list.Duplicates = TDuplicates::dupError;
  list.Add("readme.txt");
  EXPECT_THROW(list.Add("README.TXT"), EStringListError);
  list.Duplicates = TDuplicates::dupIgnore;
  // Gives the index of the entry already there instead of adding a second one.
  EXPECT_EQ(list.Add("README.TXT"), 0);
  EXPECT_EQ(list.Count(), 1);
}

TEST(EntryList, FindGivesTheInsertionPoint) {
  TSortStringList list;
  list.SetCaseSensitive(true);
  list.SetSorted(true);
  for (const char* s : {"d", "b", "f"}) list.Add(s);
  int index = -1;
  EXPECT_FALSE(list.Find("c", index));
  // The list is b, d, f, so "c" would go in at 1, before "d".
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(list.Find("f", index));
  EXPECT_EQ(index, 2);
  // A sorted list refuses a position chosen by the caller, which could break its order.
  EXPECT_THROW(list.InsertObject(0, "a", nullptr), EStringListError);
}

TEST(DirEntry, MaskedWhenAnyFlagIsSet) {
  TClWin32FindData entry;
  EXPECT_FALSE(entry.IsMasked());
  EXPECT_FALSE(entry.ContentsReadable());
  EXPECT_EQ(entry.Win32FindData.ftLastWriteTime, NullFileTime);
  // A fresh entry for each flag shows that one flag alone is enough.
  for (bool TClWin32FindData::*flag :
       {&TClWin32FindData::IsMaskedByName, &TClWin32FindData::IsMaskedByAge, &TClWin32FindData::IsMaskedBySize}) {
    TClWin32FindData e;
    e.*flag = true;
    EXPECT_TRUE(e.IsMasked());
  }
}

TEST(FileOpRecords, InitExtCopyMoveInfoSetsDefaults) {
  TExtCopyMoveInfo info;
  // These fields get values other than the defaults first, so that the reset can be seen.
  info.SourceBDIndex = 7;
  info.bCopyFailIfExists = false;
  info.SourceFile = "x";
  InitExtCopyMoveInfo(info);
  EXPECT_EQ(info.SourceBDIndex, -1);
  EXPECT_EQ(info.TargetBDIndex, -1);
  EXPECT_TRUE(info.bCopyFailIfExists);
  EXPECT_TRUE(info.SourceFile.isEmpty());
  EXPECT_EQ(info.FileTime, NullFileTime);
  EXPECT_EQ(info.Purpose, apCopy);
}

TEST(FileOpRecords, StatusMaskTakesCodesUpTo31) {
  // Code n is tested as bit n of the mask, and 0x2 is bit 1. Code 32 has no bit in a 32-bit mask,
  // so it is refused even when all bits are set.
  EXPECT_TRUE(StatusInMask(1, 0x2));
  EXPECT_FALSE(StatusInMask(2, 0x2));
  EXPECT_FALSE(StatusInMask(32, 0xFFFFFFFF));
}

TEST(EntryList, BulkFillingGivesTheListOfSingleInserts) {
  // Case variants, accents and repeats, in a list long enough for the collation-key path and in
  // a short one. Of two equal keys both keep the first one's object.
  QStringList many;
  const char* stems[] = {"readme", "README", "Readme", "a-b", "a_b", "ab", "e\xcc\x81", "\xc3\xa9", "\xc3\x89", "z", "10", "9"};
  // The two remainders mix stems and numbers: name 0 is "readme0" and name 37 is "README0", which
  // are equal only when case is ignored.
  for (int i = 0; i < 300; ++i) many << QString::fromUtf8(stems[i % 12]) + QString::number(i % 37);
  // Names 5 to 12 come twice here, which gives the short list exact repeats.
  const QStringList few = many.mid(0, 20) + many.mid(5, 8);
  for (const QStringList& names : {many, few}) {
    // One object for each position, so the address shows which of two equal names was kept.
    std::vector<TObject> objects(std::size_t(names.size()));
    for (bool caseSensitive : {true, false}) {
      SCOPED_TRACE(testing::Message() << "case-sensitive: " << caseSensitive << ", names: " << names.size());
      TSortStringList single, bulk;
      for (TSortStringList* list : {&single, &bulk}) {
        list->SetCaseSensitive(caseSensitive);
        list->SetSorted(true);
        list->Duplicates = TDuplicates::dupError;
      }
      for (qsizetype i = 0; i < names.size(); ++i) {
        // A repeat makes the single insert throw and leaves the first entry in place, so the
        // exception is expected and dropped.
        try {
          single.AddObject(names[i], &objects[std::size_t(i)]);
        } catch (const EStringListError&) {
        }
        bulk.AppendForBulk(names[i], &objects[std::size_t(i)]);
      }
      bulk.FinishBulk();
      // Must hold before the loop, which uses the indexes of one list on the other.
      ASSERT_EQ(bulk.Count(), single.Count());
      for (int i = 0; i < single.Count(); ++i) {
        EXPECT_EQ(bulk.Strings(i), single.Strings(i)) << i;
        EXPECT_EQ(bulk.Objects(i), single.Objects(i)) << i;
      }
    }
  }
}
