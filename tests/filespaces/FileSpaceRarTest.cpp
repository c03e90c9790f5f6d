// The RAR space on archives the tests write, in both formats: listings, extraction batches,
// damaged and hostile archives, and writes through the stand-in `rar`.

#include "ArchiveDamage.h"
#include "RarTestArchive.h"
#include "filespaces/FileSpaceRar.h"
#include "filespaces/RarCatalogue.h"
#include "filespacesuite/FileSpaceConformance.h"
#include "foundation/DirEntry.h"
#include "foundation/FileNameCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <map>

#include <gtest/gtest.h>

namespace {

// The odd second is useful: RAR4 stores even seconds only, so there the time reads 03:04:04, which
// is T - 1, while RAR5 returns T itself.
constexpr std::int64_t T = 1577934245;  // 2020-01-02 03:04:05 UTC

TRarFixtureEntry File(const std::string& Path, const std::string& Data) { return {Path, Data, T}; }
// An entry without data is a folder; an empty file has data of length zero instead.
TRarFixtureEntry Folder(const std::string& Path) { return {Path, std::nullopt, T}; }

// The conformance suite's RAR side: an archive in the given format, its folders stored as
// members of their own, as rar stores them. Files are planted before the space writes (the
// archive is written anew from what was planted); writes go through the stand-in `rar`.
class RarHarness : public FileSpaceHarness {
 public:
  // Writes an empty archive at once, so the root can be listed before anything is planted.
  explicit RarHarness(TRarFormat Format) : FArchive(Format) { FArchive.Write({}); }
  std::unique_ptr<TFileSpace> NewSpace() override { return std::make_unique<TFileSpaceRar>(); }
  QString Root() const override { return FArchive.Root(); }
  void PutFile(const QString& RelativePath, const QByteArray& Contents, const FILETIME& LastWrite) override {
    // The section call drops the last part: "a/b/c.txt" gives "a/b", while a name without a slash
    // has no folder to plant. The folder takes the file's time.
    if (RelativePath.contains(u'/')) Plant(RelativePath.section(u'/', 0, -2), std::nullopt, LastWrite);
    Plant(RelativePath, Contents.toStdString(), LastWrite);
    FArchive.Write(FEntries);
  }
  void PutDir(const QString& RelativePath) override {
    Plant(RelativePath, std::nullopt, SampleTime());
    FArchive.Write(FEntries);
  }
  // A member whose header no longer matches its checksum.
  bool PutUnreadableEntry(const QString& RelativeFolder) override {
    const QString path = RelativeFolder + QStringLiteral("/unreadable");
    Plant(path, std::string("data"), SampleTime());
    FArchive.Write(FEntries);
    QFile f(FArchive.ArchivePath);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray bytes = f.readAll();
    // The last occurrence is taken because the member was just planted at the end. Changing one
    // letter's case keeps every length and offset intact, so only the header's checksum is wrong.
    const qsizetype at = bytes.lastIndexOf("unreadable");
    if (at < 0) return false;
    bytes[at] = 'U';
    f.seek(0);
    f.write(bytes);
    f.close();
    // The process keeps catalogues of archives it has read; without this the space could answer
    // from the one read before the byte was changed.
    ForgetRarCatalogue(FArchive.ArchivePath);
    return true;
  }

 private:
  // Adds the entry and the folders above it that are not there yet.
  void Plant(const QString& Path, const std::optional<std::string>& Data, const FILETIME& LastWrite) {
    QString prefix;
    for (const QString& part : Path.split(u'/')) {
      prefix += (prefix.isEmpty() ? QString() : QStringLiteral("/")) + part;
      const std::string path = EncodeFileName(prefix).toStdString();
      // The prefix grows one part at a time, "a", "a/b", "a/b/c", and is the whole path once the
      // lengths agree. Only that last step carries the data; the steps before it are folders and
      // are skipped when already planted.
      const bool last = prefix.size() == Path.size();
      if (!last && std::any_of(FEntries.begin(), FEntries.end(), [&](const auto& e) { return e.Path == path; }))
        continue;
      FEntries.push_back({path, last ? Data : std::nullopt, FileTimeToUnixTime(LastWrite)});
    }
  }

