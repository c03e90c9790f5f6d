/*
 * Runs TFileSpaceFtp against a live TFtpTestServer and checks both what the space reports and what
 * ends up in the server's folder. The fixture starts a server for each test, plants files straight
 * into its root with Put, and drives the space through List, Upload and Download. Faults are
 * provoked by server options or by special file and folder names such as "cut-listing" or
 * "stall-reply". A test that needs other options calls StartServer again, which replaces server
 * and space together. The last test stands outside the fixture, because its server has to run
 * inside a throttled loopback.
 */
#include "support/LocalTreeFixture.h"
#include "filespacesuite/FtpTestServer.h"
#include "filespaces/FileSpaceFtp.h"
#include "foundation/FileNameCodec.h"
#include "foundation/MessageBoxes.h"
#include "support/ThrottledLoopback.h"

#include <QDateTime>
#include <chrono>
#include <functional>
#include <QTimeZone>
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

namespace {

// Keeps every caption the space sets, in order, and gives back the latest, so a test can ask for
// the last status text after a call.
struct TRecordingPanel : TPanel {
  QStringList Texts;
  QString Caption() const override { return Texts.isEmpty() ? QString() : Texts.last(); }
  void SetCaption(const QString& Value) override { Texts << Value; }
  void Repaint() override {}
};

// The space holds a plain pointer to Panel and talks to Server, so Space is declared after both:
// members are destroyed in reverse order, and the space goes first.
class FtpSpaceTest : public testing::Test {
 protected:
  void SetUp() override { StartServer({}); }
  void TearDown() override {
    // The space is dropped while its server is still running, and before the work folder setting
    // is cleared.
    Space.reset();
    SetWorkTempDirectory(QString());
  }

  void StartServer(const TFtpTestServerOptions& Options) {
    QString why;
    // A skip or a failed ASSERT leaves only this function. When SetUp is the caller, googletest
    // then does not run the test body; a test that calls StartServer itself carries on after it.
    if (!TFtpTestServer::Available(&why)) GTEST_SKIP() << why.toStdString();
    // The old space goes before the old server, so that closing its connections still finds a
    // server at the other end.
    Space.reset();
    Server = std::make_unique<TFtpTestServer>(Options);
    ASSERT_TRUE(Server->Running());
    SetWorkTempDirectory(DecodeFileName(Local / "scratch"));
    Space = NewSpace();
  }
  // The returned space has the default TimeoutSeconds; a test that depends on a short time-out has
  // to set it again on each new space.
  std::unique_ptr<TFileSpaceFtp> NewSpace(const char* Password = "p") {
    auto space = std::make_unique<TFileSpaceFtp>();
    space->UserName = QStringLiteral("u");
    space->Password = QLatin1String(Password);
    space->PassiveMode = true;
    space->SetStatusPanel(&Panel);
    return space;
  }

