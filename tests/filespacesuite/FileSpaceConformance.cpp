#include "filespacesuite/FileSpaceConformance.h"

#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"

#include <vector>

namespace {

constexpr FILETIME kNoTime{};

// Names that have broken file tools before. Rows marked as byte names are not valid UTF-8.
struct HostileName {
  const char* Label;
  QByteArray Bytes;
  bool ByteName = false;
};

std::vector<HostileName> HostileNames() {
  QByteArray longUtf8;
  for (int i = 0; i < 127; ++i) longUtf8 += "\xc3\xa9";  // 254 bytes of "é"
  return {
      {"leading blank", " lead"},
      {"trailing blank", "trail "},
      {"blanks at both ends", "  both  "},
      {"leading dot", ".hidden"},
      {"trailing dot", "dot."},
      {"double quotes", "say \"hi\""},
      {"single quote", "it's"},
      {"colon", "12:30.log"},
      {"backslash", "back\\slash"},
      {"tab and newline", "tab\there\nline"},
      {"percent, hash, ampersand", "100% #1 &co"},
      {"non-ASCII UTF-8", "Stra\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac"},
      {"invalid UTF-8", "bad\xff\xfe" "name", true},
      {"lone continuation byte", "x\x80y", true},
      {"overlong slash", "\xc0\xaf", true},
      {"255 ASCII bytes", QByteArray(255, 'n')},
      {"255 bytes of UTF-8", longUtf8 + "x"},
  };
}

// False for a row the space cannot carry by what it declares.
bool Carried(const HostileName& Row, const TFileSpaceAbilities& Can) {
  return (!Row.ByteName || Can.ByteExactNames) && (Can.BackslashInNames || !Row.Bytes.contains('\\')) &&
         (Can.LineBreaksInNames || !(Row.Bytes.contains('\n') || Row.Bytes.contains('\r')));
}

}  // namespace

// A test program may link the suite before its kind joins.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FileSpaceConformance);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FileSpaceFaults);

void FileSpaceConformance::SetUp() {
  Harness = GetParam().Make();
  Space = Harness->NewSpace();
  Can = Space->Abilities();
  Local = std::make_unique<TTestDir>();
}

void FileSpaceConformance::TearDown() {
  Space.reset();
  Harness.reset();
  Local.reset();
}

QString FileSpaceConformance::At(const QString& Relative) const { return Harness->Root() + u'/' + Relative; }

std::map<QString, WIN32_FIND_DATAW> FileSpaceConformance::List(const QString& Relative, bool* Listed) {
  std::map<QString, WIN32_FIND_DATAW> entries;
  WIN32_FIND_DATAW data;
  QString md5;
  const QString pattern = (Relative.isEmpty() ? Harness->Root() : At(Relative)) + QStringLiteral("/*.*");
  const TFindHandle handle = Space->FileNameFindFirst(pattern, Harness->Root(), data, md5, false);
  if (Listed) *Listed = handle != INVALID_FIND_HANDLE;
  if (handle == INVALID_FIND_HANDLE) return entries;
  do {
    EXPECT_TRUE(md5.isEmpty()) << "only snapshot catalogues deliver digests";
    if (data.cFileName != u"." && data.cFileName != u"..") {
      EXPECT_TRUE(entries.emplace(data.cFileName, data).second) << "listed twice: " << data.cFileName.toStdString();
    }
  } while (Space->FileNameFindNext(handle, data, md5));
  EXPECT_TRUE(Space->FileNameFindClose(handle));
  return entries;
}

QByteArray FileSpaceConformance::Fetch(const QString& Relative, bool* Ok) {
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle handle = Space->FileNameFindFirst(At(Relative), Harness->Root(), data, md5, false);
  if (handle != INVALID_FIND_HANDLE) Space->FileNameFindClose(handle);
  TEntryMetadata entry = MetadataOf(data);
  QString localName = DecodeFileName(*Local / "fetched-" + QByteArray::number(++LocalCount));
  QString localRoot = Local->Location();
  const bool fetched = Space->GetLocalCopyOfFile(At(Relative), Harness->Root(), entry, localName, localRoot, false);
  if (Ok) *Ok = fetched;
  return fetched ? ReadBytes(EncodeFileName(localName)) : QByteArray();
}

