// Snapshot catalogues and SQL scripts of small fixtures, byte for byte, read back by libzip,
// Python's zipfile and unzip; digests, names, ZIP64 beyond the classic limits, and the failures
// that must write nothing and keep an older catalogue.

#include "TestEngine.h"
#include "support/PutFile.h"
#include "compare/SnapshotZipWriter.h"
#include "foundation/FileNameCodec.h"
#include "foundation/ScopedEnv.h"
#include "foundation/SettingsFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

namespace {

// The catalogue of a root holding the empty directory e and a.txt ("abc", 2020-06-15 12:00:01
// UTC, attributes 0x20), without and with digests.
const char* const GoldenCatalogue =
    "504b03040a00000000000000000000000000000000000000000002000000652f504b03040a00000000000060cf50000000000000000003"
    "00000005000000612e747874504b0102160b0a0000000000000000000000000000000000000000000200000000000000010010000000"
    "00000000652f504b0102160b0a00000000000060cf50000000000000000003000000050000000000000001002000000000000000612e"
    "747874504b0506000000000200020063000000430000000000";
const char* const GoldenCatalogueWithDigests =
    "504b03040a00000000000000000000000000000000000000000002000000652f504b03040a00000000000060cf50000000000000000003"
    "00000005000000612e747874504b0102160b0a0000000000000000000000000000000000000000000200000000000000010010000000"
    "00000000652f504b0102160b0a00000000000060cf50000000000000000003000000050017000000000001002000000000000000612e"
    "747874464b13004d4435900150983cd24fb0d6963f7d28e17f72504b050600000000020002007a000000430000000000";
// The MD5 of the three bytes "abc", in lower case because toHex writes it that way and the
// comparisons are exact.
const char* const AbcDigest = "900150983cd24fb0d6963f7d28e17f72";
// How libzip reads the MS-DOS date 0 of a directory entry under TZ=UTC (1979-11-30).
constexpr std::time_t DateZero = 312768000;

// The C library keeps the zone it last read, so each change of TZ needs a tzset after it. FEnv is
// optional so that the destructor can end the override first and call tzset second; left to
// ordinary member destruction, the override would end after tzset.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* Zone) {
    FEnv.emplace("TZ", Zone);
    tzset();
  }
  ~ScopedTimeZone() {
    FEnv.reset();
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<ScopedEnv> FEnv;
};

// FKept is initialized before the constructor's body runs, so it holds the default locale from
// before the change, and the destructor puts that one back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const QLocale& Locale) { QLocale::setDefault(Locale); }
  ~ScopedLocale() { QLocale::setDefault(FKept); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  const QLocale FKept;
};

struct TZipEntry {
  std::string Name;
  std::uint64_t Size = 0;
  std::time_t Time = 0;
  std::uint32_t Attributes = 0;
  std::string Digest;  // hexadecimal, from the "FK" block
  // Equality covers all the fields, so one comparison of two lists checks names, sizes, times,
  // attributes, digests and the order of entries.
  bool operator==(const TZipEntry&) const = default;
};

// Lets a failed comparison print its entries as text.
std::ostream& operator<<(std::ostream& Out, const TZipEntry& E) {
  return Out << E.Name << ' ' << E.Size << ' ' << E.Time << ' ' << E.Attributes << ' ' << E.Digest;
}

