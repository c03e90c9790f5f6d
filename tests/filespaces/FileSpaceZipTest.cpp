#include "support/LocalTreeFixture.h"
#include "foundation/ScopedEnv.h"
#include "ArchiveDamage.h"
#include "ZipFixture.h"
#include "compare/SnapshotZipWriter.h"
#include "filespaces/FileSpaceZip.h"
#include "foundation/FileNameCodec.h"
#include "support/WaitUntil.h"

#include <QDateTime>
#include <QProcess>
#include <QDirIterator>
#include <QTimeZone>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The zone is stated here, so an expected time does not depend on the TZ the fixture sets and
// cannot share an error with the local-time conversion under test.
FILETIME Utc(int Year, int Month, int Day, int Hour, int Minute = 0) {
  const QDateTime t(QDate(Year, Month, Day), QTime(Hour, Minute), QTimeZone::utc());
  return UnixTimeToFileTime(t.toSecsSinceEpoch());
}

// Every file below Folder (the work folder's own "emptydir" aside), relative to it.
QStringList FilesBelow(const QString& Folder) {
  QStringList files;
  // Hidden and System widen the filter so that a dot-named leftover counts too. Folders do not
  // match, so an empty folder left behind goes unnoticed by callers.
  QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next().mid(Folder.size());
  return files;
}

// Keeps the two outputs of one find call together, so a test can check an entry's digest next to
// its attributes.
struct TListed {
  WIN32_FIND_DATAW Data;
  QString MD5;
};

// Member order matters in this fixture: destruction runs from the bottom up, and the time zone
// handling relies on it.
class ZipSpaceTest : public testing::Test {
 protected:
  // The members are already constructed here, so TZ holds the Berlin zone and tzset makes the C
  // library take it up. The scratch folder is kept apart from the archives, which lets a test look
  // for leftover extracted files alone.
  void SetUp() override {
    tzset();
    SetWorkTempDirectory(DecodeFileName(Dir / "scratch"));
    Space = std::make_unique<TFileSpaceZip>();
  }
  // The space is destroyed while its work folder is still set; the setting is global and would
  // otherwise carry over into the next test.
  void TearDown() override {
    Space.reset();
    SetWorkTempDirectory(QString());
  }

  QString Archive(const char* Name = "arc.zip") const { return DecodeFileName(Dir / Name); }
  QString Root(const char* Name = "arc.zip") const { return QStringLiteral("zip://") + Archive(Name); }
  // At("A/x.txt") is Root() followed by "/A/x.txt". Name must be the same archive that is passed
  // as the root of the call, or location and root disagree.
  QString At(const QString& Inner, const char* Name = "arc.zip") const { return Root(Name) + u'/' + Inner; }

  // Every entry of one listing in the order given; Handle tells what FileNameFindFirst returned.
  std::vector<TListed> List(const QString& Location, TFindHandle* Handle = nullptr, const char* Name = "arc.zip") {
    std::vector<TListed> entries;
    TListed one;
    // Name has to be given again for an archive other than arc.zip, since the root is built from
    // it and not taken from Location.
    const TFindHandle handle = Space->FileNameFindFirst(Location, Root(Name), one.Data, one.MD5, false);
    if (Handle) *Handle = handle;
    if (handle == INVALID_FIND_HANDLE) return entries;
    // FileNameFindFirst has already filled in the first entry, hence the loop that stores before
    // it asks for more. The same object is reused for each step, so a digest the space failed to
    // overwrite would show up on the following entry.
    do entries.push_back(one);
    while (Space->FileNameFindNext(handle, one.Data, one.MD5));
    // Reached only with a valid handle. A failed close is reported but the entries are still
    // returned.
    EXPECT_TRUE(Space->FileNameFindClose(handle));
    return entries;
  }
  // Keeps the listing order, so comparing against a QStringList checks the order as well as the
  // names.
  static QStringList Names(const std::vector<TListed>& Entries) {
    QStringList names;
    for (const TListed& e : Entries) names << e.Data.cFileName;
    return names;
  }
  // LocalName works in both directions: left empty, it receives the path of a copy below the work
  // folder; filled in beforehand, it names the target file.
  bool Fetch(const QString& Inner, QString& LocalName, const char* Name = "arc.zip") {
    TEntryMetadata entry;
    QString localRoot;
    return Space->GetLocalCopyOfFile(At(Inner, Name), Root(Name), entry, LocalName, localRoot, true);
  }
  bool Add(const QString& LocalName, const QString& LocalRoot, const QString& Remote, const QString& RemoteRoot,
           bool bFailIfExists = true) {
    // The size is measured from the file on disk, so the local file must be written before Add is
    // called. The times are fixed, which gives tests a known value to compare with.
    TEntryMetadata entry{ReadBytes(EncodeFileName(LocalName)).size(), SampleTime(3), SampleTime(3), FILE_ATTRIBUTE_ARCHIVE};
    return Space->AddLocalFileToFileSpace(LocalName, LocalRoot, Remote, RemoteRoot, entry, bFailIfExists);
  }