bool FileSpaceConformance::Store(const QString& Relative, const QByteArray& Contents, const FILETIME& LastWrite,
                                 bool bFailIfExists) {
  const QByteArray local = *Local / "stored-" + QByteArray::number(++LocalCount);
  EXPECT_TRUE(WriteBytes(local, Contents));
  TEntryMetadata entry{Contents.size(), LastWrite, LastWrite, FILE_ATTRIBUTE_ARCHIVE};
  return Space->AddLocalFileToFileSpace(DecodeFileName(local), Local->Location(), At(Relative), Harness->Root(), entry,
                                        bFailIfExists);
}

TFaultySpace& FileSpaceConformance::Faulty() {
  if (!dynamic_cast<TFaultySpace*>(Space.get())) Space = std::make_unique<TFaultySpace>(std::move(Space));
  return static_cast<TFaultySpace&>(*Space);
}

bool FileSpaceConformance::Rename(const QString& Relative, const QString& NewRelative) {
  if (Can.RenameNeedsListing) List(Relative.contains(u'/') ? Relative.left(Relative.lastIndexOf(u'/')) : QString());
  return Space->RenameFileOrDir(At(Relative), Harness->Root(), At(NewRelative),
                                {0, SampleTime(), SampleTime(), FILE_ATTRIBUTE_ARCHIVE});
}

bool FileSpaceConformance::Refused(const std::function<bool()>& Operation) const {
  try {
    return !Operation();
  } catch (const Exception& e) {
    if (!Can.RefusalsRaise) throw;
    EXPECT_FALSE(e.Message.isEmpty()) << "a refusal says what was refused";
    return true;
  }
}

bool FileSpaceConformance::FindsNothing(const QString& Path) {
  return Refused([&] {
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle handle = Space->FileNameFindFirst(Path, Harness->Root(), data, md5, false);
    if (handle != INVALID_FIND_HANDLE) Space->FileNameFindClose(handle);
    return handle != INVALID_FIND_HANDLE;
  });
}

void FileSpaceConformance::ExpectTime(const FILETIME& Actual, const FILETIME& Expected) const {
  const std::uint64_t a = Actual.ticks(), e = Expected.ticks();
  EXPECT_LT(a > e ? a - e : e - a, Can.TimePrecision) << "time " << a << " instead of " << e;
}

TEST_P(FileSpaceConformance, ListsWhatIsThere) {
  Harness->PutFile("a.txt", "hello", SampleTime(1));
  Harness->PutDir("sub");
  Harness->PutFile("sub/empty", "", SampleTime(2));

  auto top = List("");
  ASSERT_EQ(top.size(), 2u);
  const WIN32_FIND_DATAW& a = top.at("a.txt");
  EXPECT_FALSE(a.isDirectory());
  EXPECT_EQ(a.fileSize(), 5);
  EXPECT_NE(a.dwReserved1, 0u) << "a file with contents takes space on disk";
  ExpectTime(a.ftLastWriteTime, SampleTime(1));
  EXPECT_TRUE(top.at("sub").isDirectory());

  auto sub = List("sub");
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub.at("empty").fileSize(), 0);
  ExpectTime(sub.at("empty").ftLastWriteTime, SampleTime(2));
}

TEST_P(FileSpaceConformance, EmptyFolderStillGivesAHandle) {
  // -1 would read as "cannot be listed": an empty folder must not look like that.
  Harness->PutDir("empty");
  bool listed = false;
  EXPECT_TRUE(List("empty", &listed).empty());
  EXPECT_TRUE(listed);
}

TEST_P(FileSpaceConformance, MissingPathsFindNothing) {
  Harness->PutFile("file", "x", SampleTime());
  for (const QString& path : {At("missing/*.*"), At("missing"), At("file/*.*")})
    EXPECT_TRUE(FindsNothing(path)) << path.toStdString();
  EXPECT_TRUE(Space->DirectoryExists(Harness->Root(), Harness->Root()));
  EXPECT_FALSE(Space->DirectoryExists(At("missing"), Harness->Root()));
  EXPECT_FALSE(Space->DirectoryExists(At("file"), Harness->Root()));
}

