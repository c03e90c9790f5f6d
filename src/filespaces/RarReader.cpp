#include "filespaces/RarReader.h"

#include "foundation/FileNameCodec.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <langinfo.h>

TRarReader::TRarReader(const QString& ArchivePath) {
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    FUtf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    if (FUtf8Locale) FPreviousLocale = uselocale(FUtf8Locale);
  }
  FArchive = archive_read_new();
  archive_read_support_format_rar(FArchive);
  archive_read_support_format_rar5(FArchive);
  const QByteArray path = EncodeFileName(ArchivePath);
  if (archive_read_open_filename(FArchive, path.constData(), 65536) != ARCHIVE_OK)
    Fail(QStringLiteral("cannot open ") + ArchivePath);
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
  if (!FError.isEmpty()) return false;
  const int r = archive_read_next_header(FArchive, &Entry);
  if (r == ARCHIVE_OK || r == ARCHIVE_WARN) return true;
  if (r != ARCHIVE_EOF) Fail(QStringLiteral("damaged archive"));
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
  const char* raw = archive_entry_pathname(Entry);
  return raw ? DecodeFileName(QByteArray(raw)) : QString();
}
