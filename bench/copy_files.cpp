// Local copies through CopyFileAcrossSpaces, as a synchronization calls it, beside rsync -a and
// cp -a on the same trees: 10,000 small files (1-8 KB, in 100 folders) and 20 files of 50 MB,
// each copied into an empty tree and then again over the copies. Prints wall times and each
// tool's time as a multiple of Forvik's.
//
//   copy_files [OUTDIR [SMALLFILES [LARGEFILES [LARGEMB]]]]
//
// OUTDIR (default: a fresh temporary folder) gets the sources and the copies, so it decides the
// file system measured. Each time is shown with the flush after it: Forvik's command ends with
// one syncfs, and rsync and cp are followed by `sync -f` on their target for the same
// durability; `sync` runs before every timed run. Ratios are given for the copies alone and with
// their flush. The second rsync run takes --ignore-times, so that it copies again instead of
// skipping equal files.

#include "BenchEngine.h"
#include "foundation/WrittenFileSystems.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <algorithm>
#include <vector>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

// The engine without a window: no boxes, no messages.
class TCopyEngine : public TBenchEngine {
 public:
  TCopyEngine() {
    OnMessageBox = [](const QString& Text) {
      std::printf("  box: %s\n", qPrintable(Text));
      return 2;
    };
    ProcessesMessages = false;
  }

  void UseRoots(const QString& Left, const QString& Right) {
    Side(true).TypedRoot = Left;
    Side(false).TypedRoot = Right;
    ScanStart.UpdateNodeNames();
    ScanStart.CreateFileSpaces(Side(true).Root, true);
    ScanStart.CreateFileSpaces(Side(false).Root, false);
    ScanStart.ClearResults(true);
  }
};

struct TFile {
  QString Relative;
  std::int64_t Size;
};

bool MakeTree(const QString& Root, const std::vector<TFile>& Files) {
  QRandomGenerator random(7);
  for (const TFile& file : Files) {
    const QString path = Root + u'/' + file.Relative;
    if (!QDir().mkpath(path.left(path.lastIndexOf(u'/')))) return false;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    std::vector<quint32> block(std::size_t(1) << 18);
    const std::int64_t blockBytes = std::int64_t(block.size() * sizeof(quint32));
    for (std::int64_t left = file.Size; left > 0; left -= blockBytes) {
      random.fillRange(block.data(), qsizetype(block.size()));
      if (out.write(reinterpret_cast<const char*>(block.data()), std::min(left, blockBytes)) < 0) return false;
    }
  }
  return true;
}

std::vector<TFile> SmallFiles(int Count) {
  std::vector<TFile> files;
  QRandomGenerator random(3);
  for (int i = 0; i < Count; ++i)
    files.push_back({QStringLiteral("d%1/f%2.dat").arg(i % 100).arg(i), 1024 + random.bounded(7 * 1024 + 1)});
  return files;
}

std::vector<TFile> LargeFiles(int Count, std::int64_t Megabytes) {
  std::vector<TFile> files;
  for (int i = 0; i < Count; ++i) files.push_back({QStringLiteral("big%1.bin").arg(i), Megabytes << 20});
  return files;
}

struct TTime {
  double Copy = -1;
  double Sync = 0;  // the flush of the target's file system afterwards
  double Total() const { return Copy < 0 ? -1 : Copy + Sync; }
};

// Program with Args, then `sync -f Target` for the same durability as Forvik's syncfs.
TTime RunTool(const QString& Program, const QStringList& Args, const QString& Target) {
  sync();
  TTime time;
  auto start = Clock::now();
  QProcess process;
  process.start(Program, Args);
  if (!process.waitForFinished(-1) || process.exitCode() != 0) return time;
  time.Copy = Since(start);
  start = Clock::now();
  process.start(QStringLiteral("sync"), {QStringLiteral("-f"), Target});
  process.waitForFinished(-1);
  time.Sync = Since(start);
  return time;
}