TEST_P(FileSpaceConformance, LooksUpOneEntry) {
  Harness->PutFile("one", "12345678", SampleTime(3));
  Harness->PutFile("two", "", SampleTime(4));
  WIN32_FIND_DATAW data, single;
  QString md5;
  const TFindHandle handle = Space->FileNameFindFirst(At("one"), Harness->Root(), data, md5, false);
  ASSERT_NE(handle, INVALID_FIND_HANDLE);
  EXPECT_EQ(data.cFileName, u"one");
  EXPECT_EQ(data.fileSize(), 8);
  ExpectTime(data.ftLastWriteTime, SampleTime(3));
  EXPECT_FALSE(Space->FileNameFindNext(handle, single, md5)) << "a lookup yields one entry";
  EXPECT_TRUE(Space->FileNameFindClose(handle));

  const TFindHandle again = Space->FileNameFindFirstSingleFileOnly(At("one"), Harness->Root(), single, md5, true);
  ASSERT_NE(again, INVALID_FIND_HANDLE);
  Space->FileNameFindClose(again);
  EXPECT_EQ(single.cFileName, data.cFileName);
  EXPECT_EQ(single.fileSize(), data.fileSize());
  EXPECT_EQ(single.ftLastWriteTime, data.ftLastWriteTime);
}

TEST_P(FileSpaceConformance, KeepsTwoOpenListingsApart) {
  for (const char* name : {"d1/a", "d1/b", "d1/c", "d2/x", "d2/y"}) Harness->PutFile(name, name, SampleTime());
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle h1 = Space->FileNameFindFirst(At("d1/*.*"), Harness->Root(), data, md5, false);
  QStringList seen1{data.cFileName}, seen2;
  const TFindHandle h2 = Space->FileNameFindFirst(At("d2/*.*"), Harness->Root(), data, md5, false);
  ASSERT_NE(h1, INVALID_FIND_HANDLE);
  ASSERT_NE(h2, INVALID_FIND_HANDLE);
  EXPECT_NE(h1, h2);
  seen2 << data.cFileName;
  bool more1 = true, more2 = true;
  while (more1 || more2) {
    if (more1 && (more1 = Space->FileNameFindNext(h1, data, md5))) seen1 << data.cFileName;
    if (more2 && (more2 = Space->FileNameFindNext(h2, data, md5))) seen2 << data.cFileName;
  }
  Space->FileNameFindClose(h1);
  Space->FileNameFindClose(h2);
  for (QStringList* seen : {&seen1, &seen2}) {
    seen->removeAll(QStringLiteral("."));
    seen->removeAll(QStringLiteral(".."));
    seen->sort();
  }
  EXPECT_EQ(seen1, (QStringList{"a", "b", "c"}));
  EXPECT_EQ(seen2, (QStringList{"x", "y"}));
}

TEST_P(FileSpaceConformance, FetchesContentsAndHonoursFailIfExists) {
  const QByteArray contents = Pattern(70000, 1);
  Harness->PutFile("f.bin", contents, SampleTime(5));
  bool ok = false;
  EXPECT_EQ(Fetch("f.bin", &ok), contents);
  EXPECT_TRUE(ok);

  // An empty LocalName lets the space choose the local file.
  TEntryMetadata entry{contents.size(), SampleTime(5), SampleTime(5), FILE_ATTRIBUTE_ARCHIVE};
  QString localName, localRoot;
  ASSERT_TRUE(Space->GetLocalCopyOfFile(At("f.bin"), Harness->Root(), entry, localName, localRoot, true));
  EXPECT_EQ(ReadBytes(EncodeFileName(localName)), contents);

  const QByteArray existing = *Local / "existing";
  ASSERT_TRUE(WriteBytes(existing, "keep me"));
  localName = DecodeFileName(existing);
  EXPECT_FALSE(Space->GetLocalCopyOfFile(At("f.bin"), Harness->Root(), entry, localName, localRoot, true));
  EXPECT_EQ(ReadBytes(existing), "keep me");
}

