/*
 * Puts a file space whose tree lives in memory through the shared conformance cases, then through
 * cases of its own for what such a tree can be told to do: refuse a listing, fail a read, or make
 * up contents and whole trees from a seed. The fixture's own cases plant entries in a TMemoryTree
 * by path relative to its root and look at them through a TFileSpaceMemory, which takes full
 * paths. Space and tree share the same state, so a change made on one side shows on the other.
 * ListAll reads one folder, and Walk builds on it to flatten a subtree into lines that two runs
 * can compare.
 */
#include "filespacesuite/FileSpaceConformance.h"
#include "foundation/FileNameCodec.h"
#include "support/FileSpaceMemory.h"
#include "support/LocalTreeFixture.h"

#include <algorithm>
#include <atomic>
#include <malloc.h>
#include <thread>
#include <vector>

namespace {

// The harness owns the tree and its spaces share it, so what PutFile or PutDir plants is there for
// a space made before or after the call.
class MemoryHarness : public FileSpaceHarness {
 public:
  std::unique_ptr<TFileSpace> NewSpace() override { return std::make_unique<TFileSpaceMemory>(FTree); }
  QString Root() const override { return FTree->Root(); }
  void PutFile(const QString& RelativePath, const QByteArray& Contents, const FILETIME& LastWrite) override {
    // A failed ASSERT in a void helper records the failure and leaves this function alone; the
    // test that called it runs on.
    ASSERT_TRUE(FTree->AddFile(RelativePath, Contents, {.LastWriteTime = LastWrite}));
  }
  void PutDir(const QString& RelativePath) override { ASSERT_TRUE(FTree->AddDirectory(RelativePath)); }
  // The file must be in the tree before it can be marked, so && leaves out the marking when adding
  // it failed.
  bool PutUnreadableEntry(const QString& RelativeFolder) override {
    const QString path = RelativeFolder + QStringLiteral("/unreadable");
    return FTree->AddFile(path, "x") && FTree->SetEntryUnreadable(path);
  }

 private:
  std::shared_ptr<TMemoryTree> FTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://conformance"));
};

// The interface hands out the digest beside the find data, so the two are kept together here.
struct Listed {
  WIN32_FIND_DATAW Data;
  QString MD5;
};

// The entries of a folder in listing order, "." and ".." included.
std::vector<Listed> ListAll(TFileSpace& Space, const QString& Folder, bool* Opened = nullptr) {
  std::vector<Listed> entries;
  // One buffer serves the whole listing; push_back copies it before the next call overwrites it.
  Listed e;
  const TFindHandle handle = Space.FileNameFindFirst(Folder + QStringLiteral("/*.*"), Folder, e.Data, e.MD5, false);
  // An unopened listing gives an empty vector, while an empty folder still gives "." and "..".
  // Opened states the difference outright.
  if (Opened) *Opened = handle != INVALID_FIND_HANDLE;
  if (handle == INVALID_FIND_HANDLE) return entries;
  // FileNameFindFirst has already delivered an entry, so it is stored before the next one is asked
  // for.
  do entries.push_back(e);
  while (Space.FileNameFindNext(handle, e.Data, e.MD5));
  EXPECT_TRUE(Space.FileNameFindClose(handle));
  return entries;
}

// Walk depends on this test: following "." would list the same folder again without end.
bool IsDotEntry(const WIN32_FIND_DATAW& Data) { return Data.cFileName == u"." || Data.cFileName == u".."; }

// One line per entry below Folder, depth first in listing order: path, size, time, attributes.
void Walk(TFileSpace& Space, const QString& Folder, const QString& Relative, QStringList& Lines, int& Dirs) {
  // ListAll has read the folder and closed its handle before the loop starts, so the recursion
  // holds no listing open, however deep it goes.
  for (const Listed& e : ListAll(Space, Folder)) {
    if (IsDotEntry(e.Data)) continue;
    // Relative starts out empty, so paths begin with "/": a file f in the folder d gives "/d/f".
    const QString path = Relative + u'/' + e.Data.cFileName;
    Lines << QStringLiteral("%1|%2|%3|%4")
                 .arg(path)
                 .arg(e.Data.fileSize())
                 .arg(e.Data.ftLastWriteTime.ticks())
                 .arg(e.Data.dwFileAttributes, 0, 16);
    // The folder's own line is already written, so a parent comes before its contents, and Lines
    // holds folders as well as files.
    if (e.Data.isDirectory()) {
      ++Dirs;
      Walk(Space, Folder + u'/' + e.Data.cFileName, path, Lines, Dirs);
    }
  }
}

// Bytes handed out by malloc. Large blocks that glibc maps directly are missing from uordblks and
// are counted in hblkhd, so both are needed.
std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Fixture with a fresh tree, one space over it and a local folder for fetched and stored files.
class FileSpaceMemoryTest : public testing::Test {
 protected:
  QString At(const QString& Relative) const { return Root + u'/' + Relative; }
  QString LocalPath(const char* Name) const { return DecodeFileName(Local / Name); }
  // GetLocalCopyOfFile of Relative into LocalName (empty: the space chooses).
  bool Fetch(const QString& Relative, QString& LocalName, bool bFailIfExists = false) {
    // The metadata and the local root that come back are dropped; a test that checks the metadata
    // calls GetLocalCopyOfFile itself.
    TEntryMetadata entry;
    QString localRoot = Local.Location();
    return Space.GetLocalCopyOfFile(At(Relative), Root, entry, LocalName, localRoot, bFailIfExists);
  }