  QString At(const QString& Relative) const { return Server->Location() + u'/' + Relative; }
  // Writes into the server's root on disk and not over FTP, so planting a file neither opens a
  // connection nor changes anything the space has measured. The time is set after the write, since
  // writing would move it.
  void Put(const QByteArray& Relative, const QByteArray& Data, const FILETIME& Time = SampleTime()) {
    ASSERT_TRUE(WriteBytes(Server->Root() + '/' + Relative, Data));
    SetLastWrite(Server->Root() + '/' + Relative, Time);
  }
  // An empty result alone does not say why. The optional Handle receives what FileNameFindFirst
  // returned, so the caller can check for INVALID_FIND_HANDLE; by the time List returns, a valid
  // handle is closed and good only for that comparison.
  std::vector<WIN32_FIND_DATAW> List(const QString& Location, TFindHandle* Handle = nullptr) {
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle handle = Space->FileNameFindFirst(Location, Server->Location(), data, md5, false);
    if (Handle) *Handle = handle;
    if (handle == INVALID_FIND_HANDLE) return entries;
    do entries.push_back(data);
    while (Space->FileNameFindNext(handle, data, md5));
    Space->FileNameFindClose(handle);
    return entries;
  }
  // Sorted, so that expectations do not depend on the order in which the server lists.
  static QStringList Names(const std::vector<WIN32_FIND_DATAW>& Entries) {
    QStringList names;
    for (const auto& e : Entries) names << e.cFileName;
    names.sort();
    return names;
  }
  bool Upload(const QByteArray& LocalData, const QString& Relative, bool bFailIfExists = true) {
    // The counter gives every upload a local file of its own (up-1, up-2, ...), so the local name
    // differs from the remote one and the target path alone decides the name on the server.
    const QByteArray local = Local / "up-" + QByteArray::number(++Count);
    EXPECT_TRUE(WriteBytes(local, LocalData));
    TEntryMetadata entry{LocalData.size(), SampleTime(), SampleTime(), FILE_ATTRIBUTE_ARCHIVE};
    return Space->AddLocalFileToFileSpace(DecodeFileName(local), Local.Location(), At(Relative), Server->Location(),
                                          entry, bFailIfExists);
  }
  // LocalName goes both ways: left empty, the space picks a name and returns it; filled in, it is
  // the target to write. An existing target is no reason to fail here, as the last argument is
  // false.
  bool Download(const QString& Relative, QString& LocalName, std::int64_t Size = 0) {
    TEntryMetadata entry{Size, {}, SampleTime(), 0};
    QString localRoot;
    return Space->GetLocalCopyOfFile(At(Relative), Server->Location(), entry, LocalName, localRoot, false);
  }

