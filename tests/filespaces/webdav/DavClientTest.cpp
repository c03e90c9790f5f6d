// The WebDAV client's requests as they leave and its handling of replies, against the scripted
// HTTPS server.

#include "DavReplies.h"
#include "DavTestServers.h"
#include "filespaces/webdav/DavClient.h"
#include "filespaces/webdav/DavDates.h"
#include "foundation/ScopedEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <ctime>

#include <gtest/gtest.h>

namespace {

// Drives one client against a server scripted per test. A test calls Serve with its rules, then
// the client directly or through ListDir, and checks the resources, the headers collected in Sent,
// the status texts in Transcript, or the requests the server recorded.
class DavClient : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so machines without a server report a skip
    // and not a failure.
    if (const QString why = TDavTestServer::WhyNoServerCanStart(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    Client.HrefResMan().SetHost(QStringLiteral("127.0.0.1"));
    Client.Authentication().User = QStringLiteral("u");
    Client.Authentication().Pwd = QStringLiteral("p");
    Client.OnHeaderOut = [this](const QByteArray& Headers) { Sent.append(Headers); };
    Client.OnStatus = [this](TEventStatus, const QString& Text) { Transcript.append(Text); };
  }
  // A test asserts it (ASSERT_TRUE), so that the test ends where no server runs.
  [[nodiscard]] bool Serve(const QJsonArray& Rules, bool Tls13Only = false, bool Expired = false) {
    // The new server replaces the one held in Server. When it cannot start, the reason is recorded
    // as a failure here, and the false result lets the caller stop.
    QString why;
    Server = TDavTestServer::StartScripted(ServerScript(Rules, Tls13Only), why, Expired);
    if (!Server) ADD_FAILURE() << why.toStdString();
    return Server != nullptr;
  }
  void ListDir(const QString& Path) {
    Client.HrefResMan().SetPath(Path);
    // The reply is parsed only when the request reports success; exceptions from either step pass
    // through to the test.
    if (Client.LoadResourceList()) Client.ParseWbdavResponse();
  }
  QByteArray LastHeaders() const { return Sent.isEmpty() ? QByteArray() : Sent.last(); }

  // Declared before Client, so it is constructed first and destroyed last: the test certificate is
  // in place for the client's whole life.
  ScopedEnv Ca{"SSL_CERT_FILE", TDavTestCertificates::Get().Cert().toLocal8Bit()};
  std::unique_ptr<TDavTestServer> Server;
  TIEDWebDav Client;
  QList<QByteArray> Sent;
  QStringList Transcript;
};

TEST_F(DavClient, PropfindListsTheFolderThenItsMembersInReplyOrder) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 207, "Multi-Status", DirListing())}));
  ListDir(QStringLiteral("/dir/"));
  // The folder itself counts as a resource, shown as "..", so its two members are at 1 and 2.
  // Other tests rely on a.txt being at index 1.
  ASSERT_EQ(Client.ResourcesCount(), 3);
  EXPECT_EQ(Client.Resources(0)->DisplayName(), u"..");
  EXPECT_EQ(Client.Resources(1)->DisplayName(), u"a.txt");
  EXPECT_EQ(Client.Resources(1)->rspContentLength, 12);
  EXPECT_EQ(Client.Resources(2)->DisplayName(), u"sub");
  EXPECT_EQ(Client.Resources(2)->rspIsCollection, 1);
  EXPECT_EQ(Client.Resources(1)->StatusCode, 200);
  EXPECT_EQ(Transcript, (QStringList{"Cmd: PROPFIND Data: /dir/", ""}));

  // The request as it left: verb, depth, the raw Range header, Basic credentials at once, and
  // neither a form content type nor "Expect".
  const QByteArray headers = LastHeaders();
  EXPECT_TRUE(headers.startsWith("PROPFIND /dir/ HTTP/1.1\r\n")) << headers.constData();
  EXPECT_TRUE(headers.contains("\r\nDepth: 1\r\n"));
  EXPECT_TRUE(headers.contains("\r\nRange: Rows=1-1\r\n"));
  // "dTpw" is the Base64 form of "u:p", the user and password set in SetUp.
  EXPECT_TRUE(headers.contains("\r\nAuthorization: Basic dTpw\r\n"));
  EXPECT_FALSE(headers.contains("Content-Type"));
  EXPECT_FALSE(headers.contains("Expect"));
  const QList<QJsonObject> requests = Server->Requests();
  // A single request shows that the credentials went out at once, without a refused first try.
  ASSERT_EQ(requests.size(), 1);
  const QString body = requests[0]["body"].toString();
  // 39 + 27 + 12 + 13 characters for the four lines and 2 for each of the three line breaks
  // between them make 97; no break follows the last line.
  EXPECT_EQ(body.size(), 97);
  EXPECT_EQ(body, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<D:propfind xmlns:D=\"DAV:\">\r\n"
                                 "<D:allprop/>\r\n</D:propfind>"));
}

