// The queues of changes to the compared trees (directory monitors, drag moves) and how they are
// applied to the nodes' entry lists and to the tree.

#include "compare/ChangeQueue.h"

#include "compare/ListingCollector.h"
#include "compare/PairClassifier.h"
#include "compare/ResultModel.h"
#include "compare/SideOperations.h"
#include "compare/StatusTexts.h"
#include "compare/WindowServices.h"
#include "foundation/EntryList.h"
#include "foundation/NameFilters.h"
#include "foundation/NodePaths.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

#include <algorithm>
#include <set>

namespace {

// Path below Root, beginning with "/"; empty when Path does not lie below Root.
QString PathBelowRoot(const QString& Root, const QString& Path) {
  const QString base = Root.endsWith(u'/') ? Root.chopped(1) : Root;
  if (Path.size() <= base.size() + 1 || !Path.startsWith(base) || Path[base.size()] != u'/') return {};
  return Path.mid(base.size());
}

}  // namespace

void TChangeQueue::CreateDirectoryMonitors() {
  for (TSide& side : FSides) {
    side.Monitor.OnWatchedTreeChange = [&side](TObject*, const TSortStringList& Batch) { side.QueueChanges(Batch); };
    side.Monitor.OnScanProgress = [this](const QString& RootNode, int ScanCount) {
      DirectoryMonitorScanProgress(RootNode, ScanCount);
    };
    side.Monitor.OnWatcherStopped = [this](TObject*, const QString& Reason) {
      FWindow.Log(Reason);
      FStatus.SetStatusText(WatcherStoppedText());
    };
  }
}

QString TChangeQueue::WatcherStoppedText() const {
  for (const TSide& side : FSides) {
    const bool stopped = side.Monitor.WatcherStopped();
    if (!stopped && side.MonitorStartError.isEmpty()) continue;
    QString reason = stopped ? side.Monitor.ErrorMsg() : side.MonitorStartError;
    reason.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    if (!reason.endsWith(u'.')) reason += u'.';
    return QStringLiteral("Watching the %1 tree %2: %3 F5 lists its folders until the next scan.")
        .arg(side.IsLeft ? QStringLiteral("left") : QStringLiteral("right"),
             stopped ? QStringLiteral("stopped") : QStringLiteral("could not start"), reason);
  }
  return {};
}

void TChangeQueue::DirectoryMonitorScanProgress(const QString& RootNode, int ScanCount) {
  if (ScanCount < 0) {
    FStatus.ShowFolderCountPanel();
    FStatus.SetStatusText(QStringLiteral("Ready"));
  } else {
    FStatus.SetStatusText(QStringLiteral("Creating thread to watch the ") + RootNode + QStringLiteral("-tree, ") +
                          QString::number(ScanCount) + QStringLiteral(" directories scanned..."));
  }
}

TTreeNode* TChangeQueue::ApplyModifications() {
  if (std::ranges::all_of(FSides, [](const TSide& side) { return side.Modifications.Count() == 0; })) return nullptr;
  const TTreeBusyHold busy(FHooks);  // a comparison by content digests, and digesting processes messages
  const bool bFtp = ComparesSanitizedNames();
  const bool hadSelection = FResult.TreeView1.Selected;
  const QString selectedPath = NodePath(FResult.TreeView1.Selected, u'/');
  std::map<QString, TTreeNode*> touched;
  FResult.giSameCount = FResult.giMaskedCount = FResult.giLeftOnlyCount = FResult.giLeftNewerCount =
      FResult.giRightOnlyCount = FResult.giRightNewerCount = 0;
  FWindow.TreeBeginUpdate();
  for (const TSide& side : FSides) {
    const TSortStringList& queue = side.Modifications;
    for (int i = 0; i < queue.Count(); ++i)
      ApplyModification(side.IsLeft, queue.Strings(i), *static_cast<const TModificationInfo*>(queue.Objects(i)),
                        touched);
  }
  // Only added nodes can be out of order: their parents are sorted (before any node goes).
  std::set<TTreeNode*> parents;
  for (const auto& [path, node] : touched)
    if (node->Parent() && parents.insert(node->Parent()).second) SortChildrenIfNeeded(node->Parent());

  // Deepest first: every directory before its ancestors, so a removal never leaves a touched
  // node behind it.
  for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
    const QString& path = it->first;
    TTreeNode* node = it->second;
    FWindow.Log(QStringLiteral("  ") + path);
    DirectoryStatus status = NodePresenceStatus(node);
    if (status == dsNotFound) {
      TTreeNode* parent = node->Parent();
      FScan.RemoveNode(node);
      if (parent) FScan.AdjustIconsBottomUp(CopyBeforeLast(path, u'/'), parent);
      continue;
    }
    status |= FClassifier.CompareFilesInDirectory(path, node, true, nullptr);
    node->SelectedIndex = SelectedImageOfDirectoryStatus(status);
    FScan.AdjustIconsBottomUp(path, node);
  }

  if (hadSelection && (!FResult.TreeView1.Selected || NodePath(FResult.TreeView1.Selected, u'/') != selectedPath)) {
    const QString parentPath = selectedPath.left(std::max<qsizetype>(selectedPath.lastIndexOf(u'/'), 0));
    if (TTreeNode* node = FindNodeByPath(FResult.TreeView1.Items, parentPath, bFtp, nullptr)) {
      FResult.TreeView1.Selected = node;
      FWindow.TreeSelectionChanged();
    }
  }
  FWindow.TreeEndUpdate();
  for (TSide& side : FSides) side.Modifications.Clear();
  // Looked up again: a later removal may have taken it with an ancestor.
  return touched.empty() ? nullptr : FindNodeByPath(FResult.TreeView1.Items, touched.rbegin()->first, bFtp, nullptr);
}