  // Declared ahead of Zone and therefore destroyed after it. The other way round, tzset would read
  // the Berlin setting again and leave it in force for later tests.
  struct TZoneReset {
    ~TZoneReset() { tzset(); }  // runs after Zone has put TZ back
  } ZoneReset;
  // A zone with summer time and a nonzero offset all year, so that mixing up local time and UTC
  // changes the result in any season.
  ScopedEnv Zone{"TZ", "Europe/Berlin"};
  TTestDir Dir;
  std::unique_ptr<TFileSpaceZip> Space;
};

// The archive has no folder members at all: A and A/B exist only as parts of file paths, and the
// space has to derive them.
TEST_F(ZipSpaceTest, RootListsFilesAndFoldersKnownOnlyFromDeeperMembers) {
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"A/x.txt", "x"}, {"A/B/y.txt", "yy"}, {"c.txt", "ccc"}}));
  const std::vector<TListed> root = List(Root() + "/*.*");
  ASSERT_EQ(Names(root), QStringList({".", "..", "A", "c.txt"}));
  EXPECT_EQ(root[2].Data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(root[2].Data.ftLastWriteTime, FILETIME{}) << "A has no member of its own";
  EXPECT_EQ(root[3].Data.fileSize(), 3);
  // DOS times count in steps of two seconds, so an odd second is lost on writing. The division and
  // multiplication by 2 round down the same way: 1007 becomes 1006, while 1006 stays.
  EXPECT_EQ(root[3].Data.ftLastWriteTime.ticks() / FileTimeTicksPerSecond,
            SampleTime().ticks() / FileTimeTicksPerSecond / 2 * 2);
  EXPECT_EQ(Names(List(At("A/*.*"))), QStringList({".", "..", "B", "x.txt"}));
  EXPECT_EQ(Names(List(At("A/B/*.*"))), QStringList({".", "..", "y.txt"}));
  EXPECT_EQ(Names(List(At("A/x.txt"))), QStringList({"x.txt"})) << "a path without a mask is that one entry";
  EXPECT_TRUE(Space->DirectoryExists(At("A/B"), Root()));
  EXPECT_TRUE(Space->DirectoryExists(Root(), Root()));
  EXPECT_FALSE(Space->DirectoryExists(At("c.txt"), Root()));
}

