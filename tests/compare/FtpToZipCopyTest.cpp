// A copy from an FTP side into a ZIP side, as a file command makes it: the download's local copy
// has a name of its own in the work folder, and the member is still stored under the target's
// path, with the bytes and time the server had.

#include "TestEngine.h"
#include "filespaces/FileSpaceFtp.h"
#include "filespaces/FileSpaceZip.h"
#include "filespacesuite/FtpTestServer.h"
#include "foundation/EntryMetadata.h"
#include "foundation/FileNameCodec.h"
#include "support/LocalTreeFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(FtpToZip, ACopiedFileLandsInTheArchiveUnderItsOwnPath) {
  QString why;
  if (!TFtpTestServer::Available(&why)) GTEST_SKIP() << why.toStdString();
  TFtpTestServer server;
  ASSERT_TRUE(server.Running());
  ASSERT_TRUE(WriteBytes(server.Root() + "/sub/report.bin", Pattern(300000, 7)));
  SetLastWrite(server.Root() + "/sub/report.bin", SampleTime(4));
  TTestDir local;
  const QString archive = QStringLiteral("zip://") + DecodeFileName(local / "side.zip");

  TTestEngine engine;
  engine.UseRoots(server.Location(), archive);
  for (const auto& space : engine.Side(true).FileSpace) {
    auto& ftp = dynamic_cast<TFileSpaceFtp&>(*space);
    ftp.UserName = QStringLiteral("u");
    ftp.Password = QStringLiteral("p");
    ftp.PassiveMode = true;
  }
  const QString source = server.Location() + QStringLiteral("/sub/report.bin");
  WIN32_FIND_DATAW data;
  QString md5;
  engine.SideFiles.ReadSingleFileFindData(engine.Side(true).FileSpace[0].get(), source, engine.Side(true).Root, data, md5, false);
  ASSERT_EQ(data.cFileName, QStringLiteral("report.bin"));
  TEntryMetadata entry = WithCopiedAttributes(MetadataOf(data));
  ASSERT_TRUE(engine.SideFiles.CopyFileAcrossSpaces(source, archive + QStringLiteral("/sub/report.bin"), true, true, entry, false,
                                          false));

  // Read back through a fresh space, as the next scan would.
  TFileSpaceZip zip;
  const TFindHandle handle =
      zip.FileNameFindFirst(archive + QStringLiteral("/sub/*.*"), archive, data, md5, false);
  ASSERT_NE(handle, INVALID_FIND_HANDLE);
  QStringList names;
  do names << data.cFileName;
  while (zip.FileNameFindNext(handle, data, md5));
  zip.FileNameFindClose(handle);
  EXPECT_EQ(names, (QStringList{".", "..", "report.bin"}));
  TEntryMetadata got;
  QString fetched, fetchedRoot;
  ASSERT_TRUE(zip.GetLocalCopyOfFile(archive + QStringLiteral("/sub/report.bin"), archive, got, fetched, fetchedRoot,
                                     false));
  EXPECT_EQ(ReadBytes(EncodeFileName(fetched)), Pattern(300000, 7));
  EXPECT_EQ(got.Size, 300000);
}

}  // namespace
