// The result tree built from the records the fetch threads collected: sorted once by path, then
// one pass that adds a node per directory pair.
//
// What holds: after the sort, every directory's records (both sides, owner and taker) lie next
// to each other, after the records of all its ancestors; the sort order of sibling names is
// FNameCompare's, so the tree's children come out in the order the merges of the second stage
// expect. The pass keeps the path of the last node added and finds each parent on it.

#include "compare/EngineLog.h"
#include "compare/ScanDriver.h"
#include "foundation/Invariants.h"
#include "foundation/UrlPaths.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <numeric>
#include <system_error>
#include <thread>

namespace {

// Comparisons of the sort between two progress dots.
constexpr std::uint64_t ComparisonsPerDot = 1 << 16;
constexpr int RecordsPerStatusText = 25;

// The form in which names of one comparison are equal exactly when FNameCompare calls them equal.
QString MatchForm(const QString& Name, bool bFtp) { return NameKey(bFtp ? SanitizeFileName(Name) : Name); }

// The UTF-16 code units of S in upper-case hexadecimal, at least two digits each, "," between.
QString NameToHexCodes(const QString& S) {
  QStringList codes;
  for (const QChar c : S) codes << QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
  return codes.join(u',');
}

// Record order by path: components compared pairwise with Compare, the shorter path first.
int CompareCollectedByPath(const TDiskInfo& A, const TDiskInfo& B, TCompareFunc Compare) {
  const QStringList& a = A.FFullPathForSorting;
  const QStringList& b = B.FFullPathForSorting;
  for (qsizetype k = 0; k < std::min(a.size(), b.size()); ++k)
    if (const int c = a[k] == b[k] ? 0 : Compare(a[k], b[k])) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Reports the group starting at record Begin when it does not come after the record before it:
// checked once per group as the pass reaches it.
void CheckGroupOrder(const TDiskInfoList& List, std::size_t Begin, TCompareFunc Compare) {
  if (!InvariantsChecked() || Begin == 0 || CompareCollectedByPath(*List[Begin - 1], *List[Begin], Compare) < 0)
    return;
  ReportBrokenInvariant(QStringLiteral("tree build order: \"%1\" does not come before \"%2\"")
                            .arg(List[Begin - 1]->FFullPath, List[Begin]->FFullPath));
}

// Sorts List by path as CompareCollectedByPath with Compare would, without a collator call per
// comparison: every distinct component gets a rank once (a sort key, the comparer only to break
// ties of equal keys), and paths are compared as rows of ranks. Stable: a directory's records keep
// their hand-over order. Dot runs every ComparisonsPerDot comparisons.
void SortCollectedByPath(TDiskInfoList& List, TCompareFunc Compare, bool bFtp, const std::function<void()>& Dot) {
  QHash<QString, int> slotOf;
  std::vector<QString> names;
  std::vector<int> flat;
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // per record: start in flat, count
  spans.reserve(List.size());
  for (const auto& record : List) {
    spans.emplace_back(flat.size(), std::size_t(record->FFullPathForSorting.size()));
    for (const QString& component : record->FFullPathForSorting) {
      const auto found = slotOf.constFind(component);
      if (found != slotOf.constEnd()) {
        flat.push_back(*found);
        continue;
      }
      slotOf.insert(component, int(names.size()));
      flat.push_back(int(names.size()));
      names.push_back(component);
    }
  }

  const bool caseSensitive = EntryNameCompare() == CompareNamesCaseSensitive;
  std::vector<TNameSortKey> keys;
  keys.reserve(names.size());
  for (const QString& name : names) keys.push_back(TNameSortKey::Make(bFtp ? SanitizeFileName(name) : name, caseSensitive));
  std::vector<int> byName(names.size());
  std::iota(byName.begin(), byName.end(), 0);
  std::sort(byName.begin(), byName.end(), [&](int a, int b) {
    const int k = keys[std::size_t(a)].Compare(keys[std::size_t(b)]);
    return k != 0 ? k < 0 : Compare(names[std::size_t(a)], names[std::size_t(b)]) < 0;
  });
  std::vector<int> rank(names.size());
  int r = -1;
  for (std::size_t j = 0; j < byName.size(); ++j) {
    const std::size_t a = j ? std::size_t(byName[j - 1]) : 0;
    const std::size_t b = std::size_t(byName[j]);
    if (j == 0 || keys[a].Compare(keys[b]) != 0 || Compare(names[a], names[b]) != 0) ++r;
    rank[b] = r;
  }
  for (int& slot : flat) slot = rank[std::size_t(slot)];

  std::vector<std::size_t> order(List.size());
  std::iota(order.begin(), order.end(), std::size_t(0));
  std::uint64_t comparisons = 0;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (++comparisons % ComparisonsPerDot == 0) Dot();
    const int* pa = flat.data() + spans[a].first;
    const int* pb = flat.data() + spans[b].first;
    return std::lexicographical_compare(pa, pa + spans[a].second, pb, pb + spans[b].second);
  });
  TDiskInfoList sorted;
  sorted.reserve(List.size());
  for (const std::size_t i : order) sorted.push_back(std::move(List[i]));
  List = std::move(sorted);
}

