// The WebDAV space in the file-space conformance suite, against rclone serve webdav and apache2
// with mod_dav, both over HTTPS with Basic authentication.

#include "DavTestServers.h"
#include "filespaces/FileSpaceDav.h"
#include "filespacesuite/FileSpaceConformance.h"
#include "foundation/FileNameCodec.h"
#include "foundation/ScopedEnv.h"

#include <QDir>
#include <algorithm>

namespace {

const QString Password = QStringLiteral("pw+é");

class DavHarness : public FileSpaceHarness {
 public:
  explicit DavHarness(TDavTestServer::TKind Kind) : Kind(Kind) {
    SetWorkTempDirectory(Work.Location() + u'/');
    QDir().mkpath(Served.path() + QStringLiteral("/tree"));
    QString why;
    Server = TDavTestServer::StartServing(Kind, Served.path(), Password, why);
    if (!Server) [&why] { GTEST_SKIP() << why.toStdString(); }();
  }
  std::unique_ptr<TFileSpace> NewSpace() override {
    auto space = std::make_unique<TFileSpaceDav>();
    space->SetUserName(QStringLiteral("u"));
    space->SetPassword(Password);
    return space;
  }
  QString Root() const override { return QStringLiteral("dav://127.0.0.1/tree"); }
  void PutFile(const QString& RelativePath, const QByteArray& Contents, const FILETIME& LastWrite) override {
    const QByteArray path = OnDisk(RelativePath);
    ASSERT_TRUE(WriteBytes(path, Contents));
    SetLastWrite(path, LastWrite);
    if (Server) Server->GiveFolderToServer();
  }
  // rclone (1.60) serves a name read from its disk with each control character turned into its
  // Unicode picture ("\t" as U+2409), whatever its encoding options say.
  bool HoldsName(const QString& Name) const override {
    return Kind != TDavTestServer::Rclone ||
           std::none_of(Name.begin(), Name.end(), [](QChar c) { return c.unicode() < 0x20; });
  }
  void PutDir(const QString& RelativePath) override {
    MakeDirs(OnDisk(RelativePath));
    if (Server) Server->GiveFolderToServer();
  }
  // The fault proxy, in front of rclone over the same folder, takes the server's place and gives
  // the entry a date that no calendar has in every listing.
  bool PutUnreadableEntry(const QString& RelativeFolder) override {
    PutFile(RelativeFolder + QStringLiteral("/unreadable-entry"), "x", SampleTime());
    Server.reset();
    QString why;
    Server = TDavTestServer::StartFaultProxy(Served.path(), Password, "[]", why);
    EXPECT_TRUE(Server) << why.toStdString();
    return Server != nullptr;
  }

 private:
  QByteArray OnDisk(const QString& RelativePath) const {
    return QFile::encodeName(Served.path()) + "/tree/" + EncodeFileName(RelativePath);
  }

  const TDavTestServer::TKind Kind;
  ScopedEnv Ca{"SSL_CERT_FILE", TDavTestCertificates::Get().Cert().toLocal8Bit()};
  TTestDir Work;
  QTemporaryDir Served;
  std::unique_ptr<TDavTestServer> Server;
};

}  // namespace

FORVIK_FILE_SPACE_SUITE(DavRclone, std::make_unique<DavHarness>(TDavTestServer::Rclone));
FORVIK_FILE_SPACE_SUITE(DavApache, std::make_unique<DavHarness>(TDavTestServer::Apache));
