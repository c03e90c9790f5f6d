/*
 * Presents the runs of a volume set as one stream of members. Next takes headers from the open
 * libarchive handle and, at the end of a run, replaces the handle with one for the next run;
 * ReadData then serves the entry Next returned last. An error is kept, and Next returns false from
 * then on.
 */
#include "filespaces/RarReader.h"

#include "foundation/FileNameCodec.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <vector>
#include <langinfo.h>

TRarReader::TRarReader(const std::vector<QStringList>& Runs) : FRuns(Runs) {
  // uselocale affects the calling thread alone, so the object must be destroyed on the thread that
  // made it for the old locale to come back.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    FUtf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (FUtf8Locale) FPreviousLocale = uselocale(FUtf8Locale);
  }
  OpenNextRun();
}

bool TRarReader::OpenNextRun() {
  archive_read_free(FArchive);
  FArchive = nullptr;
  // FArchive is null here, which is how Next knows that nothing remains.
  if (FNextRun >= FRuns.size()) return false;
  const QStringList& run = FRuns[FNextRun++];
  FArchive = archive_read_new();
  archive_read_support_format_rar(FArchive);
  archive_read_support_format_rar5(FArchive);
  // Owns the encoded names while libarchive is given bare pointers to them in a null-terminated
  // list.
  std::vector<QByteArray> paths;
  for (const QString& volume : run) paths.push_back(EncodeFileName(volume));
  std::vector<const char*> names;
  for (const QByteArray& path : paths) names.push_back(path.constData());
  names.push_back(nullptr);
  if (archive_read_open_filenames(FArchive, names.data(), 65536) == ARCHIVE_OK) return true;
  Fail(QStringLiteral("cannot open ") + run.join(QStringLiteral(", ")));
  return false;
}

TRarReader::~TRarReader() {
  archive_read_free(FArchive);
  if (FUtf8Locale) {
    uselocale(FPreviousLocale);
    freelocale(FUtf8Locale);
  }
}

void TRarReader::Fail(const QString& Fallback) {
  const char* text = archive_error_string(FArchive);
  FError = text ? QString::fromUtf8(text) : Fallback;
  if (FError.isEmpty()) FError = Fallback;
}

bool TRarReader::Next(archive_entry*& Entry) {
  while (FError.isEmpty() && FArchive) {
    const int r = archive_read_next_header(FArchive, &Entry);
    // A warning still delivers a usable entry, so it counts as success.
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) return true;
    if (r != ARCHIVE_EOF) Fail(QStringLiteral("damaged archive"));
    else if (!OpenNextRun()) return false;
  }
  return false;
}

long TRarReader::ReadData(char* Buffer, std::size_t Size) {
  const la_ssize_t n = archive_read_data(FArchive, Buffer, Size);
  if (n < 0) {
    Fail(QStringLiteral("damaged member"));
    return -1;
  }
  return long(n);
}

QString TRarReader::PathOf(archive_entry* Entry) {
  const char* utf8 = archive_entry_pathname_utf8(Entry);
  if (utf8) return QString::fromUtf8(utf8);
  // Falls back to the stored bytes when no UTF-8 form can be made.
  const char* raw = archive_entry_pathname(Entry);
  return raw ? DecodeFileName(QByteArray(raw)) : QString();
}