TEST_P(FileSpaceConformance, StoresEverySizeWhole) {
  if (!Can.Writable) GTEST_SKIP() << GetParam().Name << " cannot store files";
  // Around the local copy's 256 KiB chunk: an exact multiple needs a last empty read.
  for (const std::int64_t size : {0, 1, 262143, 262144, 262145, 524288, 600000}) {
    SCOPED_TRACE(size);
    const QString name = QStringLiteral("s%1").arg(size);
    const QByteArray contents = Pattern(size, int(size));
    ASSERT_TRUE(Store(name, contents, SampleTime(6), true));
    const auto entries = List("");
    ASSERT_TRUE(entries.count(name));
    EXPECT_EQ(entries.at(name).fileSize(), size);
    if (Can.SetsFileTimes) ExpectTime(entries.at(name).ftLastWriteTime, SampleTime(6));
    EXPECT_EQ(Fetch(name), contents);
  }
}

TEST_P(FileSpaceConformance, StoreWithFailIfExistsKeepsTheTarget) {
  if (!Can.Writable) GTEST_SKIP() << GetParam().Name << " cannot store files";
  ASSERT_TRUE(Store("t", "first", SampleTime(7), true));
  EXPECT_TRUE(Refused([&] { return Store("t", "second, longer", SampleTime(8), true); }));
  EXPECT_EQ(List("").size(), 1u) << "nothing is left beside the target, not even under a temporary name";
  EXPECT_EQ(Fetch("t"), "first");
  if (Can.SetsFileTimes) ExpectTime(List("").at("t").ftLastWriteTime, SampleTime(7));
  EXPECT_TRUE(Store("t", "third", SampleTime(9), false));
  EXPECT_EQ(Fetch("t"), "third");
}

TEST_P(FileSpaceConformance, StoreReportsItsBytesPlusOneUnit) {
  if (!Can.Writable) GTEST_SKIP() << GetParam().Name << " cannot store files";
  for (const std::int64_t size : {0, 300000}) {
    SCOPED_TRACE(size);
    std::int64_t total = 0;
    Space->SetProgressBar([&total](int Delta) { total += Delta; });
    Space->SetProgressBarScaling(1.0);
    ASSERT_TRUE(Store(QStringLiteral("p%1").arg(size), Pattern(size), SampleTime(), true));
    EXPECT_EQ(total, size + 1);
  }
}

TEST_P(FileSpaceConformance, MakesAndRemovesFolders) {
  if (!Can.Writable) GTEST_SKIP() << GetParam().Name << " cannot make folders";
  ASSERT_TRUE(Space->CreateEmptyDirectory(At("made"), Harness->Root()));
  EXPECT_TRUE(Space->DirectoryExists(At("made"), Harness->Root()));
  EXPECT_TRUE(List("").at("made").isDirectory());
  ASSERT_TRUE(Store("made/inner", "x", SampleTime(), true));
  EXPECT_FALSE(Space->DeleteEmptyDir(At("made"), Harness->Root())) << "the folder is not empty";
  EXPECT_EQ(Fetch("made/inner"), "x");
  ASSERT_TRUE(Space->DeleteFile(At("made/inner"), Harness->Root()));
  EXPECT_TRUE(Space->DeleteEmptyDir(At("made"), Harness->Root()));
  EXPECT_FALSE(Space->DirectoryExists(At("made"), Harness->Root()));
}

TEST_P(FileSpaceConformance, MakesTheLastLevelOfAFolderOrEveryMissingOneAsDeclared) {
  if (!Can.Writable) GTEST_SKIP() << GetParam().Name << " cannot make folders";
  if (Can.MakesMissingFolders) {
    ASSERT_TRUE(Space->CreateEmptyDirectory(At("no/such"), Harness->Root()));
    EXPECT_TRUE(Space->DirectoryExists(At("no"), Harness->Root()));
    bool listed = false;
    EXPECT_TRUE(List("no/such", &listed).empty());
    EXPECT_TRUE(listed);
    return;
  }
  EXPECT_TRUE(Refused([&] { return Space->CreateEmptyDirectory(At("no/such"), Harness->Root()); }));
  EXPECT_FALSE(Space->DirectoryExists(At("no"), Harness->Root()));
  EXPECT_TRUE(List("").empty());
}

