// Content digests of files on any side: MD5 of a local file, or of a local copy a file space makes;
// digests of local files read ahead on the pool, across folders while a walk runs, and taken in
// the comparison's order.

#include "compare/PairClassifier.h"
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
QString TPairClassifier::FileMD5(const QString& FileName, std::int64_t Size) {
  const std::optional<QByteArray> path = LocalPathBytes(FileName, FileName);
  if (!path || FHaltNow) return {};
  const auto goOn = [&](std::int64_t Done) {
    FHooks.ProcessPendingMessages();
    if (Size > 0) FHooks.SetStatusTextThrottled(DigestProgressText(FileName, Done, Size));
    return !FHaltNow;
  };
  return DigestLocalFile(*path, Size, goOn).value_or(QString());
}

TDigestPool& TScanDriver::DigestPool() {
  if (!FDigestPool) FDigestPool = std::make_unique<TDigestPool>(FHaltNow);
  return *FDigestPool;
}

std::shared_ptr<TDigestJob> TPairClassifier::QueueDigest(const QString& FileName, std::int64_t Size) {
  std::optional<QByteArray> path = LocalPathBytes(FileName, FileName);
  if (!path) return nullptr;
  if (FScan.FDigestReadAhead)
    if (std::shared_ptr<TDigestJob> job = FScan.FDigestReadAhead->Take(*path, Size)) return job;
  return FScan.DigestPool().Submit(std::move(*path), Size);
}

// The read ahead goes through the two trees as the walk does and queues what classifying their
// pairs will read; it takes the roots and the rules in force now.
TPairClassifier::TDigestReadAheadRun::TDigestReadAheadRun(TPairClassifier& C) : Classifier(C) {
  if (!(Classifier.FOptions.gCompareMode & coContent) || Classifier.FHaltNow || Classifier.FScan.FDigestUsers == 0)
    return;
  if (!Classifier.Side(true).Rules.DigestsByPath || !Classifier.Side(false).Rules.DigestsByPath) return;
  const QString roots[] = {Classifier.Side(true).Root, Classifier.Side(false).Root};
  TReadAheadRules rules;
  rules.FolderPath = [roots](bool IsLeft, const QString& TreePath) {
    const QString& root = roots[SideIndex(IsLeft)];
    return LocalPathBytes(SidePath(root, TreePath), root);
  };
  rules.FilePath = [roots](bool IsLeft, const QString& TreePath, const QString& Name) {
    const QString fileName = JoinPath(SidePath(roots[SideIndex(IsLeft)], TreePath), Name);
    return LocalPathBytes(fileName, fileName);
  };
  const TPairClassifier& classifier = Classifier;
  rules.WalksInto = [&classifier](const WIN32_FIND_DATAW& Data) { return classifier.FListings.WalksInto(Data); };
  rules.NeedsDigests = [&classifier](const WIN32_FIND_DATAW& Left, const WIN32_FIND_DATAW& Right) {
    TClWin32FindData a;
    TClWin32FindData b;
    a.Win32FindData = Left;
    b.Win32FindData = Right;
    return classifier.PairNeedsDigests(&a, &b);
  };
  rules.Compare = Classifier.FNameCompare;
  rules.OneSide = Classifier.SelfComparison();
  Classifier.FScan.FDigestReadAhead =
      std::make_unique<TDigestReadAhead>(Classifier.FScan.DigestPool(), Classifier.FHaltNow, std::move(rules));
}

QString TPairClassifier::AwaitDigest(TDigestJob& Job, const QString& FileName) {
  if (FScan.FDigestPool->Claim(Job)) return FileMD5(FileName, Job.Size);
  for (;;) {
    FHooks.ProcessPendingMessages();
    if (FHaltNow) return {};
    if (FScan.FDigestPool->WaitFor(Job, MessageInterval)) return Job.Digest.value_or(QString());
    if (Job.Size > 0) FHooks.SetStatusTextThrottled(DigestProgressText(FileName, Job.Done, Job.Size));
  }
}

void TPairClassifier::CancelDigest(TDigestJob& Job) {
  if (FScan.FDigestPool) FScan.FDigestPool->Cancel(Job);
}

QString TPairClassifier::FileMD5Local(const QString& LocalName, std::int64_t Size) { return FileMD5(LocalName, Size); }

void TPairClassifier::FileMD5OnSpace(QString& MD5, TFileSpace* FileSpace, const QString& Path, TEntryMetadata Entry,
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
    FileSpace->SetProgressBar([this](int Delta) { FHooks.FileSpaceProgress(Delta); });
    throw;
  }
  FileSpace->SetProgressBar([this](int Delta) { FHooks.FileSpaceProgress(Delta); });
  MD5 = copied ? FileMD5Local(localName, size) : QString();
}
