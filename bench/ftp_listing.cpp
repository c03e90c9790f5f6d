// Lists a generated tree of FILES files in FILES/20 folders from pyftpdlib's threaded server on
// 127.0.0.1 (run by /usr/bin/python3) through fetch threads of FTP file spaces, with 1 and 4
// threads, and prints files per second beside `rclone lsf -R` with --checkers 1 and 4 against
// the same server (-1 when rclone is not installed). Each figure is the best of RUNS runs.
//
//   ftp_listing [FILES [RUNS]]      (defaults 10000, 3)

#include "ListEverything.h"
#include "filespaces/FileSpaceFtp.h"
#include "filespacesuite/FtpTestServer.h"
#include "foundation/EntryList.h"
#include "foundation/FetchCoordinator.h"
#include "support/LocalTreeFixture.h"

#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Returns the seconds one scan took and sets Files to the files it found. Creating the file spaces
// and counting the result both stay outside the measured time.
double ListWithThreads(int Port, int Threads, std::size_t& Files) {
  const TFetchFilters filters = ListEverything();
  // Owns the spaces, while items holds plain pointers to them for the scan. Declared before the
  // scan, so they are destroyed after it.
  std::vector<std::unique_ptr<TFileSpaceFtp>> spaces;
  std::vector<TFileSpace*> items;
  for (int i = 0; i < Threads; ++i) {
    spaces.push_back(TFtpTestServer::NewSpace());
    items.push_back(spaces.back().get());
  }
  const auto start = Clock::now();
  auto scan = std::make_unique<TFetchScan>(filters);
  scan->OnTick = [] {};
  // One file space per fetch thread; the empty second side makes this a one-sided listing.
  scan->Start(TFetchSide{QStringLiteral("ftp://127.0.0.1:%1").arg(Port), items}, TFetchSide{});
  scan->WaitFor();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Folder entries are skipped so that the count compares with rclone's --files-only output.
  Files = 0;
  for (const auto& dir : scan->Collected(ptLeft))
    if (dir->FFileList)
      for (int i = 0; i < dir->FFileList->Count(); ++i)
        if (!(EntryAt(*dir->FFileList, i)->Win32FindData.isDirectory())) ++Files;
  return seconds;
}

// Returns -1 when either rclone call fails, is missing or times out, and then leaves Files as the
// caller had it.
double ListWithRclone(int Port, int Checkers, std::size_t& Files) {
  // rclone takes --ftp-pass only in its obscured form, so the password is converted first, before
  // the clock starts.
  QProcess obscure;
  obscure.start(QStringLiteral("rclone"), {QStringLiteral("obscure"), QStringLiteral("p")});
  if (!obscure.waitForFinished(10000) || obscure.exitCode() != 0) return -1;
  const QString pass = QString::fromUtf8(obscure.readAllStandardOutput()).trimmed();
  QProcess rclone;
  // The time includes starting the rclone process, which the in-process listing has no counterpart
  // for.
  const auto start = Clock::now();
  rclone.start(QStringLiteral("rclone"),
               {QStringLiteral("lsf"), QStringLiteral("-R"), QStringLiteral("--files-only"), QStringLiteral("--checkers"),
                QString::number(Checkers), QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral(":ftp:"),
                QStringLiteral("--ftp-host"), QStringLiteral("127.0.0.1"), QStringLiteral("--ftp-port"),
                QString::number(Port), QStringLiteral("--ftp-user"), QStringLiteral("u"), QStringLiteral("--ftp-pass"), pass});
  if (!rclone.waitForFinished(600000) || rclone.exitCode() != 0) return -1;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // lsf prints one path per line, so newlines count files.
  Files = std::size_t(rclone.readAllStandardOutput().count('\n'));
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure shows as soon as it stands
  const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  TFtpTestServer server({.Threaded = true});
  if (!server.Running()) {
    std::fprintf(stderr, "pyftpdlib does not start (scripts/install-deps.sh installs python3-pyftpdlib)\n");
    return 1;
  }
  for (int i = 0; i < files; ++i) {
    // Twenty files share a folder: i = 45 gives d002 and "file 45.txt" with the contents "45".
    // From folder 1000 on the number simply grows past three digits.
    const QByteArray folder = server.Root() + QByteArray("/d") + QByteArray::number(i / 20).rightJustified(3, '0');
    // The first index of each group makes the folder, before any file is written into it.
    if (i % 20 == 0) MakeDirs(folder);
    WriteBytes(folder + "/file " + QByteArray::number(i) + ".txt", QByteArray::number(i));
  }
  const int port = server.Port();
  for (const int threads : {1, 4}) {
    // Larger than any real run; runs is at least 1, so it is always replaced.
    double best = 1e9;
    std::size_t listed = 0;
    // Keeps the fastest time, while listed holds the count of the last run.
    for (int r = 0; r < runs; ++r) best = std::min(best, ListWithThreads(port, threads, listed));
    std::printf("forvik threads=%d files=%zu seconds=%.3f files_per_s=%.0f\n", threads, listed, best,
                double(listed) / best);
  }
  for (const int checkers : {1, 4}) {
    double best = 1e9;
    std::size_t listed = 0;
    for (int r = 0; r < runs; ++r) {
      const double s = ListWithRclone(port, checkers, listed);
      // One failure gives up on this checker count and discards earlier times, so the line prints
      // -1 for both seconds and rate.
      if (s < 0) {
        best = -1;
        break;
      }
      best = std::min(best, s);
    }
    std::printf("rclone checkers=%d files=%zu seconds=%.3f files_per_s=%.0f\n", checkers, listed, best,
                best > 0 ? double(listed) / best : -1.0);
  }
  return 0;
}