void TChangeQueue::ApplyModification(bool IsLeft, const QString& Path, const TModificationInfo& Info,
                                     std::map<QString, TTreeNode*>& Touched) {
  const bool bFtp = ComparesSanitizedNames();
  QString rel = PathBelowRoot(Side(IsLeft).Root, Path);
  if (rel.isEmpty()) return;  // not below this side's root: nothing of the tree
  const QString name = rel.mid(rel.lastIndexOf(u'/') + 1);
  const TTypeOfModification type = Info.TypeOfModification;
  const bool adds = type == TOM_Added || type == TOM_Rewritten;

  bool isDir = Info.IsDir;
  if (!isDir && type == TOM_Removed && FindNodeByPath(FResult.TreeView1.Items, rel, bFtp, nullptr)) isDir = true;
  if (!isDir) rel = rel.left(rel.lastIndexOf(u'/'));  // the directory holding the entry
  TTreeNode* start = Info.ParentNode;
  if (!start)
    start =
        FindNodeByPath(FResult.TreeView1.Items, rel.left(std::max<qsizetype>(rel.lastIndexOf(u'/'), 0)), bFtp, nullptr);
  TTreeNode* node = start ? FindNodeByPath(FResult.TreeView1.Items, rel.mid(rel.lastIndexOf(u'/')), bFtp, start)
                          : FindNodeByPath(FResult.TreeView1.Items, rel, bFtp, nullptr);
  if (start && rel.isEmpty()) node = start;  // the root's own entries

  if (isDir) {
    if (!FListings.DirectoryPassesFilters(name)) return;
    TBothDirInfo* info = node ? node->Data : nullptr;
    TSideList* files = info ? &info->Side(IsLeft).Files : nullptr;
    // A directory that comes to a side, made there or renamed or moved there, brings its contents.
    if (adds && !node && start && start->Data) {
      ListArrivedSubtree(AddArrivedNode(start, name, IsLeft), IsLeft, rel, Touched);
    } else if (adds && files && !files->Holds()) {
      ListArrivedSubtree(node, IsLeft, rel, Touched);
    } else if (type == TOM_Rewritten && files && files->Listed()) {
      Touched.emplace(rel, node);
    } else if (type == TOM_Removed && files && files->Holds()) {
      ClearSideOfSubtree(node, IsLeft, Touched);
    }
    return;
  }

  if (!node || !node->Data) return;
  TBothDirInfo* info = node->Data;
  TSideList& files = info->Side(IsLeft).Files;
  if (adds && Info.Win32FindData.cFileName != name) {
    // A change that does not name its entry makes no row: the folder's side is listed instead.
    if (files.Listed()) ListSideAgain(node, IsLeft, rel, Touched);
    return;
  }
  if (!files) {
    // A side that could not be listed stays unknown: one entry is not its contents.
    if (!adds || files.NotListable()) return;
    files.Listing();
  }
  const QString key = NameKey(name);
  int index = 0;
  const bool found = files->Find(key, index);
  if (type == TOM_Removed) {
    if (!found) return;
    files->Delete(index);
  } else if (found) {
    TClWin32FindData* entry = EntryAt(*files, index);
    if (TSideOperations::FindDataUnchanged(entry->Win32FindData, Info.Win32FindData)) return;
    entry->Win32FindData = Info.Win32FindData;
    entry->FMD5.clear();
    entry->FContentsReadable = true;
  } else {
    auto* entry = new TClWin32FindData;
    entry->Win32FindData = Info.Win32FindData;
    entry->FContentsReadable = true;  // as a scan lists it: readable until a read fails
    MaskFileEntry(*entry, FListings.FileMaskRules(IsLeft));
    files->AddObject(key, entry);
  }
  // The directory's status and icon follow its files, whether it is shown or not.
  Touched.emplace(rel, node);
}

