// The file list of one directory pair of many names: the rows built (classification, widest
// texts, the first sort), then sorted by every column both ways, the Timer1 work over all rows,
// and a selection of every row saved and restored across a rebuild. Time and memory are printed:
// the resident growth of the rows per row, and the peak above the rows during each sort.
//
//   result_view [NAMES]
//
// NAMES (default 1000000) names on each side, a tenth left only and a tenth right only, the
// rest in both with a fifth of those differing; times spread over two years. The entry lists are
// built directly in the pair's TBothDirInfo. FORVIK_BENCH_LOCALE (say en_US) sets the locale of
// the names' collation and of the time texts.

#include "BenchEngine.h"
#include "compare/ResultListTexts.h"
#include "foundation/EntryList.h"

#include <QFile>
#include <QLocale>

#include <chrono>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

// A /proc/self/status value in bytes ("VmRSS", "VmHWM").
double StatusBytes(const char* Key) {
  QFile file(QStringLiteral("/proc/self/status"));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : file.readAll().split('\n'))
    if (line.startsWith(Key)) return line.mid(qsizetype(qstrlen(Key)) + 1).trimmed().split(' ').value(0).toDouble() * 1024;
  return -1;
}

// Gives freed memory back and resets VmHWM to the resident size (Linux 4.0 and later), so that
// the next peak shows what the next step allocates.
void ResetPeak() {
  malloc_trim(0);
  QFile file(QStringLiteral("/proc/self/clear_refs"));
  if (file.open(QIODevice::WriteOnly)) file.write("5");
}

TClWin32FindData* Entry(const QString& Name, std::int64_t Size, std::int64_t UnixTime, DWORD Attributes) {
  auto* entry = new TClWin32FindData;
  entry->Win32FindData.cFileName = Name;
  entry->Win32FindData.setFileSize(Size);
  entry->Win32FindData.ftLastWriteTime = UnixTimeToFileTime(UnixTime);
  entry->Win32FindData.ftCreationTime = entry->Win32FindData.ftLastWriteTime;
  entry->Win32FindData.dwFileAttributes = Attributes;
  entry->Win32FindData.dwReserved1 = 1;
  return entry;
}

TBothDirInfo* MakePair(long Names) {
  auto* info = new TBothDirInfo;
  info->Left().Files.Listing();
  info->Right().Files.Listing();
  std::mt19937_64 random(42);
  const std::int64_t now = 1760000000;
  for (long i = 0; i < Names; ++i) {
    const QString name = QStringLiteral("file_%1.dat").arg(std::uint64_t(random() % 100000000000ULL), 11, 10, QChar(u'0')) +
                         QString::number(i);
    const std::int64_t time = now - std::int64_t(random() % (2 * 365 * 86400));
    const std::int64_t size = std::int64_t(random() % 5000000);
    const DWORD attributes = i % 7 == 0 ? 0x21 : 0x20;
    const int kind = int(i % 10);
    if (kind != 1) info->Left().Files->AppendForBulk(NameKey(name), Entry(name, size, time, attributes));
    if (kind == 0) continue;
    const std::int64_t rightTime = kind == 2 ? time - 3600 : kind == 3 ? time + 3600 : time;
    const std::int64_t rightSize = kind == 4 ? size + 1 : size;
    info->Right().Files->AppendForBulk(NameKey(name), Entry(name, rightSize, rightTime, attributes));
  }
  info->Left().Files->FinishBulk();
  info->Right().Files->FinishBulk();
  return info;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* locale = std::getenv("FORVIK_BENCH_LOCALE")) QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
  const long names = argc > 1 ? std::atol(argv[1]) : 1000000;
  std::printf("locale: %s, names per side: %ld, sizeof(CompareData): %zu\n", qPrintable(QLocale().name()), names,
              sizeof(CompareData));

  TBenchEngine engine;
  auto start = Clock::now();
  TTreeNode* root = engine.Result.TreeView1.Items.AddChild(nullptr, QStringLiteral("Root"));
  root->Data = MakePair(names);
  std::printf("entry lists: %.2f s\n", Since(start));

  const double before = StatusBytes("VmRSS");
  start = Clock::now();
  engine.Result.TreeView1.Selected = root;
  engine.View.BuildViewForDirectory(&engine.Result.TreeView1, root);
  const double buildSeconds = Since(start);
  const double rows = double(engine.Result.ListViewItems.size());
  const double rowBytes = StatusBytes("VmRSS") - before;
  std::printf("rows: %.0f built in %.2f s (classification, widest texts, sort by name); %.0f bytes per row, "
              "of which %zu the row record and its pointer\n",
              rows, buildSeconds, rowBytes / rows, sizeof(CompareData) + sizeof(CompareData*));

  double worst = 0;
  double worstPeak = 0;
  for (int column = -1; column < ListColumnCount; ++column) {
    for (const bool ascending : {true, false}) {
      engine.ViewSettings.gSortColumn = column;
      engine.ViewSettings.gSortAscending = ascending;
      ResetPeak();
      const double resident = StatusBytes("VmRSS");
      start = Clock::now();
      engine.View.SortListViewItems();
      const double seconds = Since(start);
      const double peak = std::max(0.0, StatusBytes("VmHWM") - resident) / rows;
      worst = std::max(worst, seconds);
      worstPeak = std::max(worstPeak, peak);
      std::printf("sort %-15s %-10s %.3f s, peak %.0f bytes per row above the rows\n",
                  column < 0 ? "(none)" : ListColumnSpecs[std::size_t(column)].Caption,
                  ascending ? "ascending" : "descending", seconds, peak);
    }
  }
  std::printf("slowest sort: %.3f s; highest peak: %.0f bytes per row\n", worst, worstPeak);

  engine.View.SetListItemCount(int(engine.Result.ListViewItems.size()));
  engine.View.ListView1.SelectAll();
  start = Clock::now();
  engine.SelectionCommands.UpdateStatusBar();
  std::printf("status counts and command states (all selected): %.3f s: %s / %s / %s\n", Since(start),
              qPrintable(engine.StatusBar1.Panels[1].Text), qPrintable(engine.StatusBar1.Panels[2].Text),
              qPrintable(engine.StatusBar1.Panels[3].Text));
  ResetPeak();
  const double selectedResident = StatusBytes("VmRSS");
  start = Clock::now();
  const TSavedListSelection saved = engine.View.SaveListViewSelection();
  engine.View.BuildViewForDirectory(&engine.Result.TreeView1, root);
  engine.View.RestoreListViewSelection(saved);
  std::printf("every row selected, rebuilt and restored: %.2f s, %d selected, peak %.0f bytes per row above the rows\n",
              Since(start), engine.View.ListView1.SelCount(),
              std::max(0.0, StatusBytes("VmHWM") - selectedResident) / rows);
  return 0;
}
