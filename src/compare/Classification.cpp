// Classification of one directory pair: the two sorted entry lists merged name by name, every
// name given its status under the criteria in force, and the pair's directory status returned.
// Four modes: rows for the file list (ListViewItems), status only (no rows, no counters), rows
// with paths into a caller's list, and each name's status handed to a visitor instead of a row.

#include "compare/EngineLog.h"
#include "compare/MergeOrder.h"
#include "compare/PairClassifier.h"
#include "compare/SidePaths.h"
#include "compare/TimeRules.h"
#include "foundation/EntryList.h"
#include "foundation/EntryMetadata.h"
#include "foundation/NodePaths.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

bool SizesDiffer(const WIN32_FIND_DATAW& A, const WIN32_FIND_DATAW& B) {
  return A.nFileSizeLow != B.nFileSizeLow || A.nFileSizeHigh != B.nFileSizeHigh;
}

// How many names ahead the merge asks the processor for a name's text and entry: each lies in a
// block of its own, so a merge of large lists otherwise waits for memory at every name.
constexpr int PrefetchDistance = 8;

void PrefetchName(const TSortStringList* List, int Index, int Count) {
  if (!List || Index >= Count) return;
  __builtin_prefetch(List->Strings(Index).constData());
  const auto* entry = reinterpret_cast<const char*>(List->Objects(Index));
  __builtin_prefetch(entry);
  __builtin_prefetch(entry + 64);
}

}  // namespace

// The state of one call.
struct TPairClassifier::TPairMerge {
  TPairClassifier& Classifier;
  const QString& Path;
  TTreeNode* Node;
  bool StatusOnly;
  TCompareRows* OutList;
  const TNameStatusVisitor* Visitor = nullptr;
  DirectoryStatus Status = 0;
  QString PathKey;  // NameKey(Path) + "/", made for the first row delivered to OutList
  TScanDriver::TDigestUse Digesting{Classifier.FScan};
  // Digests queued for the pair's entries, each taken once by the classification.
  std::unordered_map<const TClWin32FindData*, std::shared_ptr<TDigestJob>> Digests;

  ~TPairMerge() {
    for (auto& [entry, job] : Digests) Classifier.CancelDigest(*job);  // not wanted after a stop or a throw
  }

  std::shared_ptr<TDigestJob> TakeDigest(const TClWin32FindData* Entry) {
    const auto it = Digests.find(Entry);
    if (it == Digests.end()) return nullptr;
    std::shared_ptr<TDigestJob> job = std::move(it->second);
    Digests.erase(it);
    return job;
  }

  // Rows (and the counters of hidden ones) of the file list itself.
  bool ForFileList() const { return !OutList && !Visitor; }
  // A kind of name the show flag Shown lets through: every kind for a visitor.
  bool Shows(bool Shown) const { return Shown || Visitor; }

  int CompareKeys(const QString& A, const QString& B) const { return CompareMergeKeys(A, B, Classifier.FNameCompare); }

  // A name with its status: its row, or the visitor's call.
  void Emit(TCompareStatus Status, int LeftIndex, int RightIndex, const QString& LeftKey, const QString& RightKey,
            const TClWin32FindData* A, const TClWin32FindData* B) {
    if (Visitor) {
      (*Visitor)(A, B, Status);
      return;
    }
    CompareData* row = nullptr;
    NewCompareData(LeftIndex, RightIndex, LeftKey, RightKey, A, B, row);
    row->ImageIndex = Status;
    Deliver(row);
    if (!OutList) Classifier.FHooks.TrackWidestRowTexts(row);
  }

  void Deliver(CompareData* Row) {
    if (!OutList) {
      Classifier.FResult.ListViewItems.emplace_back(Row);
      return;
    }
    Row->Node = Node;
    if (PathKey.isNull()) PathKey = NameKey(Path) + u'/';
    Row->Name = Path + u'/' + Row->Name;
    Row->NameUpperCase = PathKey + Row->NameUpperCase;
    OutList->emplace_back(Row);
  }
};

DirectoryStatus TPairClassifier::CompareFilesInDirectory(const QString& Path, TTreeNode* Node, bool StatusOnly,
                                                         TCompareRows* OutList) {
  TPairMerge merge{*this, Path, Node, StatusOnly, OutList};
  return MergeEntryLists(merge);
}