// Every entry as libzip reads it (without consistency checks, as the ZIP file space opens
// catalogues); an empty list when the archive does not open.
std::vector<TZipEntry> ReadWithLibzip(const QString& Path, zip_int64_t* Count = nullptr) {
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(Path).constData(), ZIP_RDONLY, &error);
  if (!archive) return {};
  std::vector<TZipEntry> entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (Count) *Count = count;
  for (zip_int64_t i = 0; i < count; ++i) {
    // Passing Count does more than return the number: it also cuts the result to entries 0, 1, 2
    // and the last. An archive of 70000 entries therefore gives four, and the last one is at index
    // 3.
    if (Count && i >= 3 && i != count - 1) continue;  // of a large archive: the first three and the last
    zip_stat_t st;
    zip_stat_init(&st);
    // An entry that cannot be read is left out, so the caller sees it as a list that is too short.
    if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0) continue;
    TZipEntry entry{st.name, st.size, st.mtime};
    zip_uint8_t system = 0;
    zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &entry.Attributes);
    zip_uint16_t length = 0;
    // The id is "FK" read as a little-endian number: 'F' is 0x46 and 'K' is 0x4B, giving 0x4B46.
    // It is looked up in the central directory, not in the local headers.
    const zip_uint8_t* extra =
        zip_file_extra_field_get_by_id(archive, zip_uint64_t(i), 0x4B46, 0, &length, ZIP_FL_CENTRAL);
    // The block must be exactly 19 bytes, the three letters "MD5" and 16 raw digest bytes.
    // Anything else leaves Digest empty, just as for an entry without one.
    if (extra && length == 19 && std::string(reinterpret_cast<const char*>(extra), 3) == "MD5")
      entry.Digest = QByteArray(reinterpret_cast<const char*>(extra) + 3, 16).toHex().toStdString();
    entries.push_back(entry);
  }
  // Closes the archive without writing anything to it.
  zip_discard(archive);
  return entries;
}

// Runs a program; its standard output, or a failure text beginning "!".
QString RunProgram(const QString& Program, const QStringList& Arguments) {
  QProcess process;
  process.start(Program, Arguments);
  // A program that does not start, runs longer than two minutes or exits with a code other than 0
  // gives the "!" text, which fails the callers' comparisons and shows the error output.
  if (!process.waitForFinished(120000) || process.exitCode() != 0)
    return u'!' + QString::fromUtf8(process.readAllStandardError());
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Python's view of a catalogue: a line per entry "name|size|date time|flags|extra" (of a large
// one the first three and the last), then the count.
QString ReadWithPython(const QString& Path) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  // Empty means that Python is not installed, and callers then skip. A script that fails gives the
  // "!" text instead, so a broken catalogue is not mistaken for a missing Python.
  if (python.isEmpty()) return {};
  const QString script = QStringLiteral(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "items = z.infolist()\n"
      "for i in items if len(items) <= 50 else items[:3] + items[-1:]:\n"
      "    print('%s|%d|%04d-%02d-%02d %02d:%02d:%02d|%x|%s' % ((i.filename, i.file_size) + i.date_time + "
      "(i.flag_bits, i.extra.hex())))\n"
      "print(len(items))\n");
  return RunProgram(python, {QStringLiteral("-c"), script, Path});
}

class Snapshot : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
    // folder and its files.
    ASSERT_TRUE(Dir.isValid());
    Tree = Dir.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(QDir().mkpath(Tree + QStringLiteral("/e")));
    Put(Tree + QStringLiteral("/a.txt"), "abc", 1);
  }

  // Seconds counts from 2020-06-15 12:00:00 UTC: 1 gives 12:00:01 and -12 * 3600 gives midnight of
  // that day.
  void Put(const QString& Path, const QByteArray& Data, int Seconds = 0) { PutFile(Path, Data, Seconds); }

  // For snapshots that should succeed: it announces the success box first, because the box comes
  // up during the call. Tests of failures call CreateSnapShot themselves and announce other boxes.
  bool Make(const QString& File, bool MD5, bool Sql = false, const QString& RootName = QString()) {
    E.ExpectBox(QStringLiteral("Generated snapshot in ") + File + u'.');
    return E.Snapshots.CreateSnapShot(Tree, RootName, File, MD5, Sql);
  }

  QTemporaryDir Dir;
  QString Tree;
  // Declared after Dir, so the engine is gone before the temporary folder is removed.
  TTestEngine E;
};

