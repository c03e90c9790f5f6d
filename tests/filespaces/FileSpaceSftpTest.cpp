// The SFTP space: psftp's listing lines and command names as text, then the space against a
// private sshd through the real psftp, and against stand-in clients that misbehave.

#include "RarTestArchive.h"
#include "SshdServer.h"
#include "StallingRelay.h"
#include "filespaces/FileSpaceRar.h"
#include "filespaces/FileSpaceSftp.h"
#include "filespaces/PsftpListing.h"
#include "filespacesuite/FileSpaceConformance.h"
#include "foundation/EntryList.h"
#include "foundation/Exceptions.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/NameFilters.h"
#include "foundation/ScopedEnv.h"
#include "foundation/StopSignal.h"
#include "support/AccountHome.h"
#include "support/ThrottledLoopback.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

std::int64_t LocalUnixTime(int Y, int M, int D, int h, int m) {
  std::tm t{};
  t.tm_year = Y - 1900;
  t.tm_mon = M - 1;
  t.tm_mday = D;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(PsftpListingLine, FieldsOfTheLongListing) {
  const ScopedEnv tz("TZ", "Europe/Berlin");
  tzset();
  struct Case {
    const char* Line;
    const char* Name;
    std::int64_t Size;
    DWORD Attributes;
    std::int64_t Time;
  };
  const Case cases[] = {
      {"-rw-r--r--    1 user     group        1234 Dec 24  2019 notes.txt", "notes.txt", 1234, 0x80,
       LocalUnixTime(2019, 12, 24, 0, 0)},
      {"drwxr-xr-x    2 user     group        4096 Jul  4  2019 old", "old", 4096, 0x10,
       LocalUnixTime(2019, 7, 4, 0, 0)},
      {"-rw-r--r--    1 user     group           0 Jan  2  2020 name with  blanks ", "name with  blanks ", 0, 0x80,
       LocalUnixTime(2020, 1, 2, 0, 0)},
      {"-rw-r--r--    1 user     group           0 Jan  2  2020 br[1].txt", "br[1].txt", 0, 0x80,
       LocalUnixTime(2020, 1, 2, 0, 0)},
      {"lrwxrwxrwx    1 user     group           7 Jan  2  2020 link -> target", "link", 7, 0x80,
       LocalUnixTime(2020, 1, 2, 0, 0)},
      {"-rw-r--r--    1 user     group           3 Jan  2  2020 a -> b", "a -> b", 3, 0x80,
       LocalUnixTime(2020, 1, 2, 0, 0)},
      {"-rw-r--r--    1 user     group  6442450944 Jan  2  2020 big", "big", 6442450944, 0x80,
       LocalUnixTime(2020, 1, 2, 0, 0)},
      {"-rw-r--r--    1 user     group           1 20200102 03:04:05 numeric", "numeric", 1, 0x80, 0},
  };
  for (const Case& c : cases) {
    const std::optional<WIN32_FIND_DATAW> e = ParsePsftpListingLine(QString::fromUtf8(c.Line));
    ASSERT_TRUE(e) << c.Line;
    EXPECT_EQ(e->cFileName, QString::fromUtf8(c.Name)) << c.Line;
    EXPECT_EQ(e->fileSize(), c.Size) << c.Line;
    EXPECT_EQ(e->dwFileAttributes, c.Attributes) << c.Line;
    const std::int64_t expected = c.Time ? c.Time : LocalUnixTime(2020, 1, 2, 3, 4) + 5;
    EXPECT_EQ(FileTimeToUnixTime(e->ftLastWriteTime), expected) << c.Line;
  }
  for (const char* bad : {"Listing directory /home/u", "Unable to open x: no such file or directory",
                          "-rw-r--r--    1 user     group        12", "garbage", "",
                          "-rw-r--r--    1 user     group        12 Foo 24  2019 x",
                          "-rw-r--r--    1 user     group        12 Feb 31  2019 x",
                          "-rw-r--r--    1 user     group        12 Dec 24 25:61 x"})
    EXPECT_FALSE(ParsePsftpListingLine(QString::fromUtf8(bad))) << bad;
  unsetenv("TZ");
  tzset();
}

TEST(PsftpListingLine, RecentTimesTakeThisYearUnlessThatLiesAheadAndEntryNamesAreEscaped) {
  const QDate today = QDate::currentDate();
  const QDate ahead = today.addDays(3);
  const QString line = QStringLiteral("-rw-r--r--    1 u g 1 %1 %2 10:15 f")
                           .arg(QLocale::c().monthName(ahead.month(), QLocale::ShortFormat))
                           .arg(ahead.day());
  const std::optional<WIN32_FIND_DATAW> e = ParsePsftpListingLine(line);
  ASSERT_TRUE(e);
  const int year = ahead.year() == today.year() ? today.year() - 1 : ahead.year() - 1;
  EXPECT_EQ(FileTimeToUnixTime(e->ftLastWriteTime), LocalUnixTime(year, ahead.month(), ahead.day(), 10, 15));

  EXPECT_EQ(PsftpEscaped(QStringLiteral("d [2]/a*?\\b.txt")), QStringLiteral("d \\[2\\]/a\\*\\?\\\\b.txt"));
  EXPECT_EQ(PsftpQuoted(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
  EXPECT_TRUE(PsftpReplySaysOk({QStringLiteral("rm /h/f: OK")}));
  EXPECT_FALSE(PsftpReplySaysOk({QStringLiteral("rm /h/f: no such file or directory")}));
  EXPECT_TRUE(PsftpRenameSucceeded({QStringLiteral("/h/a -> /h/b")}));
  EXPECT_FALSE(PsftpRenameSucceeded({QStringLiteral("mv /h/a -> x /h/b: no such file or directory")}));
}

QStringList gLogged;
void RecordLog(const QString&, const QString& Line) { gLogged.append(Line); }

// Space set to sign in as the test server's user with Password.
void SignIn(TFileSpaceSftp& Space, const TSshdServer& Server,
            const QString& Password = QLatin1String(TSshdServer::Password)) {
  Space.SetUserName(QLatin1String(TSshdServer::User));
  Space.SetPassword(Password);
  Space.SetPort(Word(Server.Port()));
}

// How far the process Pid has read the file File through a descriptor it holds open on it
// (/proc/<pid>/fdinfo); -1 when it holds none.
std::int64_t ChildFileOffset(pid_t Pid, const QByteArray& File) {
  struct stat wanted {};
  if (Pid <= 0 || stat(File.constData(), &wanted) != 0) return -1;
  const QByteArray process = "/proc/" + QByteArray::number(Pid);
  DIR* fds = opendir((process + "/fd").constData());
  if (!fds) return -1;
  std::int64_t offset = -1;
  while (const dirent* fd = readdir(fds)) {
    if (fd->d_name[0] == '.') continue;
    struct stat st {};
    if (stat((process + "/fd/" + fd->d_name).constData(), &st) != 0 || st.st_dev != wanted.st_dev ||
        st.st_ino != wanted.st_ino)
      continue;
    QFile info(QString::fromLatin1(process + "/fdinfo/" + fd->d_name));
    if (!info.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& line : info.readAll().split('\n'))
      if (line.startsWith("pos:")) offset = std::max<std::int64_t>(offset, line.mid(4).trimmed().toLongLong());
  }
  closedir(fds);
  return offset;
}

// The conformance suite's SFTP side: a folder of its own in the login folder of one sshd that
// the test program shares, and a work folder for the space's temporary files.
class SftpHarness : public FileSpaceHarness {
 public:
  SftpHarness() : FKeptWork(gWorkTempDirectory) {
    static int count = 0;
    FFolder = QStringLiteral("suite%1").arg(++count);
    if (!Server().Running()) ADD_FAILURE() << Server().Error().toStdString();
    Server().PutDir(FFolder);
    gWorkTempDirectory = FWork.path() + u'/';
  }
  ~SftpHarness() override { gWorkTempDirectory = FKeptWork; }
  std::unique_ptr<TFileSpace> NewSpace() override {
    auto space = std::make_unique<TFileSpaceSftp>();
    SignIn(*space, Server());
    return space;
  }
  QString Root() const override { return Server().Location(FFolder); }
  void PutFile(const QString& RelativePath, const QByteArray& Contents, const FILETIME& LastWrite) override {
    Server().PutFile(FFolder + u'/' + RelativePath, Contents, FileTimeToUnixTime(LastWrite));
  }
  void PutDir(const QString& RelativePath) override { Server().PutDir(FFolder + u'/' + RelativePath); }
  // A name with a line break: its listing line comes in two pieces, the second one no entry.
  bool PutUnreadableEntry(const QString& RelativeFolder) override {
    Server().PutFile(FFolder + u'/' + RelativeFolder + QStringLiteral("/broken\nline"), "x", 1577934245);
    return true;
  }

 private:
  static TSshdServer& Server() {
    static TSshdServer server;
    return server;
  }
  QString FFolder;
  QTemporaryDir FWork;
  QString FKeptWork;
};

FORVIK_FILE_SPACE_SUITE(Sftp, std::make_unique<SftpHarness>());

class SftpSpace : public testing::Test {
 protected:
  static void SetUpTestSuite() { Server = new TSshdServer; }
  static void TearDownTestSuite() {
    delete Server;
    Server = nullptr;
  }
  void SetUp() override {
    if (!Server->Running()) GTEST_SKIP() << Server->Error().toStdString();
    gLogged.clear();
    QDir(Server->Home()).removeRecursively();
    QDir().mkpath(Server->Home());
    Server->PutDir(QString());
    Space = NewSpace(TSshdServer::Password);
  }
  std::unique_ptr<TFileSpaceSftp> NewSpace(const QString& Password) {
    auto space = std::make_unique<TFileSpaceSftp>();
    SignIn(*space, *Server, Password);
    space->SetLoggingProc(RecordLog);
    return space;
  }
  QStringList Names(TFileSpace& S, const QString& Relative) {
    QStringList names;
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle h = S.FileNameFindFirst(Server->Location(Relative), Server->Location(), data, md5, false);
    if (h == INVALID_FIND_HANDLE) return {QStringLiteral("<not listed>")};
    do names.append(data.cFileName);
    while (S.FileNameFindNext(h, data, md5));
    S.FileNameFindClose(h);
    return names;
  }
  bool Exists(const QString& Relative) const { return QFile::exists(Server->Home() + u'/' + Relative); }

  static TSshdServer* Server;
  std::unique_ptr<TFileSpaceSftp> Space;
};
TSshdServer* SftpSpace::Server = nullptr;

TEST_F(SftpSpace, TheLoginFolderExistsAndNamesSortingBeforeTheDotAreListed) {
  Server->PutFile(QStringLiteral("#a"), "1", 1577934245);
  Server->PutFile(QStringLiteral("-b"), "22", 1577934245);
  Server->PutFile(QStringLiteral("(c"), "333", 1577934245);
  Server->PutFile(QStringLiteral("z.txt"), "z", 1577934245);
  EXPECT_TRUE(Space->DirectoryExists(Server->Location(), Server->Location()));
  QStringList names = Names(*Space, QStringLiteral("*.*"));
  EXPECT_EQ(names.mid(0, 2), (QStringList{".", ".."}));
  names = names.mid(2);
  names.sort();
  EXPECT_EQ(names, (QStringList{"#a", "(c", "-b", "z.txt"}));
  EXPECT_FALSE(Space->DirectoryExists(Server->Location(QStringLiteral("z.txt")), Server->Location()));
  EXPECT_EQ(Names(*Space, QStringLiteral("nope/*.*")), QStringList{"<not listed>"});
}

TEST_F(SftpSpace, CommandsOnABracketedNameTouchThatEntryAlone) {
  Server->PutDir(QStringLiteral("d [2]"));
  for (const char* folder : {"", "d [2]/"}) {
    const QString f = QLatin1String(folder);
    Server->PutFile(f + QStringLiteral("br[1].txt"), "bracketed", 1577934245);
    Server->PutFile(f + QStringLiteral("br1.txt"), "plain", 1577934245);
    EXPECT_EQ(Names(*Space, f + QStringLiteral("br[1].txt")), QStringList{"br[1].txt"});
    ASSERT_TRUE(Space->RenameFileOrDir(Server->Location(f + QStringLiteral("br[1].txt")), Server->Location(),
                                       Server->Location(f + QStringLiteral("br[2].txt")), TEntryMetadata{}));
    EXPECT_TRUE(Exists(f + QStringLiteral("br1.txt")));
    EXPECT_TRUE(Exists(f + QStringLiteral("br[2].txt")));
    ASSERT_TRUE(Space->DeleteFile(Server->Location(f + QStringLiteral("br[2].txt")), Server->Location()));
    EXPECT_TRUE(Exists(f + QStringLiteral("br1.txt")));
    EXPECT_FALSE(Exists(f + QStringLiteral("br[2].txt")));
  }
}

TEST_F(SftpSpace, PercentSignsAndLongPathsReachTheServerAsTheyAre) {
  const QString deep = QString(200, u'd') + u'/' + QString(100, u'e') + QStringLiteral("/a%41b.txt");
  Server->PutFile(deep, "deep bytes", 1577934245);
  EXPECT_EQ(Names(*Space, deep), QStringList{"a%41b.txt"});
  QTemporaryDir local;
  QString target = local.filePath(QStringLiteral("got.txt")), localRoot;
  TEntryMetadata entry{10, {}, {}, 0};
  ASSERT_TRUE(Space->GetLocalCopyOfFile(Server->Location(deep), Server->Location(), entry, target, localRoot, true));
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("deep bytes"));
}

TEST_F(SftpSpace, RefusedCommandsReturnFalse) {
  Server->PutFile(QStringLiteral("full/x"), "x", 1577934245);
  EXPECT_FALSE(Space->DeleteFile(Server->Location(QStringLiteral("nosuch.txt")), Server->Location()));
  EXPECT_FALSE(Space->DeleteEmptyDir(Server->Location(QStringLiteral("full")), Server->Location()));
  EXPECT_FALSE(Space->CreateEmptyDirectory(Server->Location(QStringLiteral("full")), Server->Location()));
  EXPECT_FALSE(Space->RenameFileOrDir(Server->Location(QStringLiteral("nosuch")), Server->Location(),
                                      Server->Location(QStringLiteral("other")), TEntryMetadata{}));
  EXPECT_TRUE(Space->CreateEmptyDirectory(Server->Location(QStringLiteral("new")), Server->Location()));
  EXPECT_TRUE(Space->DeleteEmptyDir(Server->Location(QStringLiteral("new")), Server->Location()));
}

TEST_F(SftpSpace, GetFetchesIntoTheGivenFileAndLeavesTheCurrentFolderAlone) {
  Server->PutFile(QStringLiteral("sub/f.txt"), "remote bytes", 1577934245);
  QTemporaryDir cwd;
  QFile mine(cwd.filePath(QStringLiteral("f.txt")));
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("the user's own file");
  mine.close();
  const QString kept = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(cwd.path()));
  const QString target = cwd.filePath(QStringLiteral("out/got.txt"));
  QDir().mkpath(cwd.filePath(QStringLiteral("out")));
  QString local = target;
  QString localRoot;
  TEntryMetadata entry{12, {}, UnixTimeToFileTime(1577934245), 0};
  const bool got =
      Space->GetLocalCopyOfFile(Server->Location(QStringLiteral("sub/f.txt")), Server->Location(), entry, local, localRoot, true);
  QDir::setCurrent(kept);
  ASSERT_TRUE(got);
  QFile f(target);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("remote bytes"));
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  EXPECT_EQ(mine.readAll(), QByteArray("the user's own file"));
  EXPECT_EQ(QDir(cwd.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  QString missing = cwd.filePath(QStringLiteral("out/missing.txt"));
  EXPECT_FALSE(Space->GetLocalCopyOfFile(Server->Location(QStringLiteral("sub/nosuch.txt")), Server->Location(), entry,
                                         missing, localRoot, true));
  EXPECT_EQ(QDir(cwd.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList{"got.txt"});
}

TEST_F(SftpSpace, UploadMakesMissingFoldersAndReturnsTheStoredEntry) {
  QTemporaryDir local;
  QFile f(local.filePath(QStringLiteral("c.txt")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("uploaded");
  f.close();
  TEntryMetadata entry{8, {}, UnixTimeToFileTime(1577934245), FILE_ATTRIBUTE_ARCHIVE};
  ASSERT_TRUE(Space->AddLocalFileToFileSpace(f.fileName(), local.path(), Server->Location(QStringLiteral("a/b [1]/c.txt")),
                                             Server->Location(), entry, false));
  EXPECT_TRUE(Exists(QStringLiteral("a/b [1]/c.txt")));
  EXPECT_EQ(entry.Size, 8);
  EXPECT_EQ(entry.Attr, FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(Space->AddLocalFileToFileSpace(f.fileName(), local.path(), Server->Location(QStringLiteral("a/b [1]/c.txt")),
                                              Server->Location(), entry, true));
}

TEST_F(SftpSpace, NamesThatReadLikePsftpsRepliesAreListedFetchedAndStored) {
  const QStringList names{QStringLiteral("FATAL ERROR report.txt"), QStringLiteral("Store key in cache? maybe.txt"),
                          QStringLiteral("psftp> x"), QStringLiteral("fvsftp@127.0.0.1's password: ")};
  for (const QString& name : names) Server->PutFile(QStringLiteral("in/") + name, name.toUtf8(), 1577934245);
  QStringList listed = Names(*Space, QStringLiteral("in/*.*")).mid(2);
  listed.sort();
  QStringList expected = names;
  expected.sort();
  EXPECT_EQ(listed, expected) << gLogged.join(u'\n').toStdString();
  QTemporaryDir local;
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    QString target = local.filePath(QStringLiteral("got"));
    QString localRoot;
    TEntryMetadata entry{name.size(), {}, UnixTimeToFileTime(1577934245), 0};
    ASSERT_TRUE(Space->GetLocalCopyOfFile(Server->Location(QStringLiteral("in/") + name), Server->Location(), entry,
                                          target, localRoot, false))
        << gLogged.join(u'\n').toStdString();
    QFile got(target);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), name.toUtf8());
    got.close();
    ASSERT_TRUE(Space->AddLocalFileToFileSpace(target, local.path(), Server->Location(QStringLiteral("out/") + name),
                                               Server->Location(), entry, false))
        << gLogged.join(u'\n').toStdString();
    QFile stored(Server->Home() + QStringLiteral("/out/") + name);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), name.toUtf8());
  }
  EXPECT_EQ(QDir(Server->Home() + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden).size(), names.size());
}

TEST_F(SftpSpace, ACopyIntoARarArchiveTakesTheTargetsNameAndTheSourcesTime) {
  // As a copy command runs it: the SFTP side fetches into a temporary file of its own naming,
  // which the archive stores under the target's path inside a side rooted in the archive.
  Server->PutFile(QStringLiteral("docs/report.txt"), "from the server", 1577934240);
  TRarTestArchive archive(TRarFormat::Rar5);
  archive.Write({{"keep", std::nullopt, 1577934245}});
  TFileSpaceRar rar;
  const QString source = Server->Location(QStringLiteral("docs/report.txt"));
  const QString rarRoot = archive.At(QStringLiteral("keep"));
  const QString target = rarRoot + QStringLiteral("/docs/report.txt");
  TEntryMetadata entry{15, {}, UnixTimeToFileTime(1577934240), FILE_ATTRIBUTE_NORMAL};
  ASSERT_TRUE(Space->PrepareCopyOfFile(source, Server->Location(), entry));
  ASSERT_TRUE(rar.PrepareCopyOfFile(target, rarRoot, entry));
  QString local, localRoot;
  ASSERT_TRUE(Space->GetLocalCopyOfFile(source, Server->Location(), entry, local, localRoot, true))
      << gLogged.join(u'\n').toStdString() << Space->Transcript().join(u'\n').toStdString();
  ASSERT_TRUE(rar.AddLocalFileToFileSpace(local, Server->Location(), target, rarRoot, entry, true));
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle h = rar.FileNameFindFirst(target, rarRoot, data, md5, false);
  ASSERT_NE(h, INVALID_FIND_HANDLE);
  rar.FileNameFindClose(h);
  EXPECT_EQ(data.fileSize(), 15);
  EXPECT_EQ(FileTimeToUnixTime(data.ftLastWriteTime), 1577934240);
  QString back;
  ASSERT_TRUE(rar.GetLocalCopyOfFile(target, rarRoot, entry, back, localRoot, true));
  QFile f(back);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("from the server"));
}