TEST_F(ZipSpaceTest, EmptyArchivesMissingPathsAndUnreadableArchives) {
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"e/", ""}, {"f.txt", "f"}}));
  // An end of central directory record without a comment is 22 bytes, 4 of signature and 18 of
  // fields. With zero counts it is a complete zip archive that has no members.
  ASSERT_TRUE(WriteBytes(Dir / "empty.zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
  EXPECT_EQ(Names(List(Root("empty.zip") + "/*.*", nullptr, "empty.zip")), QStringList({".", ".."}));
  EXPECT_TRUE(Space->DirectoryExists(Root("empty.zip"), Root("empty.zip")));
  EXPECT_EQ(Names(List(At("e/*.*"))), QStringList({".", ".."})) << "an empty folder still lists";

  TFindHandle handle = 0;
  // A missing folder with a mask, a missing path, a file used as a folder, and a mask that matches
  // nothing. Each must give an invalid handle, unlike the empty folder above, which lists its two
  // dot entries.
  for (const char* missing : {"nothing/*.*", "nothing", "f.txt/*.*", "*.doc"}) {
    SCOPED_TRACE(missing);
    EXPECT_TRUE(List(At(missing), &handle).empty());
    EXPECT_EQ(handle, INVALID_FIND_HANDLE);
  }

  // A damaged archive is never an empty folder.
  const QByteArray whole = ReadBytes(Dir / "arc.zip");
  // The end record closes a zip file and takes at least 22 bytes, so dropping the last 10 cuts
  // into it.
  ASSERT_TRUE(WriteBytes(Dir / "cut.zip", whole.left(whole.size() - 10)));
  ASSERT_TRUE(WriteBytes(Dir / "junk.zip", "PK but nothing else"));
  // absent.zip is not created anywhere in this test; for a listing, a file that is not there
  // counts the same as a damaged one.
  for (const char* damaged : {"cut.zip", "junk.zip", "absent.zip"}) {
    SCOPED_TRACE(damaged);
    EXPECT_TRUE(List(Root(damaged) + "/*.*", &handle, damaged).empty());
    EXPECT_EQ(handle, INVALID_FIND_HANDLE);
    EXPECT_FALSE(Space->DirectoryExists(Root(damaged), Root(damaged)));
  }
}

TEST_F(ZipSpaceTest, CutOrFlippedArchivesNeverListFewerOrOtherEntries) {
  // The values after the data are the host system and the external attributes. Host 3 is Unix,
  // which keeps the file mode in the upper 16 bits, hence the shift; 040755 is a folder.
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"docs/", {}, 3, 040755u << 16},
                                             {"docs/a.txt", QByteArray(300, 'a')},
                                             {"docs/sub/c.txt", "c"},
                                             {"b.txt", "bee"}}));
  // Passes a factory instead of the fixture's Space, so the helper can examine damaged copies with
  // spaces that hold nothing from an earlier read.
  ExpectDamageNeverListsLess({[] { return std::make_unique<TFileSpaceZip>(); }, Root(), Dir / "arc.zip", {}});
}

TEST_F(ZipSpaceTest, DigestsOnlyFromALoneFkBlockOfAFileDirectlyInTheFolder) {
  const QByteArray hex = "00112233445566778899aabbccddeeff";
  // An extra field is a run of blocks, each with a two-byte id and a two-byte little-endian
  // length. more.txt has a valid digest block followed by a second one. The block of short.txt is
  // consistent in itself, stating 16 bytes and holding 3 + 13, but after "MD5" only 13 remain
  // where a digest needs 16.
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"alone.txt", "", 11, 0x20, SampleTime(), DigestBlock(hex)},
                                             {"more.txt", "", 11, 0x20, SampleTime(),
                                              DigestBlock(hex) + QByteArray("\x01\x02\x02\x00zz", 6)},
                                             {"short.txt", "", 11, 0x20, SampleTime(),
                                              QByteArray("\x46\x4b\x10\x00MD5", 7) + QByteArray(13, 'x')},
                                             {"d/deep.txt", "", 11, 0x20, SampleTime(), DigestBlock(hex)}}));
  std::map<QString, QString> digests;
  for (const TListed& e : List(Root() + "/*.*")) digests[e.Data.cFileName] = e.MD5;
  // The digest went in with lower-case letters; listings give it in upper case, so comparisons
  // elsewhere can rely on one spelling.
  EXPECT_EQ(digests["alone.txt"], "00112233445566778899AABBCCDDEEFF");
  EXPECT_EQ(digests["more.txt"], "") << "a further block: no digest";
  EXPECT_EQ(digests["short.txt"], "");
  EXPECT_EQ(digests["d"], "") << "a folder carries none";
  // The dot entries come first, so back() is deep.txt. Its digest shows here and not on the folder
  // d one level up.
  EXPECT_EQ(List(At("d/*.*")).back().MD5, "00112233445566778899AABBCCDDEEFF");
}

TEST_F(ZipSpaceTest, AttributesOfUnixMembersFollowTheMode) {
  // Covers the sources of each attribute: the write bits of the mode, the leading dot of the name,
  // the folder type, and for host 0 the stored attribute value itself.
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"plain", "p"},
                                             {"locked", "l", 3, 0100444u << 16},
                                             {".hidden", "h"},
                                             {"dir/", "", 3, 040755u << 16},
                                             {"dos.txt", "d", 0, 0x21}}));
  std::map<QString, DWORD> attributes;
  for (const TListed& e : List(Root() + "/*.*")) attributes[e.Data.cFileName] = e.Data.dwFileAttributes;
  EXPECT_EQ(attributes["plain"], 0x20u);
  // Mode 0444 has no write bit, which adds read-only (0x01) to archive (0x20). The leading dot of
  // the next one adds hidden (0x02) instead, giving 0x22.
  EXPECT_EQ(attributes["locked"], 0x21u);
  EXPECT_EQ(attributes[".hidden"], 0x22u);
  EXPECT_EQ(attributes["dir"], 0x10u);
  EXPECT_EQ(attributes["dos.txt"], 0x21u) << "other hosts give their external attributes";
}

