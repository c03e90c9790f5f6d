// The queues of changes to the compared trees (directory monitors, drag moves) and how they are
// applied to the nodes' entry lists and to the tree.
//
// What holds: a side that could not be listed is never given a list by a change (that would
// show one file as the directory's whole contents); a directory gone from a side takes that side
// of its whole subtree with it; queued paths are matched below the roots exactly (names are
// case-sensitive, and "\" is a character of a name, not a separator).

#include "compare/ForvikEngine.h"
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

void TForvikEngine::CreateDirectoryMonitors() {
  for (TSide& side : Sides()) {
    side.Monitor.OnWatchedTreeChange = [&side](TObject*, const TSortStringList& Batch) { side.QueueChanges(Batch); };
    side.Monitor.OnScanProgress = [this](const QString& RootNode, int ScanCount) {
      DirectoryMonitorScanProgress(RootNode, ScanCount);
    };
  }
}

void TForvikEngine::DirectoryMonitorScanProgress(const QString& RootNode, int ScanCount) {
  if (ScanCount < 0) {
    ShowFolderCountPanel();
    SetStatusText(QStringLiteral("Ready"));
  } else {
    SetStatusText(QStringLiteral("Creating thread to watch the ") + RootNode + QStringLiteral("-tree, ") +
                  QString::number(ScanCount) + QStringLiteral(" directories scanned..."));
  }
}

TTreeNode* TForvikEngine::ApplyModifications() {
  if (std::ranges::all_of(Sides(), [](const TSide& side) { return side.Modifications.Count() == 0; }))
    return nullptr;
  const TTreeBusyGuard busy(*this);  // a comparison by content digests, and digesting processes messages
  const bool bFtp = ComparesSanitizedNames();
  const bool hadSelection = Result.TreeView1.Selected;
  const QString selectedPath = NodePath(Result.TreeView1.Selected, u'/');
  std::map<QString, TTreeNode*> touched;
  Result.giSameCount = Result.giMaskedCount = Result.giLeftOnlyCount = Result.giLeftNewerCount =
      Result.giRightOnlyCount = Result.giRightNewerCount = 0;
  TreeBeginUpdate();
  for (const TSide& side : Sides()) {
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
    Log(QStringLiteral("  ") + path);
    DirectoryStatus status = NodePresenceStatus(node);
    if (status == dsNotFound) {
      TTreeNode* parent = node->Parent();
      Scan.RemoveNode(node);
      if (parent) Scan.AdjustIconsBottomUp(CopyBeforeLast(path, u'/'), parent);
      continue;
    }
    status |= Classifier.CompareFilesInDirectory(path, node, true, nullptr);
    SetNodeSelectedImageFromStatus(node, status);
    Scan.AdjustIconsBottomUp(path, node);
  }

  if (hadSelection && (!Result.TreeView1.Selected || NodePath(Result.TreeView1.Selected, u'/') != selectedPath)) {
    const QString parentPath = selectedPath.left(std::max<qsizetype>(selectedPath.lastIndexOf(u'/'), 0));
    if (TTreeNode* node = FindNodeByPath(Result.TreeView1.Items, parentPath, bFtp, nullptr)) {
      Result.TreeView1.Selected = node;
      TreeSelectionChanged();
    }
  }
  TreeEndUpdate();
  for (TSide& side : Sides()) side.Modifications.Clear();
  // Looked up again: a later removal may have taken it with an ancestor.
  return touched.empty() ? nullptr : FindNodeByPath(Result.TreeView1.Items, touched.rbegin()->first, bFtp, nullptr);
}