// The listing itself is the same as in the passing test; only the code 200 in place of 207 makes
// it unacceptable. Unlike an HTTP error, this gives false and a call of OnError, not an exception.
TEST_F(DavClient, ReplyWithTheWrongCodeGivesFalseAndNoResources) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 200, "OK", DirListing())}));
  Client.HrefResMan().SetPath(QStringLiteral("/dir/"));
  int reported = 0;
  Client.OnError = [&reported](int Code, const QString& Text) {
    reported = Code;
    EXPECT_EQ(Text, u"Unknown error");
  };
  EXPECT_FALSE(Client.LoadResourceList());
  EXPECT_EQ(Client.ResourcesCount(), 0);
  EXPECT_EQ(reported, 200);
}

TEST_F(DavClient, HttpErrorsRaiseWithTheStatusLine) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 207, "Multi-Status", DirListing())}));
  // No rule covers this path, so the server answers 404. The client raises the same exception type
  // for it as for a refused password, and only the message tells them apart.
  Client.HrefResMan().SetPath(QStringLiteral("/missing/"));
  try {
    Client.LoadResourceList();
    FAIL() << "no exception";
  } catch (const ELoginCredentialError& e) {
    EXPECT_EQ(e.Message, u"HTTP/1.1 404 Not Found");
  }
  Client.Authentication().Pwd = QStringLiteral("wrong");
  // Back to the path that has a rule, so that the password alone can cause the failure.
  Client.HrefResMan().SetPath(QStringLiteral("/dir/"));
  try {
    Client.LoadResourceList();
    FAIL() << "no exception";
  } catch (const ELoginCredentialError& e) {
    EXPECT_EQ(e.Message, u"HTTP/1.1 401 Unauthorized");
    // The message may be shown or logged, so the password must not be part of it.
    EXPECT_FALSE(e.Message.contains(u"wrong"));
  }
}

TEST_F(DavClient, MoveAndCopyHeaders) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 207, "Multi-Status", DirListing()), Rule("MOVE", "/dir/a.txt", 201, "Created"),
         Rule("COPY", "/dir/a.txt", 201, "Created")}));
  ListDir(QStringLiteral("/dir/"));
  // Selects a.txt, as index 0 is the folder's own entry. Move and Copy take their source from this
  // selection.
  Client.SetSelectedIndex(1);
  // Move names Overwrite only to forbid it, while Copy sends T or F either way. Absent is text
  // that must not occur in the headers, or null when there is nothing to rule out.
  const struct {
    bool Move;
    bool Overwrite;
    const char* Expected;
    const char* Absent;
  } cases[] = {
      {true, true, "MOVE /dir/a.txt HTTP/1.1\r\n", "Overwrite"},
      {true, false, "\r\nOverwrite: F\r\n", nullptr},
      {false, true, "\r\nOverwrite: T\r\n", nullptr},
      {false, false, "\r\nOverwrite: F\r\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    const QString target = QStringLiteral("dav://127.0.0.1/a/b c.txt");
    EXPECT_TRUE(c.Move ? Client.Move(target, c.Overwrite) : Client.Copy(target, c.Overwrite));
    const QByteArray headers = LastHeaders();
    EXPECT_TRUE(headers.contains(c.Expected)) << headers.constData();
    if (c.Absent) {
      EXPECT_FALSE(headers.contains(c.Absent));
    }
    EXPECT_TRUE(headers.contains("\r\nDepth: infinity\r\n"));
    // The dav scheme of the target becomes https, and the space in "b c.txt" is escaped as %20.
    EXPECT_TRUE(headers.contains("\r\nDestination: https://127.0.0.1/a/b%20c.txt\r\n"));
  }
}