TEST_F(Snapshot, CatalogueAndSqlOfASmallFixtureByteForByte) {
  const ScopedTimeZone zone("Asia/Kolkata");  // the catalogue stores UTC whatever the zone
  // The SQL text spells out the month, so the locale has to be fixed for "Jun" to match.
  const ScopedLocale locale(QLocale::c());
  for (const bool md5 : {false, true}) {
    SCOPED_TRACE(md5 ? "with digests" : "without digests");
    // The folders out0/new and out1/new do not exist yet; making the snapshot has to create them.
    const QString file = Dir.filePath(QStringLiteral("out%1/new/snap.kvb").arg(md5));
    ASSERT_TRUE(Make(file, md5, true, QStringLiteral("day's set")));
    EXPECT_EQ(ReadFileBytes(file).toHex(), QByteArray(md5 ? GoldenCatalogueWithDigests : GoldenCatalogue));
    const QByteArray digest = md5 ? AbcDigest : "";
    // The script's name is the catalogue's with the extension changed. The quote in "day's set" is
    // doubled, attributes are decimal (0x10 is 16, 0x20 is 32), and the time keeps the odd second
    // that the catalogue's two-second steps lose.
    EXPECT_EQ(ReadFileBytes(Dir.filePath(QStringLiteral("out%1/new/snap.sql").arg(md5))),
              "create table test (source varchar(32), dir varchar(512), name varchar(256), ext varchar(32), "
              "date varchar(32), length bigint, attrib int, md5 varchar(32));\r\n"
              "insert into test (source, dir, name, ext, date, length, attrib, md5) values "
              "('day''s set','e/','','','','0','16','');\r\n"
              "insert into test (source, dir, name, ext, date, length, attrib, md5) values "
              "('day''s set','','a.txt','txt','15 Jun 2020 12:00:01','3','32','" +
                  digest + "');\r\n");
  }
  EXPECT_EQ(QDir(Dir.filePath(QStringLiteral("out1/new"))).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("snap.kvb"), QStringLiteral("snap.sql")}))
      << "no temporary file is left";
}

TEST_F(Snapshot, ReadsBackWithLibzipPythonAndUnzip) {
  const ScopedTimeZone zone("UTC");  // readers take the MS-DOS time as local time
  const QString file = Dir.filePath(QStringLiteral("snap.kvb"));
  ASSERT_TRUE(Make(file, true));
  // The stored seconds are halved with the remainder dropped, so 12:00:01 comes back as 12:00:00.
  const std::time_t written = 1592222400;  // 12:00:01 in two-second steps
  // Folders come before files. The folder has the date 0, with month 0 and day 0, which libzip
  // turns into a day of November 1979 while Python and unzip print it as 1980-00-00.
  EXPECT_EQ(ReadWithLibzip(file),
            (std::vector<TZipEntry>{{"e/", 0, DateZero, 0x10, ""}, {"a.txt", 3, written, 0x20, AbcDigest}}));

  const QString python = ReadWithPython(file);
  // A skip leaves the test at this point, but the libzip check above has already run and still
  // counts.
  if (python.isEmpty()) GTEST_SKIP() << "python3 is not on PATH";
  EXPECT_EQ(python, QStringLiteral("e/|0|1980-00-00 00:00:00|0|\n"
                                   "a.txt|3|2020-06-15 12:00:00|0|464b13004d4435%1\n"
                                   "2\n")
                        .arg(QLatin1String(AbcDigest)));
  if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip is not installed";
  const QString listing = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-l"), file});
  EXPECT_TRUE(listing.contains(QStringLiteral("        0  1980-00-00 00:00   e/\n"))) << listing.toStdString();
  EXPECT_TRUE(listing.contains(QStringLiteral("        3  2020-06-15 12:00   a.txt\n"))) << listing.toStdString();
  EXPECT_TRUE(listing.contains(QStringLiteral("2 files"))) << listing.toStdString();
}

