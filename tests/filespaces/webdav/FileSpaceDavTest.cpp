// The WebDAV file space against the scripted HTTPS server: listing shape, transcript, requests,
// download results and broken transfers.

#include "DavReplies.h"
#include "DavTestServers.h"
#include "filespaces/FileSpaceDav.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/NameFilters.h"
#include "foundation/ScopedEnv.h"
#include "support/PutFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <map>

#include <gtest/gtest.h>

namespace {

class TLinesMemo : public TMemo {
 public:
  void AddLine(const QString& Line) override { Lines.append(Line); }
  QStringList Lines;
};

QStringList gDebugLines;
void RecordDebug(QtMsgType, const QMessageLogContext&, const QString& Text) { gDebugLines.append(Text); }

class FileSpaceDavScripted : public testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = TDavTestServer::WhyNoServerCanStart(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    Space.SetMemo(&Memo);
    Space.SetUserName(QStringLiteral("u"));
    Space.SetPassword(QStringLiteral("p"));
    Space.SetPort(8443);  // never used: requests go to the https default port
  }
  // A test asserts it (ASSERT_TRUE), so that the test ends where no server runs.
  [[nodiscard]] bool Serve(const QJsonArray& Rules) {
    QString why;
    Server = TDavTestServer::StartScripted(ServerScript(Rules), why);
    if (!Server) ADD_FAILURE() << why.toStdString();
    return Server != nullptr;
  }
  std::vector<WIN32_FIND_DATAW> List(const QString& Location, TFindHandle* First = nullptr) {
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle handle = Space.FileNameFindFirst(Location + QStringLiteral("/*.*"), Location, data, md5, true);
    if (First) *First = handle;
    if (handle == INVALID_FIND_HANDLE) return entries;
    do entries.push_back(data);
    while (Space.FileNameFindNext(handle, data, md5));
    Space.FileNameFindClose(handle);
    return entries;
  }
  int Count(const char* Method) const {
    int n = 0;
    for (const QJsonObject& request : Server->Requests()) n += request["method"].toString() == QLatin1String(Method);
    return n;
  }

  ScopedEnv Ca{"SSL_CERT_FILE", TDavTestCertificates::Get().Cert().toLocal8Bit()};
  std::unique_ptr<TDavTestServer> Server;
  TLinesMemo Memo;
  TFileSpaceDav Space;
};

TEST_F(FileSpaceDavScripted, ListsTheFolderAsDotDotThenItsMembersInReplyOrder) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 207, "Multi-Status", DirListing())}));
  const auto entries = List(QStringLiteral("dav://127.0.0.1/dir"));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].cFileName, u"..");
  EXPECT_EQ(entries[0].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(entries[1].cFileName, u"a.txt");
  EXPECT_EQ(entries[1].dwFileAttributes, 0u);
  EXPECT_EQ(entries[1].fileSize(), 12);
  EXPECT_EQ(entries[1].ftLastWriteTime, UnixTimeToFileTime(1577934245));  // 2020-01-02 03:04:05 UTC
  EXPECT_EQ(entries[1].ftCreationTime, FILETIME{});
  EXPECT_EQ(entries[2].cFileName, u"sub");
  EXPECT_EQ(entries[2].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(Memo.Lines, (QStringList{"Cmd: PROPFIND Data: /dir/", ""}));
  EXPECT_TRUE(Space.DirectoryExists(QStringLiteral("dav://127.0.0.1/dir"), QStringLiteral("dav://127.0.0.1/dir")));
  const TFileSpaceAbilities can = Space.Abilities();
  EXPECT_EQ(can.Kind, TFileSpaceKind::Dav);
  EXPECT_FALSE(can.SetsFileTimes || can.SetsDirectoryTimes || can.ReachesEveryRoot || can.DotEntriesFirst);
}

// Each side's requests go to that side's transcript only.
TEST_F(FileSpaceDavScripted, EachSideWritesItsOwnTranscript) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 207, "Multi-Status", DirListing())}));
  TLinesMemo otherMemo;
  TFileSpaceDav other;
  other.SetMemo(&otherMemo);
  List(QStringLiteral("dav://127.0.0.1/dir"));
  EXPECT_EQ(Memo.Lines, (QStringList{"Cmd: PROPFIND Data: /dir/", ""}));
  EXPECT_TRUE(otherMemo.Lines.isEmpty());
}