  TRarTestArchive FArchive;
  // What was planted, in archive order. Every Write builds the archive from this list alone, so a
  // member the space added itself would be lost by planting afterwards.
  std::vector<TRarFixtureEntry> FEntries;
};

FORVIK_FILE_SPACE_SUITE(Rar4, std::make_unique<RarHarness>(TRarFormat::Rar4));
FORVIK_FILE_SPACE_SUITE(Rar5, std::make_unique<RarHarness>(TRarFormat::Rar5));

// Every test runs once for each format, and GetParam is consulted only where the two formats store
// different things. The archive is made before the space and so outlives it.
class RarSpace : public testing::TestWithParam<TRarFormat> {
 protected:
  // Names in listing order, "." and ".." included; empty when the listing does not open.
  std::vector<std::pair<QString, WIN32_FIND_DATAW>> List(const QString& Location) {
    std::vector<std::pair<QString, WIN32_FIND_DATAW>> entries;
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle h = Space.FileNameFindFirst(Location, Archive.Root(), data, md5, false);
    if (h == INVALID_FIND_HANDLE) return entries;
    do entries.emplace_back(data.cFileName, data);
    while (Space.FileNameFindNext(h, data, md5));
    EXPECT_TRUE(Space.FileNameFindClose(h));
    return entries;
  }
  QStringList Names(const QString& Location) {
    QStringList names;
    for (const auto& [name, data] : List(Location)) names.append(name);
    return names;
  }
  // Passes bFailIfExists as true: with an empty LocalName the space chooses the file and returns
  // its name, while a name that is given must not exist yet.
  bool Fetch(const QString& Inner, QString& LocalName) {
    TEntryMetadata entry;
    QString localRoot;
    return Space.GetLocalCopyOfFile(Archive.At(Inner), Archive.Root(), entry, LocalName, localRoot, true);
  }
  // Replacing is allowed here, as the last argument is false. Root stands for the side's root and
  // is the archive's own unless a test passes another.
  bool Add(const QString& LocalName, const QString& LocalRoot, const QString& Inner, const QString& Root = {}) {
    TEntryMetadata entry;
    return Space.AddLocalFileToFileSpace(LocalName, LocalRoot, Archive.At(Inner), Root.isEmpty() ? Archive.Root() : Root,
                                         entry, false);
  }
  // Hidden and system files are included so that leftover temporary files are noticed too. The
  // folder is cut from each path, which leaves a leading slash: "/good.txt".
  QStringList FilesBelow(const QString& Dir) {
    QStringList files;
    QDirIterator it(Dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next().mid(Dir.size()));
    return files;
  }

