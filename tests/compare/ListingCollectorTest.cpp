// One directory of one side into a sorted entry list: presence, skipped entries, masks,
// duplicates, and the subdirectories handed back.

#include "TestEngine.h"
#include "support/ListingOnlySpace.h"
#include "compare/EngineLog.h"
#include "foundation/EntryList.h"
#include "foundation/ScopedEnv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A space whose one listing is given entry by entry, in order, whatever the path.
class TScriptedListing : public TListingOnlySpace {
 public:
  std::vector<WIN32_FIND_DATAW> Entries;
  // Each call rewinds to the first entry, so one object can be listed again after Entries is
  // replaced. The handle is the fixed number 7, and an empty Entries gives INVALID_FIND_HANDLE
  // instead.
  TFindHandle FileNameFindFirst(const QString&, const QString&, WIN32_FIND_DATAW& Data, QString& MD5, bool) override {
    FNext = 0;
    return FileNameFindNext(0, Data, MD5) ? 7 : INVALID_FIND_HANDLE;
  }
  bool FileNameFindNext(TFindHandle, WIN32_FIND_DATAW& Data, QString& MD5) override {
    // At the end Data and MD5 keep what the last entry left in them, so a caller has to go by the
    // result.
    if (FNext >= Entries.size()) return false;
    Data = Entries[FNext++];
    MD5.clear();
    return true;
  }
  bool FileNameFindClose(TFindHandle) override { return true; }
  bool DirectoryExists(const QString&, const QString&) override { return true; }

 private:
  std::size_t FNext = 0;
};

WIN32_FIND_DATAW Found(const QString& Name, DWORD Attributes = 0x20) {
  WIN32_FIND_DATAW data;
  data.cFileName = Name;
  data.dwFileAttributes = Attributes;
  data.dwReserved1 = 1;
  return data;
}

// A null list and an empty one both give no keys, so a test that must tell them apart has to look
// at the list holder itself.
QStringList Keys(const TSortStringList* List) {
  QStringList keys;
  for (int i = 0; List && i < List->Count(); ++i) keys << List->Strings(i);
  return keys;
}

class Collector : public testing::Test {
 protected:
  void SetUp() override {
    E.LeftTree = Tree;
    E.RightTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
    E.UseRoots(Tree->Root(), QStringLiteral("mem://right"));
    // Borrowed from the engine, which keeps ownership; it can be fetched only once the side has
    // its file space. A test may point Space at a listing of its own before it calls Collect.
    Space = E.Side(true).FileSpace[0].get();
  }
  ~Collector() override { delete Dirs; }
  // Path is empty for the root or starts with a slash, since it is appended to the root as it
  // stands. Dirs is emptied first so that it shows this call alone, while Files is passed on as
  // the previous call left it.
  bool Collect(const QString& Path) {
    Dirs->Clear();
    return E.Listings.CollectFilesAtDirectory(Space, Tree->Root() + Path, Files, Dirs, true);
  }
  // Null when there is no list or no such name. The entry belongs to the list in Files, so look it
  // up again after another Collect.
  TClWin32FindData* Entry(const QString& Name) {
    int index = 0;
    return Files && Files->Find(Name, index) ? EntryAt(*Files, index) : nullptr;
  }

  std::shared_ptr<TMemoryTree> Tree = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  TTestEngine E;
  TFileSpace* Space = nullptr;
  TSideList Files;
  TSortStringList* Dirs = TListingCollector::NewSubDirList();
};

}  // namespace

TEST_F(Collector, PresenceOfTheDirectory) {
  // Three outcomes are kept apart: an empty directory gives true and a list of no entries, a
  // missing one true and no list, an unlistable one false and no list.
  ASSERT_TRUE(Tree->AddDirectory(QStringLiteral("empty")));
  EXPECT_TRUE(Collect(QStringLiteral("/empty")));
  ASSERT_TRUE(Files);
  EXPECT_EQ(Files->Count(), 0);
  // Gone: no list, and the old one is freed.
  EXPECT_TRUE(Collect(QStringLiteral("/missing")));
  EXPECT_FALSE(Files.Holds());
  // There but not listable: no list either, and the result says so.
  ASSERT_TRUE(Tree->AddFile(QStringLiteral("locked/f"), "x"));
  ASSERT_TRUE(Tree->SetListingFails(QStringLiteral("locked")));
  Files.Listing();
  EXPECT_FALSE(Collect(QStringLiteral("/locked")));
  EXPECT_FALSE(Files.Listed());
  EXPECT_TRUE(Files.NotListable());
}