TEST_F(FileSpaceDavScripted, SizesTimesAndLinks) {
  ScopedEnv tz("TZ", "Europe/Berlin");
  tzset();
  const QString reply = Multistatus(
      {DavResponse(QStringLiteral("/d/"), true),
       DavResponse(QStringLiteral("/d/winter"), false, QStringLiteral("1"), QStringLiteral("Thu, 16 Jan 2020 10:00:00 GMT")),
       DavResponse(QStringLiteral("/d/summer"), false, QStringLiteral("1"), QStringLiteral("Thu, 16 Jul 2020 10:00:00 GMT")),
       DavResponse(QStringLiteral("/d/big"), false, QStringLiteral("5368709120")),
       DavResponse(QStringLiteral("/d/unknown"), false),
       DavResponse(QStringLiteral("https://elsewhere.example/d/x"), false, QStringLiteral("3"))});
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/d/", 207, "Multi-Status", reply)}));
  const auto entries = List(QStringLiteral("dav://127.0.0.1/d"));
  ASSERT_EQ(entries.size(), 5u);  // the other host's resource is left out
  EXPECT_EQ(entries[1].ftLastWriteTime, UnixTimeToFileTime(1579168800));
  EXPECT_EQ(entries[2].ftLastWriteTime, UnixTimeToFileTime(1594893600));
  EXPECT_EQ(entries[3].fileSize(), 5368709120);
  EXPECT_EQ(entries[4].nFileSizeLow, 0xFFFFFFFFu);
  EXPECT_EQ(entries[4].nFileSizeHigh, 0u);
  EXPECT_EQ(entries[4].ftLastWriteTime, FILETIME{});
  EXPECT_TRUE(Memo.Lines.join(u'\n').contains(QStringLiteral("elsewhere.example")));
}

TEST_F(FileSpaceDavScripted, WrongCodeFindsNothingAndSaysSo) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 200, "OK", DirListing())}));
  gDebugLines.clear();
  const QtMessageHandler previous = qInstallMessageHandler(RecordDebug);
  TFindHandle handle = 0;
  EXPECT_TRUE(List(QStringLiteral("dav://127.0.0.1/dir"), &handle).empty());
  qInstallMessageHandler(previous);
  EXPECT_EQ(handle, INVALID_FIND_HANDLE);
  EXPECT_TRUE(gDebugLines.contains(QStringLiteral("Nothing found for dav://127.0.0.1/dir")));
}

TEST_F(FileSpaceDavScripted, ErrorStatusesRaiseExceptInDirectoryExists) {
  ASSERT_TRUE(Serve({}));
  WIN32_FIND_DATAW data;
  QString md5;
  try {
    Space.FileNameFindFirst(QStringLiteral("dav://127.0.0.1/missing/*.*"), QString(), data, md5, true);
    FAIL() << "no exception";
  } catch (const ELoginCredentialError& e) {
    EXPECT_EQ(e.Message, u"HTTP/1.1 404 Not Found");
  }
  EXPECT_FALSE(Space.DirectoryExists(QStringLiteral("dav://127.0.0.1/missing"), QString()));
  EXPECT_TRUE(Memo.Lines.last().endsWith(QStringLiteral("HTTP/1.1 404 Not Found")));
  Space.SetPassword(QStringLiteral("wrong"));
  EXPECT_FALSE(Space.DirectoryExists(QStringLiteral("dav://127.0.0.1/dir"), QString()));
  EXPECT_TRUE(Memo.Lines.last().endsWith(QStringLiteral("HTTP/1.1 401 Unauthorized")));
  EXPECT_FALSE(Memo.Lines.join(u'\n').contains(QStringLiteral("wrong")));
}

TEST_F(FileSpaceDavScripted, MakesTheLastLevelOfAFolder) {
  ASSERT_TRUE(Serve({Rule("MKCOL", "/new/", 201, "Created"), Rule("MKCOL", "/dir/a%20b%20/", 201, "Created")}));
  EXPECT_TRUE(Space.CreateEmptyDirectory(QStringLiteral("dav://127.0.0.1/new"), QString()));
  EXPECT_TRUE(Space.CreateEmptyDirectory(QStringLiteral("dav://127.0.0.1/dir/a b "), QString()));
  ASSERT_EQ(Server->Requests().size(), 2);
  EXPECT_EQ(Server->Requests()[0]["path"].toString(), u"/new/");
  EXPECT_EQ(Memo.Lines.first(), u"Cmd: MKCOL Data: /new/");
}