  TTestDir Local;
  std::unique_ptr<TFtpTestServer> Server;
  TRecordingPanel Panel;
  std::unique_ptr<TFileSpaceFtp> Space;
  int Count = 0;
};

TEST_F(FtpSpaceTest, EmptyFoldersListAsDotAndRefusedOrMissingOnesAsNothing) {
  TFindHandle handle = 0;
  std::vector<WIN32_FIND_DATAW> login = List(At("*.*"), &handle);
  ASSERT_EQ(Names(login), QStringList({"."})) << "an empty login folder";
  // The login folder has no parent listing to take a time from, so its "." carries a zero time,
  // unlike the "empty" folder below.
  EXPECT_EQ(login[0].ftLastWriteTime, FILETIME{});

  MakeDirs(Server->Root() + "/empty");
  MakeDirs(Server->Root() + "/refused");
  Put("refused/inside.txt", "x");
  const std::vector<WIN32_FIND_DATAW> empty = List(At("empty/*.*"));
  ASSERT_EQ(Names(empty), QStringList({"."}));
  EXPECT_TRUE(empty[0].isDirectory());
  EXPECT_NE(empty[0].ftLastWriteTime, FILETIME{}) << "its own time from the parent's listing";

  // Four ways to find nothing: a folder that is absent, one that refuses to list, a pattern other
  // than *.*, and a single name that is absent. All must give an invalid handle, where the empty
  // folder above gave a valid one with a "." entry.
  for (const char* nothing : {"missing/*.*", "refused/*.*", "empty/*.txt", "missing"}) {
    SCOPED_TRACE(nothing);
    EXPECT_TRUE(List(At(nothing), &handle).empty());
    EXPECT_EQ(handle, INVALID_FIND_HANDLE);
  }
  EXPECT_TRUE(Space->DirectoryExists(At("refused"), Server->Location())) << "it exists; it only cannot be listed";
  EXPECT_FALSE(Space->DirectoryExists(At("missing"), Server->Location()));
  // Nothing but the folder's name asks for the fault. Two entries are planted so that a listing
  // cut short could show one of them and pass for complete.
  MakeDirs(Server->Root() + "/cut-listing");
  Put("cut-listing/a", "a");
  Put("cut-listing/b", "b");
  EXPECT_TRUE(List(At("cut-listing/*.*"), &handle).empty()) << "a listing cut off is no listing";
}

// RecordLog captures nothing, so the lines land in a global. It outlives the test, hence the clear
// before the logging starts.
QStringList gLogLines;
void RecordLog(const QString&, const QString& Line) { gLogLines << Line; }

// A server that lists in German is read whole; a listing with a line that cannot be read is no
// listing (a dropped entry would look absent), and the log names the line.
TEST_F(FtpSpaceTest, LocalizedListingsAreReadWholeAndAnUnreadableLineFailsTheFolder) {
  // The names that differ from English are the point: Mai, Okt and Dez, and März's short form,
  // whose second letter takes two bytes in UTF-8. The files below use just these months.
  StartServer({.MonthNames = "Jan Feb M\xc3\xa4r Apr Mai Jun Jul Aug Sep Okt Nov Dez"});
  const auto at = [](int Month) {
    SYSTEMTIME st;
    st.wYear = 2019;
    st.wMonth = Word(Month);
    st.wDay = 13;
    FILETIME t;
    SystemTimeToFileTime(st, t);
    return t;
  };
  Put("dez.txt", "d", at(12));
  Put("maerz.txt", "m", at(3));
  Put("mai.txt", "m", at(5));
  Put("okt.txt", "o", at(10));
  MakeDirs(Server->Root() + "/garbage-folder");
  Put("garbage-folder/inside.txt", "x");
  const std::vector<WIN32_FIND_DATAW> listed = List(At("*.*"));
  EXPECT_EQ(Names(listed), QStringList({"dez.txt", "garbage-folder", "maerz.txt", "mai.txt", "okt.txt"}));
  for (const WIN32_FIND_DATAW& e : listed) {
    if (e.isDirectory()) continue;
    SCOPED_TRACE(e.cFileName.toStdString());
    // A month that was misread could still give an entry, so the year is checked as well as the
    // names.
    EXPECT_EQ(FileTimeToSystemTime(e.ftLastWriteTime).wYear, 2019);
  }
  gLogLines.clear();
  Space->SetLoggingProc(RecordLog);
  TFindHandle handle = 0;
  EXPECT_TRUE(List(At("garbage-folder/*.*"), &handle).empty());
  EXPECT_EQ(handle, INVALID_FIND_HANDLE);
  // Exactly one matching line: the unreadable text must be logged, and must not be repeated if the
  // folder is tried again.
  EXPECT_EQ(gLogLines.filter(QStringLiteral("this is no listing line")).size(), 1)
      << gLogLines.join(u'\n').toStdString();
}

TEST_F(FtpSpaceTest, NamesAreFoundExactlyFirstThenIgnoringCase) {
  Put("README", "upper");
  Put("readme", "lower case");
  Put("Notes.TXT", "n");
  Put("100% #1 &co?.bin", "odd");
  EXPECT_EQ(Names(List(At("*.*"))), QStringList({"100% #1 &co?.bin", "Notes.TXT", "README", "readme"}));
  // The two names differ only in case, so the sizes tell them apart: "upper" has 5 bytes and
  // "lower case" has 10. An exact match has to win over one that ignores case, while notes.txt
  // below has no exact match and falls back to Notes.TXT.
  EXPECT_EQ(List(At("README")).at(0).fileSize(), 5);
  EXPECT_EQ(List(At("readme")).at(0).fileSize(), 10);
  EXPECT_EQ(Names(List(At("notes.txt"))), QStringList({"Notes.TXT"}));
  EXPECT_TRUE(List(At("*.TXT")).empty()) << "only *.* lists a folder";
  QString local;
  ASSERT_TRUE(Download(QStringLiteral("100% #1 &co?.bin"), local));
  EXPECT_EQ(ReadBytes(EncodeFileName(local)), "odd");
  // Of the odd characters only the question mark is replaced, by an underscore; the percent sign,
  // hash, ampersand and blanks survive in the local name.
  EXPECT_TRUE(local.endsWith(QStringLiteral("/100% #1 &co_.bin"))) << "a fetched copy keeps its own (repaired) name";
}

TEST_F(FtpSpaceTest, AsciiFilesKeepTheirBytesBothWays) {
  const QByteArray text = "line one\nline two\n\nend\n";
  // Mixes a CR LF with a bare LF, so a line-end conversion in either direction would change the
  // bytes and show up in the comparison.
  const QByteArray binary = "raw\r\nbytes\n";
  ASSERT_TRUE(Upload(text, QStringLiteral("notes.txt")));
  ASSERT_TRUE(Upload(binary, QStringLiteral("data.bin")));
  EXPECT_EQ(ReadBytes(Server->Root() + "/data.bin"), binary) << "binary files travel untouched";
  QString local;
  ASSERT_TRUE(Download(QStringLiteral("notes.txt"), local));
  EXPECT_EQ(ReadBytes(EncodeFileName(local)), text);
  QString local2;
  ASSERT_TRUE(Download(QStringLiteral("data.bin"), local2));
  EXPECT_EQ(ReadBytes(EncodeFileName(local2)), binary);
}

TEST_F(FtpSpaceTest, ACutDownloadLeavesNoFileAndACutUploadNoRemoteFile) {
  Put("cut-down.bin", Pattern(100000, 3));
  const QByteArray target = Local / "target.bin";
  QString local = DecodeFileName(target);
  // The full size is passed as the listed size and the target name is given, so both the target
  // itself and any ".~" temporary beside it can be looked for afterwards.
  EXPECT_FALSE(Download(QStringLiteral("cut-down.bin"), local, 100000));
  EXPECT_FALSE(Exists(target));
  for (const QByteArray& name : NamesIn(Local.Path())) EXPECT_FALSE(name.startsWith(".~")) << "no temporary file left";

  MakeDirs(Server->Root() + "/cut-up");
  EXPECT_FALSE(Upload(Pattern(50000, 4), QStringLiteral("cut-up/new.bin")));
  EXPECT_TRUE(NamesIn(Server->Root() + "/cut-up").empty()) << "the partial upload is deleted";
  Put("cut-up/kept.bin", "the good copy");
  // With bFailIfExists false the upload is allowed to replace kept.bin. When it breaks off, the
  // old contents must remain and no second name may be left in the folder.
  EXPECT_FALSE(Upload(Pattern(50000, 5), QStringLiteral("cut-up/kept.bin"), false));
  EXPECT_EQ(ReadBytes(Server->Root() + "/cut-up/kept.bin"), "the good copy") << "the file it would replace stays";
  EXPECT_EQ(NamesIn(Server->Root() + "/cut-up"), std::vector<QByteArray>{"kept.bin"});
}

TEST_F(FtpSpaceTest, AWrongPasswordShowsOneBoxAndFindsNothing) {
  QStringList boxes;
  const TMessageBoxFunc previous = SetMessageBoxFunc([&boxes](const QString& Text, const QString&, std::uint32_t) {
    boxes << Text;
    return IDOK;
  });
  Space = NewSpace("wrong");
  TFindHandle handle = 0;
  EXPECT_TRUE(List(At("*.*"), &handle).empty());
  EXPECT_EQ(handle, INVALID_FIND_HANDLE);
  EXPECT_FALSE(Space->DirectoryExists(Server->Location(), Server->Location()));
  // Put back before the ASSERT below, which may leave the test early: the installed function
  // refers to the local list and must not outlive it.
  SetMessageBoxFunc(previous);
  // Two operations, a listing and a DirectoryExists, both failed on the password, yet the user
  // sees a single box.
  ASSERT_EQ(boxes.size(), 1) << "one box per object and host";
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Could not connect to FTP server 127.0.0.1 on port %1 as u\r\n")
                                      .arg(Server->Port())))
      << boxes[0].toStdString();
}