TEST_F(SftpSpace, FourClientsListAsOneDoes) {
  for (int i = 0; i < 8; ++i) Server->PutFile(QStringLiteral("d%1/f%1.txt").arg(i), "x", 1577934245);
  std::vector<QStringList> listed(8);
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<TFileSpaceSftp>> spaces;
  for (int t = 0; t < 4; ++t) spaces.push_back(NewSpace(TSshdServer::Password));
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = t; i < 8; i += 4) listed[std::size_t(i)] = Names(*spaces[std::size_t(t)], QStringLiteral("d%1/*.*").arg(i));
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(listed[std::size_t(i)], Names(*Space, QStringLiteral("d%1/*.*").arg(i)));
}

// One line per folder a scan collected: its path, whether it was listable, and its names.
QStringList ScanOfServer(const TSshdServer& Server, std::vector<std::unique_ptr<TFileSpaceSftp>>& Spaces) {
  TFetchFilters filters;
  for (TFilterDefinition* filter : {&filters.FGlobalFileFiltersIn, &filters.FGlobalDirectoryFiltersIn}) {
    filter->Filter = QStringLiteral("*");
    CompileFilter(filter->Filter, filter->Lengths);
  }
  std::vector<TFileSpace*> items;
  for (const auto& space : Spaces) items.push_back(space.get());
  TFetchScan scan(filters);
  scan.ForceWorkSharing = Spaces.size() > 1;
  scan.Start(TFetchSide{Server.Location(), items}, TFetchSide{});
  scan.WaitFor();
  QStringList lines;
  for (const auto& d : scan.Collected(ptLeft)) {
    if (!d->FFileList && !d->FNotListable) continue;  // given away, or a further thread's start
    QStringList files;
    for (int i = 0; d->FFileList && i < d->FFileList->Count(); ++i) {
      const WIN32_FIND_DATAW& e = EntryAt(*d->FFileList, i)->Win32FindData;
      files.append(QStringLiteral("%1 %2 %3").arg(e.cFileName).arg(e.fileSize()).arg(e.ftLastWriteTime.ticks()));
    }
    files.sort();
    lines.append(d->FFullPath + (d->FNotListable ? QStringLiteral(" (not listable): ") : QStringLiteral(": ")) +
                 files.join(u','));
  }
  lines.sort();
  return lines;
}