DirectoryStatus TPairClassifier::VisitNameStatuses(const QString& Path, TTreeNode* Node,
                                                   const TNameStatusVisitor& Visit) {
  TPairMerge merge{*this, Path, Node, false, nullptr, &Visit};
  return MergeEntryLists(merge);
}

DirectoryStatus TPairClassifier::MergeEntryLists(TPairMerge& merge) {
  const QString& Path = merge.Path;
  TTreeNode*& Node = merge.Node;
  const bool StatusOnly = merge.StatusOnly;
  if (gWriteLogFile) FHooks.Log(QStringLiteral("Comparing files in directory ") + Path);
  if (!Node)
    Node = FindNodeByPath(FResult.TreeView1.Items, Path, PairsSanitizedNames(Side(true), Side(false)), nullptr);
  if (!Node || !Node->Data) return dsNotFound;
  const TBothDirInfo* info = Node->Data;
  // Names beneath a side that could not be listed have no status: neither one-sided nor equal.
  if (info->NotListable()) return dsNotListable;
  TSortStringList* left = info->Left().Files.List();
  TSortStringList* right = info->Right().Files.List();
  if (!left && !right) return dsClean;

  if (!left) {
    merge.Status = dsRightOnly;
    if (StatusOnly) return merge.Status;
  }
  if (!right) {
    merge.Status = dsLeftOnly;
    if (StatusOnly) return merge.Status;
  }
  const int leftCount = left ? left->Count() : 0;
  const int rightCount = right ? right->Count() : 0;
  if (leftCount == 0 && rightCount == 0) return merge.Status ? merge.Status : dsClean;

  if (FOptions.gCompareMode & coContent) PrepareContentOfPairs(merge, left, right);

  int q = 0;
  int r = 0;
  while (q < leftCount || r < rightCount) {
    PrefetchName(left, q + PrefetchDistance, leftCount);
    PrefetchName(right, r + PrefetchDistance, rightCount);
    const int c = q >= leftCount    ? 1
                  : r >= rightCount ? -1
                                    : merge.CompareKeys(left->Strings(q), right->Strings(r));
    if (c <= 0) CheckKeyOrder(*left, q, FNameCompare);
    if (c >= 0) CheckKeyOrder(*right, r, FNameCompare);
    if (c < 0) {
      ClassifyOneSided(merge, EntryAt(*left, q), q, left->Strings(q), true);
      ++q;
    } else if (c > 0) {
      ClassifyOneSided(merge, EntryAt(*right, r), r, right->Strings(r), false);
      ++r;
    } else {
      ClassifyPair(merge, q, r, left->Strings(q), right->Strings(r), EntryAt(*left, q), EntryAt(*right, r));
      ++q;
      ++r;
    }
  }
  // Only rows for the list have widths to measure.
  if (!StatusOnly && merge.ForFileList()) FHooks.MeasureWidestTexts();
  return merge.Status;
}

// Archive spaces extract every file of a batch in one pass: announce all pairs first. The
// digests the classification will read are queued in the same pass, in its order.
void TPairClassifier::PrepareContentOfPairs(TPairMerge& Merge, const TSortStringList* Left,
                                            const TSortStringList* Right) {
  if (!Left || !Right) return;
  const QString leftDir = Side(true).PathOf(Merge.Path);
  const QString rightDir = Side(false).PathOf(Merge.Path);
  int q = 0;
  int r = 0;
  while (q < Left->Count() && r < Right->Count()) {
    const int c = CompareMergeKeys(Left->Strings(q), Right->Strings(r), FNameCompare);
    if (c < 0) {
      ++q;
    } else if (c > 0) {
      ++r;
    } else {
      const TClWin32FindData* leftEntry = EntryAt(*Left, q);
      const TClWin32FindData* rightEntry = EntryAt(*Right, r);
      const WIN32_FIND_DATAW& data = leftEntry->Win32FindData;
      Side(true).Space()->PrepareCopyOfFile(JoinPath(leftDir, data.cFileName), Side(true).Root, MetadataOf(data));
      const WIN32_FIND_DATAW& other = rightEntry->Win32FindData;
      Side(false).Space()->PrepareCopyOfFile(JoinPath(rightDir, other.cFileName), Side(false).Root, MetadataOf(other));
      QueueDigestsOfPair(Merge, leftEntry, rightEntry);
      ++q;
      ++r;
    }
  }
}