TEST_F(Snapshot, NonAsciiNamesAloneCarryTheUtf8Flag) {
  Put(Tree + QStringLiteral("/\u00f6.txt"), "o");
  Put(Tree + QStringLiteral("/12:30.log"), "a colon is no drive");
  Put(Tree + QStringLiteral("/d:ir/f"), "nor at the start of a folder's name");
  Put(Tree + QStringLiteral("/x:y"), "nor of a file's");
  {  // a name that is no UTF-8: Qt cannot make it, the kernel can
    // The bytes are passed straight to the kernel. O_EXCL makes the call fail if the name already
    // exists, so the file is certain to be the one made here.
    const int fd = ::open(QFile::encodeName(Tree) + "/\xff.bin", O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  const QString file = Dir.filePath(QStringLiteral("snap.kvb"));
  ASSERT_TRUE(Make(file, false));
  const QByteArray data = ReadFileBytes(file);
  // Flags of each local header, by name.
  std::map<QByteArray, int> flags;
  // The walk goes from one local header to the next: 30 fixed bytes, then the name. It can add
  // just those two because these entries have no extra field there and no file contents follow,
  // although the sizes are recorded. It ends at the first signature that is not a local header's.
  for (qsizetype at = 0; data.mid(at, 4) == QByteArray("PK\x03\x04", 4);) {
    // Two-byte fields with the low byte first: the name's length at offset 26 and the flags at
    // offset 6. The casts to unsigned bytes keep a value above 0x7F from being widened as a
    // negative number.
    const int nameLength = std::uint8_t(data[at + 26]) | std::uint8_t(data[at + 27]) << 8;
    flags[data.mid(at + 30, nameLength)] = std::uint8_t(data[at + 6]) | std::uint8_t(data[at + 7]) << 8;
    at += 30 + nameLength;
  }
  // Flag 0x800 marks a name as UTF-8. Only the name with the umlaut has it: plain ASCII does not
  // need it, and the name with the byte 0xFF is not UTF-8, so it is stored as it is without the
  // flag. Names with a colon stay whole.
  EXPECT_EQ(flags, (std::map<QByteArray, int>{
                       {"e/", 0}, {"a.txt", 0}, {"12:30.log", 0}, {"\xc3\xb6.txt", 0x800}, {"\xff.bin", 0},
                       {"d:ir/", 0}, {"d:ir/f", 0}, {"x:y", 0}}));
  const QString python = ReadWithPython(file);
  if (python.isEmpty()) GTEST_SKIP() << "python3 is not on PATH";
  // Without the flag Python would decode the name as code page 437, so finding the umlaut shows
  // that the flag does its work. The 800 is hexadecimal.
  EXPECT_TRUE(python.contains(QStringLiteral("\u00f6.txt|1|2020-06-15 12:00:00|800|"))) << python.toStdString();
}

// A file that cannot be read has no digest, and the directories above it are not recorded as
// identical; its row is still written.
TEST_F(Snapshot, DigestsForReadableFilesOnly) {
  auto tree = std::make_shared<TMemoryTree>(QStringLiteral("mem://snap"));
  TMemoryFileInfo info;
  info.LastWriteTime = TestTime(1);
  ASSERT_TRUE(tree->AddFile(QStringLiteral("good/a.txt"), "abc", info));
  ASSERT_TRUE(tree->AddFile(QStringLiteral("bad/b.txt"), "xyz", info));
  // The file is still listed with its size and time; only reading its bytes fails.
  ASSERT_TRUE(tree->SetReadFails(QStringLiteral("bad/b.txt")));
  // A snapshot compares a root with itself, so both sides have to serve the same tree.
  E.LeftTree = tree;
  E.RightTree = tree;
  const ScopedTimeZone zone("UTC");
  for (const bool md5 : {true, false}) {
    SCOPED_TRACE(md5 ? "with digests" : "without digests");
    const QString file = Dir.filePath(QStringLiteral("snap%1.kvb").arg(md5));
    E.ExpectBox(QStringLiteral("Generated snapshot in"));
    ASSERT_TRUE(E.Snapshots.CreateSnapShot(tree->Root(), QString(), file, md5, false));
    std::vector<TZipEntry> expected;
    // With digests the contents are read, b.txt fails and bad/ is not found identical, so its row
    // is missing. Without digests nothing is read, and bad/ appears like any other folder.
    if (!md5) expected.push_back({"bad/", 0, DateZero, 0x10, ""});
    expected.push_back({"good/", 0, DateZero, 0x10, ""});
    expected.push_back({"bad/b.txt", 3, 1592222400, 0x20, ""});
    expected.push_back({"good/a.txt", 3, 1592222400, 0x20, md5 ? AbcDigest : ""});
    EXPECT_EQ(ReadWithLibzip(file), expected);
  }
}

TEST_F(Snapshot, SqlNamesExtensionsDatesAndSource) {
  const ScopedLocale locale(QLocale::c());
  Put(Tree + QStringLiteral("/it's.txt"), "abc", 1);
  // Twelve hours before noon is exactly midnight, for which the date column has no time of day:
  // "15 Jun 2020".
  Put(Tree + QStringLiteral("/README"), "", -12 * 3600);  // midnight: the date alone
  Put(Tree + QStringLiteral("/.profile"), "p", 1);
  Put(Tree + QStringLiteral("/sub/deeper/x.tar.gz"), "gz", 1);
  const QString file = Dir.filePath(QStringLiteral("snap.kvb"));
  ASSERT_TRUE(Make(file, false, true));
  const QStringList lines = QString::fromUtf8(ReadFileBytes(Dir.filePath(QStringLiteral("snap.sql"))))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // With no root name given, the source column holds the tree's path, with any quote in it
  // doubled.
  const QString values =
      QStringLiteral("insert into test (source, dir, name, ext, date, length, attrib, md5) values ('") +
      QString(Tree).replace(u'\'', QLatin1String("''")) + QStringLiteral("',");
  // A folder's row has its own path with a slash at the end and no name, while the row of a file
  // further down has its folder with a slash in front. The extension is what follows the last dot,
  // so x.tar.gz gives gz and .profile gives profile. The row of .profile is checked only up to
  // that column.
  for (const char* row :
       {"'sub/','','','','0','16','');", "'sub/deeper/','','','','0','16','');",
        "'','it''s.txt','txt','15 Jun 2020 12:00:01','3','32','');", "'','README','','15 Jun 2020','0','32','');",
        "'','.profile','profile',", "'/sub/deeper','x.tar.gz','gz','15 Jun 2020 12:00:01','2','32','');"})
    EXPECT_TRUE(lines.contains(values + QLatin1String(row)) ||
                std::any_of(lines.cbegin(), lines.cend(),
                            [&](const QString& Line) { return Line.startsWith(values + QLatin1String(row)); }))
        << row;
  // The folders are e, sub and sub/deeper; the files are a.txt and the four added above.
  EXPECT_EQ(lines.size(), 9) << "the create line, three directories and five files; no line for the root";
}

// The attempts share one folder and one older catalogue, and the checks at the end look at what
// all of them together have left behind.
TEST_F(Snapshot, FailuresWriteNothingAndKeepTheOlderCatalogue) {
  const QString file = Dir.filePath(QStringLiteral("keep/snap.kvb"));
  const QString sql = Dir.filePath(QStringLiteral("keep/snap.sql"));
  ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("keep"))));
  Put(file, "older catalogue");

  // Two boxes in this order: the scan reports the missing folder, then the snapshot says that
  // nothing was written.
  E.ExpectBox(QStringLiteral("At least one directory tree could not be found!"));
  E.ExpectBox(QStringLiteral("No snapshot written: the folder \"") + Dir.filePath(QStringLiteral("missing")));
  EXPECT_FALSE(E.Snapshots.CreateSnapShot(Dir.filePath(QStringLiteral("missing")), QString(), file, true, true));

  // An ordinary file stands where a folder would be needed, so the path below it cannot be
  // created.
  Put(Dir.filePath(QStringLiteral("plainfile")), "x");
  E.ExpectBox(QStringLiteral("Cannot create the folder"));
  EXPECT_FALSE(E.Snapshots.CreateSnapShot(Tree, QString(), Dir.filePath(QStringLiteral("plainfile/sub/snap.kvb")), true, true));
  // A bare name would land in whatever the working directory is, so it is refused; the last check
  // of this test looks for such a file.
  E.ExpectBox(QStringLiteral("the name has no folder"));
  EXPECT_FALSE(E.Snapshots.CreateSnapShot(Tree, QString(), QStringLiteral("snap.kvb"), false, false));

  E.ExpectBox(QStringLiteral("No snapshot written: no folder was given."));
  EXPECT_FALSE(E.Snapshots.CreateSnapShot(QString(), QString(), file, false, true));

  // The target name is taken by a folder, so the finished catalogue cannot be put there.
  ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("keep/folder.kvb"))));
  E.ExpectBox(QStringLiteral("Failed to save snapshot in ") + Dir.filePath(QStringLiteral("keep/folder.kvb")) + u'.');
  EXPECT_FALSE(E.Snapshots.CreateSnapShot(Tree, QString(), Dir.filePath(QStringLiteral("keep/folder.kvb")), false, false));

  // A write that fails partway (a full disk) keeps the older file whole.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default the kernel ends the process with SIGXFSZ when a write passes the size limit.
  // Ignored, the signal lets the write fail with an error, which is what the code under test has
  // to handle.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, since a process without privileges could not raise the hard
  // one again. Neither the script nor the catalogue fits into 100 bytes, so both writes fail
  // partway.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The script's box comes first and the catalogue's second; both are tried although the first has
  // failed.
  E.ExpectBox(QStringLiteral("Failed to save text snapshot in ") + sql + u'.');
  E.ExpectBox(QStringLiteral("Failed to save snapshot in ") + file + u'.');
  const bool written = E.Snapshots.CreateSnapShot(Tree, QString(), file, false, true);
  // Limit and handler are put back before the result is checked, so no later output of the test is
  // cut off by them.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);

  if (geteuid() != 0) {  // a folder without write permission (root writes anywhere)
    const QString keep = Dir.filePath(QStringLiteral("keep"));
    // The folder can still be read and entered, but no file can be created in it. The older
    // catalogue itself stays writable, so the refusal comes from the folder alone.
    ASSERT_TRUE(QFile::setPermissions(keep, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    E.ExpectBox(QStringLiteral("Failed to save snapshot in ") + file + u'.');
    EXPECT_FALSE(E.Snapshots.CreateSnapShot(Tree, QString(), file, false, false));
    // Write permission has to come back, or the temporary folder could not be removed at the end.
    QFile::setPermissions(keep, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  EXPECT_EQ(ReadFileBytes(file), "older catalogue");
  EXPECT_FALSE(QFile::exists(sql));
  // Hidden files are listed too, so a temporary file left by any of the failed attempts would show
  // up here.
  EXPECT_EQ(
      QDir(Dir.filePath(QStringLiteral("keep"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
      (QStringList{QStringLiteral("folder.kvb"), QStringLiteral("snap.kvb")}));
  EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("plainfile/sub"))));
  EXPECT_FALSE(QFile::exists(QStringLiteral("snap.kvb")));
}

// While a walk of the tree holds it, no scan starts: the tree of the last comparison must not be
// taken for the folder's.
TEST_F(Snapshot, BusyTreeWritesNothing) {
  // A first snapshot leaves its comparison in the tree, which is what the second could wrongly
  // write out if it went on without a scan of its own.
  ASSERT_TRUE(Make(Dir.filePath(QStringLiteral("first.kvb")), false));
  // Holds the tree until the end of the test, so the second snapshot finds it busy.
  const TTestEngine::TTreeBusyGuard busy(E);
  E.ExpectBox(QStringLiteral("could not be scanned now"));
  EXPECT_FALSE(E.Snapshots.CreateSnapShot(Tree, QString(), Dir.filePath(QStringLiteral("second.kvb")), false, true));
  EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("second.kvb"))));
  EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("second.sql"))));
}

