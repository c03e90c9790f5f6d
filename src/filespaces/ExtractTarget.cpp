/*
 * Extracts into a temporary file and renames it into place. Open walks down from the base folder
 * one component at a time, keeping only the current folder open, and creates the file there; the
 * caller writes through Fd and then calls Commit. Discard drops whatever was not committed, also
 * when Open is called again.
 */
#include "filespaces/ExtractTarget.h"

#include "foundation/FileNameCodec.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/UrlPaths.h"

#include <QList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enters (making it when missing) the folder Name below Dir; closes Dir.
int EnterFolder(int Dir, const QByteArray& Name) {
  // An existing name is accepted here; the openat below fails if it is a link or no folder.
  if (mkdirat(Dir, Name.constData(), 0700) != 0 && errno != EEXIST) {
    close(Dir);
    return -1;
  }
  const int next = openat(Dir, Name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  close(Dir);
  return next;
}

}  // namespace

TExtractTarget::~TExtractTarget() { Discard(); }

void TExtractTarget::Discard() {
  // The lock the descriptor holds guards the name until it is gone.
  if (FDir >= 0 && !FTempName.isEmpty()) unlinkat(FDir, FTempName.constData(), 0);
  if (FFd >= 0) close(FFd);
  if (FDir >= 0) close(FDir);
  FFd = FDir = -1;
  FTempName.clear();
}

bool TExtractTarget::Open(const QByteArray& Base, const QByteArray& Relative) {
  Discard();
  if (!ForceUrlDirectories(DecodeFileName(Base))) return false;
  FDir = open(Base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  QList<QByteArray> parts = Relative.split('/');
  // For "a/b/c.txt" the folders a and b are entered and "c.txt" is kept for the rename.
  FLeaf = parts.takeLast();
  for (const QByteArray& part : parts) {
    if (FDir < 0) return false;
    FDir = EnterFolder(FDir, part);
  }
  if (FDir < 0) return false;
  FFd = CreateForvikTempFile(FDir, QByteArray(), FTempName);
  return FFd >= 0;
}

mode_t MemberMode(std::optional<std::uint32_t> Reported, bool ReadOnly) {
  // No reported bits and read-only gives 0666, then 0444; a reported 0200 becomes 0600.
  const mode_t bits = mode_t(Reported.value_or(0666) & 0777) | S_IRUSR;
  return ReadOnly ? bits & ~mode_t(0222) : bits;
}

bool TExtractTarget::Commit(const FILETIME& LastWrite, mode_t Mode) {
  if (FFd < 0) return false;
  const timespec times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(LastWrite)};
  bool closed = fchmod(FFd, Mode) == 0;
  closed = (LastWrite.ticks() == 0 || futimens(FFd, times) == 0) && closed;
  // Closed to hear of a late write error; a second descriptor keeps the lock.
  const int held = fcntl(FFd, F_DUPFD_CLOEXEC, 0);
  closed = held >= 0 && close(FFd) == 0 && closed;
  if (held >= 0) FFd = held;
  if (!closed || renameat(FDir, FTempName.constData(), FDir, FLeaf.constData()) != 0) {
    Discard();
    return false;
  }
  // The temporary name no longer exists after the rename; cleared, it makes Discard only close the
  // descriptors.
  FTempName.clear();
  Discard();
  return true;
}
