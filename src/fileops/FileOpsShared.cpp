// The commands' attachment to their host, and routines the file and directory commands share:
// the gauge range, a new directory's node, the normal form of a side's path, making the missing
// directories of a path with their nodes, and the order of a move.

#include "fileops/FileCommands.h"
#include "compare/SidePaths.h"
#include "fileops/LocalPaths.h"
#include "foundation/NodePaths.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <limits>

// The host keeps a pointer to this object until the destructor clears it, so the host must outlive
// the commands.
TFileCommands::TFileCommands(TFileCommandHost& Host) : E(Host) { E.AttachCommands(this); }

TFileCommands::~TFileCommands() { E.AttachCommands(nullptr); }

void TFileCommands::SetProgressRange(std::int64_t Total) {
  constexpr std::int64_t MaxGauge = std::numeric_limits<std::int32_t>::max();
  E.StatusLine().hhProgressBar1.Min = 0;
  double scaling = 1.0;
  // A total beyond the gauge's int range pins the maximum and moves the excess into the scaling:
  // 4294967294 bytes give a maximum of 2147483647 and a scaling of 2.0.
  if (Total > MaxGauge) {
    E.StatusLine().hhProgressBar1.Max = int(MaxGauge);
    scaling = double(Total) / double(MaxGauge);
  } else {
    E.StatusLine().hhProgressBar1.Max = int(std::max<std::int64_t>(Total, 0));
  }
  // Both sides are set even when the scaling is 1.0, which replaces the value left by an earlier,
  // larger command.
  for (TFileSpaceArray* side : {&E.Side(true).FileSpace, &E.Side(false).FileSpace})
    if ((*side)[0]) (*side)[0]->SetProgressBarScaling(scaling);
  E.Window().SetMainProgress(0);
}

// Only the new directory is applied: changes the monitors queued meanwhile wait for the next
// refresh, so nothing else in the tree moves under the running command.
TTreeNode* TFileCommands::QueueDirAdded(const QString& Path, bool IsLeft, TTreeNode* ParentNode) {
  struct THeld {
    QString Key;
    TObject* Object;
  };
  // ApplyModifications is not told which queue or entry to take, so both queues are emptied first
  // and hold just the new directory during the call.
  std::vector<THeld> held[2];
  TSortStringList* queues[2] = {&E.Side(true).Modifications, &E.Side(false).Modifications};
  for (int q = 0; q < 2; ++q) {
    for (int i = 0; i < queues[q]->Count(); ++i) {
      held[q].push_back({queues[q]->Strings(i), queues[q]->Objects(i)});
      // Nulled before Clear so that the list no longer refers to an object that is put back
      // further down.
      queues[q]->SetObject(i, nullptr);
    }
    queues[q]->Clear();
  }
  auto* info = new TModificationInfo;
  info->IsDir = true;
  info->TypeOfModification = TOM_Added;
  info->ParentNode = ParentNode;
  info->Win32FindData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  info->Win32FindData.cFileName = QStringLiteral(".");
  E.Side(IsLeft).Modifications.AddObject(Path, info);
  TTreeNode* node = E.ResultTree().ApplyModifications();
  for (int q = 0; q < 2; ++q)
    for (const THeld& item : held[q]) queues[q]->AddObject(item.Key, item.Object);
  return node;
}

namespace {

// QDir::cleanPath, and no ".." above "/" (which the system resolves to "/" itself).
QString CleanAbsolutePath(const QString& Path) {
  // The loop drops one leading /.. per pass: /../../a becomes /../a, then /a. A bare /.. leaves
  // nothing, which is returned as /.
  QString clean = QDir::cleanPath(Path);
  while (clean == u"/.." || clean.startsWith(QLatin1String("/../"))) clean.remove(0, 3);
  return clean.isEmpty() ? QStringLiteral("/") : clean;
}

}  // namespace

QString TFileCommands::NormalizeLocalPath(const QString& Path) {
  // A relative path is resolved against the process's current directory.
  return CleanAbsolutePath(QFileInfo(ToLocalPath(Path)).absoluteFilePath());
}

QString TFileCommands::NormalizeSidePath(const QString& Path, bool IsLeft) const {
  if (SpaceHas(E.Side(IsLeft).FileSpace[0].get(), &TFileSpaceAbilities::FileSystemPaths)) return NormalizeLocalPath(Path);
  const qsizetype path = UrlPathStart(Path);
  // Without a recognizable path part the text is returned untouched.
  if (path < 0) return Path;
  return Path.left(path) + CleanAbsolutePath(Path.mid(path));
}

TTreeNode* TFileCommands::FindOrCreateNodesForPath(bool IsLeft, TFileSpace* FileSpace, const QString& Root,
                                                   const QString& Path) {
  const std::optional<QString> below = TreePathOf(Root, ExcludeTrailingSlash(Path));
  if (!below) return nullptr;
  TTreeNode* node = E.ResultTree().TreeView1().Items.GetFirstNode();
  QString treePath;
  // When Path is Root itself there are no names to walk, and the tree's first node is returned.
  for (const QString& name : below->split(u'/', Qt::SkipEmptyParts)) {
    treePath += u'/' + name;
    const QString level = SidePath(Root, treePath);
    if (FileSpace->DirectoryExists(level, Root)) {
      // A level without a node leaves node null, yet the walk goes on so that the missing
      // directories further down are still made.
      node = node ? FindChildNodeByText(node, name, PairsSanitizedNames(E)) : nullptr;
      continue;
    }
    // Directories made before a failure stay, with their nodes; nothing is rolled back.
    if (!E.SideFiles().CreateEmptyDirectoryOnSide(level, IsLeft, SidePath(E.Side(!IsLeft).Root, treePath))) return nullptr;
    node = QueueDirAdded(level, IsLeft, node);
  }
  return node;
}

bool TFileCommands::CompareSourceIndexDesc(const TExtCopyMoveInfo& Item1, const TExtCopyMoveInfo& Item2) {
  // Indices 2, 7, 4 sort to 7, 4, 2; removing list entries in that order leaves the smaller
  // indices valid.
  return Item2.SourceBDIndex < Item1.SourceBDIndex;
}

void TFileCommands::FocusFirstRowWhenNoneSelected() {
  if (E.ShownPair().ListView1().ItemCount() == 0 || E.ShownPair().ListView1().SelCount() > 0) return;
  E.ShownPair().ListView1().ItemFocused = 0;
  E.Window().ListSelectionChanged();
}

void TFileCommands::CloseFileCommand() {
  E.Window().ShowFolderCountPanel();
  E.Window().SetStatusText(QStringLiteral("Ready"));
  E.Window().ShowProgressInTrayTip(QStringLiteral("Forvik"));
  E.Window().SetCursor(TCursor::crDefault);
}

void TFileCommands::SelectTreeNode(TTreeNode* Node) {
  // Set before the notification, which carries no node of its own.
  E.ResultTree().TreeView1().Selected = Node;
  E.Window().TreeSelectionChanged();
}