// A snapshot borrows the engine: it sets both sides to the folder, and its own mode and filters,
// for one scan. Each value set here differs from what that scan needs or from its neighbour, so
// one that is not put back, or is put back in the wrong place, shows.
TEST_F(Snapshot, TheEngineSettingsComeBackAfterASnapshot) {
  E.Side(true).TypedRoot = QStringLiteral("/left typed");
  E.Side(true).Root = QStringLiteral("/left");
  E.Side(false).TypedRoot = QStringLiteral("/right typed");
  E.Side(false).Root = QStringLiteral("/right");
  E.Options.gCompareMode = coTimeStamp;
  E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = true;
  E.ShowFlags.gbShowNormal = false;
  E.ShowFlags.gbShowLeftNewer = false;
  ASSERT_TRUE(Make(Dir.filePath(QStringLiteral("snap.kvb")), true));
  EXPECT_EQ(E.Side(true).TypedRoot, QStringLiteral("/left typed"));
  EXPECT_EQ(E.Side(true).Root, QStringLiteral("/left"));
  EXPECT_EQ(E.Side(false).TypedRoot, QStringLiteral("/right typed"));
  EXPECT_EQ(E.Side(false).Root, QStringLiteral("/right"));
  EXPECT_EQ(E.Options.gCompareMode, coTimeStamp);
  EXPECT_TRUE(E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked);
  EXPECT_FALSE(E.ShowFlags.gbShowNormal);
  EXPECT_FALSE(E.ShowFlags.gbShowLeftNewer);
  // Not touched by the test, so it must still have its default: the flags are restored one by one,
  // not all set to the same value.
  EXPECT_TRUE(E.ShowFlags.gbShowRightNewer);
  ASSERT_NE(E.Result.TreeView1.Items.GetFirstNode(), nullptr) << "the view keeps the self-comparison";
  EXPECT_EQ(E.Result.TreeView1.Selected, E.Result.TreeView1.Items.GetFirstNode());
}

