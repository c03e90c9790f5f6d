// The WebDAV space against rclone behind the TLS fault proxy, which makes chosen requests stand
// still: a request whose connection stalls once runs again on a fresh connection; one that stalls
// each time fails within its bound, leaving nothing behind. Over a slow link, a transfer that
// keeps moving outlasts the bound and succeeds.

#include "DavTestServers.h"
#include "filespaces/FileSpaceDav.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/ScopedEnv.h"
#include "support/PutFile.h"
#include "support/ThrottledLoopback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include <gtest/gtest.h>

namespace {

const QString Password = QStringLiteral("s3cret");
const QString Root = QStringLiteral("dav://127.0.0.1/tree");
constexpr int StallSeconds = 2;

class TLinesMemo : public TMemo {
 public:
  void AddLine(const QString& Line) override { Lines.append(Line); }
  QStringList Lines;
};

class DavStalls : public testing::Test {
 protected:
  void SetUp() override {
    if (const QString why = TDavTestServer::WhyNoServerCanStart(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(QDir().mkpath(Served.path() + QStringLiteral("/tree/d")));
    Plant(QStringLiteral("d/a.txt"), "first file");
    Plant(QStringLiteral("d/b.txt"), "second file");
    Space.SetUserName(QStringLiteral("u"));
    Space.SetPassword(Password);
    Space.SetMemo(&Memo);
    Space.RemoteManager().StallSeconds = StallSeconds;
    SetWorkTempDirectory(Scratch.path() + u'/');
  }
  void TearDown() override { SetWorkTempDirectory(QString()); }
  // A test asserts it (ASSERT_TRUE), so that the test ends where no server runs.
  [[nodiscard]] bool Start(const QByteArray& Rules) {
    QString why;
    Server = TDavTestServer::StartFaultProxy(Served.path(), Password, Rules, why);
    if (!Server) ADD_FAILURE() << why.toStdString();
    return Server != nullptr;
  }
  void Plant(const QString& Relative, const QByteArray& Contents) {
    PutFile(Served.path() + QStringLiteral("/tree/") + Relative, Contents);
  }
  QByteArray OnServer(const QString& Relative) const {
    QFile file(Served.path() + QStringLiteral("/tree/") + Relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  QStringList Names(const QString& Relative) {
    QStringList names;
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle handle = Space.FileNameFindFirst(Root + u'/' + Relative + QStringLiteral("/*.*"), Root, data, md5, false);
    if (handle == INVALID_FIND_HANDLE) return {QStringLiteral("<not listed>")};
    do
      if (data.cFileName != u"..") names << data.cFileName;
    while (Space.FileNameFindNext(handle, data, md5));
    Space.FileNameFindClose(handle);
    names.sort();
    return names;
  }
  bool Fetch(const QString& Relative, const QString& Target) {
    TEntryMetadata entry;
    QString name = Target, root;
    return Space.GetLocalCopyOfFile(Root + u'/' + Relative, Root, entry, name, root, false);
  }
  bool Store(const QByteArray& Contents, const QString& Relative) {
    const QString local = Local.filePath(QStringLiteral("up-%1").arg(++Count));
    PutFile(local, Contents);
    TEntryMetadata entry{Contents.size(), {}, {}, 0};
    return Space.AddLocalFileToFileSpace(local, Local.path(), Root + u'/' + Relative, Root, entry, false);
  }
  int Retries() const { return int(Memo.Lines.filter(QStringLiteral("Trying again on a fresh connection")).size()); }

  ScopedEnv Ca{"SSL_CERT_FILE", TDavTestCertificates::Get().Cert().toLocal8Bit()};
  QTemporaryDir Served;
  QTemporaryDir Local;
  QTemporaryDir Scratch;
  int Count = 0;
  TLinesMemo Memo;
  TFileSpaceDav Space;
  std::unique_ptr<TDavTestServer> Server;
};

TEST_F(DavStalls, ARequestThatStallsOnceRunsAgainOnAFreshConnection) {
  ASSERT_TRUE(Start(R"([{"method": "PROPFIND", "path": "/tree/d/", "action": "stall", "times": 1},
            {"method": "GET", "path": "/tree/d/a.txt", "action": "stall", "times": 1},
            {"method": "PUT", "action": "stall", "times": 1}])"));
  EXPECT_EQ(Names(QStringLiteral("d")), QStringList({"a.txt", "b.txt"}));
  EXPECT_EQ(Retries(), 1);
  const QString fetched = Local.filePath(QStringLiteral("a.txt"));
  ASSERT_TRUE(Fetch(QStringLiteral("d/a.txt"), fetched));
  QFile file(fetched);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "first file");
  EXPECT_EQ(Retries(), 2);
  ASSERT_TRUE(Store("stored after a stall", QStringLiteral("d/new.txt")));
  EXPECT_EQ(OnServer(QStringLiteral("d/new.txt")), "stored after a stall");
  EXPECT_EQ(Retries(), 3);
  EXPECT_EQ(Names(QStringLiteral("d")), QStringList({"a.txt", "b.txt", "new.txt"})) << "no temporary name is left";
  // Each stall cost its connection: the one the space began with and a fresh one per stall.
  EXPECT_EQ(Space.RemoteManager().ConnectionsMade(), 4);
}

// The proxy stands still on every attempt: the folder is not listed, the download leaves no file,
// each within a bound far below the proxy's minute of silence.
TEST_F(DavStalls, ARequestThatStallsEachTimeFailsWithinItsBound) {
  ASSERT_TRUE(Start(R"([{"method": "PROPFIND", "path": "/tree/d/", "action": "stall"},
            {"method": "GET", "path": "/tree/d/a.txt", "status": 200, "reason": "OK",
             "body": ")" + QByteArray(200000, 'x') + R"(", "action": "stall_body"}])"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(Names(QStringLiteral("d")), EDavClientError);
  const QString fetched = Local.filePath(QStringLiteral("a.txt"));
  EXPECT_THROW(Fetch(QStringLiteral("d/a.txt"), fetched), EDavClientError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
  EXPECT_EQ(Retries(), 2) << "each request ran twice";
  EXPECT_TRUE(QDir(Local.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no part of the download is kept";
}

// MKCOL and MOVE change the server: a stall there fails the request, never sends it twice.
TEST_F(DavStalls, RequestsThatChangeTheServerRunOnce) {
  ASSERT_TRUE(Start(R"([{"method": "MKCOL", "action": "stall"}])"));
  EXPECT_THROW(Space.CreateEmptyDirectory(Root + QStringLiteral("/made"), Root), EDavClientError);
  int mkcols = 0;
  for (const QJsonObject& request : Server->Requests()) mkcols += request["method"].toString() == u"MKCOL";
  EXPECT_EQ(mkcols, 1);
  EXPECT_EQ(Retries(), 0);
}

// Over a loopback held to 1 Mbit/s, a download and an upload of 500 kB each take well over the
// 2 s a request may go without a moved byte, and succeed.
TEST(DavThrottledLink, TransfersSlowerThanTheStallBoundSucceedEachWay) {
  if (const QString why = TDavTestServer::WhyNoServerCanStart(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  const QByteArray contents = QByteArray(500000, 'w') + "end";
  const ScopedEnv ca("SSL_CERT_FILE", TDavTestCertificates::Get().Cert().toLocal8Bit());
  QString why;
  const bool ran = RunOnThrottledLoopback(1'000'000, [&] {
    QTemporaryDir served, local;
    PutFile(served.path() + QStringLiteral("/tree/slow.bin"), contents);
    QString refused;
    const std::unique_ptr<TDavTestServer> server =
        TDavTestServer::StartServing(TDavTestServer::Rclone, served.path(), Password, refused);
    ASSERT_TRUE(server) << refused.toStdString();
    TFileSpaceDav space;
    space.SetUserName(QStringLiteral("u"));
    space.SetPassword(Password);
    space.RemoteManager().StallSeconds = StallSeconds;
    const QString target = local.filePath(QStringLiteral("slow.bin"));
    TEntryMetadata entry{contents.size(), {}, {}, 0};
    QString name = target, root;
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(space.GetLocalCopyOfFile(Root + QStringLiteral("/slow.bin"), Root, entry, name, root, false));
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(StallSeconds));
    QFile fetched(target);
    EXPECT_TRUE(fetched.open(QIODevice::ReadOnly) && fetched.readAll() == contents);

    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(space.AddLocalFileToFileSpace(target, local.path(), Root + QStringLiteral("/up.bin"), Root, entry, false));
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(StallSeconds));
    QFile stored(served.path() + QStringLiteral("/tree/up.bin"));
    EXPECT_TRUE(stored.open(QIODevice::ReadOnly) && stored.readAll() == contents);
  }, why);
  if (!ran) GTEST_SKIP() << why.toStdString();
}

}  // namespace