  // Members are initialised in the order they are declared: Tree needs Root, and Space needs Tree.
  const QString Root = QStringLiteral("mem://left");
  std::shared_ptr<TMemoryTree> Tree = std::make_shared<TMemoryTree>(Root);
  TFileSpaceMemory Space{Tree};
  TTestDir Local;
};

}  // namespace

FORVIK_FILE_SPACE_SUITE(Memory, std::make_unique<MemoryHarness>());

TEST_F(FileSpaceMemoryTest, ListingsDeliverWhatWasScripted) {
  const QString digest = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  ASSERT_TRUE(Tree->AddDirectory("docs", SampleTime(1), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(Tree->AddFile("docs/b.txt", "bee",
                            {.LastWriteTime = SampleTime(2),
                             .CreationTime = SampleTime(3),
                             .Attributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY,
                             .SizeOnDisk = 0,
                             .MD5 = digest}));
  // a.bin is added after b.txt though it sorts before it, which lets the listing show which of the
  // two orders it follows.
  ASSERT_TRUE(Tree->AddGeneratedFile("docs/a.bin", 5000, 7, {.LastWriteTime = SampleTime(4)}));
  EXPECT_EQ(Space.Name(), "Memory File Space");

  const auto docs = ListAll(Space, At("docs"));
  ASSERT_EQ(docs.size(), 4u);
  // "." and ".." first, then the order the entries were made in, not sorted by name.
  EXPECT_EQ(docs[0].Data.cFileName, ".");
  // The "." entry describes docs itself: the hidden flag it was planted with, plus the directory
  // flag that the script left out.
  EXPECT_EQ(docs[0].Data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(docs[1].Data.cFileName, "..");
  EXPECT_EQ(docs[2].Data.cFileName, "b.txt");
  EXPECT_EQ(docs[3].Data.cFileName, "a.bin");

  const WIN32_FIND_DATAW& b = docs[2].Data;
  EXPECT_EQ(b.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(b.ftLastWriteTime, SampleTime(2));
  EXPECT_EQ(b.ftCreationTime, SampleTime(3));
  EXPECT_EQ(b.fileSize(), 3);
  EXPECT_EQ(b.dwReserved1, 0u) << "scripted as taking no space on disk";
  EXPECT_EQ(docs[2].MD5, digest);

  const WIN32_FIND_DATAW& a = docs[3].Data;
  EXPECT_EQ(a.fileSize(), 5000);
  EXPECT_EQ(a.ftCreationTime, SampleTime(4)) << "no creation time given: the last-write time";
  // dwReserved1 carries the space taken on disk. b.txt scripts it as 0, while a.bin leaves it out
  // and gets a value other than 0.
  EXPECT_NE(a.dwReserved1, 0u);
  EXPECT_TRUE(docs[3].MD5.isEmpty());

  const auto top = ListAll(Space, Root);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[2].Data.cFileName, "docs");
  // Two files were added to docs after it was made, and its last-write time is still the one it
  // was given.
  EXPECT_EQ(top[2].Data.ftLastWriteTime, SampleTime(1));

  // A lookup of one file delivers its digest too.
  WIN32_FIND_DATAW one;
  QString md5;
  const TFindHandle handle = Space.FileNameFindFirst(At("docs/b.txt"), Root, one, md5, true);
  ASSERT_NE(handle, INVALID_FIND_HANDLE);
  EXPECT_EQ(md5, digest);
  Space.FileNameFindClose(handle);
}

TEST_F(FileSpaceMemoryTest, HandlesCountUpFromZero) {
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle first = Space.FileNameFindFirst(Root + QStringLiteral("/*.*"), Root, data, md5, false);
  EXPECT_EQ(first, 0u) << "0 is a live handle; callers must not take it for a failure";
  EXPECT_TRUE(Space.FileNameFindClose(first));
  EXPECT_FALSE(Space.FileNameFindClose(first)) << "closed once";
  // A closed handle is dead for reading as well as for closing; both calls return false.
  EXPECT_FALSE(Space.FileNameFindNext(first, data, md5));
}

TEST_F(FileSpaceMemoryTest, ListingFailureIsNotAnEmptyFolder) {
  ASSERT_TRUE(Tree->AddFile("locked/inside", "x"));
  ASSERT_TRUE(Tree->AddDirectory("empty"));
  ASSERT_TRUE(Tree->SetListingFails("locked"));

  // Starts out true, so the check below passes only if ListAll really wrote false.
  bool opened = true;
  ListAll(Space, At("locked"), &opened);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(Space.DirectoryExists(At("locked"), Root)) << "exists, but cannot be listed";
  ListAll(Space, At("empty"), &opened);
  EXPECT_TRUE(opened) << "an empty folder still lists";
  const auto top = ListAll(Space, Root);
  // The failure belongs to listing the folder's contents; its parent still shows it.
  EXPECT_TRUE(std::any_of(top.begin(), top.end(), [](const Listed& e) { return e.Data.cFileName == u"locked"; }));

  ASSERT_TRUE(Tree->SetListingFails("locked", false));
  // Switching the failure off brings the contents back: ".", ".." and inside.
  EXPECT_EQ(ListAll(Space, At("locked")).size(), 3u);

  EXPECT_FALSE(Tree->SetListingFails("locked/inside")) << "a file is not a folder";
  EXPECT_FALSE(Tree->SetListingFails("missing"));
}

TEST_F(FileSpaceMemoryTest, ReadFailureFetchesNothing) {
  ASSERT_TRUE(Tree->AddFile("bad", "data", {.LastWriteTime = SampleTime(1)}));
  ASSERT_TRUE(Tree->SetReadFails("bad"));
  const auto top = ListAll(Space, Root);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[2].Data.fileSize(), 4) << "listed as usual";

  // The failed fetch is tried with the three kinds of target: a name left to the space, a new
  // name, and a file that already exists.
  QString chosen;
  EXPECT_FALSE(Fetch("bad", chosen));
  EXPECT_TRUE(chosen.isEmpty());
  QString fresh = LocalPath("fresh");
  EXPECT_FALSE(Fetch("bad", fresh));
  EXPECT_FALSE(Exists(EncodeFileName(fresh)));
  ASSERT_TRUE(WriteBytes(Local / "old", "old contents"));
  QString old = LocalPath("old");
  EXPECT_FALSE(Fetch("bad", old));
  // The old file survives a failed fetch, so a caller may fetch over a good copy without losing
  // it.
  EXPECT_EQ(ReadBytes(Local / "old"), "old contents");
  EXPECT_EQ(NamesIn(Local.Path()), std::vector<QByteArray>{"old"}) << "no temporary file left behind";

  EXPECT_FALSE(Tree->SetReadFails(""));
  ASSERT_TRUE(Tree->SetReadFails("bad", false));
  // bFailIfExists is false by default in this helper, so the same call that failed above now
  // replaces the old file.
  EXPECT_TRUE(Fetch("bad", old));
  EXPECT_EQ(ReadBytes(Local / "old"), "data");
}

TEST_F(FileSpaceMemoryTest, FetchesGeneratedContentsWhole) {
  // Around the 256 KiB chunk: an exact multiple must not lose or repeat a chunk.
  for (const std::int64_t size : {0, 1, 262143, 262144, 262145, 600000}) {
    // The sizes cover no data, a single byte, one byte less than a chunk, a full chunk and one
    // byte more. 600000 bytes make two full chunks and a rest of 75712.
    SCOPED_TRACE(size);
    const QString name = QStringLiteral("g%1").arg(size);
    // The seed differs from size to size, for example 5 for size 0 and 36 for size 1.
    const std::uint64_t seed = std::uint64_t(size) * 31 + 5;
    ASSERT_TRUE(Tree->AddGeneratedFile(name, size, seed,
                                       {.LastWriteTime = SampleTime(2), .Attributes = FILE_ATTRIBUTE_READONLY}));
    std::int64_t progress = 0;
    // The handler refers to this round's counter, so each round has to install a new one before it
    // fetches.
    Space.SetProgressBar([&progress](int Delta) { progress += Delta; });
    Space.SetProgressBarScaling(1.0);

    TEntryMetadata got;
    QString localName = LocalPath(name.toUtf8().constData()), localRoot;
    // The last argument makes an existing target an error; the local name contains the size, so
    // the rounds do not collide.
    ASSERT_TRUE(Space.GetLocalCopyOfFile(At(name), Root, got, localName, localRoot, true));
    const QByteArray expected = GeneratedMemoryContents(seed, size);
    EXPECT_EQ(ReadBytes(EncodeFileName(localName)), expected);
    // At a scaling of 1.0 the deltas are bytes. A file counts for one more than its size, so even
    // an empty one moves the bar by 1.
    EXPECT_EQ(progress, size + 1);
    EXPECT_EQ(got.Size, size);
    EXPECT_EQ(got.FileTime, SampleTime(2));
    EXPECT_EQ(got.Attr, DWORD(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(LastWrite(EncodeFileName(localName)), SampleTime(2));

    // Any piece of the contents can be made alone and matches the whole.
    QByteArray pieces(qsizetype(size), Qt::Uninitialized);
    // The pieces grow as 1, 4, 13, 40 and so on, hence start at 0, 1, 5, 18, 58. That tries
    // offsets which follow no block size; std::min cuts the last piece to what is left.
    for (std::int64_t at = 0, step = 1; at < size; at += step, step = step * 3 + 1)
      GenerateMemoryContents(seed, at, pieces.data() + at, std::min(step, size - at));
    EXPECT_EQ(pieces, expected);
  }
  EXPECT_NE(GeneratedMemoryContents(1, 64), GeneratedMemoryContents(2, 64));
}

TEST_F(FileSpaceMemoryTest, TemporaryCopiesGoWithTheSpace) {
  ASSERT_TRUE(Tree->AddFile("f", "contents"));
  QString chosen;
  {
    // A second space over the same tree, in a block of its own so that it ends before the last
    // check while the tree lives on.
    TFileSpaceMemory other(Tree);
    TEntryMetadata entry;
    QString localRoot;
    // chosen is empty, so the space picks the name, and the copy lasts as long as that space.
    ASSERT_TRUE(other.GetLocalCopyOfFile(At("f"), Root, entry, chosen, localRoot, false));
    EXPECT_EQ(ReadBytes(EncodeFileName(chosen)), "contents");
  }
  EXPECT_FALSE(Exists(EncodeFileName(chosen)));
}

TEST_F(FileSpaceMemoryTest, StoppedTransfersLeaveNothingBehind) {
  // More than two chunks long, so a stop during the first one leaves contents still to be copied.
  ASSERT_TRUE(Tree->AddGeneratedFile("big", 600000, 3));
  ASSERT_TRUE(WriteBytes(Local / "source", Pattern(600000)));
  ASSERT_TRUE(WriteBytes(Local / "target", "old"));
  Space.SetProgressBarScaling(1.0);
  // The stop button, pressed while the first chunk is under way.
  Space.SetProgressBar([this](int) { Space.InterruptCurrentAction(); });

  QString target = LocalPath("target");
  EXPECT_FALSE(Fetch("big", target));
  EXPECT_EQ(ReadBytes(Local / "target"), "old");
  // Clears the stop before the next transfer, so that each one is stopped by its own progress call
  // and not by the one before.
  Space.InterruptHandled();
  QString chosen;
  EXPECT_FALSE(Fetch("big", chosen));
  EXPECT_TRUE(chosen.isEmpty());
  EXPECT_EQ(NamesIn(Local.Path()), (std::vector<QByteArray>{"source", "target"}));

  Space.InterruptHandled();
  TEntryMetadata entry{600000, {}, {}, FILE_ATTRIBUTE_ARCHIVE};
  // The same stop in the other direction: a store cut short must not leave a partial entry in the
  // tree.
  EXPECT_FALSE(Space.AddLocalFileToFileSpace(LocalPath("source"), Local.Location(), At("stored"), Root, entry, false));
  Space.InterruptHandled();
  EXPECT_EQ(ListAll(Space, Root).size(), 3u) << "only big";
}

TEST_F(FileSpaceMemoryTest, StoreKeepsWhatItIsGiven) {
  ASSERT_TRUE(WriteBytes(Local / "source", "stored bytes"));
  ASSERT_TRUE(Tree->AddDirectory("dir"));
  // The size as listed earlier; the file has grown since.
  TEntryMetadata entry{5, SampleTime(1), SampleTime(2), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY};
  // The store takes entry by reference and does change its Size, so the attributes to compare with
  // are saved first.
  const DWORD attributes = entry.Attr;
  ASSERT_TRUE(Space.AddLocalFileToFileSpace(LocalPath("source"), Local.Location(), At("dir/s"), Root, entry, true));
  // The size comes from the bytes really read, the 12 of "stored bytes", and not from the 5 passed
  // in.
  EXPECT_EQ(entry.Size, 12);
  const auto entries = ListAll(Space, At("dir"));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].Data.fileSize(), 12);
  EXPECT_EQ(entries[2].Data.ftCreationTime, SampleTime(1));
  EXPECT_EQ(entries[2].Data.ftLastWriteTime, SampleTime(2));
  EXPECT_EQ(entries[2].Data.dwFileAttributes, attributes);
  EXPECT_TRUE(entries[2].MD5.isEmpty()) << "new contents have no known digest";

  // A folder, a name whose parent is missing, and the root itself: none of them can take a file.
  for (const char* target : {"dir", "missing/s", ""}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(Space.AddLocalFileToFileSpace(LocalPath("source"), Local.Location(), At(target), Root, entry, false));
  }
  EXPECT_FALSE(Space.AddLocalFileToFileSpace(LocalPath("missing"), Local.Location(), At("dir/t"), Root, entry, false));
  EXPECT_FALSE(Space.AddLocalFileToFileSpace(Local.Location(), Local.Location(), At("dir/t"), Root, entry, false))
      << "a folder is not a file to store";
  // Still ".", ".." and s: the refused stores added nothing.
  EXPECT_EQ(ListAll(Space, At("dir")).size(), 3u);
}

TEST_F(FileSpaceMemoryTest, PathsOutsideTheRootNameNothing) {
  ASSERT_TRUE(Tree->AddFile("a/f", "x"));
  EXPECT_TRUE(Space.DirectoryExists(Root, Root));
  EXPECT_TRUE(Space.DirectoryExists(Root + u'/', Root));
  EXPECT_TRUE(Space.DirectoryExists(Root + QStringLiteral("//a/"), Root)) << "empty parts are skipped";
  WIN32_FIND_DATAW data;
  QString md5;
  for (const QString& path : {QStringLiteral("mem://lefta/f"), QStringLiteral("mem://right/a/f"),
                              QStringLiteral("mem://left/a/../a/f"), QStringLiteral("mem://left/./a/f"),
                              QStringLiteral("a/f"), QStringLiteral("mem://left/A/f")}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(Space.FileNameFindFirst(path, Root, data, md5, false), INVALID_FIND_HANDLE);
    // The added x makes a name that does not exist yet, so the refusal comes from the path and not
    // from an entry already there.
    EXPECT_FALSE(Space.CreateEmptyDirectory(path + QStringLiteral("x"), Root));
  }
  EXPECT_FALSE(Tree->AddFile("a/../g", "x"));
  EXPECT_FALSE(Tree->AddFile("a/f/g", "x")) << "a file is no folder";
  EXPECT_FALSE(Tree->AddDirectory("a/f"));
  EXPECT_FALSE(Tree->AddFile("a", "x")) << "a folder is never replaced by a file";
  // Just f beside the dot entries: the refused additions left no half-made folders or files in a.
  EXPECT_EQ(ListAll(Space, At("a")).size(), 3u);
}

TEST_F(FileSpaceMemoryTest, RootAndSubtreesStayInPlace) {
  ASSERT_TRUE(Tree->AddFile("a/inner/f", "x"));
  ASSERT_TRUE(Tree->AddDirectory("b"));
  const auto rename = [&](const QString& From, const QString& To) {
    return Space.RenameFileOrDir(From, Root, To, {0, SampleTime(), SampleTime(), FILE_ATTRIBUTE_DIRECTORY});
  };
  // Such a move would hang the folder below its own child and cut both off from the root.
  EXPECT_FALSE(rename(At("a"), At("a/inner/a"))) << "a folder cannot move below itself";
  // The root has no parent folder to be taken out of, so moving, deleting and creating it are all
  // refused.
  EXPECT_FALSE(rename(Root, At("b/root")));
  EXPECT_FALSE(Space.DeleteEmptyDir(Root, Root));
  EXPECT_FALSE(Space.CreateEmptyDirectory(Root, Root));
  // The moved folder comes before its new parent in their folder: the parent is found anyway.
  ASSERT_TRUE(rename(At("a"), At("b/a")));
  QString local = LocalPath("f");
  EXPECT_TRUE(Fetch("b/a/inner/f", local));
  EXPECT_EQ(ReadBytes(EncodeFileName(local)), "x");
  // A rename within a folder keeps the entry's place in the listing.
  ASSERT_TRUE(Tree->AddFile("b/z", "z"));
  ASSERT_TRUE(rename(At("b/a"), At("b/renamed")));
  const auto b = ListAll(Space, At("b"));
  ASSERT_EQ(b.size(), 4u);
  // z was added after the folder now called renamed. Taking the entry out and appending it again
  // would have put it behind z.
  EXPECT_EQ(b[2].Data.cFileName, "renamed");
  EXPECT_EQ(b[3].Data.cFileName, "z");
}

TEST_F(FileSpaceMemoryTest, ALargeFolderKeepsItsOrderThroughRemovalsRenamesAndAdditions) {
  // Large enough for the name index; most entries removed, so the gaps are compacted on the way.
  constexpr int Count = 200;
  for (int i = 0; i < Count; ++i) ASSERT_TRUE(Tree->AddFile(QStringLiteral("big/f%1").arg(i), "x"));
  const TEntryMetadata entry{1, SampleTime(), SampleTime(), 0};
  QStringList expected;
  // Of each ten names one is renamed, one is kept and eight are deleted, which leaves 40 of the
  // 200. Both survivors keep their place, so expected can be filled in loop order.
  for (int i = 0; i < Count; ++i) {
    const QString name = QStringLiteral("f%1").arg(i);
    if (i % 10 == 3) {
      ASSERT_TRUE(Space.RenameFileOrDir(At("big/" + name), Root, At("big/r" + name), entry));
      expected << "r" + name;
    } else if (i % 10 == 7) {
      expected << name;
    } else {
      ASSERT_TRUE(Space.DeleteFile(At("big/" + name), Root)) << i;
      // The second delete must fail at once, while the gap may still be there: a removed name must
      // no longer be found.
      EXPECT_FALSE(Space.DeleteFile(At("big/" + name), Root)) << "deleted twice: " << i;
    }
  }
  ASSERT_TRUE(Tree->AddFile(QStringLiteral("big/f3"), "new"));  // a removed name comes back, at the end
  expected << "f3";
  QStringList listed;
  for (const Listed& e : ListAll(Space, At("big")))
    if (!IsDotEntry(e.Data)) listed << e.Data.cFileName;
  EXPECT_EQ(listed, expected);
  // Looks up the survivors by name, since a listing in the right order does not prove that lookups
  // still lead to the right entries after the gaps are closed.
  for (const QString& name : expected) {
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle one = Space.FileNameFindFirstSingleFileOnly(At("big/" + name), Root, data, md5, false);
    ASSERT_NE(one, INVALID_FIND_HANDLE) << name.toStdString();
    Space.FileNameFindClose(one);
  }
  // Moving an entry out of the large folder and back keeps the rest in place.
  ASSERT_TRUE(Space.RenameFileOrDir(At("big/f7"), Root, At("elsewhere"), entry));
  ASSERT_TRUE(Space.RenameFileOrDir(At("elsewhere"), Root, At("big/f7"), entry));
  // Coming back counts as a new arrival: f7 leaves its old place and goes to the end, behind f3.
  expected.removeOne(QStringLiteral("f7"));
  expected << QStringLiteral("f7");
  listed.clear();
  for (const Listed& e : ListAll(Space, At("big")))
    if (!IsDotEntry(e.Data)) listed << e.Data.cFileName;
  EXPECT_EQ(listed, expected);
}

TEST_F(FileSpaceMemoryTest, GeneratedTreesAreCountedAndRepeatable) {
  // Builds a tree, walks it and returns it for the later checks. It uses EXPECT because ASSERT
  // needs a function that returns nothing.
  const auto generate = [](std::uint64_t Seed, QStringList& Lines, int& Dirs) {
    auto tree = std::make_shared<TMemoryTree>(QStringLiteral("mem://gen"));
    EXPECT_TRUE(tree->GenerateTree(QStringLiteral("g"), 40, 1000, Seed));
    TFileSpaceMemory space(tree);
    Walk(space, QStringLiteral("mem://gen/g"), QString(), Lines, Dirs);
    return tree;
  };
  QStringList first, again, other;
  int dirs = 0, dirsAgain = 0, dirsOther = 0;
  const auto tree = generate(5, first, dirs);
  generate(5, again, dirsAgain);
  generate(6, other, dirsOther);

  EXPECT_EQ(dirs, 40);
  // Lines holds 1040 entries, folders included, so the 40 folders are taken off to count the
  // files.
  EXPECT_EQ(first.size() - dirs, 1000);
  EXPECT_EQ(first, again) << "the same seed gives the same tree, in the same listing order";
  EXPECT_NE(first, other);
  EXPECT_EQ(dirsOther, 40);

  // Unsorted listings, names unique within their folder, and some depth.
  TFileSpaceMemory space(tree);
  QStringList names;
  for (const Listed& e : ListAll(space, QStringLiteral("mem://gen/g")))
    if (!IsDotEntry(e.Data)) names << e.Data.cFileName;
  QStringList sorted = names;
  sorted.sort();
  // Equal lists would mean that the generator made its names in sorted order, and then a caller
  // that forgets to sort would go unnoticed.
  EXPECT_NE(names, sorted);
  sorted.removeDuplicates();
  EXPECT_EQ(sorted.size(), names.size());
  // Paths start with "/", so a file directly in g counts 1; a count of 3 means two folders between
  // g and the entry.
  const qsizetype deepest = std::ranges::max(first, {}, [](const QString& l) { return l.count(u'/'); }).count(u'/');
  EXPECT_GE(deepest, 3);

  // A generated file fetches with its listed size.
  const auto file = std::find_if(first.begin(), first.end(), [](const QString& l) { return l.endsWith(u"|20"); });
  // The last field is the attributes in hexadecimal, so "|20" picks an entry with
  // FILE_ATTRIBUTE_ARCHIVE alone, which cannot be a folder.
  ASSERT_NE(file, first.end());
  QString local, localRoot;
  TEntryMetadata entry;
  // Field 0 is the path with its leading "/", so it is appended to the folder as it stands; field
  // 1 below is the size.
  ASSERT_TRUE(space.GetLocalCopyOfFile(QStringLiteral("mem://gen/g") + file->section(u'|', 0, 0), QString(), entry,
                                       local, localRoot, false));
  EXPECT_EQ(ReadBytes(EncodeFileName(local)).size(), file->section(u'|', 1, 1).toLongLong());

  EXPECT_FALSE(tree->GenerateTree(QStringLiteral("g"), 1, 1, 5)) << "only into a missing or empty folder";
}

TEST_F(FileSpaceMemoryTest, BigTreesTakeLittleMemoryPerFile) {
  constexpr std::int64_t kFiles = 200000;
  // Taken after the fixture is built, so that just the growth caused by the generated tree is
  // measured.
  const std::size_t before = HeapInUse();
  ASSERT_TRUE(Tree->GenerateTree(QStringLiteral("big"), kFiles / 20, kFiles, 1));
  // The 10000 folders are charged to the files as well, so the limit of 200 bytes allows about 40
  // MB for the whole tree.
  const double perFile = double(HeapInUse() - before) / double(kFiles);
  RecordProperty("BytesPerFile", int(perFile));
  EXPECT_LT(perFile, 200.0) << "no per-file contents, no slack in the folders";
}

TEST_F(FileSpaceMemoryTest, SpacesOverOneTreeShareIt) {
  ASSERT_TRUE(Tree->GenerateTree(QStringLiteral("g"), 20, 400, 9));
  QStringList expected;
  int dirs = 0;
  // The reference is taken before a thread starts. The changes made below stay in side, so g must
  // read the same in all rounds.
  Walk(Space, At("g"), QString(), expected, dirs);

  // Fetch threads list through spaces of their own (made on this thread, as spaces are) while
  // the GUI thread's space changes the tree beside them.
  std::atomic<int> mismatches{0};
  std::vector<std::unique_ptr<TFileSpaceMemory>> items;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // items owns the spaces and outlives the threads' work; mine is captured by value because the
    // variable ends with this pass of the loop.
    TFileSpaceMemory* mine = items.emplace_back(std::make_unique<TFileSpaceMemory>(Tree)).get();
    threads.emplace_back([&, mine] {
      for (int round = 0; round < 20; ++round) {
        QStringList lines;
        int d = 0;
        Walk(*mine, At("g"), QString(), lines, d);
        // The threads just count differences; the verdict is given on the test's own thread after
        // the join.
        if (lines != expected) ++mismatches;
      }
    });
  }
  EXPECT_TRUE(Space.CreateEmptyDirectory(At("side"), Root));
  for (int i = 0; i < 200; ++i) {
    const QString name = QStringLiteral("side/%1").arg(i);
    // The additions go straight to the tree and the renames through a space, so both ways of
    // changing it run beside the walks.
    EXPECT_TRUE(Tree->AddFile(name, "x"));
    EXPECT_TRUE(Space.RenameFileOrDir(At(name), Root, At(name + u'r'), {1, SampleTime(), SampleTime(), FILE_ATTRIBUTE_ARCHIVE}));
  }
  // Joining comes before the counter is read and before items destroys the spaces the threads use.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches, 0);

  TFileSpaceMemory other(Tree);
  // 200 renamed files and the two dot entries.
  EXPECT_EQ(ListAll(other, At("side")).size(), 202u) << "every space sees the other's changes";
}
