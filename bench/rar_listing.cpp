// Walks a RAR5 archive of stored members as the single fetch thread of a scan walks it, and
// prints the time, the peak resident memory and how many times the archive's headers were
// read (the goal is one read per listing state, not one per folder).
//
//   rar_listing [MEMBERS [FOLDERS [RUNS]]]      (defaults: 100000 5000 3)

#include "ListEverything.h"
#include "filespaces/FileSpaceRar.h"
#include "filespaces/RarCatalogue.h"
#include "filespaces/RarFixture.h"
#include "foundation/FetchCoordinator.h"

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int folders = argc > 2 ? std::atoi(argv[2]) : 5000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  QTemporaryDir dir;
  const QString archive = dir.filePath(QStringLiteral("big.rar"));
  {
    std::vector<TRarFixtureEntry> entries;
    entries.reserve(std::size_t(members + folders));
    // Appended, not "d" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal plus a string.
    const auto folder = [](int F) { return std::string("d").append(std::to_string(F)); };
    for (int f = 0; f < folders; ++f) entries.push_back({folder(f), std::nullopt});
    for (int i = 0; i < members; ++i)
      entries.push_back({folder(i % folders) + "/file" + std::to_string(i) + ".txt", std::string("x")});
    if (!WriteFixtureFile(archive.toStdString(), RarFixture5(entries))) return 1;
  }
  const long peakBefore = PeakKiB();
  const TFetchFilters filters = ListEverything();
  for (int run = 0; run < runs; ++run) {
    ForgetRarCatalogue(archive);
    const std::uint64_t readsBefore = RarCatalogueReads();
    TFileSpaceRar space;
    auto scan = std::make_unique<TFetchScan>(filters);
    scan->OnTick = [] {};
    const auto start = std::chrono::steady_clock::now();
    scan->Start(TFetchSide{QStringLiteral("rar://") + archive, {&space}}, TFetchSide{});
    scan->WaitFor();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::size_t files = 0, dirs = 0;
    for (const auto& d : scan->Collected(ptLeft))
      if (d->FFileList) {
        ++dirs;
        files += std::size_t(d->FFileList->Count());
      }
    std::printf("members=%d folders=%d files=%zu dirs=%zu seconds=%.3f header_reads=%llu peak_rss_growth_kib=%ld\n",
                members, folders, files, dirs, seconds,
                static_cast<unsigned long long>(RarCatalogueReads() - readsBefore), PeakKiB() - peakBefore);
  }
  return 0;
}
