// The walk of one directory pair and its subtree: the pair classified, its subdirectories merged
// by name, each child listed (or refreshed) and walked, and the statuses carried up.

#include "compare/EngineLog.h"
#include "compare/ListingCollector.h"
#include "compare/MergeOrder.h"
#include "compare/PairClassifier.h"
#include "compare/ScanDriver.h"
#include "compare/SidePaths.h"
#include "compare/SummaryRows.h"
#include "foundation/EntryList.h"
#include "foundation/NodePaths.h"

#include <QCoreApplication>
#include <array>

namespace {

// The id that log lines of the walk carry.
QString WalkId() { return QString::number(QCoreApplication::applicationPid()); }

// Joins the keys in list order, one to a line, for the log.
QString KeysText(const TSortStringList& List) {
  QStringList names;
  for (int i = 0; i < List.Count(); ++i) names << List.Strings(i);
  return names.join(QStringLiteral("\r\n"));
}

// A subdirectory entry that represents an existing child node (no listing behind it).
TClWin32FindData* EntryForChild(const TTreeNode* Child) {
  auto* entry = new TClWin32FindData;
  // The Win32 name field has room for 260 characters with the closing null, so at most 259 are
  // kept.
  entry->Win32FindData.cFileName = Child->Text.left(259);
  // The name and this attribute are enough. The entry stands for a node that exists, so
  // HandleChild refreshes that node and does not copy times or attributes from the entry.
  entry->Win32FindData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  return entry;
}

}  // namespace

// Walks depth first: the pair itself is classified, then HandleChild takes each subdirectory and
// calls back here for it. The result joins the pair's own status bits with those of the whole
// subtree. With UseDirLists the two lists name the subdirectories of Node; without it they are
// worked out from the child nodes. A halt gives 0 at every level, which unwinds the recursion.
DirectoryStatus TScanDriver::ProcessMemDir(const QString& Path, TTreeNode* Node, bool UseDirLists,
                                           TSortStringList* SubDirsLeft, TSortStringList* SubDirsRight,
                                           std::uint8_t Mode) {
  const TDigestUse digests(*this);  // the digest pool's threads serve the whole walk
  if (FHaltNow) {
    FHooks.Log(QStringLiteral("Quitting-1 ") + Path);
    return 0;
  }
  const QString scanning = QStringLiteral("Scanning ") + Path;
  FHooks.SetStatusTextThrottled(scanning);
  FHooks.ShowProgressInTrayTip(scanning);
  FHooks.Log(scanning);
  if (TTreeNode* top = FResult.TreeView1.Items.GetFirstNode(); top && !top->Expanded) top->Expanded = true;
  // A stop can be asked for while these messages are handled, which is why FHaltNow is tested
  // again further down and before each child.
  FHooks.ProcessPendingMessages();

  // One pair of lists serves all children in turn. HandleChild has them filled with the
  // subdirectories of one child, passes them down and empties them.
  const std::unique_ptr<TSortStringList> childDirsLeft(TListingCollector::NewSubDirList());
  const std::unique_ptr<TSortStringList> childDirsRight(TListingCollector::NewSubDirList());
  std::unique_ptr<TSortStringList> ownLeft;
  std::unique_ptr<TSortStringList> ownRight;
  if (!UseDirLists || !SubDirsLeft || !SubDirsRight) {
    ownLeft.reset(TListingCollector::NewSubDirList());
    ownRight.reset(TListingCollector::NewSubDirList());
  }
  // A list from the caller is used only with UseDirLists. Otherwise a local one takes its place,
  // so neither pointer is null from here on.
  TSortStringList* dirsLeft = UseDirLists && SubDirsLeft ? SubDirsLeft : ownLeft.get();
  TSortStringList* dirsRight = UseDirLists && SubDirsRight ? SubDirsRight : ownRight.get();
  if (!UseDirLists) {
    for (int i = 0; i < Node->Count(); ++i) {
      const TTreeNode* child = Node->Item(i);
      const TBothDirInfo* info = child->Data;
      const bool passes = FListings.DirectoryPassesFilters(child->Text);
      // A side that could not be listed still holds the directory as far as anyone knows.
      const bool onLeft = info && info->Left().Files.Holds() && passes;
      const bool onRight = info && info->Right().Files.Holds() && passes;
      if (onLeft) dirsLeft->AppendForBulk(NameKey(child->Text), EntryForChild(child));
      if (onRight) dirsRight->AppendForBulk(NameKey(child->Text), EntryForChild(child));
      // Such a child enters neither list, so the merge does not visit it and its node stays as it
      // was. A name that fails the directory filters ends here too.
      if (!onLeft && !onRight)
        FHooks.Log(QStringLiteral("ProcessMemDir(): ") + WalkId() + QStringLiteral(": WARNING : No files found for: ") +
                   Path + QStringLiteral("/ ") + child->Text);
    }
    // The bulk fill must be closed before the lists are counted and merged, because the merge
    // relies on their order.
    dirsLeft->FinishBulk();
    dirsRight->FinishBulk();
  }
  if (gWriteLogFile) {
    FHooks.Log(QStringLiteral("LEFT: ") + Path + QStringLiteral("\r\n") + KeysText(*dirsLeft));
    FHooks.Log(QStringLiteral("RIGHT: ") + Path + QStringLiteral("\r\n") + KeysText(*dirsRight));
  }
  if (FHaltNow) {
    FHooks.Log(QStringLiteral("Quitting-1b ") + Path);
    return 0;
  }

  if (FDigestReadAhead) FDigestReadAhead->Reached(Path);
  DirectoryStatus status = NodePresenceStatus(Node) | ClassifyWalkedPair(Path, Node);
  // A side that could not be listed lists no subdirectories: that is no reason for one-sided bits.
  const bool leftKnown = !Node->Data->Left().Files.NotListable();
  const bool rightKnown = !Node->Data->Right().Files.NotListable();
  TTreeNode* lastChild = nullptr;
  int q = 0;
  int r = 0;
  const int leftCount = dirsLeft->Count();
  const int rightCount = dirsRight->Count();
  // Merges two ordered lists. With "a", "c" on the left and "b", "c" on the right, "a" is taken
  // from the left alone, then "b" from the right alone, then "c" as a pair. A negative c takes the
  // left entry, a positive one the right, zero both.
  while (q < leftCount || r < rightCount) {
    int c;
    if (q >= leftCount) {
      c = 1;
      if (leftKnown) status |= dsRightOnly;
    } else if (r >= rightCount) {
      c = -1;
      if (rightKnown) status |= dsLeftOnly;
    } else {
      c = CompareMergeKeys(dirsLeft->Strings(q), dirsRight->Strings(r), FNameCompare);
    }
    // The merge pairs names correctly only if both lists are ordered by the comparer used here.
    // Each key is therefore checked against that order as it is taken.
    if (c <= 0) CheckKeyOrder(*dirsLeft, q, FNameCompare);
    if (c >= 0) CheckKeyOrder(*dirsRight, r, FNameCompare);
    TClWin32FindData* leftEntry = c <= 0 ? EntryAt(*dirsLeft, q) : nullptr;
    TClWin32FindData* rightEntry = c >= 0 ? EntryAt(*dirsRight, r) : nullptr;
    if (FHaltNow) {
      FHooks.Log(QString::fromLatin1(c < 0 ? "Quitting-2 " : c > 0 ? "Quitting-3 " : "Quitting-4 ") + Path);
      return 0;
    }
    status |= HandleChild(Path, Node, lastChild, leftEntry, rightEntry, UseDirLists, childDirsLeft.get(),
                          childDirsRight.get(), Mode);
    // Only the side that gave an entry moves on; equal names move both. Each pass moves at least
    // one index, so the loop ends.
    if (c <= 0) ++q;
    if (c >= 0) ++r;
  }
  return status;
}

