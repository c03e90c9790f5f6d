#include "filespaces/ExtractTarget.h"

#include "foundation/FileNameCodec.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/UrlPaths.h"

#include <QList>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enters (making it when missing) the folder Name below Dir; closes Dir.
int EnterFolder(int Dir, const QByteArray& Name) {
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
  if (FFd >= 0) close(FFd);
  if (FDir >= 0 && !FTempName.isEmpty()) unlinkat(FDir, FTempName.constData(), 0);
  if (FDir >= 0) close(FDir);
  FFd = FDir = -1;
  FTempName.clear();
}

bool TExtractTarget::Open(const QByteArray& Base, const QByteArray& Relative) {
  Discard();
  if (!ForceUrlDirectories(DecodeFileName(Base))) return false;
  FDir = open(Base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  QList<QByteArray> parts = Relative.split('/');
  FLeaf = parts.takeLast();
  for (const QByteArray& part : parts) {
    if (FDir < 0) return false;
    FDir = EnterFolder(FDir, part);
  }
  if (FDir < 0) return false;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    QByteArray name = ".~forvik-";
    for (int i = 0; i < 8; ++i) name += kLetters[QRandomGenerator::global()->bounded(36)];
    name += ".tmp";
    FFd = openat(FDir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FFd >= 0) {
      FTempName = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool TExtractTarget::Commit(const FILETIME& LastWrite, bool ReadOnly) {
  if (FFd < 0) return false;
  const timespec times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(LastWrite)};
  bool closed = fchmod(FFd, ReadOnly ? 0444 : 0644) == 0;
  closed = (LastWrite.ticks() == 0 || futimens(FFd, times) == 0) && closed;
  closed = close(FFd) == 0 && closed;
  FFd = -1;
  if (!closed || renameat(FDir, FTempName.constData(), FDir, FLeaf.constData()) != 0) {
    Discard();
    return false;
  }
  FTempName.clear();
  Discard();
  return true;
}
