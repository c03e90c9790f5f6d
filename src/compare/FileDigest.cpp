// Content digests of files on any side: MD5 of a local file, or of a local copy a file space makes;
// digests of local files read ahead on the pool and taken in the comparison's order.

#include "compare/ForvikEngine.h"
#include "foundation/LocalFileDigest.h"
#include "foundation/LocalPathAt.h"

#include <chrono>

namespace {

QString QuotedName(QString Name) { return u'"' + Name.replace(u'"', QLatin1String("\"\"")) + u'"'; }

QString DigestProgressText(const QString& FileName, std::int64_t Done, std::int64_t Size) {
  return QuotedName(FileName) + QLatin1String(": ") + QString::number(double(Done) * 100.0 / double(Size), 'f', 0) +
         u'%';
}

// How long a wait for a worker's digest goes without processing messages.
constexpr std::chrono::milliseconds MessageInterval{100};

}  // namespace

// Exactly Size bytes, the size the listing gave, are read: a file that cannot be opened (or is no
// regular file), whose reading fails partway, or whose length is no longer Size (it shrank, or
// grows while it is read) gives the empty digest, as does a stop (FHaltNow), which ends the read
// at its next block. A digest of part of a file would stand for contents nobody read, and a file
// that keeps growing must not keep the comparison reading.
QString TForvikEngine::FileMD5(const QString& FileName, std::int64_t Size) {
  const std::optional<QByteArray> path = LocalPathBytes(FileName, FileName);
  if (!path || FHaltNow) return {};
  const auto goOn = [&](std::int64_t Done) {
    ProcessPendingMessages();
    if (Size > 0) SetStatusTextThrottled(DigestProgressText(FileName, Done, Size));
    return !FHaltNow;
  };
  return DigestLocalFile(*path, Size, goOn).value_or(QString());
}

std::shared_ptr<TDigestJob> TForvikEngine::QueueDigest(const QString& FileName, std::int64_t Size) {
  std::optional<QByteArray> path = LocalPathBytes(FileName, FileName);
  if (!path) return nullptr;
  if (!FDigestPool) FDigestPool = std::make_unique<TDigestPool>(FHaltNow);
  return FDigestPool->Submit(std::move(*path), Size);
}

QString TForvikEngine::AwaitDigest(TDigestJob& Job, const QString& FileName) {
  if (FDigestPool->Claim(Job)) return FileMD5(FileName, Job.Size);
  for (;;) {
    ProcessPendingMessages();
    if (FHaltNow) return {};
    if (FDigestPool->WaitFor(Job, MessageInterval)) return Job.Digest.value_or(QString());
    if (Job.Size > 0) SetStatusTextThrottled(DigestProgressText(FileName, Job.Done, Job.Size));
  }
}

void TForvikEngine::CancelDigest(TDigestJob& Job) {
  if (FDigestPool) FDigestPool->Cancel(Job);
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
