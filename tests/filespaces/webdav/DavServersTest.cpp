// The WebDAV file space against real servers: rclone serve webdav and apache2 with mod_dav, both
// over HTTPS with Basic authentication.

#include "DavTestServers.h"
#include "filespaces/FileSpaceDav.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/NameFilters.h"
#include "foundation/ScopedEnv.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The plus sign and the non-ASCII letter make the login depend on client and server encoding the
// password alike.
const QString Password = QStringLiteral("pw+é");
const QString Root = QStringLiteral("dav://127.0.0.1/tree");

class DavServers : public testing::TestWithParam<TDavTestServer::TKind> {
 protected:
  void SetUp() override {
    // The server is given the parent folder, so this subfolder is what Root's "/tree" refers to.
    ASSERT_TRUE(QDir().mkpath(Served.path() + QStringLiteral("/tree")));
    QString why;
    Server = TDavTestServer::StartServing(GetParam(), Served.path(), Password, why);
    // A server that can't start skips the test with its reason instead of failing it; after a skip
    // in SetUp the test body does not run.
    if (!Server) GTEST_SKIP() << why.toStdString();
  }
  std::unique_ptr<TFileSpaceDav> NewSpace(const QString& Pw = Password) {
    auto space = std::make_unique<TFileSpaceDav>();
    space->SetUserName(QStringLiteral("u"));
    space->SetPassword(Pw);
    return space;
  }
  // Plants a file below the served tree, with a time, as the server's own files.
  void Plant(const QString& Relative, const QByteArray& Contents, std::int64_t UnixTime = 1577934245) {
    const QString path = Served.path() + QStringLiteral("/tree/") + Relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Contents);
    // Closed before the times are set, since a buffered write flushed later would stamp the file
    // with the current time.
    file.close();
    const timespec times[2] = {{UnixTime, 0}, {UnixTime, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
  }
  // Name -> entry of a folder's listing, ".." left out.
  std::map<QString, WIN32_FIND_DATAW> List(TFileSpaceDav& Space, const QString& Location) {
    std::map<QString, WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW data;
    QString md5;
    // A successful find already fills data with the first entry, hence the do-while below, and its
    // handle has to be closed.
    const TFindHandle handle = Space.FileNameFindFirst(Location + QStringLiteral("/*.*"), Root, data, md5, true);
    // A folder that can't be listed gives the same empty map as an empty one; tests that care
    // about the difference ask DirectoryExists.
    if (handle == INVALID_FIND_HANDLE) return entries;
    do
      if (data.cFileName != u"..") entries[data.cFileName] = data;
    while (Space.FileNameFindNext(handle, data, md5));
    Space.FileNameFindClose(handle);
    return entries;
  }
  QString LocalFile(const QByteArray& Contents) {
    // The counter gives each upload its own local file, so no call overwrites the source of an
    // earlier one.
    const QString path = Local.path() + QStringLiteral("/f") + QString::number(++LocalCount);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Contents);
    // The QFile destructor flushes and closes on return, so the caller finds the whole contents on
    // disk.
    return path;
  }
  bool Store(TFileSpaceDav& Space, const QString& Location, const QByteArray& Contents) {
    TEntryMetadata entry{Contents.size(), {}, {}, 0};
    return Space.AddLocalFileToFileSpace(LocalFile(Contents), Local.path(), Location, Root, entry, false);
  }
  QByteArray Fetch(TFileSpaceDav& Space, const QString& Location) {
    // The name goes in empty and comes back as the path of the local copy. Tests that fetch call
    // SetWorkTempDirectory first.
    TEntryMetadata entry;
    QString name, root;
    // The marker texts keep a failed fetch apart from a file that is really empty.
    if (!Space.GetLocalCopyOfFile(Location, Root, entry, name, root, false)) return "<failed>";
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>";
  }
  bool Rename(TFileSpaceDav& Space, const QString& From, const QString& To) {
    return Space.RenameFileOrDir(From, Root, To, TEntryMetadata{});
  }

