#pragma once
// TPairClassifier: one directory pair classified: the two sorted entry lists merged name by name,
// every name given its status under the criteria in force (time rules, sizes, attributes and
// contents, digests read ahead on the scan's pool), and the pair's directory status returned;
// rows for the file list, for a caller's list or a visitor. It reads the options in force, the
// show flags and the name comparer at each call. GUI thread only.

#include "compare/ListingCollector.h"
#include "compare/OptionsInForce.h"
#include "compare/ResultModel.h"
#include "compare/ScanDriver.h"
#include "compare/ScanHooks.h"
#include "compare/ShowFlags.h"
#include "compare/Side.h"
#include "foundation/EntryMetadata.h"
#include "foundation/NameCompare.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TPairClassifier {
 public:
  TPairClassifier(const std::array<TSide, 2>& Sides, TResultModel& Result, const TOptionsInForce& Options,
                  const TShowFlags& Show, const TCompareFunc& NameCompare, const std::atomic<bool>& HaltNow,
                  TScanDriver& Scan, const TListingCollector& Listings, TScanHooks& Hooks)
      : FSides(Sides),
        FResult(Result),
        FOptions(Options),
        FShow(Show),
        FNameCompare(NameCompare),
        FHaltNow(HaltNow),
        FScan(Scan),
        FListings(Listings),
        FHooks(Hooks) {}
  TPairClassifier(const TPairClassifier&) = delete;
  TPairClassifier& operator=(const TPairClassifier&) = delete;

  // ---- Time rules (TimeRules.cpp)
  bool FindDataTimesDiffer(const WIN32_FIND_DATAW& LeftFindData, const WIN32_FIND_DATAW& RightFindData) const;
  bool EntryTimesDiffer(const TClWin32FindData* LeftEntry, const TClWin32FindData* RightEntry) const;

  // ---- Content digests (FileDigest.cpp)
  QString FileMD5(const QString& FileName, std::int64_t Size);
  QString FileMD5Local(const QString& LocalName, std::int64_t Size);
  void FileMD5OnSpace(QString& MD5, TFileSpace* FileSpace, const QString& Path, TEntryMetadata Entry, bool IsLeft);
  // Digests queued across folders ahead of a walk of whole trees, while one is held: contents
  // compared and both sides local.
  struct TDigestReadAheadRun {
    TPairClassifier& Classifier;
    explicit TDigestReadAheadRun(TPairClassifier& C);
    TDigestReadAheadRun(const TDigestReadAheadRun&) = delete;
    TDigestReadAheadRun& operator=(const TDigestReadAheadRun&) = delete;
    ~TDigestReadAheadRun() { Classifier.FScan.FDigestReadAhead.reset(); }
  };

  // ---- Classification (Classification.cpp)
  DirectoryStatus CompareFilesInDirectory(const QString& Path, TTreeNode* Node, bool StatusOnly, TCompareRows* OutList);
  // Each name of the pair in merge order with the status its row would carry, handed to Visit
  // instead of a row (the entry of a side without the name is null); every name, whatever the
  // show flags. Nothing is made per name.
  using TNameStatusVisitor =
      std::function<void(const TClWin32FindData* Left, const TClWin32FindData* Right, TCompareStatus Status)>;
  DirectoryStatus VisitNameStatuses(const QString& Path, TTreeNode* Node, const TNameStatusVisitor& Visit);

 private:
  const TSide& Side(bool IsLeft) const { return FSides[SideIndex(IsLeft)]; }

  struct TPairMerge;
  DirectoryStatus MergeEntryLists(TPairMerge& Merge);
  void PrepareContentOfPairs(TPairMerge& Merge, const TSortStringList* Left, const TSortStringList* Right);
  void ClassifyOneSided(TPairMerge& Merge, const TClWin32FindData* Entry, int Index, const QString& Key, bool IsLeft);
  // Size, attributes and time stamp, as far as they are criteria.
  bool DiffersBeforeContent(const TClWin32FindData* A, const TClWin32FindData* B) const;
  bool TextSizesMatch(const TClWin32FindData* A, const TClWin32FindData* B) const;
  bool EntriesDiffer(TPairMerge& Merge, TClWin32FindData* A, TClWin32FindData* B);
  // The digests of a pair that classifying it will read, queued on the pool (local sides only).
  void QueueDigestsOfPair(TPairMerge& Merge, const TClWin32FindData* A, const TClWin32FindData* B);
  // The digest of one side's entry: the pool's when it was queued, else made through the side's
  // file space.
  QString EntryDigest(TPairMerge& Merge, const TClWin32FindData* Entry, bool IsLeft);
  bool SelfComparison() const;
  void ClassifyPair(TPairMerge& Merge, int LeftIndex, int RightIndex, const QString& LeftKey, const QString& RightKey,
                    TClWin32FindData* A, TClWin32FindData* B);

  // Digests made ahead on worker threads, by the scan's pool.
  // The digest of the local file FileName queued; null when FileName has no local path.
  std::shared_ptr<TDigestJob> QueueDigest(const QString& FileName, std::int64_t Size);
  // The queued digest's result (empty when none could be made), processing messages and showing
  // its progress while a worker reads; a job no worker has begun is read here.
  QString AwaitDigest(TDigestJob& Job, const QString& FileName);
  void CancelDigest(TDigestJob& Job);
  // Both files of a pair need their digests: no other criterion tells them apart, and their
  // lengths are equal.
  bool PairNeedsDigests(const TClWin32FindData* A, const TClWin32FindData* B) const;

  const std::array<TSide, 2>& FSides;
  TResultModel& FResult;
  const TOptionsInForce& FOptions;
  const TShowFlags& FShow;
  const TCompareFunc& FNameCompare;
  const std::atomic<bool>& FHaltNow;
  TScanDriver& FScan;
  const TListingCollector& FListings;
  TScanHooks& FHooks;
};