// Every file through CopyFileAcrossSpaces, folders made first, then the command's syncfs.
TTime RunForvik(const QString& Source, const QString& Target, const std::vector<TFile>& Files) {
  sync();
  TCopyEngine engine;
  engine.UseRoots(Source, Target);
  const auto start = Clock::now();
  for (const TFile& file : Files) {
    const qsizetype slash = file.Relative.lastIndexOf(u'/');
    if (slash > 0) QDir().mkpath(Target + u'/' + file.Relative.left(slash));
    const QString from = Source + u'/' + file.Relative;
    struct stat st{};
    if (stat(QFile::encodeName(from).constData(), &st) != 0) return {};
    const FILETIME written = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    TEntryMetadata entry{st.st_size, written, written, FILE_ATTRIBUTE_ARCHIVE};
    if (!engine.SideFiles.CopyFileAcrossSpaces(from, Target + u'/' + file.Relative, false, true, entry, false, false)) {
      std::printf("  copy failed: %s\n", qPrintable(file.Relative));
      return {};
    }
  }
  TTime time;
  time.Copy = Since(start);
  const auto syncStart = Clock::now();
  int error = 0;
  if (!SyncWrittenFileSystems(error)) std::printf("  syncfs failed: %d\n", error);
  time.Sync = Since(syncStart);
  return time;
}

double Ratio(double Other, double Forvik) { return Other > 0 && Forvik > 0 ? Other / Forvik : -1; }

void Measure(const char* Title, const QString& Out, const std::vector<TFile>& Files) {
  const QString source = Out + QStringLiteral("/src");
  QDir(source).removeRecursively();
  if (!MakeTree(source, Files)) {
    std::printf("%s: cannot make the source tree\n", Title);
    return;
  }
  const QString rsync = QStandardPaths::findExecutable(QStringLiteral("rsync"));
  std::printf("%s (%zu files)\n", Title, Files.size());
  std::printf("  %-20s %17s %17s %17s %14s %14s\n", "seconds (+ flush)", "forvik", "rsync -a", "cp -a",
              "rsync/forvik", "cp/forvik");
  for (const bool over : {false, true}) {
    const QString forvik = Out + QStringLiteral("/forvik"), viaRsync = Out + QStringLiteral("/rsync"),
                  viaCp = Out + QStringLiteral("/cp");
    if (!over)
      for (const QString& dir : {forvik, viaRsync, viaCp}) QDir(dir).removeRecursively();
    for (const QString& dir : {forvik, viaRsync, viaCp}) QDir().mkpath(dir);
    const TTime f = RunForvik(source, forvik, Files);
    QStringList rsyncArgs{QStringLiteral("-a")};
    if (over) rsyncArgs << QStringLiteral("--ignore-times");
    const TTime r = rsync.isEmpty() ? TTime() : RunTool(rsync, rsyncArgs << source + u'/' << viaRsync + u'/', viaRsync);
    const TTime c = RunTool(QStringLiteral("cp"), {QStringLiteral("-a"), source + QStringLiteral("/."), viaCp}, viaCp);
    // Ratios of the copies alone, then of the copies with their flush.
    std::printf("  %-20s %8.3f (+%6.3f) %8.3f (+%6.3f) %8.3f (+%6.3f) %6.2f %6.2f %6.2f %6.2f\n",
                over ? "over the copies" : "into an empty tree", f.Copy, f.Sync, r.Copy, r.Sync, c.Copy, c.Sync,
                Ratio(r.Copy, f.Copy), Ratio(r.Total(), f.Total()), Ratio(c.Copy, f.Copy), Ratio(c.Total(), f.Total()));
  }
  for (const char* dir : {"/src", "/forvik", "/rsync", "/cp"}) QDir(Out + QLatin1String(dir)).removeRecursively();
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir temporary;
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
  const int small = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int large = argc > 3 ? std::atoi(argv[3]) : 20;
  const int megabytes = argc > 4 ? std::atoi(argv[4]) : 50;
  if (!QDir().mkpath(out)) {
    std::printf("cannot make %s\n", qPrintable(out));
    return 1;
  }
  std::printf("copies in %s\n", qPrintable(out));
  if (small > 0) Measure("small files, 1-8 KB", out, SmallFiles(small));
  if (large > 0) Measure("large files", out, LargeFiles(large, megabytes));
  return 0;
}
