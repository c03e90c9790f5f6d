// WebDAV listing and parsing speed.
//
// 1. Lists a generated tree of 10,000 files in 500 folders (trees/mktrees.sh OUTDIR 10000, side L)
//    from `rclone serve webdav` over TLS on 127.0.0.1:443 through fetch threads with 1 and 4
//    threads, and prints files per second and the TLS handshakes (connections) made; then times
//    `rclone lsf -R` with --checkers 1 and 4 against the same server. Needs root (port 443),
//    rclone and python3-cryptography (the tests' server and certificate).
// 2. Parses captured-style multistatus replies of 10,000, 20,000 and 40,000 responses into
//    resources and prints the time and the heap at the peak.
//
//   dav_listing [OUTDIR [RUNS]]

#include "filespaces/FileSpaceDav.h"
#include "filespaces/webdav/DavTestServers.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/NameFilters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

// Large blocks are mapped on their own and counted apart from the arenas, so both figures are
// needed.
std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

TFilterDefinition Compiled(QString Text) {
  TFilterDefinition filter{std::move(Text), {}};
  CompileFilter(filter.Filter, filter.Lengths);
  return filter;
}

// Files leaves folders out. NotListable counts the folders whose listing failed, so a speed is
// comparable only where it is 0.
struct TListRun {
  double Seconds = 0;
  std::size_t Files = 0;
  long Handshakes = 0;
  int NotListable = 0;
};

// Lists the server's tree once, with one file space per thread. The spaces are new for each run,
// so connections from an earlier run can't be reused and the handshakes belong to this run alone.
TListRun ListOnce(int Threads) {
  TFetchFilters filters;
  filters.FGlobalFileFiltersIn = Compiled("*");
  filters.FGlobalDirectoryFiltersIn = Compiled("*");
  filters.FGlobalFileFilters = Compiled("");
  filters.FGlobalDirectoryFilters = Compiled("");
  std::vector<std::unique_ptr<TFileSpaceDav>> spaces;
  std::vector<TFileSpace*> items;
  for (int i = 0; i < Threads; ++i) {
    spaces.push_back(std::make_unique<TFileSpaceDav>());
    spaces.back()->SetUserName(QStringLiteral("u"));
    spaces.back()->SetPassword(QStringLiteral("p"));
    // A bare pointer; spaces keeps ownership and outlives the scan in the block below.
    items.push_back(spaces.back().get());
  }
  TListRun run;
  QElapsedTimer timer;
  timer.start();
  {
    TFetchScan scan(filters);
    // The second side has no root and no file spaces, so only the left one is listed.
    scan.Start(TFetchSide{QStringLiteral("dav://127.0.0.1"), items}, TFetchSide{});
    scan.WaitFor();
    // Read before the records are walked, so that counting files isn't timed.
    run.Seconds = timer.nsecsElapsed() / 1e9;
    for (const auto& d : scan.Collected(ptLeft)) {
      if (d->FNotListable) ++run.NotListable;
      // A folder's record may have no file list.
      if (d->FFileList)
        for (int i = 0; i < d->FFileList->Count(); ++i)
          if (!static_cast<const TClWin32FindData*>(d->FFileList->Objects(i))->Win32FindData.isDirectory()) ++run.Files;
    }
  }
  // Each space has its own connection count, still readable here because the spaces outlive the
  // scan.
  for (const auto& space : spaces) run.Handshakes += space->RemoteManager().ConnectionsMade();
  return run;
}

double RcloneLsf(const QString& Cert, int Checkers) {
  QProcess obscure;
  // rclone expects the password of a remote in its obscured form. This extra process runs before
  // the timer starts.
  obscure.start(QStringLiteral("rclone"), {QStringLiteral("obscure"), QStringLiteral("p")});
  obscure.waitForFinished();
  const QString pass = QString::fromUtf8(obscure.readAllStandardOutput()).trimmed();
  QProcess lsf;
  lsf.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  // The remote is described by flags alone, and the empty config keeps the user's own settings out
  // of the measurement. User and password match those of ListOnce.
  lsf.start(QStringLiteral("rclone"),
            {QStringLiteral("lsf"), QStringLiteral("-R"), QStringLiteral("--checkers"), QString::number(Checkers),
             QStringLiteral("--config"), QStringLiteral("/dev/null"), QStringLiteral("--ca-cert"), Cert,
             QStringLiteral("--webdav-url"), QStringLiteral("https://127.0.0.1/"), QStringLiteral("--webdav-user"),
             QStringLiteral("u"), QStringLiteral("--webdav-pass"), pass, QStringLiteral(":webdav:")});
  lsf.waitForFinished(600000);
  // A nonzero exit code gives -1, which the caller prints as it is.
  return lsf.exitCode() == 0 ? timer.nsecsElapsed() / 1e9 : -1;
}