  // Members are destroyed in reverse order, so the certificate variable is set before SetUp starts
  // the server and restored only after the server is gone.
  ScopedEnv Ca{"SSL_CERT_FILE", TDavTestCertificates::Get().Cert().toLocal8Bit()};
  QTemporaryDir Served;
  QTemporaryDir Local;
  QTemporaryDir Scratch;
  int LocalCount = 0;
  // Declared last and so destroyed first: the server stops before the folder it serves is removed.
  std::unique_ptr<TDavTestServer> Server;
};

TEST_P(DavServers, ListsWhatTheServerHolds) {
  Plant(QStringLiteral("a.txt"), "hello world!");
  Plant(QStringLiteral("sub/b.txt"), "b");
  // Called once all files are planted and before the first request. Tests that create their files
  // through the server do without it.
  Server->GiveFolderToServer();
  auto space = NewSpace();
  EXPECT_TRUE(space->DirectoryExists(Root, Root));
  const auto entries = List(*space, Root);
  // The two are a.txt and sub. The file b.txt lies one level deeper and must not show up here.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.at("a.txt").fileSize(), 12);
  // Plant's default time, 2 January 2020 03:04:05 UTC, has whole seconds, so it survives the trip
  // through an HTTP date unchanged.
  EXPECT_EQ(entries.at("a.txt").ftLastWriteTime, UnixTimeToFileTime(1577934245));
  EXPECT_EQ(entries.at("sub").dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(space->DirectoryExists(Root + QStringLiteral("/missing"), Root));
  EXPECT_FALSE(space->DirectoryExists(Root + QStringLiteral("/a.txt"), Root));
}

// Names the coding of paths could send to another file travel through every operation intact.
TEST_P(DavServers, HostileNamesRoundTrip) {
  SetWorkTempDirectory(Scratch.path() + u'/');
  auto space = NewSpace();
  // Each name breaks under a particular coding mistake: "50%41.txt" decoded once too often becomes
  // "50A.txt", "a+b.txt" read as form data becomes "a b.txt", and an unescaped # or ? cuts the
  // path off there.
  const QString names[] = {QStringLiteral("a b.txt"), QStringLiteral("a+b.txt"),  QStringLiteral("x#1.txt"),
                           QStringLiteral("50%41.txt"), QStringLiteral("a?b.txt"), QStringLiteral("é.txt"),
                           QStringLiteral("€.txt"),   QStringLiteral("中.txt"),   QStringLiteral("a+b é€ 中#%?.txt")};
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString location = Root + u'/' + name;
    // The contents are the name itself, so fetching the wrong file shows. The size is counted in
    // UTF-8 bytes: "€.txt" has 5 characters but 7 bytes.
    const QByteArray contents = name.toUtf8();
    ASSERT_TRUE(Store(*space, location, contents));
    auto entries = List(*space, Root);
    ASSERT_TRUE(entries.count(name));
    EXPECT_EQ(entries.at(name).fileSize(), contents.size());
    EXPECT_EQ(Fetch(*space, location), contents);
    EXPECT_TRUE(Rename(*space, location, location + QStringLiteral("2")));
    entries = List(*space, Root);
    EXPECT_FALSE(entries.count(name));
    EXPECT_TRUE(entries.count(name + QStringLiteral("2")));
    EXPECT_TRUE(space->DeleteFile(location + QStringLiteral("2"), Root));
    // Also makes sure the next name starts with an empty tree, so that leftovers can't satisfy its
    // checks.
    EXPECT_TRUE(List(*space, Root).empty());
  }
  // Here the difficult characters sit in a middle segment of the path, which has to be encoded
  // while the slash before "in.txt" stays a separator.
  const QString folder = Root + QStringLiteral("/d é€ 中#%?+");
  EXPECT_TRUE(space->CreateEmptyDirectory(folder, Root));
  EXPECT_TRUE(space->DirectoryExists(folder, Root));
  EXPECT_TRUE(Store(*space, folder + QStringLiteral("/in.txt"), "in"));
  EXPECT_EQ(Fetch(*space, folder + QStringLiteral("/in.txt")), "in");
  EXPECT_TRUE(List(*space, folder).count(QStringLiteral("in.txt")));
}