// A rename needs a listing of its folder by the same object; the Destination carries neither the
// user part nor the port of the location.
TEST_F(FileSpaceDavScripted, RenamesOnlyAfterAListing) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 207, "Multi-Status", DirListing()), Rule("MOVE", "/dir/a.txt", 201, "Created"),
         Rule("MOVE", "/dir/sub/", 201, "Created")}));
  const QString root = QStringLiteral("dav://u:secret@127.0.0.1:8443/dir");
  const TEntryMetadata entry;
  EXPECT_FALSE(Space.RenameFileOrDir(root + QStringLiteral("/a.txt"), root, root + QStringLiteral("/b.txt"), entry));
  EXPECT_EQ(Count("MOVE"), 0);
  List(root);
  EXPECT_TRUE(Space.RenameFileOrDir(root + QStringLiteral("/a.txt"), root, root + QStringLiteral("/b.txt"), entry));
  EXPECT_TRUE(Space.RenameFileOrDir(root + QStringLiteral("/sub"), root, root + QStringLiteral("/sub2"), entry));
  const QList<QJsonObject> requests = Server->Requests();
  ASSERT_EQ(requests.size(), 3);
  const QJsonObject headers = requests[1]["headers"].toObject();
  EXPECT_EQ(headers["Destination"].toString(), u"https://127.0.0.1/dir/b.txt");
  EXPECT_EQ(headers["Overwrite"].toString(), u"F");
  EXPECT_EQ(headers["Depth"].toString(), u"infinity");
}

TEST_F(FileSpaceDavScripted, DownloadResults) {
  ASSERT_TRUE(Serve({Rule("GET", "/dir/a.txt", 200, "OK", QStringLiteral("hello world!")),
         Rule("GET", "/dir/cut.bin", 200, "OK", QString(4000, u'c'), "drop_body")}));
  QTemporaryDir local;
  const QString dest = local.path() + QStringLiteral("/a.txt");
  EXPECT_EQ(Space.DownloadDavFile(QStringLiteral("d"), dest, 1), 2);
  EXPECT_EQ(Space.DownloadDavFile(QStringLiteral("dav://127.0.0.1/dir/a.txt"), dest, 0), 0);
  QFile file(dest);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "hello world!");
  EXPECT_EQ(Space.DownloadDavFile(QStringLiteral("dav://127.0.0.1/dir/a.txt"), dest, 0), 7);
  EXPECT_THROW(Space.DownloadDavFile(QStringLiteral("dav://127.0.0.1/dir/none.txt"), dest, 1), ELoginCredentialError);
  // A transfer cut short leaves no file under the real name, and no temporary one either; the
  // file that was there keeps its contents.
  EXPECT_THROW(Space.DownloadDavFile(QStringLiteral("dav://127.0.0.1/dir/cut.bin"), dest, 1), EDavClientError);
  EXPECT_THROW(Space.DownloadDavFile(QStringLiteral("dav://127.0.0.1/dir/cut.bin"), local.path() + QStringLiteral("/cut.bin"), 1),
               EDavClientError);
  EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
  file.seek(0);
  EXPECT_EQ(file.readAll(), "hello world!");
}

TEST_F(FileSpaceDavScripted, LocalCopyGoesIntoTheWorkFolder) {
  ASSERT_TRUE(Serve({Rule("GET", "/dir/a.txt", 200, "OK", QStringLiteral("hello world!"))}));
  QTemporaryDir scratch;
  SetWorkTempDirectory(scratch.path() + u'/');
  TEntryMetadata entry{12, {}, {}, 0};
  QString localName, localRoot;
  EXPECT_TRUE(Space.GetLocalCopyOfFile(QStringLiteral("dav://127.0.0.1/dir/a.txt"), QString(), entry, localName, localRoot,
                                       true));
  EXPECT_TRUE(localName.startsWith(GetWorkTempDirectory() + QStringLiteral("RVK"))) << localName.toStdString();
  EXPECT_TRUE(localName.endsWith(QStringLiteral(".txt")));
  QFile file(localName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "hello world!");
}