// Only what can change the result is read, and only a local side's files go to the pool: a
// remote or archive side gives its digests through its file space.
void TPairClassifier::QueueDigestsOfPair(TPairMerge& Merge, const TClWin32FindData* A, const TClWin32FindData* B) {
  if (FHaltNow || !PairNeedsDigests(A, B)) return;
  const bool self = SelfComparison();
  for (const bool isLeft : {true, false}) {
    const TClWin32FindData* entry = isLeft ? A : B;
    if (!entry->FContentsReadable || !entry->FMD5.isEmpty() || (self && !isLeft)) continue;
    if (!Side(isLeft).Rules.DigestsByPath) continue;
    const WIN32_FIND_DATAW& data = entry->Win32FindData;
    const QString fileName = JoinPath(Side(isLeft).PathOf(Merge.Path), data.cFileName);
    if (std::shared_ptr<TDigestJob> job = QueueDigest(fileName, data.fileSize())) Merge.Digests[entry] = std::move(job);
  }
}

QString TPairClassifier::EntryDigest(TPairMerge& Merge, const TClWin32FindData* Entry, bool IsLeft) {
  const WIN32_FIND_DATAW& data = Entry->Win32FindData;
  const QString fileName = JoinPath(Side(IsLeft).PathOf(Merge.Path), data.cFileName);
  if (const std::shared_ptr<TDigestJob> job = Merge.TakeDigest(Entry)) return AwaitDigest(*job, fileName);
  QString digest;
  FileMD5OnSpace(digest, Side(IsLeft).Space(), fileName, MetadataOf(data), IsLeft);
  return digest;
}

// A tree compared with itself: each file is read once, for the left side.
bool TPairClassifier::SelfComparison() const { return FNameCompare(Side(true).Root, Side(false).Root) == 0; }

void TPairClassifier::ClassifyOneSided(TPairMerge& Merge, const TClWin32FindData* Entry, int Index, const QString& Key,
                                       bool IsLeft) {
  const bool statusOnly = Merge.StatusOnly;
  const TCompareStatus only = OnlyStatus(IsLeft);
  auto makeRow = [&](TCompareStatus Status) {
    std::array<int, 2> indexes{-1, -1};
    std::array<const TClWin32FindData*, 2> entries{};
    indexes[SideIndex(IsLeft)] = Index;
    entries[SideIndex(IsLeft)] = Entry;
    Merge.Emit(Status, indexes[0], indexes[1], Key, Key, entries[0], entries[1]);
  };
  if (Entry->IsMasked()) {
    if (Merge.Shows(FShow.gbShowNormal) && !statusOnly)
      makeRow(only + MaskedOffset);
    else if (!statusOnly)
      ++FResult.giMaskedCount;
    return;
  }
  if (!statusOnly && Merge.Shows(IsLeft ? FShow.gbShowLeftOnly : FShow.gbShowRightOnly))
    makeRow(only);
  else if (!statusOnly)
    ++(IsLeft ? FResult.giLeftOnlyCount : FResult.giRightOnlyCount);
  Merge.Status |= StatusBit(only);
}

bool TPairClassifier::DiffersBeforeContent(const TClWin32FindData* A, const TClWin32FindData* B) const {
  const WIN32_FIND_DATAW& a = A->Win32FindData;
  const WIN32_FIND_DATAW& b = B->Win32FindData;
  if ((FOptions.gCompareMode & coSize) && SizesDiffer(a, b) && !TextSizesMatch(A, B)) return true;
  if ((FOptions.gCompareMode & coAttribute) &&
      (a.dwFileAttributes & CopiedAttributeMask) != (b.dwFileAttributes & CopiedAttributeMask))
    return true;
  return (FOptions.gCompareMode & coTimeStamp) && EntryTimesDiffer(A, B);
}

bool TPairClassifier::PairNeedsDigests(const TClWin32FindData* A, const TClWin32FindData* B) const {
  return !DiffersBeforeContent(A, B) && !SizesDiffer(A->Win32FindData, B->Win32FindData);
}

