// Snapshot catalogue (and SQL script) of the left tree of a generated pair, without and with MD5
// digests: seconds, files per second and the catalogue's size. Each figure is the later of two
// runs (warm page cache).
//
//   snapshot [OUTDIR [NFILES]]
//
// OUTDIR holds (or gets, through bench/trees/mktrees.sh) the pair L, R and manifest.tsv; default:
// a fresh temporary folder. NFILES defaults to 100000. The catalogues go to OUTDIR/snapshots.

#include "BenchEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// The engine without a window; its boxes go nowhere.
class TSnapshotEngine : public TBenchEngine {
 public:
  TSnapshotEngine() {
    OnMessageBox = [](const QString& Text) {
      if (!Text.startsWith(QLatin1String("Generated snapshot in "))) std::printf("  box: %s\n", qPrintable(Text));
      return 1;
    };
  }
};

bool MakePair(const QString& OutDir, long Files) {
  if (QFileInfo::exists(OutDir + QStringLiteral("/L"))) return true;
  const QString script = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/trees/mktrees.sh");
  std::printf("making the pair with %s ...\n", qPrintable(script));
  QProcess process;
  process.start(QStringLiteral("/bin/sh"), {script, OutDir, QString::number(Files)});
  return process.waitForFinished(-1) && process.exitCode() == 0;
}

long CountFiles(const QString& Dir) {
  long files = 0;
  for (const QFileInfo& info : QDir(Dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
    files += info.isDir() && !info.isSymLink() ? CountFiles(info.filePath()) : 1;
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir temporary;
  const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
  const long files = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 100000;
  if (!QDir().mkpath(outDir) || !MakePair(outDir, files)) {
    std::printf("no tree to record\n");
    return 1;
  }
  const QString tree = outDir + QStringLiteral("/L");
  const long count = CountFiles(tree);
  std::printf("snapshot of %s: %ld files\n", qPrintable(tree), count);
  for (const bool md5 : {false, true}) {
    const QString file = outDir + QStringLiteral("/snapshots/L%1.kvb").arg(md5 ? QStringLiteral("-md5") : QString());
    double seconds = 0;
    for (int run = 0; run < 2; ++run) {
      TSnapshotEngine engine;
      const auto start = Clock::now();
      if (!engine.Snapshots.CreateSnapShot(tree, QStringLiteral("bench"), file, md5, true)) {
        std::printf("the snapshot failed\n");
        return 1;
      }
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::printf(
        "  %-16s %7.2f s  %9.0f files/s  catalogue %lld bytes, SQL script %lld bytes\n",
        md5 ? "with MD5" : "without MD5", seconds, double(count) / seconds,
        static_cast<long long>(QFileInfo(file).size()),
        static_cast<long long>(QFileInfo(QString(file).replace(QLatin1String(".kvb"), QLatin1String(".sql"))).size()));
  }
  return 0;
}