TEST_F(ZipSpaceTest, DosTimesAreLocalOnTheirDateAndCatalogueTimesAreUtc) {
  // Europe/Berlin: UTC+1 in January, UTC+2 in July.
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"jan", "j", 3, 0100644u << 16, Utc(2021, 1, 10, 11)},
                                             {"jul", "j", 3, 0100644u << 16, Utc(2021, 7, 10, 10)}}));
  std::map<QString, FILETIME> times;
  for (const TListed& e : List(Root() + "/*.*")) times[e.Data.cFileName] = e.Data.ftLastWriteTime;
  // Both instants are noon in Berlin: 11:00 UTC plus one hour in January, 10:00 UTC plus two in
  // July. Applying today's offset to both would put one of them an hour off.
  EXPECT_EQ(times["jan"], Utc(2021, 1, 10, 11));
  EXPECT_EQ(times["jul"], Utc(2021, 7, 10, 10));

  // The same two instants in a catalogue, where the stored DOS fields are UTC. Read as Berlin time
  // they would come out one and two hours early.
  TSnapshotZipWriter writer;
  // The writer returns the size of each header. The local ones add up to the position where the
  // central directory starts, the central ones to its length, and the end record needs both sums,
  // so it is written last.
  std::uint32_t offset = writer.WriteLocalHeader("jan", 1, SnapshotDosDateTime(Utc(2021, 1, 10, 11)), "");
  offset += writer.WriteLocalHeader("jul", 2, SnapshotDosDateTime(Utc(2021, 7, 10, 10)), "");
  std::uint32_t central = writer.WriteCentralHeader("jan", 1, SnapshotDosDateTime(Utc(2021, 1, 10, 11)), "", 0x20);
  central += writer.WriteCentralHeader("jul", 2, SnapshotDosDateTime(Utc(2021, 7, 10, 10)), "", 0x20);
  writer.WriteEndRecord(2, central, offset);
  ASSERT_TRUE(WriteBytes(Dir / "cat.kvb", writer.Data()));
  // Without this the values of the first archive would stay in the map, and the checks below would
  // pass even if the catalogue listed nothing.
  times.clear();
  for (const TListed& e : List(Root("cat.kvb") + "/*.*", nullptr, "cat.kvb")) times[e.Data.cFileName] = e.Data.ftLastWriteTime;
  EXPECT_EQ(times["jan"], Utc(2021, 1, 10, 11));
  EXPECT_EQ(times["jul"], Utc(2021, 7, 10, 10));
}

TEST_F(ZipSpaceTest, CatalogueEntriesReportFullSizesAndHoldNoData) {
  // 5 << 30 is 5368709120, above the 4294967295 that a 32-bit zip size field can hold, so a size
  // cut to 32 bits would be noticed.
  const std::int64_t fiveGiB = std::int64_t(5) << 30;
  TSnapshotZipWriter writer;
  const std::uint32_t time = SnapshotDosDateTime(SampleTime());
  // The sizes describe the original files. No contents follow the headers, so the offset stays
  // small despite the 5 GiB entry.
  std::uint32_t offset = writer.WriteLocalHeader("big.iso", fiveGiB, time, "");
  offset += writer.WriteLocalHeader("small.txt", 7, time, "0123456789abcdef0123456789abcdef");
  std::uint32_t central = writer.WriteCentralHeader("big.iso", fiveGiB, time, "", 0x20);
  central += writer.WriteCentralHeader("small.txt", 7, time, "0123456789abcdef0123456789abcdef", 0x20);
  writer.WriteEndRecord(2, central, offset);
  ASSERT_TRUE(WriteBytes(Dir / "cat.kvb", writer.Data()));

  const std::vector<TListed> entries = List(Root("cat.kvb") + "/*.*", nullptr, "cat.kvb");
  ASSERT_EQ(Names(entries), QStringList({".", "..", "big.iso", "small.txt"}));
  EXPECT_EQ(entries[2].Data.fileSize(), fiveGiB);
  EXPECT_EQ(entries[3].MD5, "0123456789ABCDEF0123456789ABCDEF");

  // Keeps the last caption set, which is how the test reads the reason the space gives for a
  // refused fetch.
  struct TRecordingPanel : TPanel {
    QString Text;
    QString Caption() const override { return Text; }
    void SetCaption(const QString& Value) override { Text = Value; }
    void Repaint() override {}
  } panel;
  Space->SetStatusPanel(&panel);
  QString local;
  EXPECT_FALSE(Fetch("small.txt", local, "cat.kvb"));
  EXPECT_TRUE(local.isEmpty());
  EXPECT_EQ(panel.Text, "small.txt is an entry of a snapshot catalogue and holds no data");
  const QByteArray target = Dir / "out.txt";
  // With a target named by the caller, the refusal must also come before that file is created.
  local = DecodeFileName(target);
  EXPECT_FALSE(Fetch("small.txt", local, "cat.kvb"));
  EXPECT_FALSE(Exists(target));

  ASSERT_TRUE(WriteBytes(Dir / "new.txt", "new"));
  EXPECT_FALSE(Add(DecodeFileName(Dir / "new.txt"), Dir.Location(), Root("cat.kvb") + "/new.txt", Root("cat.kvb")))
      << "a catalogue is never written to";
  // Compares the whole file with the bytes first written, so even a rewrite that kept the entries
  // but changed the layout would fail.
  EXPECT_EQ(ReadBytes(Dir / "cat.kvb"), writer.Data());
}