TEST_F(FtpSpaceTest, FoldersRenamesAndDeletes) {
  // Neither "a" nor "a/b" exists yet, so the one call has to create the folders above as well.
  ASSERT_TRUE(Space->CreateEmptyDirectory(At("a/b/c"), Server->Location()));
  EXPECT_TRUE(Space->DirectoryExists(At("a/b/c"), Server->Location()));
  EXPECT_FALSE(Space->CreateEmptyDirectory(At("a/b/c"), Server->Location())) << "it exists";
  ASSERT_TRUE(Upload("x", QStringLiteral("a/f.txt")));
  EXPECT_FALSE(Upload("y", QStringLiteral("a/f.txt"))) << "bFailIfExists";
  ASSERT_TRUE(Upload("z", QStringLiteral("a/g.txt")));
  const TEntryMetadata entry{1, {}, {}, FILE_ATTRIBUTE_ARCHIVE};
  EXPECT_FALSE(Space->RenameFileOrDir(At("a/f.txt"), Server->Location(), At("a/g.txt"), entry)) << "never replaces";
  // A rename stays within one server, so a target on another host is refused.
  EXPECT_FALSE(Space->RenameFileOrDir(At("a/f.txt"), Server->Location(), "ftp://other.host/a/h.txt", entry));
  ASSERT_TRUE(Space->RenameFileOrDir(At("a/f.txt"), Server->Location(), At("a/b/h.txt"), entry));
  EXPECT_EQ(ReadBytes(Server->Root() + "/a/b/h.txt"), "x");
  EXPECT_FALSE(Space->DeleteEmptyDir(At("a/b"), Server->Location())) << "not empty";
  EXPECT_TRUE(Space->DeleteFile(At("a/b/h.txt"), Server->Location()));
  EXPECT_FALSE(Space->DeleteFile(At("a/b/h.txt"), Server->Location()));
  EXPECT_TRUE(Space->DeleteEmptyDir(At("a/b/c"), Server->Location()));
  EXPECT_FALSE(Space->DirectoryExists(At("a/b/c"), Server->Location()));
}