void TChangeQueue::ListSideAgain(TTreeNode* Node, bool IsLeft, const QString& Rel,
                                 std::map<QString, TTreeNode*>& Touched) {
  const TSide& side = Side(IsLeft);
  TSideList& files = Node->Data->Side(IsLeft).Files;
  files.FreeEntries();
  FListings.CollectFilesAtDirectory(side.Space(), side.PathOf(Rel), files, nullptr, IsLeft);
  Touched.emplace(Rel, Node);
}

TTreeNode* TChangeQueue::AddArrivedNode(TTreeNode* Parent, const QString& Name, bool IsLeft) {
  auto* info = new TBothDirInfo;
  // The other side is absent, unless the parent's could not be listed: then it is unknown too.
  if (Parent->Data->Side(!IsLeft).Files.NotListable()) info->Side(!IsLeft).Files.MakeNotListable();
  TTreeNode* node = FResult.TreeView1.Items.AddChild(Parent, Name);
  node->Data = info;
  node->ImageIndex = csUnknown;
  node->SelectedIndex = csUnknown;
  return node;
}

void TChangeQueue::ListArrivedSubtree(TTreeNode* Node, bool IsLeft, const QString& Rel,
                                      std::map<QString, TTreeNode*>& Touched) {
  const TSide& side = Side(IsLeft);
  TSideList& files = Node->Data->Side(IsLeft).Files;
  const std::unique_ptr<TSortStringList> subDirs(TListingCollector::NewSubDirList());
  files.FreeEntries();
  FListings.CollectFilesAtDirectory(side.Space(), side.PathOf(Rel), files, subDirs.get(), IsLeft);
  Touched.emplace(Rel, Node);
  if (files.NotListable()) return;  // what lies below stays as it was known

  const bool bFtp = ComparesSanitizedNames();
  std::set<const TTreeNode*> listed;
  for (int i = 0; i < subDirs->Count(); ++i) {
    const QString name = EntryAt(*subDirs, i)->Win32FindData.cFileName;
    TTreeNode* child = FindChildNodeByText(Node, name, bFtp);
    if (!child) child = AddArrivedNode(Node, name, IsLeft);
    listed.insert(child);
    ListArrivedSubtree(child, IsLeft, Rel + u'/' + name, Touched);
  }
  for (int i = Node->Count() - 1; i >= 0; --i)
    if (!listed.contains(Node->Item(i))) ClearSideOfSubtree(Node->Item(i), IsLeft, Touched);
}

// The directory of Node is gone from a side: so is that side of everything below it.
void TChangeQueue::ClearSideOfSubtree(TTreeNode* Node, bool IsLeft, std::map<QString, TTreeNode*>& Touched) {
  TBothDirInfo* info = Node->Data;
  if (!info) return;
  for (int i = 0; i < Node->Count(); ++i) ClearSideOfSubtree(Node->Item(i), IsLeft, Touched);
  TSideList& files = info->Side(IsLeft).Files;
  if (!files.Holds()) return;
  files.MakeAbsent();
  Touched.emplace(NodePath(Node, u'/'), Node);
}

void TChangeQueue::SortChildrenIfNeeded(TTreeNode* Parent) {
  const TTreeNodeCompare compare = FTreeNodeCompare;
  const auto less = [compare](const TTreeNode* a, const TTreeNode* b) { return compare(a, b) < 0; };
  for (int i = 1; i < Parent->Count(); ++i) {
    if (!less(Parent->Item(i), Parent->Item(i - 1))) continue;
    FResult.TreeView1.Items.SortChildren(Parent, less);
    return;
  }
}

void TChangeQueue::DropFileSource1AfterDrop(TDragResult DragResult, const QStringList& DraggedFiles) {
  if (DragResult != drDropMove) return;
  const QString shownPath = NodePath(FResult.TreeView1.Selected, u'/');
  bool inShownFolder = false;
  for (const QString& path : DraggedFiles) {
    for (TSide& side : FSides) {
      if (ExtractUrlDirKeepRoot(path) == side.PathOf(shownPath)) inShownFolder = true;
      if (PathBelowRoot(side.Root, path).isEmpty()) continue;
      auto* info = new TModificationInfo;
      info->TypeOfModification = TOM_Removed;
      info->Win32FindData.cFileName = ExtractUrlFileName(path).left(259);
      side.Modifications.AddObject(path, info);
    }
  }
  ApplyModifications();
  if (inShownFolder) FHooks.RebuildFileList(false);
}