TEST_F(ZipSpaceTest, EscapingLinkAndUnsafeMembersAreLeftOutAndNeverWritten) {
  // Two members climb out with "..", one is absolute, and one is a symbolic link by its mode
  // (0120777) with the link target as data. The two with backslashes differ only in their host: on
  // DOS the character separates folders, on Unix it is part of the name.
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"../x", "up"},
                                             {"/etc/x", "absolute"},
                                             {"a/../../x", "through"},
                                             {"link", "/etc/passwd", 3, 0120777u << 16},
                                             {"win\\sub\\w.txt", "dos", 0, 0x20},
                                             {"unix\\name", "kept", 3, 0100644u << 16},
                                             {"ok.txt", "fine"}}));
  const QStringList names = Names(List(Root() + "/*.*"));
  // win is a folder and still comes last, so entries are sorted by name and folders are not
  // grouped first.
  EXPECT_EQ(names, QStringList({".", "..", "ok.txt", "unix\\name", "win"}));
  EXPECT_EQ(Names(List(At("win/sub/*.*"))), QStringList({".", "..", "w.txt"})) << "a DOS host's \\ is a separator";
  // "x" and "etc/x" are what the bad paths would become if the climbing or absolute part were
  // simply stripped. Such members must not be reachable under the shortened name either.
  for (const char* hostile : {"../x", "x", "etc/x", "link", "a/../../x"}) {
    QString local;
    EXPECT_FALSE(Fetch(hostile, local)) << hostile;
  }
  QString local;
  ASSERT_TRUE(Fetch("ok.txt", local));
  EXPECT_EQ(ReadBytes(EncodeFileName(local)), "fine");
  EXPECT_TRUE(local.startsWith(GetWorkTempDirectory()));
  // "../x" seen from the scratch folder is this file, and the next check covers the stripped form.
  // Both come after a successful extraction, which might have written other members along the way.
  EXPECT_FALSE(Exists(Dir / "x"));
  EXPECT_FALSE(Exists(Dir / "scratch/x"));
}

TEST_F(ZipSpaceTest, AMemberWithABadCrcLeavesNoFile) {
  const QByteArray data(4000, 'q');
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"good.txt", data}, {"bad.txt", data}}));
  // Damage the second member's compressed data: its CRC no longer matches.
  QByteArray bytes = ReadBytes(Dir / "arc.zip");
  // The first match is the name in the local header, since the central directory follows the
  // member data. Adding its 7 characters gives the position just behind the name, where the
  // compressed data begins.
  const qsizetype second = bytes.indexOf("bad.txt") + 7;
  // XOR with a nonzero value is certain to change the byte. Headers and central directory stay
  // intact, so the member is still found and the failure comes from its data.
  bytes[second + 2] = char(bytes[second + 2] ^ 0x55);
  ASSERT_TRUE(WriteBytes(Dir / "arc.zip", bytes));
  QString local;
  EXPECT_FALSE(Fetch("bad.txt", local));
  EXPECT_TRUE(local.isEmpty());
  // Has to run before good.txt is fetched, because that leaves a file in the same folder.
  EXPECT_EQ(FilesBelow(GetWorkTempDirectory()), QStringList()) << "nothing is left of the damaged member";
  // One damaged member must not make the rest of the archive unreadable.
  ASSERT_TRUE(Fetch("good.txt", local));
  EXPECT_EQ(ReadBytes(EncodeFileName(local)), data);
}