// Overwriting stores the new data (Apache answers 204); a delete never takes more than asked for.
TEST_P(DavServers, OverwritesAndDeletesOnlyWhatItShould) {
  SetWorkTempDirectory(Scratch.path() + u'/');
  auto space = NewSpace();
  ASSERT_TRUE(Store(*space, Root + QStringLiteral("/f.txt"), "first"));
  EXPECT_TRUE(Store(*space, Root + QStringLiteral("/f.txt"), "second, longer"));
  EXPECT_EQ(Fetch(*space, Root + QStringLiteral("/f.txt")), "second, longer");
  ASSERT_TRUE(space->CreateEmptyDirectory(Root + QStringLiteral("/full"), Root));
  ASSERT_TRUE(Store(*space, Root + QStringLiteral("/full/keep.txt"), "keep"));
  // A WebDAV DELETE on a collection takes everything below it, so a folder with contents must be
  // refused, whether asked for as an empty folder or as a file. The fetch of keep.txt proves
  // nothing was lost.
  EXPECT_FALSE(space->DeleteEmptyDir(Root + QStringLiteral("/full"), Root));
  EXPECT_FALSE(space->DeleteFile(Root + QStringLiteral("/full"), Root));
  EXPECT_FALSE(space->DeleteEmptyDir(Root + QStringLiteral("/f.txt"), Root));
  EXPECT_EQ(Fetch(*space, Root + QStringLiteral("/full/keep.txt")), "keep");
  // A missing parent throws, unlike the refused deletes above, which return false.
  EXPECT_THROW(space->CreateEmptyDirectory(Root + QStringLiteral("/no/such/parent"), Root), ELoginCredentialError);
  EXPECT_TRUE(space->DeleteFile(Root + QStringLiteral("/full/keep.txt"), Root));
  // The same call was refused earlier; it succeeds now because keep.txt was deleted first.
  EXPECT_TRUE(space->DeleteEmptyDir(Root + QStringLiteral("/full"), Root));
  EXPECT_FALSE(space->DirectoryExists(Root + QStringLiteral("/full"), Root));
}

// A rename never replaces its target: the server refuses with an error status.
TEST_P(DavServers, RenameNeverReplaces) {
  SetWorkTempDirectory(Scratch.path() + u'/');
  auto space = NewSpace();
  ASSERT_TRUE(Store(*space, Root + QStringLiteral("/a.txt"), "a"));
  ASSERT_TRUE(Store(*space, Root + QStringLiteral("/b.txt"), "b"));
  // The result is dropped on purpose: the rename then runs on a space that has already listed both
  // files.
  List(*space, Root);
  EXPECT_THROW(Rename(*space, Root + QStringLiteral("/a.txt"), Root + QStringLiteral("/b.txt")), ELoginCredentialError);
  EXPECT_EQ(Fetch(*space, Root + QStringLiteral("/b.txt")), "b");
}

TEST_P(DavServers, WrongPasswordIsVisible) {
  TFileSpaceDav space;
  space.SetUserName(QStringLiteral("u"));
  space.SetPassword(QStringLiteral("wrong"));
  struct : TMemo {
    void AddLine(const QString& Line) override { Lines.append(Line); }
    QStringList Lines;
  } memo;
  space.SetMemo(&memo);
  // The wrong password gives a plain false, as a missing folder does, so the memo's last line is
  // what tells the user the cause.
  EXPECT_FALSE(space.DirectoryExists(Root, Root));
  EXPECT_TRUE(memo.Lines.last().endsWith(QStringLiteral("HTTP/1.1 401 Unauthorized")));
}