// A file that travels in a text mode to or from either side may have had its line ends changed
// on purpose: its size tells nothing while the times count as equal.
bool TPairClassifier::TextSizesMatch(const TClWin32FindData* A, const TClWin32FindData* B) const {
  const QString& name = A->Win32FindData.cFileName;
  const auto asText = [&name](const TSide& side) { return side.Space() && side.Space()->TransfersAsText(name); };
  return std::ranges::any_of(FSides, asText) && !EntryTimesDiffer(A, B);
}

bool TPairClassifier::EntriesDiffer(TPairMerge& Merge, TClWin32FindData* A, TClWin32FindData* B) {
  if (DiffersBeforeContent(A, B)) return true;
  if (!(FOptions.gCompareMode & coContent)) return false;
  // A stopped comparison reads no more contents, and what it left unread is not unreadable.
  if (FHaltNow) return true;
  // Files of different lengths cannot have equal contents: neither is read.
  if (SizesDiffer(A->Win32FindData, B->Win32FindData)) return true;
  if (A->FContentsReadable && A->FMD5.isEmpty()) {
    A->FMD5 = EntryDigest(Merge, A, true);
    if (FHaltNow) return true;
    A->FContentsReadable = !A->FMD5.isEmpty();
  }
  if (B->FContentsReadable && B->FMD5.isEmpty()) {
    if (!SelfComparison()) {
      B->FMD5 = EntryDigest(Merge, B, false);
      if (FHaltNow) return true;
      B->FContentsReadable = !B->FMD5.isEmpty();
    } else {
      B->FMD5 = A->FMD5;  // a tree compared with itself: the same file, read once
      B->FContentsReadable = A->FContentsReadable;
    }
  }
  // Digests compare ignoring case: snapshot catalogues deliver theirs in upper case.
  return !(A->FContentsReadable && B->FContentsReadable && A->FMD5.compare(B->FMD5, Qt::CaseInsensitive) == 0);
}

void TPairClassifier::ClassifyPair(TPairMerge& Merge, int LeftIndex, int RightIndex, const QString& LeftKey,
                                   const QString& RightKey, TClWin32FindData* A, TClWin32FindData* B) {
  const bool statusOnly = Merge.StatusOnly;
  const bool differ = EntriesDiffer(Merge, A, B);
  if (!differ && !(Merge.Shows(FShow.gbShowNormal) && !statusOnly)) {
    if (Merge.ForFileList()) {
      Merge.Status |= dsClean;
      if (!statusOnly) ++FResult.giSameCount;
    }
    return;
  }
  const bool bothMasked = A->IsMasked() && B->IsMasked();
  if (!Merge.Shows(FShow.gbShowNormal) && bothMasked) {
    if (!statusOnly && Merge.ForFileList()) ++FResult.giMaskedCount;
    return;
  }
  int c = 0;
  if (differ && FindDataTimesDiffer(A->Win32FindData, B->Win32FindData))
    c = CompareFileTime(A->Win32FindData.ftLastWriteTime, B->Win32FindData.ftLastWriteTime);
  TCompareStatus status;
  DirectoryStatus bit;
  if (c > 0) {
    status = csLeftNewer;
    bit = dsLeftNewer;
  } else if (c < 0) {
    status = csRightNewer;
    bit = dsRightNewer;
  } else if (differ) {
    status = csSomethingDifferent;
    bit = dsSomethingDifferent;
  } else {
    status = csClean;
    bit = dsClean;
  }
  if (bothMasked)
    status += MaskedOffset;
  else
    Merge.Status |= bit;
  if (statusOnly) return;
  // A newer pair whose kind is hidden is counted instead of shown.
  if ((status == csLeftNewer || status == csLeftNewerMasked) && !Merge.Shows(FShow.gbShowLeftNewer)) {
    ++FResult.giLeftNewerCount;
    return;
  }
  if ((status == csRightNewer || status == csRightNewerMasked) && !Merge.Shows(FShow.gbShowRightNewer)) {
    ++FResult.giRightNewerCount;
    return;
  }
  Merge.Emit(status, LeftIndex, RightIndex, LeftKey, RightKey, A, B);
}