// A record that says something of its directory: every one but the empty root record of a
// thread that started without work.
bool IsEvidence(const TDiskInfo& Record) {
  return Record.FFileList || Record.FNotListable || Record.FGivenAway || !Record.FFullPath.isEmpty();
}

// The end of the group of records from Begin on that name the directory whose match forms are
// Forms: both sides, owners and takers, next to each other after the sort.
std::size_t GroupEnd(const TDiskInfoList& List, std::size_t Begin, const QStringList& Forms, bool bFtp) {
  std::size_t end = Begin + 1;
  for (; end < List.size(); ++end) {
    const QStringList& next = List[end]->FFullPathForSorting;
    if (next.size() != Forms.size()) break;
    qsizetype k = 0;
    while (k < next.size() && QStringView(MatchForm(next[k], bFtp)) == QStringView(Forms[k])) ++k;
    if (k != next.size()) break;
  }
  return end;
}

// One side of a pair from the group [Begin, End): the list of the record that has one, else
// not listable when any record says the directory is there, else absent unless the parent's side
// is not listable. Attributes and both times come from the listed record, else the first.
void FillSide(TBothDirInfo& Info, TDiskInfoList& List, std::size_t Begin, std::size_t End, TPositionType Side,
              const TBothDirInfo* ParentInfo) {
  std::size_t found = End;
  std::size_t listed = End;
  for (std::size_t j = Begin; j < End; ++j) {
    const TDiskInfo& record = *List[j];
    if (record.FWhere != Side || !IsEvidence(record)) continue;
    if (found == End) found = j;
    if (record.FFileList && listed == End) listed = j;
  }
  const bool isLeft = Side == ptLeft;
  TDirSide& dir = Info.Side(isLeft);
  if (const std::size_t source = listed != End ? listed : found; source != End) {
    const TDiskInfo& record = *List[source];
    dir.Attr = record.FAttr;
    dir.Time = record.FFileTime;
    dir.Creation = record.FCreationTime;
  }
  if (listed != End) {
    dir.Files.Adopt(std::move(List[listed]->FFileList));
  } else if (found != End || (ParentInfo && ParentInfo->Side(isLeft).Files.NotListable())) {
    // Found in its parent's listing (or a root) but listed by nobody: there, contents unknown.
    dir.Files.MakeNotListable();
  } else if (dir.Files.NotListable()) {
    dir.Files.MakeAbsent();
  }
}

// Frees the records of one build on a thread of its own: they are many small blocks, and the
// second stage that follows runs on one core. The next build's records, and the program's normal
// end, wait for the ones before.
class TRecordDisposal {
 public:
  ~TRecordDisposal() { Wait(); }
  void Dispose(TDiskInfoList&& Records) {
    Wait();
    try {
      FThread = std::thread([records = std::move(Records)]() mutable { records.clear(); });
    } catch (const std::system_error&) {
      // No thread to spare: the records went with the work the thread would have done.
    }
  }

 private:
  void Wait() {
    if (FThread.joinable()) FThread.join();
  }
  std::thread FThread;
};

TRecordDisposal& RecordDisposal() {
  static TRecordDisposal disposal;
  return disposal;
}

}  // namespace

void TScanDriver::AddCollectedNodesToTreeView() {
  QString sorting = QStringLiteral("Sorting all directory listings");
  FHooks.SetStatusText(sorting);
  FHooks.ShowProgressInTrayTip(FStatus.gLastStatusText);
  FStatus.StatusPanelText->Repaint();
  for (auto& record : Side(false).Collected) Side(true).Collected.push_back(std::move(record));
  Side(false).Collected.clear();
  SortCollectedByPath(Side(true).Collected, FNameCompare, ComparesSanitizedNames(), [this, &sorting] {
    sorting += u'.';
    if (sorting.size() > 100) sorting = QStringLiteral("Sorting all directory listings");
    FHooks.SetStatusTextThrottled(sorting);
  });
  CollectedListToTreeView(Side(true).Collected);
  // The records go; their file lists belong to the tree now.
  RecordDisposal().Dispose(std::move(Side(true).Collected));
  Side(true).Collected.clear();
  FHooks.Log(QStringLiteral("AddCollectedNodesToTreeView(): ============================="));
}

