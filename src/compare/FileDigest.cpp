// Content digests of files on any side: MD5 of a local file, or of a local copy a file space makes.

#include "compare/ForvikEngine.h"
#include "foundation/LocalPathAt.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

constexpr qsizetype DigestBlockSize = 0x40000;

QString QuotedName(QString Name) { return u'"' + Name.replace(u'"', QLatin1String("\"\"")) + u'"'; }

}  // namespace

// Exactly Size bytes, the size the listing gave, are read: a file that cannot be opened, whose
// reading fails partway, or whose length is no longer Size (it shrank, or grows while it is
// read) gives the empty digest, as does a stop (FHaltNow), which ends the read at once. A digest of part of a file would stand for contents nobody read,
// and a file that keeps growing must not keep the comparison reading.
QString TForvikEngine::FileMD5(const QString& FileName, std::int64_t Size) {
  const std::optional<QByteArray> path = LocalPathBytes(FileName, FileName);
  const int fd = path && Size >= 0 ? OpenLongPath(*path, O_RDONLY) : -1;
  if (fd < 0) return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  QByteArray buffer(DigestBlockSize, Qt::Uninitialized);
  std::int64_t total = 0;
  bool failed = false;
  // One byte past the size is asked for at the end: it must not be there.
  while (!failed && total <= Size && !FHaltNow) {
    const std::int64_t wanted = std::min<std::int64_t>(DigestBlockSize, Size - total + 1);
    const ssize_t got = read(fd, buffer.data(), std::size_t(wanted));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = true;
    if (got < 1) break;
    total += got;
    if (total > Size) break;
    hash.addData(QByteArrayView(buffer.constData(), got));
    ProcessPendingMessages();
    if (Size > 0)
      SetStatusTextThrottled(QuotedName(FileName) + QLatin1String(": ") +
                             QString::number(double(total) * 100.0 / double(Size), 'f', 0) + u'%');
  }
  close(fd);
  if (failed || total != Size) return {};
  return QString::fromLatin1(hash.result().toHex());
}

QString TForvikEngine::FileMD5Local(const QString& LocalName, std::int64_t Size) {
  return FileMD5(LocalName, Size);
}

void TForvikEngine::FileMD5OnSpace(QString& MD5, TFileSpace* FileSpace, const QString& Path, std::int64_t Size,
                                   const FILETIME& CreationTime, const FILETIME& FileTime, DWORD Attributes,
                                   bool IsLeft) {
  const QString& root = IsLeft ? GlobalLeftNodeName : GlobalRightNodeName;
  QString localName;
  QString localRoot;
  std::int64_t size = Size;
  FILETIME creation = CreationTime;
  FILETIME written = FileTime;
  DWORD attributes = Attributes;
  FileSpace->SetProgressBar(nullptr);
  bool copied = false;
  try {
    copied = FileSpace->GetLocalCopyOfFile(Path, root, size, creation, written, attributes, localName, localRoot,
                                           true);
  } catch (...) {
    FileSpace->SetProgressBar([this](int Delta) { FileSpaceProgress(Delta); });
    throw;
  }
  FileSpace->SetProgressBar([this](int Delta) { FileSpaceProgress(Delta); });
  MD5 = copied ? FileMD5Local(localName, Size) : QString();
}