  TRarTestArchive Archive{GetParam()};
  TFileSpaceRar Space;
};

TEST_P(RarSpace, TopFolderListsFilesAndFoldersKnownOnlyFromDeeperMembers) {
  Archive.Write({File("a.txt", "hello"), File("Dir/b.txt", "bb")});
  const auto entries = List(Archive.At(QStringLiteral("*.*")));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].first, u".");
  EXPECT_EQ(entries[1].first, u"..");
  // The first two entries are "." and "..", checked above; the rest go in a map so that the order
  // of the real entries does not matter.
  const std::map<QString, WIN32_FIND_DATAW> byName(entries.begin() + 2, entries.end());
  ASSERT_TRUE(byName.count(QStringLiteral("Dir")));  // spelled as stored, not upper-cased
  EXPECT_EQ(byName.at(QStringLiteral("Dir")).dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  // No member describes "Dir" in this archive; it is known only from "Dir/b.txt", so there is no
  // time to report. The second archive stores the folder itself, and then its time appears.
  EXPECT_EQ(byName.at(QStringLiteral("Dir")).ftLastWriteTime, NullFileTime);
  EXPECT_EQ(byName.at(QStringLiteral("a.txt")).fileSize(), 5);
  EXPECT_EQ(byName.at(QStringLiteral("a.txt")).dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  // RAR4 keeps local DOS time in 2 s steps.
  const std::int64_t expected = GetParam() == TRarFormat::Rar4 ? T - 1 : T;
  EXPECT_EQ(FileTimeToUnixTime(byName.at(QStringLiteral("a.txt")).ftLastWriteTime), expected);

  Archive.Write({File("a.txt", "hello"), Folder("Dir"), File("Dir/b.txt", "bb")});
  for (const auto& [name, data] : List(Archive.At(QStringLiteral("*.*"))))
    if (name == u"Dir") {
      EXPECT_EQ(FileTimeToUnixTime(data.ftLastWriteTime), expected);
    }
}

TEST_P(RarSpace, EmptyArchiveAndMissingPaths) {
  Archive.Write({});
  // The dots show that the listing opened. A path that does not exist gives no entries at all,
  // which is how the two cases are told apart.
  EXPECT_EQ(Names(Archive.At(QStringLiteral("*.*"))), (QStringList{".", ".."}));
  EXPECT_TRUE(Space.DirectoryExists(Archive.Root(), Archive.Root()));
  EXPECT_TRUE(Names(Archive.At(QStringLiteral("x/*.*"))).isEmpty());
  EXPECT_TRUE(Names(Archive.At(QStringLiteral("x"))).isEmpty());
}

TEST_P(RarSpace, OnePathGivesItsOwnEntryAndFoldersExistByTheirMembers) {
  Archive.Write({File("docs/a.txt", "x"), File("docs/sub/b.txt", "y")});
  // A path without *.* yields that one entry and no dots. Names does not sort, so the expectations
  // here also fix the listing order.
  EXPECT_EQ(Names(Archive.At(QStringLiteral("docs/a.txt"))), QStringList{"a.txt"});
  EXPECT_EQ(Names(Archive.At(QStringLiteral("docs/*.*"))), (QStringList{".", "..", "a.txt", "sub"}));
  EXPECT_FALSE(Space.DirectoryExists(Archive.At(QStringLiteral("docs/a.txt")), Archive.Root()));
  EXPECT_TRUE(Space.DirectoryExists(Archive.At(QStringLiteral("docs/sub")), Archive.Root()));
  EXPECT_FALSE(Space.DirectoryExists(Archive.At(QStringLiteral("nope")), Archive.Root()));
}

TEST_P(RarSpace, HeadersClaimingFiveGibibytesReportThatSize) {
  TRarFixtureEntry big = File("big.bin", "");
  // 5 << 30 is 5368709120, more than 32 bits can hold, so the size must survive the split into two
  // halves in the find data. Only the header claims it; the member has no data.
  big.ClaimedSize = 5ull << 30;
  Archive.Write({big});
  const auto entries = List(Archive.At(QStringLiteral("big.bin")));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].second.fileSize(), std::int64_t(5) << 30);
}

TEST_P(RarSpace, EscapingAndLinkMembersAreLeftOutAndNeverWritten) {
  std::vector<TRarFixtureEntry> entries{File("../x", "1"), File("/etc/x", "2"), File("a/../../x", "3"),
                                        File("ok.txt", "fine")};
  if (GetParam() == TRarFormat::Rar5) {
    // Backslashes as separators are tried in RAR5 only, and so is the link, marked by mode
    // 0120777, which is a symbolic link in UNIX terms.
    entries.push_back(File("b\\..\\..\\y", "4"));
    TRarFixtureEntry link = File("link", "/etc/passwd");
    link.UnixMode = 0120777;
    entries.push_back(link);
  }
  Archive.Write(entries);
  // Not even a folder "a" may appear, although one of the refused paths begins with it:
  // "a/../../x" climbs out of the root and is dropped as a whole.
  EXPECT_EQ(Names(Archive.At(QStringLiteral("*.*"))), (QStringList{".", "..", "ok.txt"}));
  QString local;
  EXPECT_FALSE(Fetch(QStringLiteral("../x"), local));
  EXPECT_FALSE(Fetch(QStringLiteral("link"), local));
  // The fixture's folder is where "../x" would land if it were resolved next to the archive.
  EXPECT_FALSE(QFile::exists(Archive.Dir.path() + QStringLiteral("/x")));
  EXPECT_FALSE(QFile::exists(Archive.Dir.path() + QStringLiteral("/y")));
}

