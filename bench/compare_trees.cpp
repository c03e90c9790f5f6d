// Single-threaded comparison of two trees, by time stamp and size and by content, against the
// expected statuses of a generated pair, and the multithreaded one by time stamp and size; then
// the same engine over in-memory trees of a million files per side, with time and peak memory;
// the tree build from a million collected entries, with time and peak memory; and rsync and diff
// on the disk pair for scale. Every disk figure is the later of two runs (warm page cache).
//
//   compare_trees [OUTDIR [NFILES [MEMFILES [BUILDENTRIES]]]]
//
// The names' order follows the locale; FORVIK_BENCH_LOCALE (say en_US) sets one whatever the
// system offers, to time the locale's collation instead of the C locale's plain order.
// OUTDIR holds (or gets, through bench/trees/mktrees.sh) the pair L, R and manifest.tsv;
// default: a fresh temporary folder. NFILES defaults to 100000, MEMFILES and BUILDENTRIES to
// 1000000.

#include "BenchEngine.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/NodePaths.h"
#include "support/FileSpaceMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

// A /proc/self/status value in MiB ("VmRSS", "VmHWM").
double StatusMiB(const char* Key) {
  // Read in one go, since files under /proc report a size of 0. A file that can't be opened, or a
  // key that isn't found, gives -1.
  QFile file(QStringLiteral("/proc/self/status"));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  // The key is matched as a line's start, with or without its colon. For "VmRSS:" the line "VmRSS:
  // 204800 kB" is cut after the key and one more character, trimmed, and split at the blank:
  // 204800 KiB / 1024 = 200 MiB.
  for (const QByteArray& line : file.readAll().split('\n'))
    if (line.startsWith(Key)) return line.mid(qsizetype(qstrlen(Key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024;
  return -1;
}

// What one scan yields. Statuses stays empty unless the rows were asked for; Directories is the
// number of nodes in the result tree.
struct TScanResult {
  double Seconds = 0;
  std::map<QString, int> Statuses;  // every name
  std::size_t Directories = 0;
};

// Runs one scan by the start button's own handler and reads the result tree as soon as that
// returns. The options, roots and compare mode have to be in place before the click. Repeated
// calls on one engine are fine: DiskPair makes its warm-up and its timed scan that way.
TScanResult Scan(TBenchEngine& Engine, const QString& Left, const QString& Right, TCompareSet Mode, bool Rows,
                 bool MultiThreaded = false) {
  Engine.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = MultiThreaded;
  Engine.Side(true).TypedRoot = Left;
  Engine.Side(false).TypedRoot = Right;
  Engine.ScanStart.UpdateNodeNames();
  Engine.Options.gCompareMode = Mode;
  TScanResult result;
  const auto start = Clock::now();
  Engine.ScanStart.ButtonStartScanClick();
  // Taken before the rows are gathered, so that reading out the statuses doesn't count as scan
  // time.
  result.Seconds = Since(start);
  result.Directories = std::size_t(Engine.Result.TreeView1.Items.Count());
  if (Rows) {
    TCompareRows rows;
    TTreeNode* root = Engine.Result.TreeView1.Items.GetFirstNode();
    // The root's own files go into the list first, then those of the nodes below it, so that one
    // list covers the whole tree.
    Engine.Classifier.CompareFilesInDirectory(QString(), root, false, &rows);
    Engine.Scan.CollectDescendantCompareData(root, rows);
    // Name is the key that Mismatches looks up by the manifest's path, so both must spell a path
    // the same way. ImageIndex is the status number that CompareStatusText turns into text.
    for (const std::unique_ptr<CompareData>& row : rows) result.Statuses[row->Name] = row->ImageIndex;
  }
  return result;
}

// Maps each path to two expected statuses: first the one by time stamp and size, then the one by
// content. A file that can't be opened gives an empty map.
std::map<QString, std::pair<QString, QString>> ReadManifest(const QString& Path) {
  std::map<QString, std::pair<QString, QString>> manifest;
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return manifest;
  for (const QByteArray& bytes : file.readAll().split('\n')) {
    const QString line = QString::fromUtf8(bytes);
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const QStringList columns = line.split(u'\t');
    // Lines without exactly three columns are passed over; if a path comes twice, the later line
    // holds.
    if (columns.size() == 3) manifest[columns[0]] = {columns[1], columns[2]};
  }
  return manifest;
}

// Returns 0 only if the scan found exactly the manifest's names, each with its expected status.
int Mismatches(const TScanResult& Result, const std::map<QString, std::pair<QString, QString>>& Manifest,
               bool ByContent) {
  // The loop below walks the manifest alone and can't see names that only the scan has, so the
  // difference in size is counted first: 103 scanned names against 100 expected start at 3. Taking
  // the smaller from the larger keeps the unsigned subtraction from wrapping.
  int wrong = int(std::max(Result.Statuses.size(), Manifest.size()) - std::min(Result.Statuses.size(), Manifest.size()));
  for (const auto& [path, expected] : Manifest) {
    const auto found = Result.Statuses.find(path);
    if (found == Result.Statuses.end() || CompareStatusText(found->second) != (ByContent ? expected.second : expected.first))
      ++wrong;
  }
  return wrong;
}

// Wall time of one run, process start included, or -1 if the program can't be started or crashes.
// The exit code plays no part: diff, for one, exits with 1 when the trees differ.
double RunTool(const QString& Program, const QStringList& Arguments, const QString& WorkDir) {
  QProcess process;
  process.setWorkingDirectory(WorkDir);
  // Output is discarded, so that the speed of a terminal doesn't enter the time.
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  const auto start = Clock::now();
  process.start(Program, Arguments);
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) return -1;
  return Since(start);
}

// OutDir must exist and be absolute, since it is both the tools' working directory and part of the
// paths given to them.
void DiskPair(const QString& OutDir, long Files) {
  // The manifest alone decides whether the pair is made. With an existing one, Files has no effect
  // and the pair keeps the size it has.
  if (!QFileInfo::exists(OutDir + QStringLiteral("/manifest.tsv"))) {
    // The script is found beside this source file, so the source tree must still be where it was
    // at compile time.
    const QString script = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/trees/mktrees.sh");
    std::printf("making the pair with %s ...\n", qPrintable(script));
    if (RunTool(QStringLiteral("/bin/sh"), {script, OutDir, QString::number(Files)}, OutDir) < 0) {
      std::printf("mktrees.sh failed\n");
      return;
    }
  }
  const auto manifest = ReadManifest(OutDir + QStringLiteral("/manifest.tsv"));
  std::size_t leftFiles = 0, rightFiles = 0;
  for (const auto& [path, statuses] : manifest) {
    // A name counts for a side unless it is only on the other one: one "Left Only", one "Right
    // Only" and one name on both sides give 2 files left and 2 right.
    leftFiles += statuses.first != u"Right Only";
    rightFiles += statuses.first != u"Left Only";
  }
  std::printf("\ndisk pair %s: %zu names, %zu files left, %zu right\n", qPrintable(OutDir), manifest.size(),
              leftFiles, rightFiles);
  const QString left = OutDir + QStringLiteral("/L");
  const QString right = OutDir + QStringLiteral("/R");
  // Speeds count the files of both sides: 100,000 on each, scanned in 2 s, make 100,000 files/s.
  const double files = double(leftFiles + rightFiles);
  double singleSeconds = 0;
  for (const auto& [mode, name, byContent] :
       {std::tuple{TCompareSet(coTimeStamp | coSize), "time stamp and size", false},
        std::tuple{TCompareSet(coContent), "content", true}}) {
    TBenchEngine engine;
    Scan(engine, left, right, mode, false);  // warms the page cache
    const TScanResult result = Scan(engine, left, right, mode, true);
    std::printf("  single-threaded by %-20s %7.2f s  %9.0f files/s  %zu directories  %d statuses off the manifest\n",
                name, result.Seconds, files / result.Seconds, result.Directories,
                Mismatches(result, manifest, byContent));
    // Kept for the time stamp and size mode alone, because the multithreaded scan below compares
    // in that mode and the two times are divided.
    if (!byContent) singleSeconds = result.Seconds;
  }
  TBenchEngine multiEngine;
  Scan(multiEngine, left, right, coTimeStamp | coSize, false, true);
  const TScanResult multi = Scan(multiEngine, left, right, coTimeStamp | coSize, true, true);
  std::printf("  multithreaded by time stamp and size    %7.2f s  %9.0f files/s  %zu directories  %d statuses off the "
              "manifest  (%.2f times the single-threaded speed, %u cores)\n",
              multi.Seconds, files / multi.Seconds, multi.Directories, Mismatches(multi, manifest, false),
              singleSeconds / multi.Seconds, std::thread::hardware_concurrency());
  const QString rsync = QStringLiteral("rsync");
  // By default rsync also decides by size and time, and the dry run keeps R unchanged for the runs
  // that follow. With --delete it reports names found only in R too. The slash after L makes it
  // compare the contents of L with R instead of placing L inside R.
  const QStringList rsyncArgs = {QStringLiteral("-a"), QStringLiteral("--dry-run"), QStringLiteral("--delete"),
                                 QStringLiteral("--itemize-changes"), QStringLiteral("L/"), QStringLiteral("R/")};
  RunTool(rsync, rsyncArgs, OutDir);
  const double rsyncSeconds = RunTool(rsync, rsyncArgs, OutDir);
  // diff reads the files' contents, so its time belongs beside the scan by content.
  RunTool(QStringLiteral("diff"), {QStringLiteral("-rq"), QStringLiteral("L"), QStringLiteral("R")}, OutDir);
  const double diffSeconds =
      RunTool(QStringLiteral("diff"), {QStringLiteral("-rq"), QStringLiteral("L"), QStringLiteral("R")}, OutDir);
  std::printf("  rsync -a --dry-run --delete --itemize-changes L/ R/  %7.2f s  %9.0f files/s%s\n", rsyncSeconds,
              files / rsyncSeconds, rsyncSeconds < 0 ? "  (rsync not found)" : "");
  // A failed run is -1 and would give a meaningless ratio.
  if (rsyncSeconds > 0)
    std::printf("  multithreaded scan: %.2f times as fast as rsync's dry run\n", rsyncSeconds / multi.Seconds);
  std::printf("  diff -rq L R                                        %7.2f s\n", diffSeconds);
}

// Every 20th file of the tree gets a later time and other contents.
long TouchEveryTwentieth(TMemoryTree& Tree, TFileSpaceMemory& Space, const QString& Dir, long& Counter) {
  long touched = 0;
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle handle = Space.FileNameFindFirst(Dir + QStringLiteral("/*.*"), Tree.Root(), data, md5, false);
  if (handle == INVALID_FIND_HANDLE) return 0;
  // The entries are collected and the handle closed before any file is changed, so the tree isn't
  // altered under an open listing and the recursion holds no handles.
  std::vector<WIN32_FIND_DATAW> entries;
  do entries.push_back(data);
  while (Space.FileNameFindNext(handle, data, md5));
  Space.FileNameFindClose(handle);
  for (const WIN32_FIND_DATAW& entry : entries) {
    // Following "." would list the same folder again without end.
    if (entry.cFileName == u"." || entry.cFileName == u"..") continue;
    const QString path = Dir + u'/' + entry.cFileName;
    if (entry.isDirectory()) {
      // Counter is shared by the whole recursion and isn't reset per folder, so the count runs on
      // across folders: 1,000,000 files give 50,000 touched ones, however they are spread.
      touched += TouchEveryTwentieth(Tree, Space, path, Counter);
    } else if (++Counter % 20 == 0) {
      TMemoryFileInfo info;
      // 100 seconds later, in FILETIME ticks; with the extra byte below, both time and size differ
      // from the left side.
      info.LastWriteTime = FILETIME::fromTicks(entry.ftLastWriteTime.ticks() + 100 * FileTimeTicksPerSecond);
      Tree.AddGeneratedFile(path.mid(Tree.Root().size() + 1), entry.fileSize() + 1, std::uint64_t(Counter), info);
      ++touched;
    }
  }
  return touched;
}

void MemoryPair(long Files) {
  // 20 files to a folder on average: 1,000,000 files get 50,000 folders.
  const long directories = Files / 20;
  std::printf("\nin-memory pair: %ld files and %ld directories per side\n", Files, directories);
  const double rssStart = StatusMiB("VmRSS:");
  auto start = Clock::now();
  auto left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  auto right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  left->GenerateTree(QString(), directories, Files, 1);
  // The same arguments as on the left, so that the touched files make the difference between the
  // sides.
  right->GenerateTree(QString(), directories, Files, 1);
  TFileSpaceMemory walker(right);
  long counter = 0;
  const long touched = TouchEveryTwentieth(*right, walker, right->Root(), counter);
  std::printf("  trees made in %.2f s (%ld files touched on the right); RSS %.0f MiB -> %.0f MiB\n", Since(start),
              touched, rssStart, StatusMiB("VmRSS:"));
  // The base for the engine's share: the trees are in it, the engine isn't yet.
  const double rssTrees = StatusMiB("VmRSS:");
  TBenchEngine engine;
  // Set before the scan, which then gets in-memory file spaces from the engine for both sides.
  engine.LeftTree = left;
  engine.RightTree = right;
  // No rows here: a map of all names would be counted as the engine's memory. No warm-up run
  // either, as no disk is read.
  const TScanResult result = Scan(engine, left->Root(), right->Root(), coTimeStamp | coSize, false);
  std::printf("  single-threaded by time stamp and size: %.2f s, %.0f files/s, %zu directories\n", result.Seconds,
              2.0 * double(Files) / result.Seconds, result.Directories);
  // The peak is that of the whole process so far, the disk pair included. The share is spread over
  // both sides' files: 300 MiB over 2,000,000 files is about 157 bytes each.
  std::printf("  memory: RSS with the result tree %.0f MiB, peak %.0f MiB; the engine's share %.0f MiB = %.0f bytes "
              "per file\n",
              StatusMiB("VmRSS:"), StatusMiB("VmHWM:"), StatusMiB("VmRSS:") - rssTrees,
              (StatusMiB("VmRSS:") - rssTrees) * 1048576.0 / (2.0 * double(Files)));
  start = Clock::now();
  // Only the result tree goes; left and right still hold the in-memory trees, so freeing those
  // isn't timed.
  engine.ScanStart.ClearResults(true);
  std::printf("  result tree freed in %.2f s\n", Since(start));
}

// Two in-memory trees of Entries / 2 files each, listed by fetch threads (four per side); then the
// tree build from their records alone, with its time and the memory the records and the tree take
// at the peak, per entry.
void TreeBuild(long Entries) {
  std::printf("\ntree build from %ld collected entries\n", Entries);
  auto left = std::make_shared<TMemoryTree>(QStringLiteral("mem://left"));
  auto right = std::make_shared<TMemoryTree>(QStringLiteral("mem://right"));
  left->GenerateTree(QString(), Entries / 40, Entries / 2, 1);
  // The right side takes what the halving leaves over, so an odd count loses nothing: 1001 entries
  // become 500 and 501.
  right->GenerateTree(QString(), Entries / 40, Entries - Entries / 2, 2);
  // Owns the file spaces. The sides hold bare pointers to them, so this vector must outlive the
  // scan.
  std::vector<std::unique_ptr<TFileSpaceMemory>> spaces;
  TFetchSide sides[2];
  for (int side = 0; side < 2; ++side) {
    sides[side].Root = (side ? right : left)->Root();
    for (int k = 0; k < 4; ++k) {
      spaces.push_back(std::make_unique<TFileSpaceMemory>(side ? right : left));
      sides[side].FileSpaces.push_back(spaces.back().get());
    }
  }
  // Done once the trees stand, so that making them doesn't count in the peak. If the file can't be
  // opened, the peak still includes the earlier sections.
  QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
  if (clearRefs.open(QIODevice::WriteOnly)) clearRefs.write("5");  // the peak starts again from here
  clearRefs.close();
  const double rssBefore = StatusMiB("VmRSS:");
  TBenchEngine engine;
  auto start = Clock::now();
  {
    // The scan lives in this block only, so it is gone before the build is timed and measured.
    TFetchFilters filters;
    SetFilterText(filters.FGlobalFileFiltersIn, QStringLiteral("*"));
    SetFilterText(filters.FGlobalDirectoryFiltersIn, QStringLiteral("*"));
    TFetchScan scan(filters);
    scan.Start(sides[0], sides[1]);
    scan.WaitFor();
    // The records are moved, not copied; a second set of them would falsify the peak.
    engine.Side(true).Collected = std::move(scan.Collected(ptLeft));
    engine.Side(false).Collected = std::move(scan.Collected(ptRight));
  }
  std::printf("  listed in %.2f s: %zu + %zu records\n", Since(start), engine.Side(true).Collected.size(),
              engine.Side(false).Collected.size());
  start = Clock::now();
  engine.Scan.AddCollectedNodesToTreeView();
  const double seconds = Since(start);
  // The peak since the reset above, which covers the listing as well as the build, less what the
  // process held before.
  const double peak = StatusMiB("VmHWM:") - rssBefore;
  // Per entry means per file of both sides together: 250 MiB for 1,000,000 entries is about 262
  // bytes each.
  std::printf(
      "  built in %.2f s: %d nodes; records and tree at the peak %.0f MiB = %.0f bytes per entry, after "
      "the build %.0f bytes per entry\n",
      seconds, engine.Result.TreeView1.Items.Count(), peak, peak * 1048576.0 / double(Entries),
      (StatusMiB("VmRSS:") - rssBefore) * 1048576.0 / double(Entries));
}

}  // namespace

int main(int argc, char** argv) {
  // Set before the first engine is made, so that everything that asks for the default locale gets
  // this one.
  if (const char* locale = std::getenv("FORVIK_BENCH_LOCALE")) QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
  std::printf("collation locale: %s\n", qPrintable(QLocale().name()));
  std::unique_ptr<QTemporaryDir> temp;
  QString outDir;
  if (argc > 1) {
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
  } else {
    // Held until main returns, when the folder is deleted with its contents. A folder named by the
    // caller stays, and its pair can be used again.
    temp = std::make_unique<QTemporaryDir>();
    outDir = temp->path();
  }
  const long files = argc > 2 ? std::atol(argv[2]) : 100000;
  // atol gives 0 for text that isn't a number; 0 or less skips the in-memory pair, and likewise
  // the tree build below.
  const long memoryFiles = argc > 3 ? std::atol(argv[3]) : 1000000;
  const long buildEntries = argc > 4 ? std::atol(argv[4]) : 1000000;
  // Made absolute because the tools run inside this folder: a relative "out" would be looked up
  // there as out/out.
  DiskPair(QDir(outDir).absolutePath(), files);
  if (memoryFiles > 0) MemoryPair(memoryFiles);
  if (buildEntries > 0) TreeBuild(buildEntries);
  return 0;
}