// One upload makes three requests: the PUT, a PROPFIND that asks for the time the server gave the
// file, and a PROPPATCH that stores that time together with the local file's own.
TEST_F(DavClient, UploadPutsUnderThePathThenPatchesTheTimes) {
  const QString modified = QStringLiteral("Thu, 02 Jan 2020 03:04:05 GMT");
  ASSERT_TRUE(Serve({Rule("PUT", "/dir/x.txt", 204, "No Content"),
         Rule("PROPFIND", "/dir/x.txt", 207, "Multi-Status",
              Multistatus({DavResponse(QStringLiteral("/dir/x.txt"), false, QStringLiteral("5"), modified)})),
         Rule("PROPPATCH", "/dir/x.txt", 207, "Multi-Status", Multistatus({}))}));
  QTemporaryDir local;
  const QString file = local.path() + QStringLiteral("/x.txt");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("hello");
  // QFile buffers its writes; closing puts the bytes on disk before Upload reads the file.
  out.close();
  // No slash at the end here: the client has to put one between the folder and the file name to
  // reach /dir/x.txt.
  Client.HrefResMan().SetPath(QStringLiteral("/dir"));
  EXPECT_TRUE(Client.Upload(file, true));
  const QList<QJsonObject> requests = Server->Requests();
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests[0]["method"].toString(), u"PUT");
  EXPECT_EQ(requests[0]["body"].toString(), u"hello");
  EXPECT_EQ(requests[1]["method"].toString(), u"PROPFIND");
  EXPECT_EQ(requests[2]["method"].toString(), u"PROPPATCH");
  const QString patch = requests[2]["body"].toString();
  EXPECT_TRUE(patch.contains(QStringLiteral("xmlns:srtns=\"urn:x-forvik:webdav-times\"")));
  // The server's time from the scripted PROPFIND reply, rewritten from its HTTP date form; the
  // next check is for the local file's time, in UTC as well.
  EXPECT_TRUE(patch.contains(QStringLiteral("<D:srt_proptimestamp>2020-01-02T03:04:05Z</D:srt_proptimestamp>")));
  EXPECT_TRUE(patch.contains(QStringLiteral("<D:srt_modifiedtime>") +
                             QFileInfo(file).lastModified().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))));
  EXPECT_EQ(Transcript.first(), u"Cmd: PUT Data: /dir/x.txt");
}

// The same 204 reply counts as a failure for Delete, which acts on the selection, and as success
// for DeleteByName.
TEST_F(DavClient, DeleteOfTheManagerAcceptsOnly200) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 207, "Multi-Status", DirListing()), Rule("DELETE", "/dir/a.txt", 204, "No Content")}));
  ListDir(QStringLiteral("/dir/"));
  Client.SetSelectedIndex(1);
  EXPECT_FALSE(Client.Delete());
  EXPECT_TRUE(Client.DeleteByName(QStringLiteral("/dir/a.txt")));
}

// Replies that no real server gives.
TEST_F(DavClient, MalformedReplies) {
  const QString otherHost = Multistatus({DavResponse(QStringLiteral("/dir/"), true),
                                         DavResponse(QStringLiteral("https://elsewhere.example/dir/x"), false)});
  // Each path has one kind of bad reply: XML that breaks off, a document without a multistatus, an
  // entry on another host, a date no calendar has, and a status line without a number.
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/broken/", 207, "Multi-Status", QStringLiteral("<D:multistatus><D:response><D:href>/broken/")),
         Rule("PROPFIND", "/none/", 207, "Multi-Status", QStringLiteral("<html>nothing</html>")),
         Rule("PROPFIND", "/other/", 207, "Multi-Status", otherHost),
         Rule("PROPFIND", "/date/", 207, "Multi-Status",
              Multistatus({DavResponse(QStringLiteral("/date/"), true, QString(), QStringLiteral("Thu, 31 Feb 2020 03:04:05 GMT"))})),
         Rule("PROPFIND", "/status/", 207, "Multi-Status",
              Multistatus({DavResponse(QStringLiteral("/status/"), true, QString(), QString(), QStringLiteral("HTTP/1.1 OK"))}))}));
  EXPECT_THROW(ListDir(QStringLiteral("/broken/")), EDavClientError) << "a listing cut short is no listing";
  ListDir(QStringLiteral("/none/"));
  // Complete markup that holds no responses is an empty listing, not an error.
  EXPECT_EQ(Client.ResourcesCount(), 0);
  ListDir(QStringLiteral("/other/"));
  ASSERT_EQ(Client.ResourcesCount(), 2);
  // An entry on another host stays in the list as a link and shows its full address, since no name
  // relative to this folder fits it.
  EXPECT_TRUE(Client.Resources(1)->IsLink());
  EXPECT_EQ(Client.Resources(1)->DisplayName(), u"https://elsewhere.example/dir/x");
  EXPECT_THROW(ListDir(QStringLiteral("/date/")), EConvertError);
  EXPECT_THROW(ListDir(QStringLiteral("/status/")), EConvertError);
}