// Hrefs that name "." or "..", or a name holding "/", list as the listing rules say: callers skip
// "." and "..", and a name with "/" lists as the folder of its last part.
TEST_F(FileSpaceDavScripted, OddHrefsListWithoutHarm) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/d/", 207, "Multi-Status",
              Multistatus({DavResponse(QStringLiteral("/d/"), true), DavResponse(QStringLiteral("/d/."), false, "1"),
                           DavResponse(QStringLiteral("/d/.."), false, "2"),
                           DavResponse(QStringLiteral("/d/a%2Fb"), false, "3"),
                           DavResponse(QStringLiteral("/d/ok.txt"), false, "4")}))}));
  QStringList names;
  for (const WIN32_FIND_DATAW& entry : List(QStringLiteral("dav://127.0.0.1/d")))
    names << entry.cFileName + (entry.isDirectory() ? QStringLiteral("/") : QString());
  EXPECT_EQ(names, (QStringList{"../", ".", "..", "b/", "ok.txt"}));
}

// Any request of Method, whatever its path.
QJsonObject AnyPath(const char* Method, int Status, const QString& Reason, const QString& Body = QString(),
                    const QString& Action = QString()) {
  QJsonObject rule = Rule(QLatin1String(Method), QString(), Status, Reason, Body, Action);
  rule.remove(QStringLiteral("path"));
  return rule;
}

bool IsTemporaryUpload(const QString& Path) {
  return Path.startsWith(QLatin1String("/dir/.~forvik-")) && Path.endsWith(QLatin1String(".tmp"));
}

// A file is stored under a temporary name in its folder, then moved onto its name: replacing only
// when asked, and the temporary name removed when the move is refused.
TEST_F(FileSpaceDavScripted, StoresUnderATemporaryNameThenMovesIt) {
  ASSERT_TRUE(Serve({AnyPath("PUT", 201, "Created"),
         AnyPath("PROPFIND", 207, "Multi-Status", Multistatus({DavResponse(QStringLiteral("/dir/t"), false)})),
         AnyPath("PROPPATCH", 207, "Multi-Status", Multistatus({})), AnyPath("DELETE", 204, "No Content"),
         [] {
           QJsonObject once = AnyPath("MOVE", 204, "No Content");
           once["times"] = 1;
           return once;
         }(),
         AnyPath("MOVE", 412, "Precondition Failed")}));
  Space.SetProgressBarScaling(1.0);
  std::int64_t progress = 0;
  Space.SetProgressBar([&progress](int Delta) { progress += Delta; });
  QTemporaryDir local;
  const QString file = local.path() + QStringLiteral("/local.bin");
  PutFile(file, "hello");
  const QString target = QStringLiteral("dav://u:secret@127.0.0.1:8443/dir/real é.txt");
  TEntryMetadata entry{5, {}, {}, 0};
  ASSERT_TRUE(Space.AddLocalFileToFileSpace(file, local.path(), target, QString(), entry, false));
  EXPECT_EQ(progress, 5 + 1);
  EXPECT_THROW(Space.AddLocalFileToFileSpace(file, local.path(), target, QString(), entry, true),
               ELoginCredentialError);

  const QList<QJsonObject> requests = Server->Requests();
  QStringList methods;
  for (const QJsonObject& request : requests) {
    methods << request["method"].toString();
    EXPECT_TRUE(IsTemporaryUpload(request["path"].toString())) << request["path"].toString().toStdString();
  }
  ASSERT_EQ(methods, (QStringList{"PUT", "PROPFIND", "PROPPATCH", "MOVE", "PUT", "PROPFIND", "PROPPATCH", "MOVE",
                                  "DELETE"}));
  EXPECT_EQ(requests[0]["body"].toString(), u"hello");
  const QJsonObject replacing = requests[3]["headers"].toObject();
  EXPECT_EQ(replacing["Destination"].toString(), u"https://127.0.0.1/dir/real%20%C3%A9.txt");
  EXPECT_EQ(replacing["Overwrite"].toString(), u"T") << "rclone takes a MOVE without the header as \"F\"";
  EXPECT_EQ(requests[7]["headers"].toObject()["Overwrite"].toString(), u"F");
  EXPECT_EQ(requests[8]["path"], requests[7]["path"]) << "the refused upload's temporary name is removed";
  EXPECT_NE(requests[0]["path"], requests[4]["path"]);
}