TEST_F(SftpSpace, FourFetchThreadsListTheTreeAsOneDoes) {
  for (int i = 0; i < 12; ++i)
    Server->PutFile(QStringLiteral("d%1/e%2/f%3.txt").arg(i % 4).arg(i % 3).arg(i), QByteArray(i, 'x'), 1577934245);
  Server->PutDir(QStringLiteral("empty"));
  std::vector<std::unique_ptr<TFileSpaceSftp>> one, four;
  one.push_back(NewSpace(TSshdServer::Password));
  for (int t = 0; t < 4; ++t) four.push_back(NewSpace(TSshdServer::Password));
  const QStringList single = ScanOfServer(*Server, one);
  EXPECT_EQ(single.size(), 18) << single.join(u'\n').toStdString();  // the root, 4 + 12 folders, "empty"
  const QStringList shared = ScanOfServer(*Server, four);
  EXPECT_EQ(shared, single) << shared.join(u'\n').toStdString() << "\n---\n" << single.join(u'\n').toStdString();
  EXPECT_TRUE(single.contains(QStringLiteral("/empty: ")));
  EXPECT_EQ(single.filter(QStringLiteral("/d2/e1: f10.txt 10 ")).size(), 1);
}

// psftp reaches sshd through a relay that stands still where the test says: a listing, and a
// download and an upload stalled partway, each run again on a fresh connection and arrive whole;
// when every connection stalls, the folder is not listable once both attempts have timed out;
// and a space whose connection stands still ends without waiting for it.
TEST_F(SftpSpace, AStalledListingOrTransferRunsAgainOnAFreshConnection) {
  TStallingRelay relay(Server->Port());
  ASSERT_TRUE(relay.Running());
  ASSERT_TRUE(Server->TrustHostKey(relay.Port()));
  // The connections of the space, numbered as the relay numbers them.
  const int trusting = relay.Connections();
  const auto nth = [trusting](int N) { return QByteArray::number(trusting + N); };
  // A command whose connection is frozen is taken for stalled after this long; a fresh
  // connection's login keeps the client's own time-out.
  constexpr int AnswerMs = 30000;
  TPsftpClient::SetAnswerTimeoutForTests(AnswerMs);
  Space->SetPort(Word(relay.Port()));
  const QByteArray big = QByteArray(300000, 'b') + "end";
  Server->PutFile(QStringLiteral("d/a.txt"), "first file", 1577934245);
  Server->PutFile(QStringLiteral("d/big.bin"), big, 1577934245);
  const QStringList listed{".", "..", "a.txt", "big.bin"};
  // What the space and the relay did, for a step that fails.
  const auto story = [&] {
    return (gLogged.join(u'\n') + QStringLiteral("\n--- relay\n") + relay.Log()).toStdString();
  };
  EXPECT_EQ(Names(*Space, QStringLiteral("d/*.*")), listed);
  EXPECT_EQ(relay.Connections(), trusting + 1);

  relay.Freeze(nth(1));
  EXPECT_EQ(Names(*Space, QStringLiteral("d/*.*")), listed) << story();
  EXPECT_EQ(relay.Connections(), trusting + 2);

  relay.Freeze(nth(1) + ' ' + nth(2) + "<100000");
  QTemporaryDir local;
  QString target = local.filePath(QStringLiteral("big.bin")), localRoot;
  TEntryMetadata entry{big.size(), {}, {}, 0};
  ASSERT_TRUE(Space->GetLocalCopyOfFile(Server->Location(QStringLiteral("d/big.bin")), Server->Location(), entry,
                                        target, localRoot, true))
      << story();
  QFile fetched(target);
  ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
  EXPECT_TRUE(fetched.readAll() == big);
  EXPECT_EQ(relay.Connections(), trusting + 3);

  relay.Freeze(nth(1) + ' ' + nth(2) + ' ' + nth(3) + ">100000");
  const QString upload = local.filePath(QStringLiteral("up.bin"));
  {
    QFile f(upload);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(big);
  }
  entry.Size = big.size();
  ASSERT_TRUE(Space->AddLocalFileToFileSpace(upload, local.path(), Server->Location(QStringLiteral("d/up.bin")),
                                             Server->Location(), entry, false))
      << story();
  QFile onServer(Server->Home() + QStringLiteral("/d/up.bin"));
  ASSERT_TRUE(onServer.open(QIODevice::ReadOnly));
  EXPECT_TRUE(onServer.readAll() == big);
  EXPECT_EQ(relay.Connections(), trusting + 4);
  EXPECT_EQ(gLogged.filter(QStringLiteral("Trying again on a fresh connection")).size(), 3) << story();
  EXPECT_EQ(QDir(Server->Home() + QStringLiteral("/d")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"a.txt", "big.bin", "up.bin"}))
      << "no temporary name is left";

  relay.Freeze("all");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Names(*Space, QStringLiteral("d/*.*")), QStringList{"<not listed>"});
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(AnswerMs + TPsftpClient::LoginTimeoutMs) + GenerousWait)
      << "two attempts give up";

  // The end of a space whose connection stands still does not wait for the server's goodbye.
  relay.Freeze(QByteArray());
  EXPECT_EQ(Names(*Space, QStringLiteral("d/*.*")), listed + QStringList{"up.bin"});
  relay.Freeze(QByteArray::number(relay.Connections()));
  const auto ending = std::chrono::steady_clock::now();
  Space.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(30));
  TPsftpClient::SetAnswerTimeoutForTests(60000);
}