TEST_P(RarSpace, DuplicateNamesListOnce) {
  Archive.Write({File("d.txt", "first"), File("d.txt", "second!")});
  const auto entries = List(Archive.At(QStringLiteral("*.*")));
  ASSERT_EQ(entries.size(), 3u);
  // The first member wins: "first" has 5 bytes, "second!" has 7. Three entries are the two dots
  // and one d.txt.
  EXPECT_EQ(entries[2].second.fileSize(), 5);
}

TEST_P(RarSpace, DamagedArchivesDoNotList) {
  Archive.Write({File("a.txt", std::string(3000, 'a')), File("b.txt", "b")});
  QFile f(Archive.ArchivePath);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Half the length falls inside the 3000 bytes of a.txt, so the header of a.txt is still whole
  // and b.txt is gone. Listing a.txt alone would hide the loss, so the archive must not list at
  // all.
  f.resize(f.size() / 2);
  f.close();
  ForgetRarCatalogue(Archive.ArchivePath);
  EXPECT_TRUE(Names(Archive.At(QStringLiteral("*.*"))).isEmpty());
  EXPECT_FALSE(Space.DirectoryExists(Archive.Root(), Archive.Root()));

  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("Rar!\x1a\x07\x01\x00garbage-garbage-garbage");
  f.close();
  EXPECT_TRUE(Names(Archive.At(QStringLiteral("*.*"))).isEmpty());
}

TEST_P(RarSpace, CutOrFlippedArchivesNeverListFewerOrOtherEntries) {
  // Nested folders make the listing recurse, and the 300 data bytes give flips that a listing may
  // survive, because it does not read them.
  Archive.Write({Folder("docs"), File("docs/a.txt", std::string(300, 'a')), Folder("docs/sub"),
                 File("docs/sub/c.txt", "c"), File("b.txt", "bee")});
  ExpectDamageNeverListsLess({[] { return std::make_unique<TFileSpaceRar>(); }, Archive.Root(),
                              EncodeFileName(Archive.ArchivePath), [this] { ForgetRarCatalogue(Archive.ArchivePath); }});
}

TEST_P(RarSpace, ThreePreparedMembersAreExtractedInOnePass) {
  Archive.Write({File("a.txt", "aaa"), File("s/b.txt", "bbbb"), File("s/c.txt", "ccccc"), File("d.txt", "d")});
  // Preparing only announces the members; the first fetch below then extracts all that were
  // announced for this archive.
  for (const char* inner : {"a.txt", "s/b.txt", "s/c.txt"})
    ASSERT_TRUE(Space.PrepareCopyOfFile(Archive.At(QLatin1String(inner)), Archive.Root(),
                                        {3, NullFileTime, NullFileTime, FILE_ATTRIBUTE_ARCHIVE}));
  QString first;
  ASSERT_TRUE(Fetch(QStringLiteral("a.txt"), first));
  // The archive is gone: the other two members must come from the one pass.
  ASSERT_TRUE(QFile::rename(Archive.ArchivePath, Archive.ArchivePath + QStringLiteral(".away")));
  for (const char* inner : {"s/b.txt", "s/c.txt"}) {
    QString local;
    ASSERT_TRUE(Fetch(QLatin1String(inner), local)) << inner;
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // b.txt holds 4 bytes and c.txt 5, so a mix-up between the members of the batch would show.
    EXPECT_EQ(f.readAll().size(), QByteArray(inner).endsWith("b.txt") ? 4 : 5);
  }
  QString unprepared;
  // d.txt was never announced, so it was not part of the pass, and with the archive moved away it
  // cannot be had any more.
  EXPECT_FALSE(Fetch(QStringLiteral("d.txt"), unprepared));
}

TEST_P(RarSpace, EachExtractionAdvancesTheGaugeByItsOwnBytes) {
  Archive.Write({File("a.txt", std::string(1000, 'a')), File("b.txt", std::string(300, 'b'))});
  int gauge = 0;
  Space.SetProgressBar([&gauge](int Delta) { gauge += Delta; });
  // A scaling of 1.0 makes one gauge unit one byte. The gauge stands at 1000 after a.txt and at
  // 1300 after b.txt, so the second fetch must not count a.txt again.
  Space.SetProgressBarScaling(1.0);
  QString a, b;
  ASSERT_TRUE(Fetch(QStringLiteral("a.txt"), a));
  EXPECT_EQ(gauge, 1000);
  ASSERT_TRUE(Fetch(QStringLiteral("b.txt"), b));
  EXPECT_EQ(gauge, 1300);
}