TEST_F(FtpSpaceTest, TheProbeTellsTheListingStyle) {
  Put("one.txt", "1");
  Put("two.txt", "2");
  // The probe takes host and port, not a full location, and reports twice: as its return value and
  // as the panel's caption.
  EXPECT_EQ(Space->GetServerDirectoryListingStyle(QStringLiteral("127.0.0.1:%1").arg(Server->Port())), "UNIX");
  EXPECT_EQ(Panel.Caption(), "Server uses UNIX directory listings");
  // The first option switches the server to MS-DOS listings. The files are put again because this
  // is a new server object.
  StartServer({true});
  Put("one.txt", "1");
  Put("two.txt", "2");
  EXPECT_EQ(Space->GetServerDirectoryListingStyle(QStringLiteral("127.0.0.1:%1").arg(Server->Port())), "MS-DOS");
  EXPECT_EQ(Panel.Caption(), "Server uses MS-DOS directory listings");
  // MS-DOS listings read like UNIX ones.
  MakeDirs(Server->Root() + "/sub dir");
  const auto entries = List(At("*.*"));
  EXPECT_EQ(Names(entries), QStringList({"one.txt", "sub dir", "two.txt"}));
}

TEST_F(FtpSpaceTest, TheFirstUploadMeasuresAServerClockAhead) {
  // The server's clock reads 2 h 10 min ahead of UTC.
  StartServer({false, "XXX-02:10"});
  ASSERT_TRUE(Upload("first", QStringLiteral("first.bin")));
  // TimeZoneOffset holds whole hours with the opposite sign, so 2 h 10 min ahead becomes -2.
  // Latency holds the full difference in days: 130 of a day's 1440 minutes, about 0.09, with two
  // minutes allowed for the upload and for rounding.
  EXPECT_EQ(Space->TimeZoneOffset, -2);
  EXPECT_NEAR(Space->Latency, 130.0 / 1440.0, 2.0 / 1440.0);
  const int measured = Space->TimeZoneOffset;
  ASSERT_TRUE(Upload("second", QStringLiteral("second.bin")));
  EXPECT_EQ(Space->TimeZoneOffset, measured) << "measured once per object";
}