// A stop reaches a transfer or a listing whose connection stands still within a round of the
// wait, from the Stop button (an event the GUI thread serves while it waits) as from a stop
// signal (noted on another thread): the operation fails, its psftp ends, and no real name holds
// anything new. A download's part is removed; an upload's is removed on a fresh connection after
// the Stop button and left under Forvik's hidden name after a signal, which ends the run; no
// other command starts after the stop. The relay freezes the connection in the middle of the
// transfer, or before the listing's answer; the stop comes once it has.
TEST_F(SftpSpace, AStopEndsAStalledTransferOrListingAtOnce) {
  TStallingRelay relay(Server->Port());
  ASSERT_TRUE(relay.Running());
  ASSERT_TRUE(Server->TrustHostKey(relay.Port()));
  // Far above a stop's way through a wait round; a connection that stands still would be given
  // up after it and the command run again on a fresh one.
  constexpr int AnswerMs = 30000;
  TPsftpClient::SetAnswerTimeoutForTests(AnswerMs);
  char program[] = "test";
  char* argv[] = {program, nullptr};
  int argc = 1;
  const std::optional<QCoreApplication> app =
      QCoreApplication::instance() ? std::nullopt : std::make_optional<QCoreApplication>(argc, argv);
  const QByteArray big(3'000'000, 'b');
  Server->PutFile(QStringLiteral("big.bin"), big, 1577934245);
  QTemporaryDir local;
  const QString upload = local.filePath(QStringLiteral("up.bin"));
  {
    QFile f(upload);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(big);
  }
  enum TWhat { Upload, Download, Listing };
  for (const TWhat what : {Upload, Download, Listing}) {
    for (const bool bySignal : {false, true}) {
      SCOPED_TRACE(std::string(what == Upload ? "upload" : what == Download ? "download" : "listing") +
                   (bySignal ? " stopped by a signal" : " stopped by the Stop button"));
      Space = NewSpace(QLatin1String(TSshdServer::Password));
      Space->SetPort(Word(relay.Port()));
      ASSERT_NE(Names(*Space, QString()), QStringList{"<not listed>"});
      const int connections = relay.Connections();
      const qsizetype frozenBefore = relay.Log().count(QStringLiteral("froze"));
      const QByteArray n = QByteArray::number(connections);
      relay.Freeze(what == Upload ? n + ">1000000" : what == Download ? n + "<1000000" : n);
      std::atomic<bool> stopped{false};
      const auto stopOnceFrozen = [&] {
        if (stopped || relay.Log().count(QStringLiteral("froze")) == frozenBefore) return false;
        bySignal ? NoteStopSignal() : Space->InterruptCurrentAction();
        stopped = true;
        return true;
      };
      // The Stop button's click is an event of the GUI thread; a signal is noted on any thread.
      QTimer button;
      QObject::connect(&button, &QTimer::timeout, [&] { stopOnceFrozen(); });
      std::thread signaller;
      if (bySignal) signaller = std::thread([&] { WaitUntil(stopOnceFrozen); });
      else button.start(20);
      bool done = true;
      QString target = local.filePath(QStringLiteral("down.bin")), localRoot;
      TEntryMetadata entry{big.size(), {}, {}, 0};
      const auto start = std::chrono::steady_clock::now();
      if (what == Upload)
        done = Space->AddLocalFileToFileSpace(upload, local.path(), Server->Location(QStringLiteral("up.bin")),
                                              Server->Location(), entry, false);
      else if (what == Download)
        done = Space->GetLocalCopyOfFile(Server->Location(QStringLiteral("big.bin")), Server->Location(), entry,
                                         target, localRoot, true);
      else
        done = Names(*Space, QStringLiteral("*.*")) != QStringList{"<not listed>"};
      const auto took = std::chrono::steady_clock::now() - start;
      button.stop();
      if (signaller.joinable()) signaller.join();
      ForgetStopSignalForTests();
      relay.Freeze(QByteArray());
      EXPECT_TRUE(stopped) << "the operation ended before the stop";
      EXPECT_FALSE(done);
      EXPECT_LT(took, std::chrono::milliseconds(AnswerMs)) << "the stop waited for the time-out";
      const bool cleanedUp = what == Upload && !bySignal;
      EXPECT_EQ(relay.Connections(), connections + cleanedUp) << "a command ran after the stop";
      EXPECT_TRUE(Space->Transcript().join(u'\n').contains(QStringLiteral("the command was stopped")));
      EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"up.bin"});
      const QStringList onServer = QDir(Server->Home()).entryList(QDir::Files | QDir::Hidden);
      if (cleanedUp) {
        EXPECT_EQ(onServer, QStringList{"big.bin"});
      }
      for (const QString& name : onServer)
        EXPECT_TRUE(name == QStringLiteral("big.bin") || IsForvikTempName(name)) << name.toStdString();
      for (const QString& name : onServer)
        if (name != QStringLiteral("big.bin")) QFile::remove(Server->Home() + u'/' + name);
    }
  }
  TPsftpClient::SetAnswerTimeoutForTests(60000);
}