TEST_P(FileSpaceConformance, RenameMovesButNeverReplaces) {
  if (!Can.Writable) GTEST_SKIP() << GetParam().Name << " cannot rename";
  Harness->PutFile("a", "contents of a", SampleTime(1));
  Harness->PutFile("c", "contents of c", SampleTime(2));
  Harness->PutFile("dir/inside", "deep", SampleTime(3));
  Harness->PutDir("other");
  ASSERT_TRUE(Rename("a", "b"));
  EXPECT_FALSE(List("").count("a"));
  EXPECT_EQ(Fetch("b"), "contents of a");

  EXPECT_TRUE(Refused([&] { return Rename("b", "c"); })) << "an existing target is never replaced";
  EXPECT_EQ(Fetch("b"), "contents of a");
  EXPECT_EQ(Fetch("c"), "contents of c");
  EXPECT_TRUE(Refused([&] { return Rename("b", "other"); })) << "nor is an existing folder";

  ASSERT_TRUE(Rename("dir", "other/moved"));
  EXPECT_EQ(Fetch("other/moved/inside"), "deep");
  EXPECT_FALSE(Space->DirectoryExists(At("dir"), Harness->Root()));
}

TEST_P(FileSpaceConformance, DeleteRemovesOneFileOnly) {
  if (!Can.Writable) GTEST_SKIP() << GetParam().Name << " cannot delete";
  Harness->PutFile("gone", "x", SampleTime());
  Harness->PutFile("stays", "y", SampleTime());
  Harness->PutDir("folder");
  EXPECT_TRUE(Space->DeleteFile(At("gone"), Harness->Root()));
  EXPECT_FALSE(Space->DeleteFile(At("gone"), Harness->Root())) << "already gone";
  EXPECT_FALSE(Space->DeleteFile(At("folder"), Harness->Root())) << "a folder is not a file";
  const auto entries = List("");
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries.count("stays") && entries.count("folder"));
}

TEST_P(FileSpaceConformance, InterruptedSpaceChangesNothing) {
  if (!Can.Writable) GTEST_SKIP() << GetParam().Name << " cannot change anything";
  Harness->PutFile("file", "x", SampleTime());
  Harness->PutDir("empty");
  Space->InterruptCurrentAction();
  EXPECT_TRUE(Space->Interrupting());
  EXPECT_FALSE(Store("new", "y", SampleTime(), true));
  EXPECT_FALSE(Space->RenameFileOrDir(At("file"), Harness->Root(), At("renamed"),
                                      {1, SampleTime(), SampleTime(), FILE_ATTRIBUTE_ARCHIVE}));
  EXPECT_FALSE(Space->DeleteFile(At("file"), Harness->Root()));
  EXPECT_FALSE(Space->DeleteEmptyDir(At("empty"), Harness->Root()));
  Space->InterruptHandled();
  const auto entries = List("");
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries.count("file") && entries.count("empty"));
  EXPECT_TRUE(Space->DeleteFile(At("file"), Harness->Root())) << "works again once the stop is handled";
}

TEST_P(FileSpaceConformance, SetsFolderTimes) {
  Harness->PutDir("dated");
  if (!Can.SetsDirectoryTimes) {
    // Keeping the server's time is no failure: a synchronization goes on.
    EXPECT_TRUE(Space->DirectorySetTimeStampAndAttributes(At("dated"), Harness->Root(),
                                                          {0, SampleTime(10), SampleTime(11), FILE_ATTRIBUTE_DIRECTORY}));
    EXPECT_TRUE(List("").at("dated").isDirectory());
    return;
  }
  EXPECT_TRUE(Space->DirectorySetTimeStampAndAttributes(At("dated"), Harness->Root(),
                                                        {0, SampleTime(10), SampleTime(11), FILE_ATTRIBUTE_DIRECTORY}));
  ExpectTime(List("").at("dated").ftLastWriteTime, SampleTime(11));
  EXPECT_FALSE(Space->DirectorySetTimeStampAndAttributes(At("missing"), Harness->Root(),
                                                         {0, kNoTime, SampleTime(), FILE_ATTRIBUTE_DIRECTORY}));
}