void TForvikEngine::ApplyModification(bool IsLeft, const QString& Path, const TModificationInfo& Info,
                                      std::map<QString, TTreeNode*>& Touched) {
  const bool bFtp = ComparesSanitizedNames();
  QString rel = PathBelowRoot(Side(IsLeft).Root, Path);
  if (rel.isEmpty()) return;  // not below this side's root: nothing of the tree
  const QString name = rel.mid(rel.lastIndexOf(u'/') + 1);
  const TTypeOfModification type = Info.TypeOfModification;
  const bool adds = type == TOM_Added || type == TOM_Rewritten;

  bool isDir = Info.IsDir;
  if (!isDir && type == TOM_Removed && FindNodeByPath(Result.TreeView1.Items, rel, bFtp, nullptr)) isDir = true;
  if (!isDir) rel = rel.left(rel.lastIndexOf(u'/'));  // the directory holding the entry
  TTreeNode* start = Info.ParentNode;
  if (!start)
    start =
        FindNodeByPath(Result.TreeView1.Items, rel.left(std::max<qsizetype>(rel.lastIndexOf(u'/'), 0)), bFtp, nullptr);
  TTreeNode* node = start ? FindNodeByPath(Result.TreeView1.Items, rel.mid(rel.lastIndexOf(u'/')), bFtp, start)
                          : FindNodeByPath(Result.TreeView1.Items, rel, bFtp, nullptr);
  if (start && rel.isEmpty()) node = start;  // the root's own entries

  if (isDir) {
    if (!Listings.DirectoryPassesFilters(name)) return;
    TBothDirInfo* info = node ? node->Data : nullptr;
    TSideList* files = info ? &info->Side(IsLeft).Files : nullptr;
    if (adds && !node && start && start->Data) {
      info = new TBothDirInfo;
      info->Side(IsLeft).Files.Listing();
      // The other side is absent, unless the parent's could not be listed: then it is unknown too.
      if (start->Data->Side(!IsLeft).Files.NotListable()) info->Side(!IsLeft).Files.MakeNotListable();
      node = Result.TreeView1.Items.AddChild(start, name);
      node->Data = info;
      node->ImageIndex = csUnknown;
      node->SelectedIndex = csUnknown;
      Touched.emplace(rel, node);
    } else if (adds && files && !files->Holds()) {
      files->Listing();
      Touched.emplace(rel, node);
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
    MaskFileEntry(*entry, Listings.FileMaskRules());
    files->AddObject(key, entry);
  }
  // The directory's status and icon follow its files, whether it is shown or not.
  Touched.emplace(rel, node);
}

// The directory of Node is gone from a side: so is that side of everything below it.
void TForvikEngine::ClearSideOfSubtree(TTreeNode* Node, bool IsLeft, std::map<QString, TTreeNode*>& Touched) {
  TBothDirInfo* info = Node->Data;
  if (!info) return;
  for (int i = 0; i < Node->Count(); ++i) ClearSideOfSubtree(Node->Item(i), IsLeft, Touched);
  TSideList& files = info->Side(IsLeft).Files;
  if (!files.Holds()) return;
  files.MakeAbsent();
  Touched.emplace(NodePath(Node, u'/'), Node);
}

void TForvikEngine::SortChildrenIfNeeded(TTreeNode* Parent) {
  const TTreeNodeCompare compare = FTreeNodeCompare;
  const auto less = [compare](const TTreeNode* a, const TTreeNode* b) { return compare(a, b) < 0; };
  for (int i = 1; i < Parent->Count(); ++i) {
    if (!less(Parent->Item(i), Parent->Item(i - 1))) continue;
    Result.TreeView1.Items.SortChildren(Parent, less);
    return;
  }
}

void TForvikEngine::DropFileSource1AfterDrop(TDragResult DragResult, const QStringList& DraggedFiles) {
  if (DragResult != drDropMove) return;
  const QString shownPath = NodePath(Result.TreeView1.Selected, u'/');
  bool inShownFolder = false;
  for (const QString& path : DraggedFiles) {
    for (TSide& side : Sides()) {
      if (ExtractUrlDirKeepRoot(path) == side.PathOf(shownPath)) inShownFolder = true;
      if (PathBelowRoot(side.Root, path).isEmpty()) continue;
      auto* info = new TModificationInfo;
      info->TypeOfModification = TOM_Removed;
      info->Win32FindData.cFileName = ExtractUrlFileName(path).left(259);
      side.Modifications.AddObject(path, info);
    }
  }
  ApplyModifications();
  if (inShownFolder) RebuildFileList(false);
}