TEST_F(SftpSpace, AWrongPasswordFailsAtOnceAndSaysWhy) {
  const auto wrong = NewSpace(QStringLiteral("not the password"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(wrong->DirectoryExists(Server->Location(), Server->Location()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(gLogged.join(u'\n').contains(QStringLiteral("access denied"))) << gLogged.join(u'\n').toStdString();
}

// Over a loopback held to 1 Mbit/s, a download and an upload of 500 kB each take well over the
// 2 s the client may go without a moved byte, and succeed: silence while bytes move is no stall.
TEST(SftpThrottledLink, TransfersSlowerThanTheStallBoundSucceedEachWay) {
  constexpr int StallMs = 2000;
  const QByteArray contents = QByteArray(500000, 's') + "end";
  gLogged.clear();
  QString why;
  const bool ran = RunOnThrottledLoopback(1'000'000, [&] {
    TSshdServer server;
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    TPsftpClient::SetAnswerTimeoutForTests(StallMs);
    TFileSpaceSftp space;
    SignIn(space, server);
    space.SetLoggingProc(RecordLog);
    server.PutFile(QStringLiteral("slow.bin"), contents, 1577934245);
    QTemporaryDir local;
    QString target = local.filePath(QStringLiteral("slow.bin")), localRoot;
    TEntryMetadata entry{contents.size(), {}, {}, 0};
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(space.GetLocalCopyOfFile(server.Location(QStringLiteral("slow.bin")), server.Location(), entry, target,
                                         localRoot, true))
        << gLogged.join(u'\n').toStdString();
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(StallMs));
    QFile fetched(target);
    EXPECT_TRUE(fetched.open(QIODevice::ReadOnly) && fetched.readAll() == contents);

    start = std::chrono::steady_clock::now();
    entry.Size = contents.size();
    EXPECT_TRUE(space.AddLocalFileToFileSpace(target, local.path(), server.Location(QStringLiteral("up.bin")),
                                              server.Location(), entry, false))
        << gLogged.join(u'\n').toStdString();
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(StallMs));
    QFile stored(server.Home() + QStringLiteral("/up.bin"));
    EXPECT_TRUE(stored.open(QIODevice::ReadOnly) && stored.readAll() == contents);
    EXPECT_TRUE(gLogged.filter(QStringLiteral("Trying again")).isEmpty()) << gLogged.join(u'\n').toStdString();
  }, why);
  TPsftpClient::SetAnswerTimeoutForTests(60000);
  if (!ran) GTEST_SKIP() << why.toStdString();
}

// Every file below Folder with its bytes, and every folder.
QStringList FilesWithBytes(const QString& Folder) {
  QStringList files;
  QDirIterator it(Folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    files.append(f.fileName() + u' ' + QString::fromLatin1(f.open(QIODevice::ReadOnly) ? f.readAll().toHex() : "/"));
  }
  files.sort();
  return files;
}

// An account whose own PuTTY folder holds a stale key of 127.0.0.1 for every port (another
// server's, as SFTP runs on a machine leave them) changes nothing: the test server's psftp and
// the space's keep to a folder of their own, and the account's is left as it was, byte for byte.
TEST(SftpPuttyFolder, TheAccountsOwnStaleKeysAreNeitherReadNorWritten) {
  // The key of another server, in the cache's own form.
  QByteArray stale;
  {
    TSshdServer other;
    if (!other.Running()) GTEST_SKIP() << other.Error().toStdString();
    QFile keys(other.PuttyDir() + QStringLiteral("/sshhostkeys"));
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    const QByteArray line = keys.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("ssh-ed25519@") && line.contains(' ')) << line.toStdString();
    stale = line.mid(line.indexOf(' ') + 1);
  }
  QTemporaryDir account;
  ASSERT_TRUE(QDir(account.path()).mkpath(QStringLiteral(".putty")));
  {
    QFile keys(account.filePath(QStringLiteral(".putty/sshhostkeys")));
    ASSERT_TRUE(keys.open(QIODevice::WriteOnly));
    for (int port = 1; port <= 65535; ++port)
      keys.write("ssh-ed25519@" + QByteArray::number(port) + ":127.0.0.1 " + stale + '\n');
  }
  const QStringList before = FilesWithBytes(account.path());
  QString why;
  const bool ran = RunWithAccountHome(account.path(), [&] {
    TSshdServer server;
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    server.PutFile(QStringLiteral("a.txt"), "alpha", 1577934245);
    gLogged.clear();
    TFileSpaceSftp space;
    SignIn(space, server);
    space.SetLoggingProc(RecordLog);
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle h = space.FileNameFindFirst(server.Location(QStringLiteral("a.txt")), server.Location(), data, md5, false);
    EXPECT_NE(h, INVALID_FIND_HANDLE) << gLogged.join(u'\n').toStdString();
    if (h != INVALID_FIND_HANDLE) space.FileNameFindClose(h);
  }, why);
  if (!ran) GTEST_SKIP() << why.toStdString();
  EXPECT_TRUE(FilesWithBytes(account.path()) == before) << "the account's PuTTY folder changed";
}

// With the system's own socket buffers psftp reads a file it uploads far ahead of the wire: over
// a loopback held to 400 kbit/s, much of a 700 kB file lies in its buffers for longer than the
// 3 s the client may go without a moved byte, while its connection's traffic goes on. The upload
// succeeds on its first connection.
TEST(SftpThrottledLink, AnUploadReadFarAheadOfTheWireSucceeds) {
  constexpr int StallMs = 3000;
  const QByteArray contents = QByteArray(700'000, 'r') + "end";
  gLogged.clear();
  QString why;
  const bool ran = RunOnThrottledLoopback(400'000, [&] {
    TSshdServer server;
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    TPsftpClient::SetAnswerTimeoutForTests(StallMs);
    TFileSpaceSftp space;
    SignIn(space, server);
    space.SetLoggingProc(RecordLog);
    QTemporaryDir local;
    const QString upload = local.filePath(QStringLiteral("up.bin"));
    QFile f(upload);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
    f.close();
    TEntryMetadata entry{contents.size(), {}, {}, 0};
    EXPECT_TRUE(space.AddLocalFileToFileSpace(upload, local.path(), server.Location(QStringLiteral("up.bin")),
                                              server.Location(), entry, false))
        << gLogged.join(u'\n').toStdString();
    QFile stored(server.Home() + QStringLiteral("/up.bin"));
    EXPECT_TRUE(stored.open(QIODevice::ReadOnly) && stored.readAll() == contents);
    EXPECT_TRUE(gLogged.filter(QStringLiteral("Trying again")).isEmpty()) << gLogged.join(u'\n').toStdString();
  }, why, TSocketBuffers::SystemDefault);
  TPsftpClient::SetAnswerTimeoutForTests(60000);
  if (!ran) GTEST_SKIP() << why.toStdString();
}

// A stand-in psftp written as a shell script.
class FakePsftp {
 public:
  explicit FakePsftp(const QByteArray& Script) {
    QDir(Dir.path()).mkpath(QStringLiteral("bin"));
    QFile f(Dir.filePath(QStringLiteral("bin/psftp")));
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + Script);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Path = std::make_unique<ScopedEnv>("PATH", QFile::encodeName(Dir.path()) + "/bin:/usr/bin:/bin");
  }
  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Path;
};