TEST_P(RarSpace, ExtractedFilesKeepTheirBytesAndTimeAndGoToTheGivenName) {
  Archive.Write({File("sub dir/caf\xc3\xa9 \xe2\x82\xac.txt", "hello\n")});
  const QString target = Archive.Dir.path() + QStringLiteral("/out.txt");
  // A name that is already filled in is used as the target, whatever the member is called inside
  // the archive.
  QString local = target;
  ASSERT_TRUE(Fetch(QString::fromUtf8("sub dir/café €.txt"), local));
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("hello\n"));
  QString again = target;
  EXPECT_FALSE(Fetch(QString::fromUtf8("sub dir/café €.txt"), again));  // bFailIfExists
}

TEST_P(RarSpace, EncryptedMembersFailAndLeaveNoFile) {
  TRarFixtureEntry secret = File("secret.txt", "xxxxxxxx");
  secret.Encrypted = true;
  Archive.Write({secret, File("plain.txt", "p")});
  QStringList logged;
  // The logging callback captures nothing, so it reaches this test's list through a static
  // pointer, which is set anew on each run because the list is a local.
  static QStringList* sink = nullptr;
  sink = &logged;
  Space.SetLoggingProc([](const QString&, const QString& Line) { sink->append(Line); });
  // Only the data is encrypted, so the member still lists beside the plain one; the failure comes
  // when it is fetched.
  EXPECT_EQ(Names(Archive.At(QStringLiteral("*.*"))), (QStringList{".", "..", "plain.txt", "secret.txt"}));
  QString local;
  EXPECT_FALSE(Fetch(QStringLiteral("secret.txt"), local));
  EXPECT_TRUE(FilesBelow(gWorkTempDirectory).isEmpty()) << FilesBelow(gWorkTempDirectory).join(u',').toStdString();
  ASSERT_FALSE(logged.isEmpty());
  EXPECT_TRUE(logged.last().startsWith(QStringLiteral("Error: "))) << logged.last().toStdString();
}

TEST_P(RarSpace, AMemberWithABadCrcFailsAndLeavesNoFile) {
  TRarFixtureEntry bad = File("sub/bad.txt", "corrupted data");
  bad.BadCrc = true;
  Archive.Write({File("good.txt", "fine"), bad});
  QString good, local;
  ASSERT_TRUE(Fetch(QStringLiteral("good.txt"), good));
  EXPECT_FALSE(Fetch(QStringLiteral("sub/bad.txt"), local));
  // good.txt was fetched first and stays as the only file. Anything more would be the bad member's
  // partial output, which must be removed once the checksum fails.
  const QStringList left = FilesBelow(gWorkTempDirectory);
  ASSERT_EQ(left.size(), 1) << left.join(u',').toStdString();
  EXPECT_TRUE(left[0].endsWith(QStringLiteral("/good.txt")));
}

TEST_P(RarSpace, AttributesFollowTheMembersFlagsOrFallBack) {
  // libarchive gives no DOS attributes of RAR4 members: those read as a plain file (0x20), and
  // only a UNIX mode tells a read-only RAR4 member.
  const bool rar4 = GetParam() == TRarFormat::Rar4;
  struct Case {
    std::uint32_t Stored;
    DWORD Rar5, Rar4;
  };
  // Bits 1, 2 and 4 are read-only, hidden and system, and 0x20 is archive. RAR5 returns what was
  // stored; for RAR4 all four come out as 0x20.
  const Case cases[] = {{0x21, 0x21, 0x20}, {0x22, 0x22, 0x20}, {0x24, 0x24, 0x20}, {0x20, 0x20, 0x20}};
  std::vector<TRarFixtureEntry> entries;
  for (const Case& c : cases) {
    TRarFixtureEntry e = File(QStringLiteral("f%1").arg(c.Stored).toStdString(), "x");
    e.WindowsAttributes = c.Stored;
    entries.push_back(e);
  }
  TRarFixtureEntry readOnly = File("unix-ro", "x");
  // A regular file that nobody may write. In both formats this reads as read-only plus archive,
  // 0x21.
  readOnly.UnixMode = 0100444;
  entries.push_back(readOnly);
  Archive.Write(entries);
  std::map<QString, DWORD> attributes;
  for (const auto& [name, data] : List(Archive.At(QStringLiteral("*.*")))) attributes[name] = data.dwFileAttributes;
  for (const Case& c : cases)
    EXPECT_EQ(attributes[QStringLiteral("f%1").arg(c.Stored)], rar4 ? c.Rar4 : c.Rar5) << c.Stored;
  EXPECT_EQ(attributes[QStringLiteral("unix-ro")], 0x21u);
}