DirectoryStatus TScanDriver::ClassifyWalkedPair(const QString& Path, TTreeNode* Node) {
  // With no rows to collect, a plain comparison gives the status. Otherwise the names are visited
  // one by one and each adds a row, between the opening and the closing of the same node's
  // directory.
  if (!FRowsOfWalk) return FClassifier.CompareFilesInDirectory(Path, Node, true, nullptr);
  FRowsOfWalk->OpenDirectory(Node);
  const DirectoryStatus status = FClassifier.VisitNameStatuses(
      Path, Node, [this](const TClWin32FindData* Left, const TClWin32FindData* Right, TCompareStatus Status) {
        FRowsOfWalk->AddRow(Left, Right, Status);
      });
  FRowsOfWalk->CloseDirectory(Node);
  return status;
}

DirectoryStatus TScanDriver::HandleChild(const QString& Path, TTreeNode* Node, TTreeNode*& LastChild,
                                         TClWin32FindData* LeftEntry, TClWin32FindData* RightEntry, bool UseDirLists,
                                         TSortStringList* ChildDirsLeft, TSortStringList* ChildDirsRight,
                                         std::uint8_t Mode) {
  // The merge passes at least one entry, so one of the two is there to give the name. When both
  // are, the left spelling names the node: "Docs" against "docs" becomes "Docs" if the comparer
  // takes them as equal.
  const QString name = (LeftEntry ? LeftEntry : RightEntry)->Win32FindData.cFileName;
  TTreeNode* child = FindSiblingNodeByText(Node, LastChild, name, ComparesSanitizedNames());
  // Carries the match over to the search for the next name. Without a match it is null, until the
  // new node takes its place below in mode 0.
  LastChild = child;
  if (child) {
    RefreshNode(child, UseDirLists ? 5 : Mode, ChildDirsLeft, ChildDirsRight);
  } else {
    auto* info = new TBothDirInfo;
    const std::array<const TClWin32FindData*, 2> entries{LeftEntry, RightEntry};
    const std::array<TSortStringList*, 2> childDirs{ChildDirsLeft, ChildDirsRight};
    for (const TSide& side : FSides) {
      TDirSide& dir = info->Side(side.IsLeft);
      const TClWin32FindData* entry = entries[SideIndex(side.IsLeft)];
      if (!entry) {
        // No entry for the directory: absent there, unless the parent's side could not be
        // listed: then it is as unknown as the parent's.
        if (Node->Data->Side(side.IsLeft).Files.NotListable()) dir.Files.MakeNotListable();
        continue;
      }
      const WIN32_FIND_DATAW& data = entry->Win32FindData;
      dir.Attr = data.dwFileAttributes;
      dir.Creation = data.ftCreationTime;
      dir.Time = data.ftLastWriteTime;
      // Each side is listed under its own spelling of the name, not the node's. On a
      // case-sensitive file space the other side's spelling could miss the directory.
      FListings.CollectFilesAtDirectory(side.Space(), JoinPath(side.PathOf(Path), data.cFileName), dir.Files,
                                        childDirs[SideIndex(side.IsLeft)], side.IsLeft);
      ShowProgress();
    }
    // Messages are handled while the new node does not exist yet. Once it is added, its data is
    // set straight away, so no handler runs in between and meets a node without data.
    FHooks.ProcessPendingMessages();
    child = FResult.TreeView1.Items.AddChild(Node, name);
    child->Data = info;
    child->ImageIndex = csUnknown;
    child->SelectedIndex = csUnknown;
    SortChildNodes(Node);
    if (Mode == 0) LastChild = child;
  }

  // The lists just filled for the child become its subdirectory lists one level down. Each level
  // adds a slash and the name, so "img" under "/docs" is walked as "/docs/img".
  const DirectoryStatus childStatus =
      ProcessMemDir(Path + u'/' + name, child, UseDirLists, ChildDirsLeft, ChildDirsRight, Mode);
  // The next sibling uses the same lists. Entries left in them would be walked again as if they
  // were its subdirectories.
  ChildDirsLeft->Clear();
  ChildDirsRight->Clear();
  const TBothDirInfo* info = child->Data;
  // Every side with an entry for the directory gave no list.
  const bool noList = (!LeftEntry || !info->Left().Files) && (!RightEntry || !info->Right().Files);
  // Tested before noList, because an unreadable side is a different case from one that merely gave
  // no list, and the log should name the side that failed.
  if (info->NotListable()) {
    const bool leftUnknown = info->Left().Files.NotListable();
    const bool rightUnknown = info->Right().Files.NotListable();
    FHooks.Log(QStringLiteral("ProcessMemDir(): ") + WalkId() + QStringLiteral(": WARNING : Cannot list ") +
               QString::fromLatin1(leftUnknown && rightUnknown ? "both sides"
                                   : leftUnknown               ? "the left side"
                                                               : "the right side") +
               QStringLiteral(" of: ") + Path + QStringLiteral("/ ") + child->Text);
    FHooks.SetNodeImageFromStatus(child, dsNotListable);
  } else if (noList) {
    FHooks.Log(QStringLiteral("ProcessMemDir(): ") + WalkId() + QStringLiteral(": WARNING : No files found for: ") +
               Path + QStringLiteral("/ ") + child->Text);
    FHooks.SetNodeImageFromStatus(child, dsNotListable);
  } else {
    FHooks.SetNodeImageFromStatus(child, childStatus);
  }
  MarkNodePresent(child);
  // The parent gets the status of the walk itself. The not-listable status chosen above is used
  // for the icon only and is not added to it.
  return childStatus;
}

// New children arrive in merge order, so the list is sorted already unless a rescan met old ones.
void TScanDriver::SortChildNodes(TTreeNode* Node) {
  const int count = Node->Count();
  // Comparing the last two nodes is enough, since a new node is added at the end and those before
  // it are in order already. After "a", "c" a new "d" needs no sorting, while a new "b" compares
  // below "c" and has the children sorted.
  if (count < 2 || FTreeNodeCompare(Node->Item(count - 2), Node->Item(count - 1)) < 0) return;
  const TTreeNodeCompare compare = FTreeNodeCompare;
  FResult.TreeView1.Items.SortChildren(Node,
                                       [compare](const TTreeNode* a, const TTreeNode* b) { return compare(a, b) < 0; });
}