TEST_F(Collector, SkipsLinksToDirectoriesButNotHiddenSystemFiles) {
  TMemoryFileInfo info;
  info.Attributes = 0x26;  // hidden, system, archive
  ASSERT_TRUE(Tree->AddFile(QStringLiteral("hidsys"), "x", info));
  info.Attributes = 0x426;  // and a reparse point
  ASSERT_TRUE(Tree->AddFile(QStringLiteral("link"), "x", info));
  // 0x416 is a reparse point (0x400) that is also a directory (0x10), system (0x4) and hidden
  // (0x2). "link" above has the reparse bit without the directory bit, and it is expected to be
  // left out of the file list as well.
  ASSERT_TRUE(Tree->AddDirectory(QStringLiteral("dirlink"), {}, 0x416));
  ASSERT_TRUE(Tree->AddDirectory(QStringLiteral("dir")));
  EXPECT_TRUE(Collect(QString()));
  EXPECT_EQ(Keys(Files.List()), QStringList{QStringLiteral("hidsys")});
  EXPECT_EQ(Keys(Dirs), QStringList{QStringLiteral("dir")});
  EXPECT_TRUE(Entry(QStringLiteral("hidsys"))->FContentsReadable);
}

// Each file trips at most one mask, so the three flags are seen to be set independently. A masked
// file stays in the list with its flag set, unlike a filtered directory, which disappears.
TEST_F(Collector, MasksByNameSizeAndAge) {
  SetFilterText(E.Options.CurrentOptionsRecord->FileFiltersIn, QStringLiteral("*"));
  SetFilterText(E.Options.CurrentOptionsRecord->FileFilters, QStringLiteral("*.bak"));
  SetFilterText(E.Options.CurrentOptionsRecord->DirectoryFilters, QStringLiteral("tmp*"));
  E.Side(true).Rules.MasksZeroSizeOnDisk = true;
  E.ViewSettings.gbHideOldFiles = true;
  E.Options.CurrentOptionsRecord->OldFilesAge = 30;
  // With the clock fixed, the times 31 and 29 days back fall on either side of the 30-day limit
  // however long the test takes.
  SetClockOverrideForTests(TestTime(0));
  TMemoryFileInfo old;
  old.LastWriteTime = TestTime(-31 * 86400.0);
  TMemoryFileInfo recent;
  recent.LastWriteTime = TestTime(-29 * 86400.0);
  // Copied from the recent file so that only the size on disk differs: the content is still one
  // byte long, and the mask by size has to come from the zero on disk.
  TMemoryFileInfo sparse = recent;
  sparse.SizeOnDisk = 0;
  ASSERT_TRUE(Tree->AddFile(QStringLiteral("a.bak"), "x", recent));
  ASSERT_TRUE(Tree->AddFile(QStringLiteral("A.BAK"), "x", recent));  // filters ignore case
  ASSERT_TRUE(Tree->AddFile(QStringLiteral("old.txt"), "x", old));
  ASSERT_TRUE(Tree->AddFile(QStringLiteral("sparse.txt"), "x", sparse));
  ASSERT_TRUE(Tree->AddFile(QStringLiteral("plain.txt"), "x", recent));
  ASSERT_TRUE(Tree->AddDirectory(QStringLiteral("tmp1"), TestTime(-29 * 86400.0)));
  ASSERT_TRUE(Tree->AddDirectory(QStringLiteral("keep"), TestTime(-31 * 86400.0)));
  EXPECT_TRUE(Collect(QString()));
  // The flags were stored in the entries during Collect, so the checks below no longer depend on
  // the fixed clock.
  SetClockOverrideForTests(0);
  struct Mask {
    const char* Name;
    bool ByName, BySize, ByAge;
  };
  for (const Mask& m : {Mask{"a.bak", true, false, false}, Mask{"A.BAK", true, false, false},
                        Mask{"old.txt", false, false, true}, Mask{"sparse.txt", false, true, false},
                        Mask{"plain.txt", false, false, false}}) {
    const TClWin32FindData* entry = Entry(QString::fromLatin1(m.Name));
    ASSERT_TRUE(entry) << m.Name;
    EXPECT_EQ(std::tuple(entry->IsMaskedByName, entry->IsMaskedBySize, entry->IsMaskedByAge),
              std::tuple(m.ByName, m.BySize, m.ByAge))
        << m.Name;
  }
  // A filtered directory is not handed back at all; an old one is, masked by age only.
  ASSERT_EQ(Keys(Dirs), QStringList{QStringLiteral("keep")});
  const TClWin32FindData* keep = EntryAt(*Dirs, 0);
  EXPECT_TRUE(keep->IsMaskedByAge);
  // The zero-size rule is still switched on here, but it puts no size mask on this directory.
  EXPECT_FALSE(keep->IsMaskedBySize);
}

