// Routines the file and directory commands share: the gauge range, a new directory's node,
// local path normal form, making the missing directories of a path, and the order of a move.

#include "compare/ForvikEngine.h"
#include "foundation/NodePaths.h"
#include "foundation/StrUtil.h"
#include "foundation/UrlPaths.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <limits>

void TForvikEngine::SetProgressRange(std::int64_t Total) {
  constexpr std::int64_t MaxGauge = std::numeric_limits<std::int32_t>::max();
  hhProgressBar1.Min = 0;
  double scaling = 1.0;
  if (Total > MaxGauge) {
    hhProgressBar1.Max = int(MaxGauge);
    scaling = double(Total) / double(MaxGauge);
  } else {
    hhProgressBar1.Max = int(std::max<std::int64_t>(Total, 0));
  }
  for (TFileSpaceArray* side : {&FLeftFileSpace, &FRightFileSpace})
    if ((*side)[0]) (*side)[0]->SetProgressBarScaling(scaling);
  SetMainProgress(0);
}

// Only the new directory is applied: changes the monitors queued meanwhile wait for the next
// refresh, so nothing else in the tree moves under the running command.
TTreeNode* TForvikEngine::QueueDirAdded(const QString& Path, bool IsLeft, TTreeNode* ParentNode) {
  struct THeld {
    QString Key;
    TObject* Object;
  };
  std::vector<THeld> held[2];
  TSortStringList* queues[2] = {&FModificationsLeft, &FModificationsRight};
  for (int q = 0; q < 2; ++q) {
    for (int i = 0; i < queues[q]->Count(); ++i) {
      held[q].push_back({queues[q]->Strings(i), queues[q]->Objects(i)});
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
  (IsLeft ? FModificationsLeft : FModificationsRight).AddObject(Path, info);
  TTreeNode* node = ApplyModifications();
  for (int q = 0; q < 2; ++q)
    for (const THeld& item : held[q]) queues[q]->AddObject(item.Key, item.Object);
  return node;
}

QString TForvikEngine::NormalizeLocalPath(const QString& Path) {
  const QString local = ToLocalPath(Path);
  return QDir::cleanPath(QFileInfo(local).absoluteFilePath());
}

TTreeNode* TForvikEngine::FindOrCreateNodesForPath(bool IsLeft, TFileSpace* FileSpace, const QString& Root,
                                                   const QString& Path) {
  const QStringList parts = ExcludeTrailingSlash(Path).split(u'/');
  QStringList cumulative;
  QString running;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    running = i == 0 ? parts[0] : running + u'/' + parts[i];
    cumulative.append(running);
  }
  if (!cumulative.isEmpty()) cumulative.removeFirst();
  if (cumulative.size() > 2 && (cumulative.first() == u"/" || cumulative.first().indexOf(QLatin1String(":/")) > 1))
    cumulative.erase(cumulative.begin(), cumulative.begin() + std::min<qsizetype>(3, cumulative.size()));
  QString root = Root;
  while (root.contains(QLatin1String("//"))) root.replace(QLatin1String("//"), QLatin1String("/"));
  if (root.indexOf(QLatin1String(":/")) > 1) root.replace(root.indexOf(QLatin1String(":/")), 2, QStringLiteral("://"));
  TTreeNode* node = nullptr;
  for (qsizetype i = 0; i < cumulative.size(); ++i) {
    const QString& c = cumulative[i];
    const qsizetype dots = c.indexOf(QLatin1String(".."));
    if (dots >= 0 && dots == c.size() - 2) break;
    if (root.contains(c) || FileSpace->DirectoryExists(c, Root)) continue;
    if (!node && i > 0)
      node = FindNodeByPath(TreeView1.Items, StripPrefix(ExcludeTrailingSlash(Root), cumulative[i - 1]), FtpComparison(),
                            nullptr);
    if (CreateEmptyDirectoryOnSide(c, IsLeft)) node = QueueDirAdded(c, IsLeft, node);
  }
  return node;
}

bool TForvikEngine::CompareSourceIndexDesc(const TExtCopyMoveInfo* Item1, const TExtCopyMoveInfo* Item2) {
  return Item2->SourceBDIndex < Item1->SourceBDIndex;
}

void TForvikEngine::SelectTreeNode(TTreeNode* Node) {
  TreeView1.Selected = Node;
  TreeSelectionChanged();
}

void TForvikEngine::ReportUnattendedProblem(const QString& Line) {
  Log(Line);
  std::fprintf(stderr, "%s\n", Line.toLocal8Bit().constData());
  std::fflush(stderr);
}
