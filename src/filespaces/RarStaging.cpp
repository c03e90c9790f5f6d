/*
 * Builds a temporary folder tree that mirrors member paths. The constructor makes a uniquely named
 * folder, PutFile and PutFolder fill it, and the destructor deletes the tree; when the constructor
 * fails, FFolder stays empty and the other steps do nothing.
 */
#include "filespaces/RarStaging.h"

#include "foundation/FileNameCodec.h"
#include "foundation/FileSpace.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/UrlPaths.h"

#include <cerrno>
#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A nonzero result from remove makes nftw stop the walk.
int RemoveOne(const char* Path, const struct stat*, int, struct FTW*) { return remove(Path); }

}  // namespace

bool IsRegularLocalFile(const QString& Path) {
  struct stat st {};
  return stat(EncodeFileName(Path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasLastWrite(const QString& LocalFile, const FILETIME& LastWrite) {
  struct stat st {};
  return LastWrite.ticks() == 0 ||
         (stat(EncodeFileName(LocalFile).constData(), &st) == 0 && FileTimeToUnixTime(LastWrite) == st.st_mtim.tv_sec);
}

TRarStaging::TRarStaging() {
  const QString work = GetWorkTempDirectory();
  if (work.isEmpty()) return;
  QByteArray pattern = EncodeFileName(work) + "rar-stage-XXXXXX";
  // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards. The
  // slash lets member paths be appended directly.
  if (mkdtemp(pattern.data())) FFolder = DecodeFileName(pattern) + u'/';
}

TRarStaging::~TRarStaging() {
  // FTW_DEPTH visits contents before their folder, which must be empty to be removed; FTW_PHYS
  // keeps the walk from following symbolic links.
  if (!FFolder.isEmpty()) nftw(EncodeFileName(FFolder).constData(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

bool TRarStaging::PutFile(const QString& LocalFile, const QString& Member, const FILETIME& LastWrite) {
  if (FFolder.isEmpty()) return false;
  const QString target = FFolder + Member;
  if (!ForceUrlDirectories(ExtractUrlDir(target))) return false;
  const QByteArray from = EncodeFileName(LocalFile);
  const QByteArray to = EncodeFileName(target);
  struct stat st {};
  if (stat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const FILETIME own = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  // A link shares the file's time: only a file that already has the wanted one is linked.
  const bool ownTime = HasLastWrite(LocalFile, LastWrite);
  // When linking fails, for instance across file systems, the copy below is tried.
  if (ownTime && link(from.constData(), to.constData()) == 0) return true;
  std::int64_t size = st.st_size;
  return CopyLocalFile(nullptr, from, to, false, ownTime ? own : LastWrite, size, FILE_ATTRIBUTE_ARCHIVE);
}

bool TRarStaging::PutFolder(const QString& Member) { return !FFolder.isEmpty() && ForceUrlDirectories(FFolder + Member); }