// Four fetch threads list the same tree as one does.
TEST_P(DavServers, FourThreadsListWhatOneLists) {
  // Each of the 12 folders gets one subfolder with four files: d=7 gives d7/e1 with f0.txt to
  // f3.txt. Sizes run from 1 to 4 bytes and times are a second apart, so entries swapped between
  // files show in the comparison.
  for (int d = 0; d < 12; ++d)
    for (int f = 0; f < 4; ++f)
      Plant(QStringLiteral("d%1/e%2/f%3.txt").arg(d).arg(d % 3).arg(f), QByteArray(f + 1, 'x'), 1577934245 + f);
  Server->GiveFolderToServer();
  const auto listing = [this](int Threads) {
    // Owns the spaces while the scan works with raw pointers to them; being declared before the
    // scan, it outlives it.
    std::vector<std::unique_ptr<TFileSpaceDav>> owned;
    std::vector<TFileSpace*> spaces;
    for (int i = 0; i < Threads; ++i) {
      owned.push_back(NewSpace());
      spaces.push_back(owned.back().get());
    }
    TFetchFilters filters;
    filters.FGlobalFileFiltersIn.Filter = QStringLiteral("*");
    filters.FGlobalDirectoryFiltersIn.Filter = QStringLiteral("*");
    // Both filters are compiled before the scan is constructed from them.
    CompileFilter(filters.FGlobalFileFiltersIn.Filter, filters.FGlobalFileFiltersIn.Lengths);
    CompileFilter(filters.FGlobalDirectoryFiltersIn.Filter, filters.FGlobalDirectoryFiltersIn.Lengths);
    TFetchScan scan(filters);
    // Forced only for several threads, so the run with one thread serves as the plain reference.
    scan.ForceWorkSharing = Threads > 1;
    // Only the left side has a folder, and only the left results are read. WaitFor must come
    // before Collected, as the fetch threads are still at work until then.
    scan.Start(TFetchSide{Root, spaces}, TFetchSide{});
    scan.WaitFor();
    std::map<QString, QStringList> result;
    for (const auto& d : scan.Collected(ptLeft)) {
      if (d->FGivenAway) continue;  // the thread that took it over hands in its listing
      EXPECT_FALSE(d->FNotListable) << d->FFullPath.toStdString();
      QStringList files;
      if (d->FFileList)
        for (int i = 0; i < d->FFileList->Count(); ++i) {
          const auto* entry = static_cast<const TClWin32FindData*>(d->FFileList->Objects(i));
          files << d->FFileList->Strings(i) + u' ' + QString::number(entry->Win32FindData.fileSize()) + u' ' +
                       QString::number(entry->Win32FindData.ftLastWriteTime.ticks());
        }
      // A folder without files is kept with an empty list, so it still counts. Lists compare in
      // sequence, so the order of files matters too.
      result[d->FFullPath] = files;
    }
    return result;
  };
  const auto one = listing(1);
  // Twelve d folders, one e folder in each, and the root.
  EXPECT_EQ(one.size(), 12u + 12u + 1u);
  EXPECT_EQ(listing(4), one);
}

// Runs each of the tests above once per server kind, with the kind's name as the suffix of the
// test name.
INSTANTIATE_TEST_SUITE_P(Servers, DavServers, testing::Values(TDavTestServer::Rclone, TDavTestServer::Apache),
                         [](const testing::TestParamInfo<TDavTestServer::TKind>& Info) {
                           return std::string(TDavTestServer::KindName(Info.param));
                         });

// A program that is not a test server holds the port (here the test itself): every kind of start
// says so, and no start waits for the port to come free.
TEST(DavPortHeldByAnotherProgram, EveryStartNamesTheHolder) {
  // Root, and the port not held by another program already.
  if (const QString why = TDavTestServer::WhyNoServerCanStart(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  // Close-on-exec keeps a process started during the test from inheriting the listener and holding
  // the port after the close below.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  const int on = 1;
  // Lets the bind succeed while closed connections of an earlier server still linger on the port.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(443);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A test server of another test run may hold the port for a while.
  ASSERT_TRUE(WaitUntil([&] { return bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0; }));
  ASSERT_EQ(listen(listener, 4), 0);
  QTemporaryDir served;
  const QString holder = QStringLiteral("held by a program that is not a test server: ");
  const QString told = TDavTestServer::WhyNoServerCanStart();
  EXPECT_TRUE(told.contains(holder)) << told.toStdString();
  QString why;
  // The script has no rules, which doesn't matter: the start has to fail on the held port.
  EXPECT_FALSE(TDavTestServer::StartScripted("{}", why));
  EXPECT_TRUE(why.contains(holder)) << why.toStdString();
  // Cleared so that the next check can't pass on the text left by the scripted start.
  why.clear();
  EXPECT_FALSE(TDavTestServer::StartServing(TDavTestServer::Rclone, served.path(), Password, why));
  // The holder is this test program, so its own process name has to appear in the message.
  EXPECT_TRUE(why.contains(QLatin1String("forvik_webdav_tests"))) << why.toStdString();
  close(listener);
}

}  // namespace
