// Lists a generated tree of FILES files in FILES/20 folders from pyftpdlib's threaded server on
// 127.0.0.1 (run by /usr/bin/python3) through fetch threads of FTP file spaces, with 1 and 4
// threads, and prints files per second beside `rclone lsf -R` with --checkers 1 and 4 against
// the same server (-1 when rclone is not installed). Each figure is the best of RUNS runs.
//
//   ftp_listing [FILES [RUNS]]      (defaults 10000, 3)

#include "filespaces/FileSpaceFtp.h"
#include "foundation/EntryList.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/NameFilters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kServer = R"PY(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer
authorizer = DummyAuthorizer()
authorizer.add_user('u', 'p', sys.argv[1], perm='elr')
FTPHandler.authorizer = authorizer
server = ThreadedFTPServer(('127.0.0.1', 0), FTPHandler)
server.max_cons = 256
print(server.address[1], flush=True)
server.serve_forever()
)PY";

TFilterDefinition Compiled(QString text) {
  TFilterDefinition filter{std::move(text), {}};
  CompileFilter(filter.Filter, filter.Lengths);
  return filter;
}

double ListWithThreads(int Port, int Threads, std::size_t& Files) {
  TFetchFilters filters;
  filters.FGlobalFileFiltersIn = Compiled("*");
  filters.FGlobalDirectoryFiltersIn = Compiled("*");
  filters.FGlobalFileFilters = Compiled("");
  filters.FGlobalDirectoryFilters = Compiled("");
  std::vector<std::unique_ptr<TFileSpaceFtp>> spaces;
  std::vector<TFileSpace*> items;
  for (int i = 0; i < Threads; ++i) {
    auto space = std::make_unique<TFileSpaceFtp>();
    space->UserName = QStringLiteral("u");
    space->Password = QStringLiteral("p");
    space->PassiveMode = true;
    items.push_back(space.get());
    spaces.push_back(std::move(space));
  }
  const auto start = Clock::now();
  auto scan = std::make_unique<TFetchScan>(filters);
  scan->OnTick = [] {};
  scan->Start(TFetchSide{QStringLiteral("ftp://127.0.0.1:%1").arg(Port), items}, TFetchSide{});
  scan->WaitFor();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Files = 0;
  for (const auto& dir : scan->Collected(ptLeft))
    if (dir->FFileList)
      for (int i = 0; i < dir->FFileList->Count(); ++i)
        if (!(EntryAt(*dir->FFileList, i)->Win32FindData.isDirectory())) ++Files;
  return seconds;
}

double ListWithRclone(int Port, int Checkers, std::size_t& Files) {
  QProcess obscure;
  obscure.start(QStringLiteral("rclone"), {QStringLiteral("obscure"), QStringLiteral("p")});
  if (!obscure.waitForFinished(10000) || obscure.exitCode() != 0) return -1;
  const QString pass = QString::fromUtf8(obscure.readAllStandardOutput()).trimmed();
  QProcess rclone;
  const auto start = Clock::now();
  rclone.start(QStringLiteral("rclone"),
               {QStringLiteral("lsf"), QStringLiteral("-R"), QStringLiteral("--files-only"), QStringLiteral("--checkers"),
                QString::number(Checkers), QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral(":ftp:"),
                QStringLiteral("--ftp-host"), QStringLiteral("127.0.0.1"), QStringLiteral("--ftp-port"),
                QString::number(Port), QStringLiteral("--ftp-user"), QStringLiteral("u"), QStringLiteral("--ftp-pass"), pass});
  if (!rclone.waitForFinished(600000) || rclone.exitCode() != 0) return -1;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Files = std::size_t(rclone.readAllStandardOutput().count('\n'));
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure shows as soon as it stands
  const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  QTemporaryDir dir;
  const QString root = dir.path() + QStringLiteral("/root");
  for (int i = 0; i < files; ++i) {
    const QString folder = root + QStringLiteral("/d%1").arg(i / 20, 3, 10, QLatin1Char('0'));
    if (i % 20 == 0) QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/file %1.txt").arg(i));
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::number(i));
  }
  QFile script(dir.path() + QStringLiteral("/server.py"));
  script.open(QIODevice::WriteOnly);
  script.write(kServer);
  script.close();
  QProcess server;
  // pyftpdlib logs every command; a pipe nobody reads fills up and stalls the server.
  server.setStandardErrorFile(dir.path() + QStringLiteral("/server.log"));
  server.start(QStringLiteral("/usr/bin/python3"), {script.fileName(), root});
  if (!server.waitForStarted(10000) || !server.waitForReadyRead(10000)) {
    std::fprintf(stderr, "pyftpdlib does not start (scripts/install-deps.sh installs python3-pyftpdlib)\n");
    return 1;
  }
  const int port = server.readLine().trimmed().toInt();
  for (const int threads : {1, 4}) {
    double best = 1e9;
    std::size_t listed = 0;
    for (int r = 0; r < runs; ++r) best = std::min(best, ListWithThreads(port, threads, listed));
    std::printf("forvik threads=%d files=%zu seconds=%.3f files_per_s=%.0f\n", threads, listed, best,
                double(listed) / best);
  }
  for (const int checkers : {1, 4}) {
    double best = 1e9;
    std::size_t listed = 0;
    for (int r = 0; r < runs; ++r) {
      const double s = ListWithRclone(port, checkers, listed);
      if (s < 0) {
        best = -1;
        break;
      }
      best = std::min(best, s);
    }
    std::printf("rclone checkers=%d files=%zu seconds=%.3f files_per_s=%.0f\n", checkers, listed, best,
                best > 0 ? double(listed) / best : -1.0);
  }
  server.terminate();
  server.waitForFinished(3000);
  return 0;
}
