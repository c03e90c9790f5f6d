// Fetch threads listing an FTP server: four threads sharing the work, each through its own FTP
// space, give exactly what one thread gives.

#include "filespaces/FileSpaceFtp.h"
#include "filespacesuite/FtpTestServer.h"
#include "foundation/EntryList.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/FileNameCodec.h"
#include "foundation/NameFilters.h"
#include "support/LocalTreeFixture.h"

#include <map>

#include <gtest/gtest.h>

namespace {

TFilterDefinition Compiled(const char* Text) {
  TFilterDefinition filter{QLatin1String(Text), {}};
  CompileFilter(filter.Filter, filter.Lengths);
  return filter;
}

// Every listed folder's files ("name size time") and every folder that could not be listed.
std::map<QString, QStringList> ListWithThreads(const TFtpTestServer& Server, int Threads) {
  TFetchFilters filters;
  filters.FGlobalFileFiltersIn = Compiled("*");
  filters.FGlobalDirectoryFiltersIn = Compiled("*");
  filters.FGlobalFileFilters = Compiled("");
  filters.FGlobalDirectoryFilters = Compiled("");
  // spaces owns the objects and items holds plain pointers to them for the scan. Both are declared
  // before the scan, so they outlive it.
  std::vector<std::unique_ptr<TFileSpaceFtp>> spaces;
  std::vector<TFileSpace*> items;
  // The number of spaces is what tells the scan how many threads to use; no two threads share a
  // connection.
  for (int i = 0; i < Threads; ++i) {
    spaces.push_back(TFtpTestServer::NewSpace());
    items.push_back(spaces.back().get());
  }
  TFetchScan scan(filters);
  scan.OnTick = [] {};
  // Makes the threads split the work even on a small tree like this one.
  scan.ForceWorkSharing = Threads > 1;
  // Only the left side has a location, so the results are collected from ptLeft, and only after
  // WaitFor.
  scan.Start(TFetchSide{Server.Location(), items}, TFetchSide{});
  scan.WaitFor();
  std::map<QString, QStringList> listed;
  for (const auto& dir : scan.Collected(ptLeft)) {
    if (dir->FNotListable) listed[dir->FFullPath] << QStringLiteral("(not listable)");
    if (!dir->FFileList) continue;
    // The lookup creates the entry, so an empty folder appears with an empty list and differs from
    // a folder that was not visited.
    QStringList& files = listed[dir->FFullPath];
    for (int i = 0; i < dir->FFileList->Count(); ++i) {
      const WIN32_FIND_DATAW& e = EntryAt(*dir->FFileList, i)->Win32FindData;
      files << QStringLiteral("%1 %2 %3").arg(e.cFileName).arg(e.fileSize()).arg(e.ftLastWriteTime.ticks());
    }
  }
  return listed;
}

TEST(FtpFetchThreads, FourThreadsListWhatOneThreadLists) {
  QString why;
  if (!TFtpTestServer::Available(&why)) GTEST_SKIP() << why.toStdString();
  TFtpTestServer server;
  ASSERT_TRUE(server.Running());
  // Folders two levels deep, a name with blanks, an empty folder and one the server refuses.
  for (int d = 0; d < 12; ++d)
    for (int f = 0; f < 4; ++f) {
      // Folders 0, 3, 6 and 9 keep their files one level deeper, in "inner sub", which makes four
      // inner folders.
      const QByteArray path = server.Root() + "/d" + QByteArray::number(d) + (d % 3 ? "" : "/inner sub") + "/f " +
                              QByteArray::number(f) + ".txt";
      // The numbers differ for each file: d = 3 and f = 2 give 32 here and 182 for the time. A
      // file listed in the wrong folder therefore shows.
      ASSERT_TRUE(WriteBytes(path, Pattern(d * 10 + f, f)));
      SetLastWrite(path, SampleTime(d * 60 + f));
    }
  MakeDirs(server.Root() + "/empty");
  ASSERT_TRUE(WriteBytes(server.Root() + "/refused/hidden.txt", "x"));

  const std::map<QString, QStringList> one = ListWithThreads(server, 1);
  EXPECT_EQ(one.size(), 12u + 4u + 3u) << "the root, 12 folders, 4 inner ones, the empty and the refused one";
  EXPECT_EQ(one.at("/refused"), QStringList{"(not listable)"});
  EXPECT_TRUE(one.at("/empty").isEmpty());
  EXPECT_EQ(one.at("/d3/inner sub").size(), 4);
  // The map sorts by path, so the order in which threads finish does not matter, but the order of
  // files within a folder does.
  EXPECT_EQ(ListWithThreads(server, 4), one);
}

}  // namespace