TEST_P(RarSpace, AddRunsRarInTheLocalRootWithTheRelativePath) {
  Archive.Write({File("old.txt", "o")});
  const QString src = Archive.Dir.path() + QStringLiteral("/src");
  const QString local = Archive.PutLocalFile(QStringLiteral("src/sub/f.txt"), "new file");
  ASSERT_TRUE(Add(local, src, QStringLiteral("sub/f.txt")));
  ASSERT_EQ(Archive.RarRuns().size(), 1);
  // A run is recorded as its working folder followed by the arguments, separated by tabs. Running
  // in the local root lets the relative path "sub/f.txt" serve both as the file to read and as the
  // member's name.
  EXPECT_EQ(Archive.RarRuns()[0], src + QStringLiteral("\ta\t-m5\t") + Archive.ArchivePath +
                                      QStringLiteral("\tsub/f.txt"));
  EXPECT_EQ(Names(Archive.At(QStringLiteral("sub/*.*"))), (QStringList{".", "..", "f.txt"}));
  QString back;
  ASSERT_TRUE(Fetch(QStringLiteral("sub/f.txt"), back));
  QFile f(back);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("new file"));

  // Under another name the file is stored as the target names it, from a staging folder.
  ASSERT_TRUE(Add(local, src, QStringLiteral("sub/g.txt")));
  ASSERT_EQ(Archive.RarRuns().size(), 2);
  // The local file is still f.txt, so running in src would store the wrong name; the recorded
  // working folder has to be another one.
  EXPECT_FALSE(Archive.RarRuns()[1].startsWith(src + u'\t'));
  EXPECT_TRUE(Archive.RarRuns()[1].endsWith(QStringLiteral("\tsub/g.txt")));
  EXPECT_EQ(Names(Archive.At(QStringLiteral("sub/*.*"))), (QStringList{".", "..", "f.txt", "g.txt"}));
}

TEST_P(RarSpace, APreparedCommandRunsRarOnce) {
  Archive.Write({File("keep.txt", "k"), File("d/old.txt", "old")});
  const QString src = Archive.Dir.path() + QStringLiteral("/src");
  // A top-level file, two depths of folders and a member that already exists, so the batch has to
  // mix new files with a replacement.
  const QStringList files = {"one.txt", "d/two.txt", "d/e/three.txt", "d/old.txt"};
  for (const QString& f : files) {
    Archive.PutLocalFile(QStringLiteral("src/") + f, f.toUtf8());
    // All four files are announced before the first is added; that is what lets the four adds
    // share one run.
    ASSERT_TRUE(
        Space.PrepareCopyOfFile(Archive.At(f), Archive.Root(), {f.size(), NullFileTime, NullFileTime, FILE_ATTRIBUTE_ARCHIVE}));
  }
  std::int64_t units = 0;
  Space.SetProgressBar([&units](int Delta) { units += Delta; });
  Space.SetProgressBarScaling(1.0);
  std::int64_t bytes = 0;
  for (const QString& f : files) {
    TEntryMetadata entry{f.size(), {}, {}, FILE_ATTRIBUTE_ARCHIVE};
    ASSERT_TRUE(Space.AddLocalFileToFileSpace(src + u'/' + f, src, Archive.At(f), Archive.Root(), entry, false))
        << f.toStdString();
    bytes += f.size();
  }
  ASSERT_EQ(Archive.RarRuns().size(), 1) << Archive.RarRuns().join(u'\n').toStdString();
  EXPECT_TRUE(Archive.RarRuns()[0].startsWith(src + QStringLiteral("\ta\t-m5\t")));
  // Each file contains its own path, so the sizes are 7, 9, 13 and 9, together 38 bytes. With one
  // unit for each of the four files the gauge ends at 42.
  EXPECT_EQ(units, bytes + files.size()) << "every file's bytes once, and a unit per file";
  for (const QString& f : files) {
    QString local;
    ASSERT_TRUE(Fetch(f, local)) << f.toStdString();
    QFile back(local);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    // Reading everything back shows that d/old.txt was replaced and that the shared run mixed up
    // no contents.
    EXPECT_EQ(back.readAll(), f.toUtf8());
  }
  // A new command starts a new batch.
  Archive.PutLocalFile(QStringLiteral("src/later.txt"), "later");
  // The earlier batch is used up, so this file must cause a second run and not count as already
  // stored.
  ASSERT_TRUE(Space.PrepareCopyOfFile(Archive.At(QStringLiteral("later.txt")), Archive.Root(),
                                      {5, NullFileTime, NullFileTime, FILE_ATTRIBUTE_ARCHIVE}));
  ASSERT_TRUE(Add(src + QStringLiteral("/later.txt"), src, QStringLiteral("later.txt")));
  EXPECT_EQ(Archive.RarRuns().size(), 2);
}