void ListingBenchmark(const QString& OutDir, int Runs) {
  const QString tree = OutDir + QStringLiteral("/L");
  // The tree is made only if the folder L is missing; one that is already there is served whatever
  // its size.
  if (!QDir(tree).exists() &&
      QProcess::execute(QStringLiteral(FORVIK_BENCH_DIR "/trees/mktrees.sh"), {OutDir, QStringLiteral("10000")}) != 0) {
    std::printf("could not make the tree in %s\n", qPrintable(OutDir));
    return;
  }
  // The tests' server: the same certificate, and it waits for port 443 while a test holds it.
  QString why;
  // Held to the end of the function, since the fetch runs and the rclone runs both need the
  // server. It takes the same password that the clients send.
  const std::unique_ptr<TDavTestServer> server = TDavTestServer::StartServing(TDavTestServer::Rclone, tree, "p", why);
  if (!server) {
    std::printf("rclone did not start: %s\n", qPrintable(why));
    return;
  }
  const QString cert = TDavTestCertificates::Get().Cert();
  // OpenSSL takes its default CA file from this variable, so it must be set before the first
  // connection. rclone is given the same file by --ca-cert.
  setenv("SSL_CERT_FILE", cert.toLocal8Bit().constData(), 1);
  // The thread counts alternate within each run, so a slow change in the machine's load touches
  // both.
  for (int run = 0; run < Runs; ++run)
    for (const int threads : {1, 4}) {
      const TListRun r = ListOnce(threads);
      std::printf("fetch threads %d: %zu files in %.3f s = %.0f files/s, %ld TLS handshakes, %d not listable\n", threads,
                  r.Files, r.Seconds, r.Files / r.Seconds, r.Handshakes, r.NotListable);
    }
  for (const int checkers : {1, 4})
    std::printf("rclone lsf -R --checkers %d: %.3f s\n", checkers, RcloneLsf(cert, checkers));
}

// The first response is the folder itself, so 10,000 responses hold 9,999 files. The hrefs have
// %20 where the display names have a blank, as a server would send them.
QByteArray Reply(int Responses) {
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">";
  xml += "<D:response><D:href>/dir/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype>"
         "<D:displayname>dir</D:displayname></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
  for (int i = 0; i < Responses - 1; ++i)
    xml += "<D:response><D:href>/dir/file%20" + QByteArray::number(i) +
           ".txt</D:href><D:propstat><D:prop><D:displayname>file " + QByteArray::number(i) +
           ".txt</D:displayname><D:getlastmodified>Thu, 02 Jan 2020 03:04:05 GMT</D:getlastmodified>"
           "<D:getcontentlength>1234</D:getcontentlength><D:getcontenttype>text/plain</D:getcontenttype>"
           "<D:resourcetype></D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
  return xml + "</D:multistatus>";
}

void ParsingBenchmark() {
  // From 10,000 on the size doubles, so time and heap should double too if parsing is linear,
  // while the bytes per response stay level.
  for (const int responses : {1000, 10000, 20000, 40000}) {
    const QByteArray xml = Reply(responses);
    TIEDWebDav client;
    // Host and path name the folder that the reply's first href, /dir/, stands for.
    client.HrefResMan().SetHost(QStringLiteral("127.0.0.1"));
    client.HrefResMan().SetPath(QStringLiteral("/dir/"));
    client.Response().close();
    client.Response().setData(xml);
    client.Response().open(QIODevice::ReadOnly);
    // Taken after the reply is in place, so that its text isn't counted as parsing memory.
    const std::size_t before = HeapInUse();
    std::size_t peak = 0;
    TIEDXMLReader reader;  // the client's reader parses the same way; this one shows the tree's size
    client.Response().seek(0);
    reader.LoadFromStream(&client.Response());
    peak = HeapInUse() - before;
    // The nodes are freed once measured, or they would be counted again in the sum below.
    reader.Root()->Nodes().Clear();
    QElapsedTimer timer;
    timer.start();
    client.ParseWbdavResponse();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The peak is added up, not observed: the reader's tree plus what is in use after the client's
    // parse. 30 MB and 10 MB are printed as 40 MB.
    peak += HeapInUse() - before;
    std::printf("parse %d responses (%.1f MB): %.3f s, %d resources, heap at the peak %.1f MB (%.0f bytes/response)\n",
                responses, xml.size() / 1e6, seconds, client.ResourcesCount(), peak / 1e6, double(peak) / responses);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Runs first because it needs neither root nor a server; its figures are out even if the listing
  // can't start.
  ParsingBenchmark();
  QTemporaryDir temp;
  const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
  ListingBenchmark(outDir, argc > 2 ? std::atoi(argv[2]) : 2);
  return 0;
}