// Beyond 65,535 entries and 4 GiB the standard ZIP64 forms keep every entry and its size.
TEST_F(Snapshot, Zip64BeyondTheClassicLimits) {
  const ScopedTimeZone zone("UTC");
  // The rows are built by hand and given to the writer directly, which tests the format without a
  // scan or 70000 real files.
  TCompareRows rows;
  for (int i = 0; i < 70000; ++i) {
    auto row = std::make_unique<CompareData>();
    // Five digits padded with zeros, so row 1 is f00001 and the last is f69999. The leading slash
    // does not reach the catalogue.
    row->Name = QStringLiteral("/d/f%1").arg(i, 5, 10, QChar(u'0'));
    row->Left().Size = i;
    row->Left().Time = TestTime(1);
    row->Left().Attrib = FILE_ATTRIBUTE_ARCHIVE;
    rows.push_back(std::move(row));
  }
  // 5 << 30 is 5368709120, more than a 32-bit size field can hold, and 70000 rows are more than
  // the 16-bit entry count can. One archive therefore passes both limits.
  rows.back()->Left().Size = 5LL << 30;
  // The digest goes in as upper case and is stored as raw bytes, so it reads back equal to the
  // lower-case constant.
  rows.back()->Left().MD5 = QString::fromLatin1(AbcDigest).toUpper();
  const QString file = Dir.filePath(QStringLiteral("big.kvb"));
  E.ExpectBox(QStringLiteral("Generated snapshot in"));
  const bool written = E.Snapshots.WriteSnapshotZip(Tree, file, rows, {});
  ASSERT_TRUE(written);
  zip_int64_t count = 0;
  const std::vector<TZipEntry> entries = ReadWithLibzip(file, &count);
  EXPECT_EQ(count, 70000);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1], (TZipEntry{"d/f00001", 1, 1592222400, 0x20, ""}));
  EXPECT_EQ(entries[3], (TZipEntry{"d/f69999", 5ULL << 30, 1592222400, 0x20, AbcDigest}));
  const QString python = ReadWithPython(file);
  if (python.isEmpty()) GTEST_SKIP() << "python3 is not on PATH";
  // The last entry carries two extra blocks, the ZIP64 one with its true size and then the one
  // with its digest.
  EXPECT_TRUE(python.endsWith(QStringLiteral("d/f69999|5368709120|2020-06-15 12:00:00|0|0100080000000040010000"
                                             "00464b13004d4435%1\n70000\n")
                                  .arg(QLatin1String(AbcDigest))))
      << python.toStdString();
  if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) GTEST_SKIP() << "unzip is not installed";
  const QString listing = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-l"), file});
  EXPECT_TRUE(listing.contains(QStringLiteral("70000 files"))) << listing.right(200).toStdString();
  EXPECT_TRUE(listing.contains(QStringLiteral("5368709120  2020-06-15 12:00   d/f69999")))
      << listing.right(200).toStdString();
}