void TScanDriver::CollectedListToTreeView(TDiskInfoList& List) {
  const bool bFtp = ComparesSanitizedNames();
  const QString id = QString::number(QCoreApplication::applicationPid());
  const QString logPrefix = QStringLiteral("CollectedListToTreeView(): ") + id + QStringLiteral(": ");
  FHooks.TreeBeginUpdate();
  // The last node added with its ancestors (Nodes[0] is the root), and the match forms of the
  // names below the root (Forms[k] names Nodes[k + 1]).
  std::vector<TTreeNode*> nodes;
  std::vector<QString> forms;
  std::size_t i = 0;
  while (i < List.size()) {
    const TDiskInfo& first = *List[i];
    QStringList groupForms;
    for (const QString& component : first.FFullPathForSorting) groupForms << MatchForm(component, bFtp);
    const std::size_t end = GroupEnd(List, i, groupForms, bFtp);
    CheckGroupOrder(List, i, FNameCompare);

    for (std::size_t j = i; j < end; ++j) {
      if (j % RecordsPerStatusText != 0) continue;
      const QString text =
          QStringLiteral("Adding to treeview : ") + List[j]->FParentPath + u'/' + List[j]->FDirName;
      FHooks.SetStatusTextThrottled(text);
      FHooks.ShowProgressInTrayTip(text);
    }
    if (first.FParentPath.contains(QLatin1String("//"))) {
      FHooks.Log(logPrefix + QStringLiteral("// in ParentPath ") + first.FParentPath);
      i = end;
      continue;
    }

    const qsizetype depth = groupForms.size();
    TTreeNode* parent = nullptr;
    TTreeNode* node = nullptr;
    bool orphan = false;
    if (depth == 0) {
      node = FResult.TreeView1.Items.GetFirstNode();
    } else {
      std::size_t common = 0;
      while (common + 1 < std::size_t(depth) && common < forms.size() &&
             QStringView(forms[common]) == QStringView(groupForms[qsizetype(common)]))
        ++common;
      orphan = common + 1 != std::size_t(depth) || nodes.empty();
      if (!orphan) {
        parent = nodes[common];
        nodes.resize(common + 1);
        forms.resize(common);
      }
    }

    // The node's name: the left side's spelling when the sides' names differ (FTP matching).
    const TDiskInfo* named = &first;
    for (std::size_t j = i; j < end; ++j)
      if (List[j]->FWhere == ptLeft) {
        named = List[j].get();
        break;
      }
    const QString name = depth == 0 ? QStringLiteral("Root") : named->FDirName;
    const auto log = [&](const char* What) {
      if (gWriteLogFile)
        FHooks.Log(logPrefix + QLatin1String(What) + (depth == 0 ? QStringLiteral("/") : named->FParentPath + u'/') +
                   u' ' + name + u',' + NameToHexCodes(name));
    };
    if (node) {
      log("Already in tree: ");
    } else {
      log("New to tree: ");
      node = FResult.TreeView1.Items.AddChild(parent, name);
      node->Data = new TBothDirInfo;
      node->ImageIndex = csUnknown;
      node->SelectedIndex = csUnknown;
      log("Added: ");
    }
    if (!node->Data) node->Data = new TBothDirInfo;
    TBothDirInfo* info = node->Data;
    for (const TPositionType side : {ptLeft, ptRight}) FillSide(*info, List, i, end, side, parent ? parent->Data : nullptr);
    if (orphan) {
      FHooks.Log(logPrefix + QStringLiteral("No parent in the tree for ") + named->FFullPath +
                 QStringLiteral(": its pair is taken as not listable"));
      for (TDirSide& side : info->Sides()) side.Files.MakeNotListable();
    } else if (depth == 0) {
      nodes.assign(1, node);
      forms.clear();
    } else {
      nodes.push_back(node);
      forms.push_back(groupForms.last());
    }
    i = end;
  }
  FHooks.TreeEndUpdate();
}
