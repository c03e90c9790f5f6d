// The FTP space in the file-space conformance suite, against pyftpdlib on 127.0.0.1 listing in the
// UNIX and in the MS-DOS style.

#include "filespaces/FileSpaceFtp.h"
#include "filespacesuite/FileSpaceConformance.h"
#include "filespacesuite/FtpTestServer.h"
#include "foundation/FileNameCodec.h"

namespace {

// Connects the shared suite to a running FTP server. Test data is written straight into the
// server's folder on disk, while the space under test sees it through the protocol.
class FtpHarness : public FileSpaceHarness {
 public:
  explicit FtpHarness(bool MsDosListing) {
    QString why;
    if (!TFtpTestServer::Available(&why)) {
      // GTEST_SKIP returns an expression, which a constructor may not do, so it sits in a lambda.
      // Server stays null afterwards.
      [&why] { GTEST_SKIP() << why.toStdString(); }();
      return;
    }
    Server = std::make_unique<TFtpTestServer>(TFtpTestServerOptions{.MsDosListing = MsDosListing});
    EXPECT_TRUE(Server->Running()) << "pyftpdlib did not start";
    SetWorkTempDirectory(Work.Location() + u'/');
  }
  ~FtpHarness() override { SetWorkTempDirectory(QString()); }

  std::unique_ptr<TFileSpace> NewSpace() override { return TFtpTestServer::NewSpace(); }
  // After a skip there is no server to ask, so a fixed local address stands in and no null pointer
  // is used.
  QString Root() const override { return Server ? Server->Location() : QStringLiteral("ftp://127.0.0.1:1"); }
  void PutFile(const QString& RelativePath, const QByteArray& Contents, const FILETIME& LastWrite) override {
    // A failed write ends the function before the time is set on a missing file.
    const QByteArray path = OnServer(RelativePath);
    ASSERT_TRUE(WriteBytes(path, Contents));
    SetLastWrite(path, LastWrite);
  }
  void PutDir(const QString& RelativePath) override { MakeDirs(OnServer(RelativePath)); }
  // The server lists it as a line that is no listing line.
  bool PutUnreadableEntry(const QString& RelativeFolder) override {
    PutFile(RelativeFolder + QStringLiteral("/unreadable-entry"), "x", SampleTime());
    return true;
  }

 private:
  QByteArray OnServer(const QString& RelativePath) const {
    return (Server ? Server->Root() : Work.Path()) + '/' + EncodeFileName(RelativePath);
  }

  // Declared before Server and so destroyed after it.
  TTestDir Work;
  std::unique_ptr<TFtpTestServer> Server;
};

}  // namespace

// Both listing styles must pass the same suite.
FORVIK_FILE_SPACE_SUITE(FtpUnix, std::make_unique<FtpHarness>(false));
FORVIK_FILE_SPACE_SUITE(FtpMsDos, std::make_unique<FtpHarness>(true));
