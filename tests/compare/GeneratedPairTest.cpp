// A generated pair of 100,000 files per side (bench/trees/mktrees.sh) classified exactly as its
// manifest says, by time stamp and size and by content, single-threaded and multithreaded.

#include "TestEngine.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <map>

#include <gtest/gtest.h>

namespace {

struct TExpected {
  QString ByTimeAndSize;
  QString ByContent;
};

class GeneratedPair : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) return;
    // 200,000 files take minutes to delete on a disk mounted with discard while other work runs:
    // the pair goes into memory where there is room for it.
    const QStorageInfo memory(QStringLiteral("/dev/shm"));
    const bool inMemory = memory.isValid() && memory.bytesAvailable() > 4LL << 30;
    Dir = inMemory ? new QTemporaryDir(QStringLiteral("/dev/shm/forvik-pair-XXXXXX")) : new QTemporaryDir;
    const QString script = QStringLiteral(FORVIK_SOURCE_DIR "/bench/trees/mktrees.sh");
    if (const int status = RunAndWait(QStringLiteral("/bin/sh"), {script, Dir->path(), QStringLiteral("100000")})) {
      Failure = QStringLiteral("mktrees.sh failed with status %1").arg(status);
      return;
    }
    const QStringList lines = QString::fromUtf8(ReadFileBytes(Dir->filePath(QStringLiteral("manifest.tsv")))).split(u'\n');
    for (const QString& line : lines) {
      if (line.isEmpty() || line.startsWith(u'#')) continue;
      const QStringList columns = line.split(u'\t');
      if (columns.size() == 3) Manifest[columns[0]] = {columns[1], columns[2]};
    }
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
    Manifest.clear();
  }
  void SetUp() override {
    if (!Dir) GTEST_SKIP() << "python3 is not on PATH: the generated pair cannot be made";
    ASSERT_TRUE(Failure.isEmpty()) << Failure.toStdString();
    ASSERT_EQ(Manifest.size(), 100'000u);
  }

  // Every name of the result with its status text.
  std::map<QString, QString> Scan(TCompareSet Mode, bool MultiThreaded = false) {
    E.Side(true).TypedRoot = Dir->filePath(QStringLiteral("L"));
    E.Side(false).TypedRoot = Dir->filePath(QStringLiteral("R"));
    E.ScanStart.UpdateNodeNames();
    E.Options.gCompareMode = Mode;
    E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = MultiThreaded;
    E.ScanStart.ButtonStartScanClick();
    TCompareRows rows;
    TTreeNode* root = E.Result.TreeView1.Items.GetFirstNode();
    E.Classifier.CompareFilesInDirectory(QString(), root, false, &rows);
    E.Scan.CollectDescendantCompareData(root, rows);
    std::map<QString, QString> result;
    for (const std::unique_ptr<CompareData>& row : rows) result[row->Name] = CompareStatusText(row->ImageIndex);
    return result;
  }

  // The paths whose status differs from the manifest's, at most a few.
  static QStringList Mismatches(const std::map<QString, QString>& Got, bool ByContent) {
    QStringList wrong;
    for (const auto& [path, expected] : Manifest) {
      const auto found = Got.find(path);
      const QString want = ByContent ? expected.ByContent : expected.ByTimeAndSize;
      if (found == Got.end() || found->second != want)
        wrong << path + QStringLiteral(": ") + (found == Got.end() ? QStringLiteral("missing") : found->second) +
                     QStringLiteral(", expected ") + want;
    }
    if (Got.size() != Manifest.size()) wrong << QStringLiteral("%1 names, expected %2").arg(Got.size()).arg(Manifest.size());
    return wrong.mid(0, 10);
  }

  static inline QTemporaryDir* Dir = nullptr;
  static inline QString Failure;
  static inline std::map<QString, TExpected> Manifest;
  TTestEngine E;
};

}  // namespace

// One test: making the pair takes most of the time, and each test runs in a process of its own.
TEST_F(GeneratedPair, ClassifiedAsTheManifestSays) {
  EXPECT_EQ(Mismatches(Scan(coTimeStamp | coSize), false), QStringList()) << "by time stamp and size";
  EXPECT_EQ(Mismatches(Scan(coTimeStamp | coSize, true), false), QStringList()) << "multithreaded";
  EXPECT_EQ(Mismatches(Scan(coContent), true), QStringList()) << "by content";
  EXPECT_EQ(Mismatches(Scan(coContent | coSize), true), QStringList()) << "by size and content";
}