TEST_P(RarSpace, AddIntoASideRootedInsideTheArchiveAndFromAnIntermediateCopy) {
  Archive.Write({Folder("sub"), File("sub/keep.txt", "k")});
  const QString innerRoot = Archive.At(QStringLiteral("sub"));
  const QString local = Archive.PutLocalFile(QStringLiteral("src/x/f.txt"), "f");
  TEntryMetadata entry{1, {}, {}, FILE_ATTRIBUTE_ARCHIVE};
  ASSERT_TRUE(Space.AddLocalFileToFileSpace(local, Archive.Dir.path() + QStringLiteral("/src"),
                                            innerRoot + QStringLiteral("/x/f.txt"), innerRoot, entry, false));
  // The member's name counts from the archive's root and not from the side's, so the file belongs
  // at "sub/x/f.txt". The next check makes sure that no "x/f.txt" was stored instead.
  EXPECT_EQ(Names(Archive.At(QStringLiteral("sub/x/*.*"))), (QStringList{".", "..", "f.txt"}));
  EXPECT_TRUE(Names(Archive.At(QStringLiteral("x/*.*"))).isEmpty());

  // A remote side's file arrives as a temporary copy with a name of its own.
  const QString temp = Archive.PutLocalFile(QStringLiteral("work/RVK1F.tmp"), "remote");
  // The local root is remote and the file does not lie below it, so no relative path can be
  // derived. The member's name must come from the target, "sub/r.txt", and not from the temporary
  // file.
  ASSERT_TRUE(Add(temp, QStringLiteral("sftp://host/base"), QStringLiteral("sub/r.txt")));
  EXPECT_EQ(Names(Archive.At(QStringLiteral("sub/*.*"))), (QStringList{".", "..", "keep.txt", "r.txt", "x"}));
}

