// Lists a tree through fetch threads (one side, local file space) with 1, 2 and 4 threads (or
// the counts given) and prints files per second and heap bytes per listed file (the records of
// every directory included). Run it twice: quote the later, warm-cache figures.
//
//   fetch_listing DIR [RUNS [THREADS...]]

#include "ListEverything.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/FileSpaceWin.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

struct Run {
  double seconds = 0;
  std::size_t files = 0;
  std::size_t dirs = 0;
  std::size_t heapBytes = 0;
  int notListable = 0;
};

Run ListOnce(const QString& root, int threads) {
  const TFetchFilters filters = ListEverything();

  std::vector<std::unique_ptr<TFileSpaceWin>> spaces;
  std::vector<TFileSpace*> items;
  for (int i = 0; i < threads; ++i) {
    spaces.push_back(std::make_unique<TFileSpaceWin>());
    items.push_back(spaces.back().get());
  }
  Run run;
  auto scan = std::make_unique<TFetchScan>(filters);
  scan->OnTick = [] {};  // a window would update its progress here
  const std::size_t heapBefore = HeapInUse();
  const auto start = std::chrono::steady_clock::now();
  scan->Start(TFetchSide{root, items}, TFetchSide{});
  scan->WaitFor();
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.heapBytes = HeapInUse() - heapBefore;
  for (const auto& dir : scan->Collected(ptLeft)) {
    if (dir->FNotListable) ++run.notListable;
    if (!dir->FFileList) continue;
    ++run.dirs;
    run.files += std::size_t(dir->FFileList->Count());
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fetch_listing DIR [RUNS [THREADS...]]\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<int> threadCounts;
  for (int i = 3; i < argc; ++i) threadCounts.push_back(std::max(1, std::atoi(argv[i])));
  if (threadCounts.empty()) threadCounts = {1, 2, 4};
  ListOnce(root, 4);  // warm the cache
  for (const int threads : threadCounts) {
    std::vector<Run> results;
    for (int i = 0; i < runs; ++i) results.push_back(ListOnce(root, threads));
    std::sort(results.begin(), results.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    const Run& best = results.front();
    const Run& median = results[results.size() / 2];
    std::printf("threads=%d files=%zu dirs=%zu not_listable=%d best_s=%.3f files_per_s=%.0f median_files_per_s=%.0f "
                "heap_bytes_per_file=%.1f\n",
                threads, best.files, best.dirs, best.notListable, best.seconds, double(best.files) / best.seconds,
                double(median.files) / median.seconds, double(best.heapBytes) / double(std::max<std::size_t>(best.files, 1)));
  }
  return 0;
}