TEST_F(ZipSpaceTest, OneExtractionServesThePreparedBatch) {
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"a.txt", "1"}, {"d/b.txt", "22"}, {"c.txt", "333"}}));
  // Announces the three files as one batch before the first fetch. The stated size is 1 for each,
  // although the members have 1, 2 and 3 bytes; the contents checked below must still be complete.
  for (const char* inner : {"a.txt", "d/b.txt", "c.txt"})
    ASSERT_TRUE(Space->PrepareCopyOfFile(At(inner), Root(), {1, SampleTime(), SampleTime(), FILE_ATTRIBUTE_ARCHIVE}));
  QString first;
  ASSERT_TRUE(Fetch("a.txt", first));
  // The archive is gone: the other two can only come from the first call's extraction.
  ASSERT_EQ(rename(Dir / "arc.zip", Dir / "moved.zip"), 0);
  QString second, third;
  ASSERT_TRUE(Fetch("d/b.txt", second));
  ASSERT_TRUE(Fetch("c.txt", third));
  EXPECT_EQ(ReadBytes(EncodeFileName(first)), "1");
  EXPECT_EQ(ReadBytes(EncodeFileName(second)), "22");
  EXPECT_EQ(ReadBytes(EncodeFileName(third)), "333");
  // The prepared copies have all been handed out, so this fetch needs arc.zip, which has been
  // renamed.
  QString again;
  EXPECT_FALSE(Fetch("a.txt", again)) << "outside the batch the archive is read again";
}

TEST_F(ZipSpaceTest, ExtractedCopiesKeepTheMemberTimeAndReplaceEarlierCopies) {
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"f.txt", "old", 3, 0100644u << 16, Utc(2021, 7, 1, 10)}}));
  QString local;
  ASSERT_TRUE(Fetch("f.txt", local));
  EXPECT_EQ(LastWrite(EncodeFileName(local)), Utc(2021, 7, 1, 10));
  // Replaces the archive behind the space's back. The second fetch must notice this and not answer
  // from what it read of the first one.
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"f.txt", "newer", 3, 0100644u << 16, Utc(2021, 7, 2, 10)}}));
  QString again;
  ASSERT_TRUE(Fetch("f.txt", again));
  // The copy goes to the same local path, so the earlier file has to be overwritten, contents and
  // all.
  EXPECT_EQ(again, local);
  EXPECT_EQ(ReadBytes(EncodeFileName(again)), "newer");
}

TEST_F(ZipSpaceTest, AddsStoreUnderTheTargetNameOnly) {
  ASSERT_TRUE(WriteBytes(Dir / "local/d/a.txt", "a"));
  const QString localRoot = DecodeFileName(Dir / "local");
  // There is no arc.zip yet; the first add creates it.
  ASSERT_TRUE(Add(DecodeFileName(Dir / "local/d/a.txt"), localRoot, At("d/a.txt"), Root()));
  EXPECT_EQ(MemberNames(Dir / "arc.zip"), std::vector<QByteArray>{"d/a.txt"});
  // Starts at a value other than the expected 0, so the check below proves that MemberAttributes
  // filled it in.
  std::uint8_t host = 9;
  std::uint32_t external = 0;
  ASSERT_TRUE(MemberAttributes(Dir / "arc.zip", "d/a.txt", host, external));
  EXPECT_EQ(host, 0) << "written members carry the DOS host";
  EXPECT_EQ(external, 0x20u);
  const std::vector<TListed> listed = List(At("d/a.txt"));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].Data.dwFileAttributes, 0x20u);
  // The DOS format rounds down to an even second, so the listed time may lag behind the given one
  // by less than two seconds.
  EXPECT_LT(SampleTime(3).ticks() - listed[0].Data.ftLastWriteTime.ticks(), 2 * FileTimeTicksPerSecond);

  EXPECT_FALSE(Add(DecodeFileName(Dir / "local/d/a.txt"), localRoot, At("d/a.txt"), Root()))
      << "bFailIfExists keeps the member";
  ASSERT_TRUE(WriteBytes(Dir / "local/d/a.txt", "replaced"));
  ASSERT_TRUE(Add(DecodeFileName(Dir / "local/d/a.txt"), localRoot, At("d/a.txt"), Root(), false));
  QString local;
  ASSERT_TRUE(Fetch("d/a.txt", local));
  EXPECT_EQ(ReadBytes(EncodeFileName(local)), "replaced");

  // A local copy under another name (a download's temporary file) is stored under the target's name.
  ASSERT_TRUE(WriteBytes(Dir / "scratch-copy.tmp", "from elsewhere"));
  ASSERT_TRUE(Add(DecodeFileName(Dir / "scratch-copy.tmp"), Dir.Location(), At("d/b.txt"), Root()));
  // Also shows that the replacement above left a single d/a.txt and did not append a second member
  // of that name.
  EXPECT_EQ(MemberNames(Dir / "arc.zip"), (std::vector<QByteArray>{"d/a.txt", "d/b.txt"}));
}