// Where the server's FEAT lists MFMT an upload takes the time it is given, after the clock was
// measured on the server's own time; elsewhere it keeps the server's time and still succeeds.
// FEAT is asked once.
TEST_F(FtpSpaceTest, AnUploadTakesItsTimeWhereTheServerSetsTimes) {
  for (const bool setsTimes : {true, false}) {
    SCOPED_TRACE(setsTimes ? "MFMT" : "no MFMT");
    StartServer({.SetsFileTimes = setsTimes});
    ASSERT_TRUE(Upload("first", QStringLiteral("first.bin")));
    ASSERT_TRUE(Upload("second", QStringLiteral("second.bin")));
    // Latency counts in days, so the bound is one minute. Had the clock been measured on the file
    // after MFMT set it to the sample time, the difference would be far larger.
    EXPECT_LT(Space->Latency, 1.0 / 1440.0) << "measured on the upload's own time";
    EXPECT_EQ(Space->TimeZoneOffset, 0);
    for (const char* name : {"first.bin", "second.bin"}) {
      const std::int64_t stored = FileTimeToUnixTime(LastWrite(Server->Root() + '/' + name));
      if (setsTimes) {
        EXPECT_EQ(stored, FileTimeToUnixTime(SampleTime())) << name;
      } else {
        // Without MFMT the file has the moment of its upload, so it is compared with the present,
        // give or take ten minutes.
        EXPECT_NEAR(double(stored), double(QDateTime::currentSecsSinceEpoch()), 600.0) << name;
      }
    }
    EXPECT_EQ(Server->Log().count("<- FEAT"), 1);
  }
}

TEST_F(FtpSpaceTest, FetchedFilesTakeTheListedTimeAsLocalTime) {
  Put("f.bin", "data");
  QString local;
  const FILETIME listed = SampleTime(7);
  TEntryMetadata entry{4, {}, listed, 0};
  QString localRoot;
  ASSERT_TRUE(Space->GetLocalCopyOfFile(At("f.bin"), Server->Location(), entry, local, localRoot, false));
  const std::int64_t offset = QDateTime::currentDateTime().offsetFromUtc();
  // The listed time is read as local wall-clock time, so the UTC time stored is the listed one
  // less the zone's offset. At UTC+1 the offset is 3600, and a file listed at 12:00 is stored as
  // 11:00 UTC.
  EXPECT_EQ(FileTimeToUnixTime(LastWrite(EncodeFileName(local))), FileTimeToUnixTime(listed) - offset);
}