// A time outside what the format can express has to become 0, not wrap round to some other date.
TEST(SnapshotDosDateTime, UtcCalendarFieldsInTwoSecondSteps) {
  const auto at = [](int Year, int Month, int Day, int Hour, int Minute, int Second) {
    FILETIME time;
    EXPECT_TRUE(SystemTimeToFileTime(
        SYSTEMTIME{Word(Year), Word(Month), 0, Word(Day), Word(Hour), Word(Minute), Word(Second), 0}, time));
    return SnapshotDosDateTime(time);
  };
  // A zone away from UTC, so that a conversion through local time would shift the hours and fail
  // the test.
  const ScopedTimeZone zone("America/New_York");
  // The upper half is the date: 40 years after 1980 give 0x5000, month 6 gives 0xC0 and day 15
  // gives 0xF, together 0x50CF. The lower half is the time: hour 12 gives 0x6000, and second 1
  // halved gives 0.
  EXPECT_EQ(at(2020, 6, 15, 12, 0, 1), 0x50CF6000u);
  EXPECT_EQ(at(1980, 1, 1, 0, 0, 0), 0x00210000u);
  // The last time that fits: seven bits hold 127 years after 1980, and second 59 is stored as 29.
  // One second more, in 2108, gives 0, as does the last second of 1979.
  EXPECT_EQ(at(2107, 12, 31, 23, 59, 59), 0xFF9FBF7Du);
  EXPECT_EQ(at(1979, 12, 31, 23, 59, 59), 0u);
  EXPECT_EQ(at(2108, 1, 1, 0, 0, 0), 0u);
  // The top bit of the high half is set, so the value has no calendar form at all.
  EXPECT_EQ(SnapshotDosDateTime(FILETIME{0, 0x80000000u}), 0u) << "no calendar time";
}

