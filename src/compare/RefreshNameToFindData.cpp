// The result tree after a finished file operation: the source entry mirrored into the target's
// entry list, or removed, without reading either side again. A side that could not be listed
// keeps no list, so nothing here turns it into a partial one.

#include "compare/SideOperations.h"
#include "foundation/EntryList.h"
#include "foundation/FtpListingTime.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NodePaths.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

namespace {

// The tree path ("/a/b.txt") of a full path below Root; the root "/" keeps the path's "/".
QString TreePathOf(const QString& Root, const QString& Full) {
  QString rest = StripPrefix(Root, Full);
  if (!rest.isEmpty() && rest != Full && Root.endsWith(u'/') && !rest.startsWith(u'/')) rest.prepend(u'/');
  return rest;
}

// The six values an entry takes over from the entry it mirrors; the name stays its own.
void MirrorEntry(const TClWin32FindData& From, TClWin32FindData& To) {
  const QString name = To.Win32FindData.cFileName;
  To.Win32FindData = From.Win32FindData;
  if (!name.isEmpty()) To.Win32FindData.cFileName = name;
  To.FContentsReadable = From.FContentsReadable;
  To.FMD5 = From.FMD5;
  To.IsMaskedByName = From.IsMaskedByName;
  To.IsMaskedByAge = From.IsMaskedByAge;
  To.IsMaskedBySize = From.IsMaskedBySize;
}

}  // namespace

TSideOperations::TEntryRemovalBatch::~TEntryRemovalBatch() {
  if (--FOperations.FRemovalBatchDepth > 0) return;
  for (auto& [list, entries] : FOperations.FRemovedEntries) list->DeleteObjects(entries);
  FOperations.FRemovedEntries.clear();
}

bool TSideOperations::EntryRemoved(TSortStringList* List, const TObject* Entry) const {
  const auto marked = FRemovedEntries.find(List);
  return marked != FRemovedEntries.end() && marked->second.count(Entry);
}

void TSideOperations::RemoveListEntry(TSortStringList* List, int Index) {
  if (FRemovalBatchDepth > 0) FRemovedEntries[List].insert(List->Objects(Index));
  else List->Delete(Index);
}

void TSideOperations::RefreshNameToWin32FindData(bool bFromLeft, const QString& Source, const QString& Target,
                                                 TActionPurpose Purpose, TTreeNode* SourceNode, TTreeNode* TargetNode) {
  const bool targetIsLeft = Purpose == apBackup ? bFromLeft : !bFromLeft;
  const QString sourcePath = TreePathOf(Side(bFromLeft).Root, Source);
  const QString targetPath = TreePathOf(Side(targetIsLeft).Root, Target);
  const bool bFtp = PairsSanitizedNames(Side(true), Side(false));
  const QString sourceDir = ExtractUrlDir(sourcePath);
  const QString targetDir = ExtractUrlDir(targetPath);
  if (!SourceNode) SourceNode = FindNodeByPath(FResult.TreeView1.Items, sourceDir, bFtp, nullptr);
  if (sourceDir == targetDir)
    TargetNode = SourceNode;
  else if (!TargetNode && !Target.isEmpty())
    TargetNode = FindNodeByPath(FResult.TreeView1.Items, targetDir, bFtp, nullptr);
  const QString sourceName = ExtractUrlFileName(sourcePath);
  const QString targetName = ExtractUrlFileName(targetPath);
  if (!SourceNode || !SourceNode->Data) return;
  if (Purpose != apBackup && !Target.isEmpty() && TargetNode != SourceNode) {
    const QString text = QStringLiteral("Incorrect data passed to RefreshNameToWin32FindData");
    MessageBox(text, QStringLiteral("Forvik"), MB_OK);
    Log(text);
    return;
  }

  TSortStringList* sourceList = SourceNode->Data->Side(bFromLeft).Files.List();
  TBothDirInfo* targetInfo = TargetNode ? TargetNode->Data : nullptr;
  // The target side's list, where it can be listed: an unknown side stays unknown.
  TSideList* targetFiles = targetInfo ? &targetInfo->Side(targetIsLeft).Files : nullptr;
  TSideList* place = targetFiles && !targetFiles->NotListable() ? targetFiles : nullptr;
  TSortStringList* targetList = place ? place->List() : nullptr;
  if (!sourceList) return;
  if (sourceName.isEmpty()) {  // a directory: it now exists on the target side
    if (place) place->Listing();
    return;
  }

  int index = -1;
  if (!sourceList->Find(NameKey(sourceName), index)) return;
  TClWin32FindData* sourceEntry = EntryAt(*sourceList, index);
  if (EntryRemoved(sourceList, sourceEntry)) return;
  if (Target.isEmpty()) {
    RemoveListEntry(sourceList, index);
    return;
  }
  int targetIndex = -1;
  TClWin32FindData* targetEntry =
      targetList && targetList->Find(NameKey(targetName), targetIndex) ? EntryAt(*targetList, targetIndex) : nullptr;
  // A name removed earlier in the batch comes back as its old entry.
  if (targetEntry && EntryRemoved(targetList, targetEntry)) FRemovedEntries[targetList].erase(targetEntry);
  if (!targetEntry) {
    if (!targetList && place) targetList = &place->Listing();
    if (targetName.isEmpty() || !targetList) return;
    auto* added = new TClWin32FindData;
    added->Win32FindData.cFileName = targetName;
    MirrorEntry(*sourceEntry, *added);
    targetList->AddObject(NameKey(targetName), added);
    Log(QStringLiteral("RefreshNameToWin32FindData(): ") + FindDataText(added->Win32FindData));
  } else if (targetEntry != sourceEntry) {
    MirrorEntry(*sourceEntry, *targetEntry);
  }
  if (Purpose == apMove && targetEntry != sourceEntry && sourceList->Find(NameKey(sourceName), index))
    RemoveListEntry(sourceList, index);
}
