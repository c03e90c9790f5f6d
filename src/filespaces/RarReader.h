#pragma once
// A fresh libarchive reader over one RAR archive (RAR4 or RAR5), one per operation, reading the
// runs of its volume set one after the other (RarVolumeSet.h). Member names
// come out right whatever the locale: libarchive needs a UTF-8 character type for RAR4's
// non-ASCII names, so the reading thread switches to C.UTF-8 while the reader lives when the
// locale's codeset is not UTF-8. Used by one thread at a time.

#include <QString>
#include <QStringList>
#include <locale.h>
#include <vector>

struct archive;
struct archive_entry;

class TRarReader {
 public:
  explicit TRarReader(const std::vector<QStringList>& Runs);
  ~TRarReader();
  TRarReader(const TRarReader&) = delete;
  TRarReader& operator=(const TRarReader&) = delete;

  // The next member's header: true with Entry set; false at the end of the archive (Error()
  // empty) or when the archive cannot be read on (Error() says why).
  bool Next(archive_entry*& Entry);
  // Reads up to Size bytes of the current member's data: the count, 0 at its end, -1 on an
  // error (a damaged member or a CRC mismatch; Error() says which).
  long ReadData(char* Buffer, std::size_t Size);
  const QString& Error() const { return FError; }

  // The member's path as stored (UTF-8), empty when the reader could not decode it.
  static QString PathOf(archive_entry* Entry);

 private:
  void Fail(const QString& Fallback);
  // Opens the next run; false when there is none or it cannot be opened (Error() says why).
  bool OpenNextRun();

  std::vector<QStringList> FRuns;
  std::size_t FNextRun = 0;
  struct archive* FArchive = nullptr;
  locale_t FUtf8Locale = nullptr;
  locale_t FPreviousLocale = nullptr;
  QString FError;
};