TEST_P(FileSpaceConformance, ListsHostileNamesExactly) {
  int seed = 0;
  for (const HostileName& row : HostileNames()) {
    if (!Carried(row, Can) || !Harness->HoldsName(DecodeFileName(row.Bytes))) continue;
    SCOPED_TRACE(row.Label);
    Harness->PutFile(DecodeFileName(row.Bytes), Pattern(10 + seed, seed), SampleTime(seed));
    ++seed;
  }
  const auto entries = List("");
  seed = 0;
  for (const HostileName& row : HostileNames()) {
    if (!Carried(row, Can) || !Harness->HoldsName(DecodeFileName(row.Bytes))) continue;
    SCOPED_TRACE(row.Label);
    const QString name = DecodeFileName(row.Bytes);
    ASSERT_TRUE(entries.count(name));
    EXPECT_EQ(EncodeFileName(entries.at(name).cFileName), row.Bytes) << "the bytes come back as they are";
    EXPECT_EQ(entries.at(name).fileSize(), 10 + seed);
    EXPECT_EQ(Fetch(name), Pattern(10 + seed, seed));
    ++seed;
  }
  EXPECT_EQ(int(entries.size()), seed);
}

TEST_P(FileSpaceConformance, HostileNamesRoundTrip) {
  if (!Can.Writable) GTEST_SKIP() << GetParam().Name << " cannot store files";
  int row = 0;
  for (const HostileName& hostile : HostileNames()) {
    if (!Carried(hostile, Can)) continue;
    SCOPED_TRACE(hostile.Label);
    const QString name = DecodeFileName(hostile.Bytes);
    const QString folder = QStringLiteral("d%1").arg(++row);
    ASSERT_TRUE(Space->CreateEmptyDirectory(At(folder), Harness->Root()));
    ASSERT_TRUE(Store(folder + u'/' + name, hostile.Bytes, SampleTime(), true));
    EXPECT_TRUE(List(folder).count(name));
    EXPECT_EQ(Fetch(folder + u'/' + name), hostile.Bytes);
    const QString renamed = folder + QStringLiteral("/r") + name.left(100);
    ASSERT_TRUE(Rename(folder + u'/' + name, renamed));
    EXPECT_EQ(Fetch(renamed), hostile.Bytes);
    EXPECT_TRUE(Space->DeleteFile(At(renamed), Harness->Root()));
    EXPECT_TRUE(Space->DeleteEmptyDir(At(folder), Harness->Root()));
  }
  EXPECT_TRUE(List("").empty());
}

TEST_P(FileSpaceConformance, NamesDifferingOnlyInCaseStayApart) {
  if (!Can.CaseSensitive) GTEST_SKIP() << GetParam().Name << " folds the case of names";
  Harness->PutFile("README", "upper", SampleTime(1));
  Harness->PutFile("readme", "lower case", SampleTime(2));
  const auto entries = List("");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.at("README").fileSize(), 5);
  EXPECT_EQ(entries.at("readme").fileSize(), 10);
  EXPECT_EQ(Fetch("README"), "upper");
  EXPECT_EQ(Fetch("readme"), "lower case");
}

// --- Failures partway, through the fault-injecting wrapper: nothing is lost or half-made ---

TEST_P(FileSpaceFaults, ListingBrokenOffPartwayIsNoListing) {
  for (const char* name : {"d/1", "d/2", "d/3", "d/4", "d/5"}) Harness->PutFile(name, name, SampleTime());
  TFaultySpace& faulty = Faulty();
  for (const int entries : {0, 1, 4}) {
    SCOPED_TRACE(entries);
    faulty.Arm(TFaultOp::Listing, 1, entries);
    bool listed = true;
    EXPECT_TRUE(List("d", &listed).empty());
    EXPECT_FALSE(listed) << "a listing that broke off is not the folder's contents";
    EXPECT_TRUE(Space->DirectoryExists(At("d"), Harness->Root())) << "the folder exists but cannot be listed";
    EXPECT_EQ(List("d").size(), 5u) << "the next listing is whole again";
  }
  EXPECT_EQ(faulty.OpenListings(), 0u);
}

