// Content digests of files on any side: MD5 of a local file, or of a local copy a file space makes;
// digests of local files read ahead on the pool, across folders while a walk runs, and taken in
// the comparison's order.

#include "compare/ForvikEngine.h"
#include "compare/SidePaths.h"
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

TDigestPool& TScanDriver::DigestPool() {
  if (!FDigestPool) FDigestPool = std::make_unique<TDigestPool>(FHaltNow);
  return *FDigestPool;
}

std::shared_ptr<TDigestJob> TForvikEngine::QueueDigest(const QString& FileName, std::int64_t Size) {
  std::optional<QByteArray> path = LocalPathBytes(FileName, FileName);
  if (!path) return nullptr;
  if (Scan.FDigestReadAhead)
    if (std::shared_ptr<TDigestJob> job = Scan.FDigestReadAhead->Take(*path, Size)) return job;
  return Scan.DigestPool().Submit(std::move(*path), Size);
}

// The read ahead goes through the two trees as the walk does and queues what classifying their
// pairs will read; it takes the roots and the rules in force now.
TForvikEngine::TDigestReadAheadRun::TDigestReadAheadRun(TForvikEngine& E) : Engine(E) {
  if (!(Engine.gCompareMode & coContent) || Engine.FHaltNow || Engine.Scan.FDigestUsers == 0) return;
  if (!Engine.Side(true).Abilities().DigestsByPath || !Engine.Side(false).Abilities().DigestsByPath) return;
  const QString roots[] = {Engine.Side(true).Root, Engine.Side(false).Root};
  TReadAheadRules rules;
  rules.FolderPath = [roots](bool IsLeft, const QString& TreePath) {
    const QString& root = roots[SideIndex(IsLeft)];
    return LocalPathBytes(SidePath(root, TreePath), root);
  };
  rules.FilePath = [roots](bool IsLeft, const QString& TreePath, const QString& Name) {
    const QString fileName = JoinPath(SidePath(roots[SideIndex(IsLeft)], TreePath), Name);
    return LocalPathBytes(fileName, fileName);
  };
  const TForvikEngine& engine = Engine;
  rules.WalksInto = [&engine](const WIN32_FIND_DATAW& Data) { return engine.WalksInto(Data); };
  rules.NeedsDigests = [&engine](const WIN32_FIND_DATAW& Left, const WIN32_FIND_DATAW& Right) {
    TClWin32FindData a;
    TClWin32FindData b;
    a.Win32FindData = Left;
    b.Win32FindData = Right;
    return engine.PairNeedsDigests(&a, &b);
  };
  rules.Compare = Engine.gNameCompare;
  rules.OneSide = Engine.SelfComparison();
  Engine.Scan.FDigestReadAhead =
      std::make_unique<TDigestReadAhead>(Engine.Scan.DigestPool(), Engine.FHaltNow, std::move(rules));
}

QString TForvikEngine::AwaitDigest(TDigestJob& Job, const QString& FileName) {
  if (Scan.FDigestPool->Claim(Job)) return FileMD5(FileName, Job.Size);
  for (;;) {
    ProcessPendingMessages();
    if (FHaltNow) return {};
    if (Scan.FDigestPool->WaitFor(Job, MessageInterval)) return Job.Digest.value_or(QString());
    if (Job.Size > 0) SetStatusTextThrottled(DigestProgressText(FileName, Job.Done, Job.Size));
  }
}

void TForvikEngine::CancelDigest(TDigestJob& Job) {
  if (Scan.FDigestPool) Scan.FDigestPool->Cancel(Job);
}

QString TForvikEngine::FileMD5Local(const QString& LocalName, std::int64_t Size) {
  return FileMD5(LocalName, Size);
}

void TForvikEngine::FileMD5OnSpace(QString& MD5, TFileSpace* FileSpace, const QString& Path, TEntryMetadata Entry,
                                   bool IsLeft) {
  const QString& root = Side(IsLeft).Root;
  QString localName;
  QString localRoot;
  const std::int64_t size = Entry.Size;
  FileSpace->SetProgressBar(nullptr);
  bool copied = false;
  try {
    copied = FileSpace->GetLocalCopyOfFile(Path, root, Entry, localName, localRoot, true);
  } catch (...) {
    FileSpace->SetProgressBar([this](int Delta) { FileSpaceProgress(Delta); });
    throw;
  }
  FileSpace->SetProgressBar([this](int Delta) { FileSpaceProgress(Delta); });
  MD5 = copied ? FileMD5Local(localName, size) : QString();
}
