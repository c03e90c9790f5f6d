// ZIP side figures. (1) An archive of ENTRIES files in ENTRIES/20 folders and a snapshot
// catalogue of the same tree are walked as the single fetch thread of a ZIP side walks them:
// seconds, the heap bytes per entry of the space's folder index (libzip's own memory is freed
// once the index stands), and of the index with the walk's collected listings. (2) COPY
// small files are copied from a local tree into an archive of about ARCHIVE_MB megabytes as one
// command does (each file announced, then stored): seconds and how many times the archive was
// written.
//
//   zip_listing [ENTRIES [COPY [ARCHIVE_MB]]]      (defaults 100000, 2000, 100)

#include "compare/SnapshotZipWriter.h"
#include "filespaces/FileSpaceZip.h"
#include "filespaces/ZipArchive.h"
#include "foundation/FetchCoordinator.h"
#include "foundation/FileNameCodec.h"
#include "foundation/NameFilters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <zip.h>

namespace {

using Clock = std::chrono::steady_clock;

TFilterDefinition Compiled(QString text) {
  TFilterDefinition filter{std::move(text), {}};
  CompileFilter(filter.Filter, filter.Lengths);
  return filter;
}

std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

QString EntryName(int I) { return QStringLiteral("dir%1/sub/file%2.txt").arg(I / 20).arg(I); }

// A stored (uncompressed) archive of Entries small members, written with libzip.
void WriteArchive(const QString& Path, int Entries) {
  int error = 0;
  zip_t* z = zip_open(EncodeFileName(Path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  static const char data[] = "0123456789";
  for (int i = 0; i < Entries; ++i) {
    zip_source_t* source = zip_source_buffer(z, data, 10, 0);
    const zip_int64_t index = zip_file_add(z, EntryName(i).toUtf8().constData(), source, 0);
    zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
  }
  zip_close(z);
}

void WriteCatalogue(const QString& Path, int Entries) {
  TSnapshotZipWriter writer;
  const std::uint32_t time = SnapshotDosDateTime(UnixTimeToFileTime(1600000000));
  std::uint64_t offset = 0, central = 0;
  for (int i = 0; i < Entries; ++i) offset += writer.WriteLocalHeader(EntryName(i), 10, time, "0123456789abcdef0123456789abcdef");
  for (int i = 0; i < Entries; ++i)
    central += writer.WriteCentralHeader(EntryName(i), 10, time, "0123456789abcdef0123456789abcdef", 0x20);
  writer.WriteEndRecord(std::uint64_t(Entries), central, offset);
  QFile file(Path);
  file.open(QIODevice::WriteOnly);
  file.write(writer.Data());
}

void Walk(const char* What, const QString& Archive) {
  TFetchFilters filters;
  filters.FGlobalFileFiltersIn = Compiled("*");
  filters.FGlobalDirectoryFiltersIn = Compiled("*");
  filters.FGlobalFileFilters = Compiled("");
  filters.FGlobalDirectoryFilters = Compiled("");
  const std::size_t heapBefore = HeapInUse();
  auto space = std::make_unique<TFileSpaceZip>();
  const auto start = Clock::now();
  space->DirectoryExists(QStringLiteral("zip://") + Archive, QStringLiteral("zip://") + Archive);
  const std::size_t index = HeapInUse() - heapBefore;
  auto scan = std::make_unique<TFetchScan>(filters);
  scan->OnTick = [] {};
  scan->Start(TFetchSide{QStringLiteral("zip://") + Archive, {space.get()}}, TFetchSide{});
  scan->WaitFor();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::size_t files = 0, dirs = 0;
  for (const auto& dir : scan->Collected(ptLeft))
    if (dir->FFileList) {
      ++dirs;
      files += std::size_t(dir->FFileList->Count());
    }
  const std::size_t heap = HeapInUse() - heapBefore;
  std::printf("%s: entries=%zu folders=%zu seconds=%.3f index_bytes_per_entry=%.0f "
              "heap_bytes_per_entry_with_listings=%.0f\n",
              What, files, dirs, seconds, double(index) / double(std::max<std::size_t>(files, 1)),
              double(heap) / double(std::max<std::size_t>(files, 1)));
}

void Copy(const QString& Base, int Files, int ArchiveMb) {
  const QString archive = Base + QStringLiteral("/big.zip");
  {
    // About ArchiveMb megabytes of incompressible members already in the archive.
    int error = 0;
    zip_t* z = zip_open(EncodeFileName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i) block[i] = char((i * 7919) ^ (i >> 3));
    for (int i = 0; i < ArchiveMb; ++i) {
      zip_source_t* source = zip_source_buffer(z, block.constData(), zip_uint64_t(block.size()), 0);
      const zip_int64_t index = zip_file_add(z, QStringLiteral("old/%1.bin").arg(i).toUtf8().constData(), source, 0);
      zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    zip_close(z);
  }
  const QString local = Base + QStringLiteral("/L");
  for (int i = 0; i < Files; ++i) {
    const QString name = local + QStringLiteral("/new/d%1/f%2.txt").arg(i / 100).arg(i);
    QDir().mkpath(name.left(name.lastIndexOf(u'/')));
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray::number(i).repeated(50));
  }
  TFileSpaceZip space;
  const QString root = QStringLiteral("zip://") + archive;
  const auto start = Clock::now();
  for (int i = 0; i < Files; ++i)
    space.PrepareCopyOfFile(root + QStringLiteral("/new/d%1/f%2.txt").arg(i / 100).arg(i), root,
                            {100, {}, UnixTimeToFileTime(1600000000), FILE_ATTRIBUTE_ARCHIVE});
  int failed = 0;
  for (int i = 0; i < Files; ++i) {
    const QString rel = QStringLiteral("/new/d%1/f%2.txt").arg(i / 100).arg(i);
    TEntryMetadata entry{100, {}, UnixTimeToFileTime(1600000000), FILE_ATTRIBUTE_ARCHIVE};
    if (!space.AddLocalFileToFileSpace(local + rel, local, root + rel, root, entry, true))
      ++failed;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("copy: files=%d failed=%d archive_mb=%d seconds=%.3f archive_writes=%d\n", Files, failed, ArchiveMb,
              seconds, space.ArchiveWrites());
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int copies = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int archiveMb = argc > 3 ? std::atoi(argv[3]) : 100;
  QTemporaryDir dir;
  SetWorkTempDirectory(dir.path() + QStringLiteral("/work"));
  WriteArchive(dir.path() + QStringLiteral("/tree.zip"), entries);
  WriteCatalogue(dir.path() + QStringLiteral("/tree.kvb"), entries);
  Walk("archive", dir.path() + QStringLiteral("/tree.zip"));
  Walk("catalogue", dir.path() + QStringLiteral("/tree.kvb"));
  Copy(dir.path(), copies, archiveMb);
  SetWorkTempDirectory(QString());
  return 0;
}