TEST_P(FileSpaceFaults, AListingBrokenByAnUnreadableEntryIsNotListable) {
  for (const char* name : {"d/1", "d/2", "d/3"}) Harness->PutFile(name, name, SampleTime());
  if (!Harness->PutUnreadableEntry("d")) GTEST_SKIP() << "the kind has no entry that its listing cannot read";
  Faulty();
  std::map<QString, WIN32_FIND_DATAW> entries;
  EXPECT_TRUE(Refused([&] {
    bool listed = true;
    entries = List("d", &listed);
    return listed;
  })) << "listed without the unreadable entry: "
      << entries.size() << " entries";
  EXPECT_TRUE(entries.empty());
}

TEST_P(FileSpaceFaults, ReadStoppedPartwayLeavesNoLocalFile) {
  const QByteArray contents = Pattern(2 << 20, 3);
  Harness->PutFile("big", contents, SampleTime());
  TFaultySpace& faulty = Faulty();
  const QByteArray existing = *Local / "existing";
  ASSERT_TRUE(WriteBytes(existing, "older"));
  for (const std::int64_t after : {0, 1 << 20}) {
    SCOPED_TRACE(after);
    faulty.Arm(TFaultOp::Read, 1, after);
    bool ok = true;
    const int before = LocalCount;
    EXPECT_TRUE(Fetch("big", &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(Exists(*Local / "fetched-" + QByteArray::number(before + 1))) << "no partial file under the name";

    faulty.Arm(TFaultOp::Read, 1, after);
    TEntryMetadata entry{contents.size(), SampleTime(), SampleTime(), FILE_ATTRIBUTE_ARCHIVE};
    QString localName = DecodeFileName(existing), localRoot = Local->Location();
    EXPECT_FALSE(Space->GetLocalCopyOfFile(At("big"), Harness->Root(), entry, localName, localRoot, false));
    EXPECT_EQ(ReadBytes(existing), "older") << "a fetch that failed leaves the file it would replace";
  }
  EXPECT_EQ(Fetch("big"), contents) << "the source is untouched";
}

TEST_P(FileSpaceFaults, WriteStoppedPartwayLeavesTheTargetAsItWas) {
  if (!Can.Writable) GTEST_SKIP() << "the space declares that it cannot store files";
  const QByteArray contents = Pattern(2 << 20, 4);
  Harness->PutFile("kept", "older", SampleTime(1));
  TFaultySpace& faulty = Faulty();
  for (const std::int64_t after : {0, 1 << 20}) {
    SCOPED_TRACE(after);
    faulty.Arm(TFaultOp::Write, 1, after);
    EXPECT_FALSE(Store("new", contents, SampleTime(2), true));
    faulty.Arm(TFaultOp::Write, 1, after);
    EXPECT_FALSE(Store("kept", contents, SampleTime(2), false));
    const auto entries = List("");
    EXPECT_EQ(entries.size(), 1u) << "nothing half-stored appears, not even under a temporary name";
    EXPECT_EQ(Fetch("kept"), "older");
  }
}

TEST_P(FileSpaceFaults, FailedRenameOrDeleteChangesNothing) {
  if (!Can.Writable) GTEST_SKIP() << "the space declares that it cannot rename or delete";
  Harness->PutFile("file", "x", SampleTime());
  Harness->PutDir("empty");
  TFaultySpace& faulty = Faulty();
  faulty.Arm(TFaultOp::Rename);
  EXPECT_TRUE(Refused([&] { return Rename("file", "renamed"); }));
  faulty.Arm(TFaultOp::Delete);
  EXPECT_TRUE(Refused([&] { return Space->DeleteFile(At("file"), Harness->Root()); }));
  faulty.Arm(TFaultOp::Delete);
  EXPECT_TRUE(Refused([&] { return Space->DeleteEmptyDir(At("empty"), Harness->Root()); }));
  const auto entries = List("");
  EXPECT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries.count("file") && entries.count("empty"));
}
