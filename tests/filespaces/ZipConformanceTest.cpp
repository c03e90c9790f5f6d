// The ZIP space in the file-space conformance suite, on archives the test writes with libzip.

#include "ZipFixture.h"
#include "filespaces/FileSpaceZip.h"
#include "filespacesuite/FileSpaceConformance.h"
#include "foundation/FileNameCodec.h"

namespace {

class ZipHarness : public FileSpaceHarness {
 public:
  ZipHarness() { SetWorkTempDirectory(Work.Location() + u'/'); }
  ~ZipHarness() override { SetWorkTempDirectory(QString()); }

  std::unique_ptr<TFileSpace> NewSpace() override { return std::make_unique<TFileSpaceZip>(); }
  QString Root() const override { return QStringLiteral("zip://") + DecodeFileName(Archive()); }
  // Members as a tool on Linux writes them: a UNIX host and mode.
  void PutFile(const QString& RelativePath, const QByteArray& Contents, const FILETIME& LastWrite) override {
    ASSERT_TRUE(AddToTestZip(Archive(), {{EncodeFileName(RelativePath), Contents, 3, 0100644u << 16, LastWrite}}));
  }
  void PutDir(const QString& RelativePath) override {
    ASSERT_TRUE(AddToTestZip(Archive(), {{EncodeFileName(RelativePath) + '/', {}, 3, 040755u << 16}}));
  }
  // A member whose local header names it otherwise than the central directory does.
  bool PutUnreadableEntry(const QString& RelativeFolder) override {
    const QByteArray name = EncodeFileName(RelativeFolder) + "/unreadable";
    if (!AddToTestZip(Archive(), {{name, "data"}})) return false;
    QByteArray bytes = ReadBytes(Archive());
    const qsizetype local = bytes.indexOf(name);  // local headers come before the central directory
    if (local < 0) return false;
    bytes[local + name.size() - 1] = 'X';
    return WriteBytes(Archive(), bytes);
  }

 private:
  QByteArray Archive() const { return Files / "side.zip"; }

  TTestDir Files;
  TTestDir Work;
};

}  // namespace

FORVIK_FILE_SPACE_SUITE(Zip, std::make_unique<ZipHarness>());