TEST_F(FtpSpaceTest, AStalledServerFailsWithinTheTimeOutInEveryPhase) {
  // Each phase stalls the whole server for an hour, so each has a server of its own; the space
  // gives up after 2 s without a byte on either connection.
  struct TPhase {
    const char* Label;
    std::function<void()> Prepare;
    std::function<bool()> Fails;
  };
  const auto findsNothing = [this](const char* Path) {
    // Path is captured as a pointer, which holds because the callers pass string literals.
    return [this, Path] {
      TFindHandle handle = 0;
      return List(At(QLatin1String(Path)), &handle).empty() && handle == INVALID_FIND_HANDLE;
    };
  };
  const TPhase phases[] = {
      {"the reply to a command", [this] { MakeDirs(Server->Root() + "/stall-reply"); },
       findsNothing("stall-reply/*.*")},
      {"a listing's data", [this] { Put("stall-data/a", "a"), Put("stall-data/b", "b"); },
       findsNothing("stall-data/*.*")},
      {"the greeting of a server that stands still",
       [this] {
         MakeDirs(Server->Root() + "/stall-reply");
         // With a single-threaded server this listing leaves the whole server stalled. The space
         // made next must therefore open a connection to a server that does not even greet it, and
         // needs the short time-out set again.
         List(At("stall-reply/*.*"));
         Space = NewSpace();
         Space->TimeoutSeconds = 2;
       },
       findsNothing("*.*")},
      {"a download", [this] { Put("stall-down.bin", Pattern(200000, 1)); },
       [this] {
         QString local = DecodeFileName(Local / "down.bin");
         return !Download(QStringLiteral("stall-down.bin"), local, 200000) && !Exists(Local / "down.bin");
       }},
      {"an upload", [this] { MakeDirs(Server->Root() + "/stall-up"); },
       [this] { return !Upload(Pattern(100000, 2), QStringLiteral("stall-up/up.bin")); }},
  };
  for (const TPhase& phase : phases) {
    SCOPED_TRACE(phase.Label);
    // Not threaded: one stalled request holds up everyone, so a retry on a new connection cannot
    // rescue the operation.
    StartServer({.Threaded = false});
    Space->TimeoutSeconds = 2;
    phase.Prepare();
    // Timing starts after Prepare, because the greeting phase already spends a time-out in there.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(phase.Fails());
    // Without the time-out the operation would wait for the server's hour; a few time-outs in a
    // row (a failed upload also tries to delete its part) fit easily.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

// On the threaded server one connection stands still while the others go on: a listing that
// stalls once is listed on a fresh connection, and the end of the space waits 2 s at most for
// the server's goodbye, not the time-out of a stalled request.
TEST_F(FtpSpaceTest, AStalledRequestIsRetriedOnAFreshConnectionAndTheGoodbyeIsShort) {
  Space->TimeoutSeconds = 2;
  MakeDirs(Server->Root() + "/stall-once-folder");
  Put("stall-once-folder/a", "a");
  Put("stall-once-folder/b", "b");
  EXPECT_EQ(Names(List(At("stall-once-folder/*.*"))), QStringList({"a", "b"}));

  // Raised well above the 30 s allowed below: if the goodbye waited for the ordinary time-out, the
  // reset would take about 60 s and the test would fail.
  Space->TimeoutSeconds = 60;
  Put("stall-quit", "");
  EXPECT_FALSE(List(At("*.*")).empty());  // a connection that says goodbye
  const auto start = std::chrono::steady_clock::now();
  Space.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Over a loopback held to 1 Mbit/s, a download and an upload of 500 kB each take well over the
// 2 s an operation may go without a moved byte, and succeed: only a transfer that stops fails.
TEST(FtpThrottledLink, TransfersSlowerThanTheStallBoundSucceedEachWay) {
  constexpr long StallSeconds = 2;
  // 500003 bytes are about 4 million bits, or some 4 s at 1 Mbit/s, twice the stall bound. The
  // different ending makes a lost tail visible.
  const QByteArray contents = QByteArray(500000, 'f') + "end";
  QString why;
  const bool ran = RunOnThrottledLoopback(1'000'000, [&] {
    QString missing;
    if (!TFtpTestServer::Available(&missing)) {
      // The skip for a loopback that cannot be throttled comes after the run; a server that is
      // unavailable inside it counts as a failure instead.
      ADD_FAILURE() << missing.toStdString();
      return;
    }
    TFtpTestServer server;
    ASSERT_TRUE(server.Running());
    const std::unique_ptr<TFileSpaceFtp> space = TFtpTestServer::NewSpace();
    space->TimeoutSeconds = StallSeconds;
    ASSERT_TRUE(WriteBytes(server.Root() + "/slow.bin", contents));
    TTestDir local;
    QString target = DecodeFileName(local / "slow.bin"), localRoot;
    TEntryMetadata entry{contents.size(), {}, SampleTime(), 0};
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(space->GetLocalCopyOfFile(server.Location() + QStringLiteral("/slow.bin"), server.Location(), entry,
                                          target, localRoot, false));
    // Guards the test itself: a transfer faster than the bound would succeed without proving
    // anything.
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(StallSeconds));
    // Compared inside EXPECT_TRUE, so a mismatch does not print half a megabyte twice.
    EXPECT_TRUE(ReadBytes(local / "slow.bin") == contents);

    start = std::chrono::steady_clock::now();
    entry.Size = contents.size();
    // The file just downloaded is the source of the upload, so this half relies on the first one
    // having worked.
    EXPECT_TRUE(space->AddLocalFileToFileSpace(target, local.Location(), server.Location() + QStringLiteral("/up.bin"),
                                               server.Location(), entry, false));
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(StallSeconds));
    EXPECT_TRUE(ReadBytes(server.Root() + "/up.bin") == contents);
  }, why);
  if (!ran) GTEST_SKIP() << why.toStdString();
}

}  // namespace