TEST_F(Collector, ALaterDuplicateIsDroppedAndLogged) {
  QTemporaryDir logDir;
  // Sends the log into the temporary directory, where LogLines reads it back below.
  const ScopedEnv tmp("TMPDIR", logDir.path().toUtf8());
  gWriteLogFile = true;
  TScriptedListing space;
  // The dot entries carry the plain file attribute 0x20, so it is their names that keep them out
  // of the list. "a" and "A" differ by case and count as two files; only the second "a" is a
  // duplicate.
  space.Entries = {Found(QStringLiteral(".")), Found(QStringLiteral("..")), Found(QStringLiteral("b")),
                   Found(QStringLiteral("a")), Found(QStringLiteral("A")), Found(QStringLiteral("a"))};
  // Entry 5 is the second "a". Its size of 99 against 0 for the first shows which of the two was
  // kept.
  space.Entries[5].setFileSize(99);
  Space = &space;
  EXPECT_TRUE(Collect(QString()));
  gWriteLogFile = false;
  QStringList keys = Keys(Files.List());
  keys.sort();  // the list's own order follows the locale
  EXPECT_EQ(keys, (QStringList{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(Entry(QStringLiteral("a"))->Win32FindData.fileSize(), 0);  // the first one stays
  const QStringList log = LogLines(logDir.path());
  EXPECT_EQ(log.filter(QStringLiteral("already present")).size(), 1);
  // The ending names the entry, which proves that "A" was not the one reported. value(0) gives an
  // empty string if nothing was logged, so the check then fails without an index error.
  EXPECT_TRUE(log.filter(QStringLiteral("already present")).value(0).endsWith(QStringLiteral(": a already present")));
}

TEST_F(Collector, NextIncludedSubdirectory) {
  SetFilterText(E.Options.CurrentOptionsRecord->DirectoryFilters, QStringLiteral("skip*"));
  TScriptedListing space;
  space.Entries = {Found(QStringLiteral("."), 0x10), Found(QStringLiteral("f")), Found(QStringLiteral("skipme"), 0x10),
                   Found(QStringLiteral("link"), 0x416), Found(QStringLiteral("keep"), 0x10)};
  WIN32_FIND_DATAW data;
  QString md5;
  // FindFirst already puts "." in data, and the search starts from that entry. It passes "." by
  // name, "f" as a file, "skipme" by the filter and "link" by its reparse bit, and stops at
  // "keep".
  const TFindHandle handle = space.FileNameFindFirst(QStringLiteral("x/*.*"), QString(), data, md5, false);
  ASSERT_TRUE(E.Listings.FindNextIncludedSubdir(&space, handle, data, md5));
  EXPECT_EQ(data.cFileName, QStringLiteral("keep"));
  // The search does not step past a match by itself: to reach the following subdirectory a caller
  // must first fetch the next entry.
  EXPECT_TRUE(E.Listings.FindNextIncludedSubdir(&space, handle, data, md5));  // the entry in hand qualifies at once
  EXPECT_EQ(data.cFileName, QStringLiteral("keep"));
  space.Entries = {Found(QStringLiteral("a")), Found(QStringLiteral("b"))};
  // Rewinds to the new entries. The earlier handle still serves, because this space hands out the
  // same number each time and ignores it when reading.
  space.FileNameFindFirst(QStringLiteral("x/*.*"), QString(), data, md5, false);
  EXPECT_FALSE(E.Listings.FindNextIncludedSubdir(&space, handle, data, md5));
}
