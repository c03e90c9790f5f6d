/*
 * Fills a new, randomly named sibling of the target through WriteAll, and renames it over the
 * target once mode, sync and close have succeeded. The sibling sits in the target's own folder
 * because rename cannot cross file systems. A failed step ends in Fail, which throws.
 */
#include "compare/ReplaceFile.h"

#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const QString& FileName, int Error) {
  throw EInOutError(QStringLiteral("Cannot write file \"") + FileName + QStringLiteral("\": ") +
                        QString::fromLocal8Bit(strerror(Error)),
                    Error);
}

bool WriteAll(int Fd, const QByteArray& Data) {
  qsizetype done = 0;
  while (done < Data.size()) {
    // write may accept fewer bytes than asked: if it takes 4 of 10, the next round sends 6 from
    // offset 4.
    const ssize_t put = write(Fd, Data.constData() + done, std::size_t(Data.size() - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A zero return sets no errno; without this the caller could record 0 and go on to rename an
      // incomplete file.
      if (put == 0) errno = EIO;
      return false;
    }
    done += put;
  }
  return true;
}

}  // namespace

void ReplaceFileWith(const QString& FileName, const QByteArray& Data) {
  const QByteArray target = EncodeFileName(FileName);
  if (target.isEmpty()) Fail(FileName, ENOENT);
  struct stat st{};
  const bool exists = stat(target.constData(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail(FileName, EISDIR);

  const qsizetype slash = target.lastIndexOf('/');
  const QByteArray folder = target.left(slash + 1);
  const QByteArray base = target.mid(slash + 1);
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = folder + '.' + base + ".~forvik-" + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
    // O_EXCL refuses an existing name with EEXIST, which merely draws another number.
    fd = open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) Fail(FileName, errno);
  }
  if (fd < 0) Fail(FileName, EEXIST);

  int error = 0;
  if (!WriteAll(fd, Data) || (exists && fchmod(fd, st.st_mode & 07777) != 0) || fsync(fd) != 0) error = errno;
  // Close even after a failure to release the descriptor, but keep the first error.
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(temp.constData(), target.constData()) != 0) error = errno;
  if (error) {
    unlink(temp.constData());
    Fail(FileName, error);
  }
}