// Three listings in a row must reuse the first connection; a count of 3 would mean a new TLS
// handshake for each request.
TEST_F(DavClient, OneConnectionServesEveryRequest) {
  ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 207, "Multi-Status", DirListing())}));
  for (int i = 0; i < 3; ++i) ListDir(QStringLiteral("/dir/"));
  EXPECT_EQ(Client.ConnectionsMade(), 1);
}

// Transfers the server breaks off, stalls or refuses at the TLS level raise the client's exception.
TEST_F(DavClient, BrokenTransfersRaise) {
  ASSERT_TRUE(Serve({Rule("GET", "/dir/big.bin", 200, "OK", QString(1000, u'x'), "drop_body"),
         Rule("PROPFIND", "/dropped/", 207, "Multi-Status", DirListing(), "drop"),
         Rule("PROPFIND", "/stalled/", 207, "Multi-Status", DirListing(), "stall"),
         Rule("PUT", "/dir/up.bin", 201, "Created", QString(), "drop_request")}));
  // Keeps the stalled case short: the client gives up after this time without progress.
  Client.StallSeconds = 2;
  QTemporaryDir local;
  // A body that ends early must raise, or a part of the file would pass for a finished download.
  EXPECT_THROW(Client.DownloadByName(QStringLiteral("/dir/big.bin"), local.path() + QStringLiteral("/big.bin"), false),
               EDavClientError);
  EXPECT_THROW(ListDir(QStringLiteral("/dropped/")), EDavClientError);
  EXPECT_THROW(ListDir(QStringLiteral("/stalled/")), EDavClientError);
  const QString file = local.path() + QStringLiteral("/up.bin");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // 4 << 20 is 4,194,304 bytes, a body of 4 MiB for the request the server drops.
  out.write(QByteArray(4 << 20, 'u'));
  out.close();
  Client.HrefResMan().SetPath(QStringLiteral("/dir/"));
  EXPECT_THROW(Client.Upload(file, true), EDavClientError);
}

TEST_F(DavClient, TlsFailuresRaise) {
  // The first two cases trust the very certificate the server shows, so only the protocol version
  // or the expiry can be at fault. The last uses the system's bundle, which does not hold the test
  // certificate.
  const struct {
    const char* Name;
    bool Tls13Only;
    bool Expired;
    QByteArray Bundle;
  } cases[] = {
      {"server offers only TLS 1.3", true, false, TDavTestCertificates::Get().Cert().toLocal8Bit()},
      {"expired certificate", false, true, TDavTestCertificates::Get().ExpiredCert().toLocal8Bit()},
      {"untrusted certificate", false, false, "/etc/ssl/certs/ca-certificates.crt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(Serve({Rule("PROPFIND", "/dir/", 207, "Multi-Status", DirListing())}, c.Tls13Only, c.Expired));
    // Overrides the fixture's bundle for this pass and must come before the client below is made.
    // That client is new in each pass, so no connection or setting carries over from the case
    // before.
    ScopedEnv bundle("SSL_CERT_FILE", c.Bundle);
    TIEDWebDav client;
    client.HrefResMan().SetHost(QStringLiteral("127.0.0.1"));
    client.HrefResMan().SetPath(QStringLiteral("/dir/"));
    try {
      client.LoadResourceList();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const EDavClientError& e) {
      EXPECT_FALSE(e.Message.isEmpty());
    }
    // Stops this server before the next pass. The assignment in Serve would otherwise start the
    // new one while the old one still runs.
    Server.reset();
  }
}

}  // namespace