TEST_F(ZipSpaceTest, NonAsciiNamesReadRightInInfoZipUnzip) {
  if (access("/usr/bin/unzip", X_OK) != 0) GTEST_SKIP() << "unzip is not installed (scripts/install-deps.sh)";
  // The names go beyond any one single-byte code page, and one has a non-ASCII folder. Each file's
  // contents are its own name in UTF-8, so a mix-up between them would be noticed.
  const QString names[] = {QStringLiteral("caf\u00e9 \u20ac.txt"), QStringLiteral("dossier \u00e9/\u65e5\u672c.txt"),
                           QStringLiteral("plain.txt")};
  for (const QString& name : names) {
    const QByteArray local = Dir / "local/" + EncodeFileName(name);
    ASSERT_TRUE(WriteBytes(local, name.toUtf8()));
    ASSERT_TRUE(Add(DecodeFileName(local), DecodeFileName(Dir / "local"), At(name), Root()));
  }
  QProcess unzip;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // unzip prints names according to its locale. A UTF-8 locale makes its output match the fromUtf8
  // decoding below, whatever the environment of the test run.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  unzip.setProcessEnvironment(env);
  unzip.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-l"), Archive()});
  ASSERT_TRUE(unzip.waitForFinished(int(GenerousWait.count())));
  const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
  EXPECT_EQ(unzip.exitCode(), 0) << listing.toStdString();
  for (const QString& name : names) EXPECT_TRUE(listing.contains(name)) << name.toStdString() << "\n" << listing.toStdString();
  // The archive still reads as written, here and after a further change.
  ASSERT_TRUE(Space->DeleteFile(At("plain.txt"), Root()));
  for (const QString& name : {names[0], names[1]}) {
    QString fetched;
    ASSERT_TRUE(Fetch(name, fetched)) << name.toStdString();
    EXPECT_EQ(ReadBytes(EncodeFileName(fetched)), name.toUtf8());
  }
  EXPECT_EQ(Names(List(Root() + "/*.*")), QStringList({".", "..", names[0], "dossier \u00e9"}));
}

TEST_F(ZipSpaceTest, AnAddIntoASideRootedInsideTheArchiveStaysInside) {
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"sub/", ""}, {"top.txt", "t"}}));
  ASSERT_TRUE(WriteBytes(Dir / "L/x/f.txt", "f"));
  // The root of this side is a folder in the archive, not the archive itself. Member names must
  // still count from the top of the archive: sub/x/f.txt, not x/f.txt.
  const QString side = At("sub");
  ASSERT_TRUE(Add(DecodeFileName(Dir / "L/x/f.txt"), DecodeFileName(Dir / "L"), side + "/x/f.txt", side));
  const std::vector<QByteArray> names = MemberNames(Dir / "arc.zip");
  EXPECT_NE(std::find(names.begin(), names.end(), "sub/x/f.txt"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "x/f.txt"), names.end());
}