// A connection cut in the middle of a PUT never reaches the real name: the PUT runs once more on a
// fresh connection, then the temporary name is removed (the server answers that it kept nothing
// of it) and the store fails loudly.
TEST_F(FileSpaceDavScripted, ACutUploadLeavesNothingUnderTheRealName) {
  ASSERT_TRUE(Serve({AnyPath("PUT", 201, "Created", QString(), QStringLiteral("drop_request"))}));
  QTemporaryDir local;
  const QString file = local.path() + QStringLiteral("/big.bin");
  PutFile(file, QByteArray(4 << 20, 'u'));
  TEntryMetadata entry{4 << 20, {}, {}, 0};
  EXPECT_THROW(Space.AddLocalFileToFileSpace(file, local.path(), QStringLiteral("dav://127.0.0.1/dir/real.bin"),
                                             QString(), entry, false),
               EDavClientError);
  const QList<QJsonObject> requests = Server->Requests();
  ASSERT_EQ(requests.size(), 3);
  for (const int put : {0, 1}) {
    EXPECT_EQ(requests[put]["method"].toString(), u"PUT");
    EXPECT_TRUE(requests[put]["dropped"].toBool());
    EXPECT_EQ(requests[put]["path"], requests[0]["path"]);
  }
  EXPECT_TRUE(IsTemporaryUpload(requests[0]["path"].toString()));
  EXPECT_EQ(requests[2]["method"].toString(), u"DELETE");
  EXPECT_EQ(requests[2]["path"], requests[0]["path"]);
  EXPECT_FALSE(Memo.Lines.join(u'\n').contains(QStringLiteral("Cannot remove")));
}

// The stop button stops the request under way and every later one until it is handled.
TEST_F(FileSpaceDavScripted, AnInterruptedSpaceSendsNothing) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 207, "Multi-Status", DirListing()), Rule("MKCOL", "/new/", 201, "Created")}));
  Space.InterruptCurrentAction();
  EXPECT_THROW(List(QStringLiteral("dav://127.0.0.1/dir")), EDavClientError);
  EXPECT_FALSE(Space.DeleteFile(QStringLiteral("dav://127.0.0.1/dir/a.txt"), QString()));
  EXPECT_TRUE(Server->Requests().isEmpty());
  Space.InterruptHandled();
  EXPECT_EQ(List(QStringLiteral("dav://127.0.0.1/dir")).size(), 3u);
}

// A folder the server refuses to list is not listable on the fetch thread, never empty, and the
// thread goes on with the others.
TEST_F(FileSpaceDavScripted, RefusedFolderIsNotListableOnAFetchThread) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/t/", 207, "Multi-Status",
              Multistatus({DavResponse(QStringLiteral("/t/"), true), DavResponse(QStringLiteral("/t/no/"), true),
                           DavResponse(QStringLiteral("/t/ok/"), true)})),
         Rule("PROPFIND", "/t/no/", 403, "Forbidden"),
         Rule("PROPFIND", "/t/ok/", 207, "Multi-Status",
              Multistatus({DavResponse(QStringLiteral("/t/ok/"), true),
                           DavResponse(QStringLiteral("/t/ok/f.txt"), false, QStringLiteral("3"))}))}));
  TFetchFilters filters;
  for (TFilterDefinition* filter : {&filters.FGlobalFileFiltersIn, &filters.FGlobalDirectoryFiltersIn}) {
    filter->Filter = QStringLiteral("*");
    CompileFilter(filter->Filter, filter->Lengths);
  }
  TFetchScan scan(filters);
  scan.Start(TFetchSide{QStringLiteral("dav://127.0.0.1/t"), {&Space}}, TFetchSide{});
  scan.WaitFor();
  std::map<QString, const TDiskInfo*> records;
  for (const auto& d : scan.Collected(ptLeft)) records[d->FFullPath] = d.get();
  ASSERT_TRUE(records.count(QStringLiteral("/no")) && records.count(QStringLiteral("/ok")));
  EXPECT_TRUE(records.at(QStringLiteral("/no"))->FNotListable);
  EXPECT_FALSE(records.at(QStringLiteral("/no"))->FFileList);
  ASSERT_TRUE(records.at(QStringLiteral("/ok"))->FFileList);
  EXPECT_EQ(records.at(QStringLiteral("/ok"))->FFileList->Count(), 1);
}

}  // namespace
