// Lists a generated tree of FILES files in FOLDERS folders from a private sshd on 127.0.0.1
// through psftp, with fetch threads (1 and 4 threads; a first scan that logs the clients in, and
// a scan again on the same spaces), and beside it `rclone lsf -R` against the same server with
// --checkers 1 and 4; prints files per second for each. Needs root (sshd and a
// test user, as the SFTP tests) and, for the rclone lines, rclone on PATH.
//
//   sftp_listing [FILES [FOLDERS [RUNS]]]      (defaults: 10000 500 3)

#include "ListEverything.h"
#include "filespaces/ChildProgram.h"
#include "filespaces/FileSpaceSftp.h"
#include "filespaces/SshdServer.h"
#include "foundation/FetchCoordinator.h"

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Spaces for Threads fetch threads; their clients start on first use.
std::vector<std::unique_ptr<TFileSpaceSftp>> NewSpaces(const TSshdServer& Server, int Threads) {
  std::vector<std::unique_ptr<TFileSpaceSftp>> spaces;
  for (int i = 0; i < Threads; ++i) {
    spaces.push_back(std::make_unique<TFileSpaceSftp>());
    spaces.back()->SetUserName(QLatin1String(TSshdServer::User));
    spaces.back()->SetPassword(QLatin1String(TSshdServer::Password));
    spaces.back()->SetPort(Word(Server.Port()));
  }
  return spaces;
}

// Seconds of one listing through fetch threads on Spaces; Files gets the files listed.
double ListOnce(const TSshdServer& Server, const std::vector<std::unique_ptr<TFileSpaceSftp>>& Spaces,
                std::size_t& Files) {
  const TFetchFilters filters = ListEverything();
  std::vector<TFileSpace*> items;
  for (const auto& space : Spaces) items.push_back(space.get());
  auto scan = std::make_unique<TFetchScan>(filters);
  scan->OnTick = [] {};
  const auto start = std::chrono::steady_clock::now();
  scan->Start(TFetchSide{Server.Location(), items}, TFetchSide{});
  scan->WaitFor();
  const double seconds = Seconds(start);
  Files = 0;
  for (const auto& d : scan->Collected(ptLeft))
    if (d->FFileList) Files += std::size_t(d->FFileList->Count());
  return seconds;
}

// Seconds of one `rclone lsf -R` run; Files gets the file lines (-1 seconds: no rclone).
double RcloneOnce(const TSshdServer& Server, int Checkers, std::size_t& Files) {
  const QString rclone = FindProgramOnPath(QStringLiteral("rclone"));
  if (rclone.isEmpty()) return -1;
  QByteArray obscured;
  RunInSession(rclone, {"obscure", TSshdServer::Password}, QString(), obscured);
  QByteArray output;
  const auto start = std::chrono::steady_clock::now();
  RunInSession(rclone,
               {"lsf", "-R", "--files-only", "--checkers", QString::number(Checkers), "--config", "/dev/null",
                "--sftp-host", "127.0.0.1", "--sftp-port", QString::number(Server.Port()), "--sftp-user",
                TSshdServer::User, "--sftp-pass", QString::fromUtf8(obscured.trimmed()), ":sftp:" + Server.Home()},
               QString(), output);
  const double seconds = Seconds(start);
  Files = std::size_t(output.count('\n'));
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int folders = argc > 2 ? std::atoi(argv[2]) : 500;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  TSshdServer server;
  if (!server.Running()) {
    std::fprintf(stderr, "sshd: %s\n", qPrintable(server.Error()));
    return 1;
  }
  for (int i = 0; i < files; ++i)
    server.PutFile(QStringLiteral("d%1/f%2.txt").arg(i % folders).arg(i), "x", 1577934245);
  // A first scan logs every client in; a scan again (a refresh) finds them logged in.
  for (const int threads : {1, 4}) {
    std::vector<double> first, again;
    std::size_t listed = 0;
    for (int r = 0; r < runs; ++r) {
      const auto spaces = NewSpaces(server, threads);
      first.push_back(ListOnce(server, spaces, listed));
      again.push_back(ListOnce(server, spaces, listed));
    }
    std::sort(first.begin(), first.end());
    std::sort(again.begin(), again.end());
    std::printf("forvik threads=%d files=%zu first_best_s=%.3f files_per_s=%.0f again_best_s=%.3f files_per_s=%.0f\n",
                threads, listed, first.front(), double(listed) / first.front(), again.front(),
                double(listed) / again.front());
  }
  for (const int checkers : {1, 4}) {
    std::vector<double> times;
    std::size_t listed = 0;
    for (int r = 0; r < runs; ++r) times.push_back(RcloneOnce(server, checkers, listed));
    std::sort(times.begin(), times.end());
    std::printf("rclone checkers=%d files=%zu best_s=%.3f files_per_s=%.0f\n", checkers, listed, times.front(),
                times.front() > 0 ? double(listed) / times.front() : -1.0);
  }
  return 0;
}