TEST_F(ZipSpaceTest, APreparedCommandRewritesTheArchiveOnce) {
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"keep.txt", "k"}}));
  const QString localRoot = DecodeFileName(Dir / "L");
  const QStringList files = {"one.txt", "d/two.txt", "d/e/three.txt"};
  for (const QString& f : files) {
    ASSERT_TRUE(WriteBytes(Dir / "L/" + EncodeFileName(f), EncodeFileName(f)));
    // All files are announced before the first add, which is what lets the space combine them. The
    // contents come from the local files, not from the size of 4 stated here.
    ASSERT_TRUE(Space->PrepareCopyOfFile(At(f), Root(), {4, SampleTime(), SampleTime(), FILE_ATTRIBUTE_ARCHIVE}));
  }
  for (const QString& f : files) ASSERT_TRUE(Add(localRoot + u'/' + f, localRoot, At(f), Root())) << f.toStdString();
  // Only rewrites made through this space are counted; the archive prepared by WriteTestZip is
  // not. Three adds, one write.
  EXPECT_EQ(Space->ArchiveWrites(), 1);
  for (const QString& f : files) {
    QString local;
    ASSERT_TRUE(Fetch(f, local));
    EXPECT_EQ(ReadBytes(EncodeFileName(local)), EncodeFileName(f));
  }
}

TEST_F(ZipSpaceTest, FoldersAreAddedLevelByLevel) {
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"a/", ""}}));
  ASSERT_TRUE(Space->CreateEmptyDirectory(At("a/b/c"), Root()));
  // a/ was there already and must not be added twice, while the missing level a/b/ gets its own
  // member. The trailing slash marks a folder in a zip archive.
  EXPECT_EQ(MemberNames(Dir / "arc.zip"), (std::vector<QByteArray>{"a/", "a/b/", "a/b/c/"}));
  std::uint8_t host = 9;
  std::uint32_t external = 0;
  ASSERT_TRUE(MemberAttributes(Dir / "arc.zip", "a/b/c/", host, external));
  EXPECT_EQ(external, 0x10u);
  EXPECT_TRUE(Space->DirectoryExists(At("a/b/c"), Root()));
  // A new archive is made by its first folder.
  ASSERT_TRUE(Space->CreateEmptyDirectory(At("first", "new.zip"), Root("new.zip")));
  EXPECT_EQ(MemberNames(Dir / "new.zip"), std::vector<QByteArray>{"first/"});
}

TEST_F(ZipSpaceTest, RenamesStayInOneArchiveAndMoveWholeFolders) {
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"f.txt", "f"}, {"dir/", ""}, {"dir/in.txt", "i"}, {"other/", ""}}));
  ASSERT_TRUE(WriteTestZip(Dir / "two.zip", {{"g.txt", "g"}}));
  const TEntryMetadata entry{1, SampleTime(), SampleTime(), FILE_ATTRIBUTE_ARCHIVE};
  // Refused although both archives exist, because source and target lie in different ones. The
  // next call is refused because the target name is taken by a folder.
  EXPECT_FALSE(Space->RenameFileOrDir(At("f.txt"), Root(), At("f.txt", "two.zip"), entry));
  EXPECT_FALSE(Space->RenameFileOrDir(At("f.txt"), Root(), At("dir"), entry));
  // A folder's members carry its path in their names, so both must change: dir/ becomes
  // other/moved/ and dir/in.txt becomes other/moved/in.txt.
  ASSERT_TRUE(Space->RenameFileOrDir(At("dir"), Root(), At("other/moved"), entry));
  EXPECT_EQ(Names(List(At("other/moved/*.*"))), QStringList({".", "..", "in.txt"}));
  EXPECT_FALSE(Space->DirectoryExists(At("dir"), Root()));
}

TEST_F(ZipSpaceTest, DeletesTouchOneFileOrOneEmptyFolder) {
  ASSERT_TRUE(WriteTestZip(Dir / "arc.zip", {{"f.txt", "f"}, {"full/", ""}, {"full/in.txt", "i"}, {"empty/", ""}}));
  // A fresh space deletes in the archive its location names.
  EXPECT_FALSE(Space->DeleteFile(At("full"), Root()));
  // The folder still has in.txt in it, so it must stay; the next call removes one that has no
  // contents.
  EXPECT_FALSE(Space->DeleteEmptyDir(At("full"), Root()));
  EXPECT_TRUE(Space->DeleteEmptyDir(At("empty"), Root()));
  EXPECT_TRUE(Space->DeleteFile(At("f.txt"), Root()));
  // The member went with the call before, so a second delete reports failure and not silent
  // success.
  EXPECT_FALSE(Space->DeleteFile(At("f.txt"), Root()));
  EXPECT_EQ(MemberNames(Dir / "arc.zip"), (std::vector<QByteArray>{"full/", "full/in.txt"}));
}

}  // namespace