TEST(SftpClientFailures, EveryFailureEndsTheWaitWithItsCause) {
  TPsftpClient::SetAnswerTimeoutForTests(1000);
  const char* login = "printf 'Using username \"u\".\\nu@h'\"'\"'s password: '; read pw; printf 'psftp> '; ";
  struct Case {
    QByteArray Script;
    const char* Cause;
  };
  const Case cases[] = {
      {QByteArray(login) + "read cmd; sleep 30", "no answer from psftp"},
      {QByteArray(login) + "read cmd; exit 0", "psftp ended"},
      {"printf 'Store key in cache? (y/n, Return cancels connection, i for more info) '; read a; sleep 30",
       "never accepted"},
      {QByteArray(login) + "read cmd; printf 'FATAL ERROR: Network error: Connection reset by peer\\n'; sleep 30",
       "FATAL ERROR: Network error"},
      {QByteArray(login) + "read cmd; printf 'Listing directory /x\\n-rw-r--r-- 1 u g 1 Ja'; sleep 30",
       "no answer from psftp"},
  };
  for (const Case& c : cases) {
    FakePsftp fake(c.Script);
    gLogged.clear();
    TFileSpaceSftp space;
    space.SetUserName(QStringLiteral("u"));
    space.SetLoggingProc(RecordLog);
    const auto start = std::chrono::steady_clock::now();
    WIN32_FIND_DATAW data;
    QString md5;
    EXPECT_EQ(space.FileNameFindFirst(QStringLiteral("sftp://h/x/*.*"), QStringLiteral("sftp://h"), data, md5, false),
              INVALID_FIND_HANDLE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.Cause;
    EXPECT_TRUE(gLogged.join(u'\n').contains(QLatin1String(c.Cause))) << gLogged.join(u'\n').toStdString();
    EXPECT_TRUE(space.Transcript().join(u'\n').contains(QLatin1String(c.Cause)))
        << space.Transcript().join(u'\n').toStdString();
  }
  {
    const ScopedEnv path("PATH", "/nonexistent");
    gLogged.clear();
    TFileSpaceSftp space;
    space.SetLoggingProc(RecordLog);
    EXPECT_FALSE(space.DirectoryExists(QStringLiteral("sftp://h"), QStringLiteral("sftp://h")));
    EXPECT_TRUE(gLogged.contains(QStringLiteral("psftp not found on PATH (package putty-tools)")));
  }
  TPsftpClient::SetAnswerTimeoutForTests(60000);
}

// A stand-in psftp whose "get" and "put" move 1000 bytes for each line the test writes into the
// FIFO Control, so the test sets the pace of the link; its input is read by descriptor 3 of the
// shell itself, whose offset psftp's own would be.
QByteArray SlowTransferScript(const QByteArray& Control) {
  return "printf 'u@h'\"'\"'s password: '; read pw; printf 'psftp> '\n"
         "while read cmd; do\n"
         "  eval \"set -- $cmd\"\n"
         "  exec 4< '" + Control + "'\n"
         "  case $1 in\n"
         "    get) : > \"$3\"; while read tok <&4; do printf '%1000s' x >> \"$3\"; done\n"
         "         echo \"remote:/$2 => local:$3\";;\n"
         "    put) exec 3< \"$2\"; while read tok <&4; do dd bs=1000 count=1 <&3 >/dev/null 2>&1; done\n"
         "         exec 3<&-; echo \"local:$2 => remote:/$3\";;\n"
         "  esac\n"
         "  exec 4<&-\n"
         "  printf 'psftp> '\n"
         "done\n";
}

TEST(SftpClientTransfers, ATransferThatMovesNeverTimesOutAndOneThatStopsFails) {
  // The time-out of a moving transfer, and of one that stops after its first chunk. Each applies
  // once the program has seen the first chunk; until then the long one does, so a slow start of
  // the stand-in never counts.
  constexpr int MovingTimeoutMs = 3000;
  constexpr int StoppedTimeoutMs = 1000;
  // The chunks of the file a moving "put" sends: far more than its progress checks in the time-out.
  constexpr int MostChunks = 2000;
  TPsftpClient::SetAnswerTimeoutForTests(60000);
  // A stand-in that has gone makes a write into the FIFO fail, not end the test program.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  QTemporaryDir dir;
  const QByteArray control = QFile::encodeName(dir.filePath(QStringLiteral("control")));
  ASSERT_EQ(mkfifo(control.constData(), 0600), 0);
  FakePsftp fake(SlowTransferScript(control));
  const QByteArray local = QFile::encodeName(dir.filePath(QStringLiteral("local.bin")));
  struct Case {
    const char* Command;
    bool Moving;
  };
  for (const Case c : {Case{"get", true}, Case{"put", true}, Case{"get", false}, Case{"put", false}}) {
    SCOPED_TRACE(std::string(c.Command) + (c.Moving ? " moving" : " stopping"));
    const bool get = QLatin1String(c.Command) == QLatin1String("get");
    QFile::remove(QString::fromLocal8Bit(local));
    if (!get) {
      QFile f(QString::fromLocal8Bit(local));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(1000 * MostChunks, 'p'));
    }
    TPsftpClient client(QStringLiteral("h"), QStringLiteral("u"), QString(), 22);
    const auto offset = [&]() -> std::int64_t {
      if (!get) return ChildFileOffset(client.Pid(), local);
      struct stat st {};
      return stat(local.constData(), &st) == 0 ? st.st_size : -1;
    };
    int writer = -1;
    std::atomic<std::int64_t> seen{-1};
    // A moving link: from the first chunk on, each of the program's progress checks feeds the
    // next chunk and returns once the stand-in has moved it, so every check sees bytes move
    // whatever the machine's load. After the time-out has passed (the program's own clock sets
    // it and puts the long one back), the checks only look.
    enum TPhase { BeforeFirst, Moving, Done };
    std::atomic<TPhase> phase{BeforeFirst};
    std::chrono::steady_clock::time_point movingSince;
    int fed = 1;
    bool outOfChunks = false;
    const TPsftpClient::TMoved moved = [&]() -> std::int64_t {
      if (phase == Moving) {
        if (fed == 1) {
          TPsftpClient::SetAnswerTimeoutForTests(MovingTimeoutMs);
          movingSince = std::chrono::steady_clock::now();
        }
        outOfChunks = fed >= MostChunks;
        if (outOfChunks || std::chrono::steady_clock::now() - movingSince > std::chrono::milliseconds(MovingTimeoutMs)) {
          TPsftpClient::SetAnswerTimeoutForTests(60000);
          phase = Done;
        } else {
          ++fed;
          EXPECT_EQ(write(writer, "x\n", 2), 2);
          EXPECT_TRUE(WaitUntil([&] { return offset() >= 1000 * fed; })) << "the stand-in did not move chunk " << fed;
        }
      }
      const std::int64_t now = offset();
      seen = std::max(seen.load(), now);
      return now;
    };
    const QString command = get ? QStringLiteral("get \"remote.bin\" \"%1\"").arg(QString::fromLocal8Bit(local))
                                : QStringLiteral("put \"%1\" \"remote.bin\"").arg(QString::fromLocal8Bit(local));
    client.Connect();
    std::atomic<bool> ended{false};
    QString failure;
    QStringList reply;
    std::thread transfer([&] {
      try {
        reply = client.Command(command, {}, moved);
      } catch (const Exception& e) {
        failure = e.Message;
      }
      ended = true;
    });
    // The FIFO opens once the stand-in has begun the transfer (or never, when the client failed).
    WaitUntil([&] {
      writer = open(control.constData(), O_WRONLY | O_NONBLOCK);
      return writer >= 0 || ended;
    });
    if (writer < 0) {
      transfer.join();
      FAIL() << "the transfer never began: " << failure.toStdString();
    }
    EXPECT_EQ(write(writer, "x\n", 2), 2);
    const bool began = WaitUntil([&] { return seen >= 1000 || ended; }) && seen >= 1000;
    EXPECT_TRUE(began) << "the program never saw the first chunk";
    if (began && c.Moving) {
      phase = Moving;
      WaitUntil([&] { return phase == Done || ended; });
    } else if (began) {
      TPsftpClient::SetAnswerTimeoutForTests(StoppedTimeoutMs);
    }
    // Closing the FIFO ends the stand-in's transfer: a stopped one is left open until the program
    // has given up.
    const bool stopped = !c.Moving && began;
    if (!stopped) close(writer);
    transfer.join();
    if (stopped) close(writer);
    TPsftpClient::SetAnswerTimeoutForTests(60000);
    if (c.Moving) {
      EXPECT_FALSE(outOfChunks) << "the time-out outlasted " << MostChunks << " progress checks";
      EXPECT_GT(fed, 2) << "the program checked the link's progress too seldom";
      EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
      EXPECT_TRUE(reply.join(u'\n').contains(QStringLiteral(" => "))) << reply.join(u'\n').toStdString();
    } else {
      EXPECT_TRUE(failure.contains(QStringLiteral("moved no byte"))) << failure.toStdString();
    }
  }
  const timespec none{0, 0};
  while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_UNBLOCK, &pipeSignal, nullptr);
}