class TSnapshotDialogEngine : public TTestEngine {
 public:
  // Stands in for the user at the dialog. It must be set before the command runs, because calling
  // an empty std::function throws.
  std::function<TModalResult(TSelSnapshotFormState&)> Dialog;

 protected:
  // The stored state is passed by reference, so what the test's function writes into it is what
  // the command reads afterwards.
  TModalResult ShowSelSnapshotForm() override { return Dialog(StoredDialogs.SelSnapshotForm); }
};

TEST_F(Snapshot, MenuCommand) {
  // Both the data folder and the settings folder are moved into the temporary one before the
  // engine is made, so the command's preset path and its stored history stay clear of the user's
  // own.
  const ScopedEnv data("XDG_DATA_HOME", Dir.filePath(QStringLiteral("data")).toUtf8());
  SetSettingsDirForTests(Dir.filePath(QStringLiteral("settings")));
  TSnapshotDialogEngine engine;
  QString preset;
  const QString file = Dir.filePath(QStringLiteral("data/SnapShots/tree.kvb"));
  // The preset is noted at each opening, so the check below sees the second one: the dialog offers
  // the snapshots folder again and not the file name chosen the first time.
  engine.Dialog = [&](TSelSnapshotFormState& Form) {
    preset = Form.EditSnapShotFileName;
    Form.FSelectedDir = Tree;
    Form.EditSnapShotFileName = file;
    return mrOk;
  };
  engine.ExpectBox(QStringLiteral("Generated snapshot in ") + file);
  // Run twice with the same folder, to show that the history does not take it a second time and
  // that an existing catalogue is replaced.
  engine.Snapshots.FileSelectDirectoryforSnapshot1Click();
  engine.ExpectBox(QStringLiteral("Generated snapshot in ") + file);
  engine.Snapshots.FileSelectDirectoryforSnapshot1Click();
  EXPECT_EQ(preset, Dir.filePath(QStringLiteral("data/SnapShots/")));
  EXPECT_EQ(engine.StoredDialogs.SelSnapshotForm.ListView1, QStringList{Tree}) << "a folder enters the history once";
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("data/SnapShots/tree.sql")))) << "no SQL script unless asked";
  // Unlike a direct call of CreateSnapShot, which keeps the self-comparison in view, the menu
  // command leaves the tree empty.
  EXPECT_EQ(engine.Result.TreeView1.Items.Count(), 0);
  EXPECT_EQ(engine.StatusLine.gLastStatusText, QStringLiteral("Ready"));

  // The dialog is confirmed but without a folder, which has to end in a box and no snapshot.
  engine.Dialog = [](TSelSnapshotFormState& Form) {
    Form.FSelectedDir.clear();
    return mrOk;
  };
  engine.ExpectBox(QStringLiteral("No valid directory selected."));
  engine.Snapshots.FileSelectDirectoryforSnapshot1Click();
  // A cancel is no error, so no box is announced for it.
  engine.Dialog = [](TSelSnapshotFormState&) { return mrCancel; };
  engine.Snapshots.FileSelectDirectoryforSnapshot1Click();
  // The settings folder is set for the whole process, so it is given back before this temporary
  // folder disappears.
  SetSettingsDirForTests(QString());
}

}  // namespace