TEST_P(RarSpace, RenameAndDelete) {
  Archive.Write({File("x.txt", "x"), File("y.txt", "y"), Folder("e"), Folder("full"), File("full/z", "z")});
  const TEntryMetadata a{1, NullFileTime, NullFileTime, FILE_ATTRIBUTE_ARCHIVE};
  EXPECT_FALSE(Space.RenameFileOrDir(Archive.At(QStringLiteral("x.txt")), Archive.Root(),
                                     Archive.At(QStringLiteral("../x.txt")), a));
  EXPECT_FALSE(Space.RenameFileOrDir(Archive.At(QStringLiteral("x.txt")), Archive.Root(),
                                     QStringLiteral("rar://") + Archive.Dir.path() + QStringLiteral("/b.rar/x.txt"), a));
  EXPECT_FALSE(Space.RenameFileOrDir(Archive.At(QStringLiteral("x.txt")), Archive.Root(),
                                     Archive.At(QStringLiteral("y.txt")), a));
  // The three renames above climb out of the archive, lead into another archive, or hit a name in
  // use. None of them may get as far as starting rar.
  EXPECT_TRUE(Archive.RarRuns().isEmpty());
  ASSERT_TRUE(Space.RenameFileOrDir(Archive.At(QStringLiteral("x.txt")), Archive.Root(),
                                    Archive.At(QStringLiteral("w.txt")), a));
  EXPECT_TRUE(Space.DeleteFile(Archive.At(QStringLiteral("y.txt")), Archive.Root()));
  EXPECT_FALSE(Space.DeleteFile(Archive.At(QStringLiteral("nope.txt")), Archive.Root()));
  // A folder that still has members is not deleted, while "e", stored as a member with nothing
  // below it, is.
  EXPECT_FALSE(Space.DeleteEmptyDir(Archive.At(QStringLiteral("full")), Archive.Root()));
  EXPECT_TRUE(Space.DeleteEmptyDir(Archive.At(QStringLiteral("e")), Archive.Root()));
  EXPECT_EQ(Names(Archive.At(QStringLiteral("*.*"))), (QStringList{".", "..", "full", "w.txt"}));
  ASSERT_TRUE(Space.CreateEmptyDirectory(Archive.At(QStringLiteral("new")), Archive.Root()));
  EXPECT_TRUE(Space.DirectoryExists(Archive.At(QStringLiteral("new")), Archive.Root()));
  EXPECT_FALSE(Space.CreateEmptyDirectory(Archive.At(QStringLiteral("new")), Archive.Root()));
}

TEST_P(RarSpace, FailingRarReportsFailureAndChangesNothing) {
  Archive.Write({File("x.txt", "x")});
  // Makes the fixture's rar exit with 3 until this object goes out of scope at the end of the
  // test, so each write below meets the failure.
  const ScopedEnv fail("FAKE_RAR_EXIT", "3");
  const QString local = Archive.PutLocalFile(QStringLiteral("src/n.txt"), "n");
  EXPECT_FALSE(Add(local, Archive.Dir.path() + QStringLiteral("/src"), QStringLiteral("n.txt")));
  // The member it was to replace is still there: that is no success.
  const QString replacement = Archive.PutLocalFile(QStringLiteral("src/x.txt"), "new x");
  // Finding x.txt in the archive after the run is not enough to call the add successful; the exit
  // code has to count.
  EXPECT_FALSE(Add(replacement, Archive.Dir.path() + QStringLiteral("/src"), QStringLiteral("x.txt")));
  EXPECT_FALSE(Space.DeleteFile(Archive.At(QStringLiteral("x.txt")), Archive.Root()));
  EXPECT_EQ(Names(Archive.At(QStringLiteral("*.*"))), (QStringList{".", "..", "x.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, RarSpace, testing::Values(TRarFormat::Rar4, TRarFormat::Rar5),
                         [](const testing::TestParamInfo<TRarFormat>& Info) {
                           // Names the instances Rar4 and Rar5, so that a failed test tells its
                           // format instead of an index.
                           return Info.param == TRarFormat::Rar4 ? "Rar4" : "Rar5";
                         });

TEST(RarSpaceWithoutRar, EveryWriteFailsWithAClearText) {
  // The second argument sets the archive up without a rar program. Writing the test archive still
  // works, since the fixture does not need one for that.
  TRarTestArchive archive(TRarFormat::Rar5, false);
  archive.Write({File("x.txt", "x")});
  TFileSpaceRar space;
  EXPECT_TRUE(space.RarLocation().isEmpty());
  QStringList logged;
  static QStringList* sink = nullptr;
  sink = &logged;
  space.SetLoggingProc([](const QString&, const QString& Line) { sink->append(Line); });
  EXPECT_FALSE(space.DeleteFile(archive.At(QStringLiteral("x.txt")), archive.Root()));
  ASSERT_FALSE(logged.isEmpty());
  // The log must name the cause, so that a user can tell a missing program from a damaged archive.
  EXPECT_TRUE(logged.last().contains(QStringLiteral("no rar program was found on PATH"))) << logged.last().toStdString();
}

}  // namespace