// A login keeps its own time-out when a command's answer has a short one: psftp may take long
// to start on a loaded machine. The stand-in's start stands still on a FIFO, which the client's
// own waiting rounds open only once the short time-out has passed several times over.
TEST(SftpClientLogin, ALoginSlowerThanTheAnswerTimeOutSucceeds) {
  constexpr int AnswerMs = 500;
  QTemporaryDir dir;
  const QByteArray go = QFile::encodeName(dir.filePath(QStringLiteral("go")));
  ASSERT_EQ(mkfifo(go.constData(), 0600), 0);
  FakePsftp fake("read go < '" + go +
                 "'; printf 'u@h'\"'\"'s password: '; read pw; printf 'psftp> '; "
                 "while read cmd; do printf 'Listing directory /x\\npsftp> '; done");
  TPsftpClient::SetAnswerTimeoutForTests(AnswerMs);
  TPsftpClient client(QStringLiteral("h"), QStringLiteral("u"), QString(), 22);
  const auto start = std::chrono::steady_clock::now();
  bool released = false;
  // The FIFO opens once the stand-in waits on it.
  const auto eachRound = [&] {
    if (!released && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(4 * AnswerMs)) {
      const int writer = open(go.constData(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) {
        released = write(writer, "go\n", 3) == 3;
        close(writer);
      }
    }
    return true;
  };
  QString failure;
  QStringList reply;
  try {
    reply = client.Command(QStringLiteral("dir"), eachRound);
  } catch (const Exception& e) {
    failure = e.Message;
  }
  TPsftpClient::SetAnswerTimeoutForTests(60000);
  EXPECT_TRUE(released);
  EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
  EXPECT_EQ(reply, QStringList{"Listing directory /x"});
}

// A login begun ahead (as a scan does for its further threads) is the one the first command
// uses, and a failure of it is reported by that command, once.
TEST(SftpBegunLogin, TheFirstCommandUsesTheBegunLoginAndReportsItsFailure) {
  TPsftpClient::SetAnswerTimeoutForTests(5000);
  const QByteArray answer =
      "while read cmd; do printf 'Listing directory /x\\n"
      "-rw-r--r--    1 u        g               1 Jan  2  2020 f.txt\\npsftp> '; done";
  struct Case {
    const char* Password;  // what the stand-in client answers after the password
    bool Listed;
  };
  const Case cases[] = {{"printf 'psftp> '; ", true},
                        {"printf 'u@h'\"'\"'s password: '; read pw; sleep 30; ", false}};
  for (const Case& c : cases) {
    QTemporaryDir counter;
    const QByteArray starts = QFile::encodeName(counter.filePath(QStringLiteral("starts")));
    FakePsftp fake("echo started >> '" + starts + "'; printf 'u@h'\"'\"'s password: '; read pw; " + c.Password + answer);
    gLogged.clear();
    TFileSpaceSftp space;
    space.SetUserName(QStringLiteral("u"));
    space.SetLoggingProc(RecordLog);
    space.BeginLogin(QStringLiteral("sftp://h/x"));
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle h =
        space.FileNameFindFirst(QStringLiteral("sftp://h/x/*.*"), QStringLiteral("sftp://h"), data, md5, false);
    EXPECT_EQ(h != INVALID_FIND_HANDLE, c.Listed);
    if (h != INVALID_FIND_HANDLE) space.FileNameFindClose(h);
    QFile log(QString::fromLocal8Bit(starts));
    log.open(QIODevice::ReadOnly);
    EXPECT_EQ(log.readAll().count("started"), 1) << "one client, started by the begun login";
    EXPECT_EQ(gLogged.count(QStringLiteral("SFTP: access denied for u@h")), c.Listed ? 0 : 1)
        << gLogged.join(u'\n').toStdString();
  }
  TPsftpClient::SetAnswerTimeoutForTests(60000);
}

// Lines of the file Path, none when it is missing.
qsizetype LinesIn(const QString& Path) {
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

// A scan whose further threads found no work leaves their begun logins unused; a failed one
// must not fail the next scan, which begins again once it has ended.
TEST(SftpBegunLogin, AFailedLoginNobodyUsedGivesWayToTheNextOne) {
  QTemporaryDir dir;
  const QString starts = dir.filePath(QStringLiteral("starts"));
  // The first client started is refused; every later one logs in.
  FakePsftp fake("echo started >> '" + QFile::encodeName(starts) +
                 "'; printf 'u@h'\"'\"'s password: '; read pw; [ \"$(wc -l < '" + QFile::encodeName(starts) +
                 "')\" -eq 1 ] && { printf 'u@h'\"'\"'s password: '; read pw; }; printf 'psftp> '; "
                 "while read cmd; do printf 'Listing directory /x\\npsftp> '; done");
  gLogged.clear();
  TFileSpaceSftp space;
  space.SetUserName(QStringLiteral("u"));
  space.SetLoggingProc(RecordLog);
  space.BeginLogin(QStringLiteral("sftp://h/x"));
  // A login is begun again only once the refused one has ended.
  ASSERT_TRUE(WaitUntil([&] {
    space.BeginLogin(QStringLiteral("sftp://h/x"));
    return LinesIn(starts) == 2;
  }));
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle h =
      space.FileNameFindFirst(QStringLiteral("sftp://h/x/*.*"), QStringLiteral("sftp://h"), data, md5, false);
  EXPECT_NE(h, INVALID_FIND_HANDLE);
  if (h != INVALID_FIND_HANDLE) space.FileNameFindClose(h);
  EXPECT_FALSE(gLogged.join(u'\n').contains(QStringLiteral("access denied"))) << gLogged.join(u'\n').toStdString();
  EXPECT_EQ(LinesIn(starts), 2);
}

TEST(SftpBegunLogin, ASpaceMadeAwayWithDuringAStalledLoginEndsAtOnce) {
  QTemporaryDir dir;
  const QString started = dir.filePath(QStringLiteral("started"));
  // The client never answers.
  FakePsftp fake("echo started > '" + QFile::encodeName(started) + "'; exec sleep 600");
  std::optional<TFileSpaceSftp> space(std::in_place);
  space->SetUserName(QStringLiteral("u"));
  space->BeginLogin(QStringLiteral("sftp://h/x"));
  ASSERT_TRUE(WaitUntil([&] { return LinesIn(started) == 1; }));
  const auto start = std::chrono::steady_clock::now();
  space.reset();
  const auto destroying = std::chrono::steady_clock::now() - start;
  EXPECT_LT(destroying, std::chrono::seconds(30)) << "it waited for the client's answer";
}

}  // namespace
