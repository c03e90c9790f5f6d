#include "mainwindow/FileListModel.h"

#include "compare/ForvikEngine.h"
#include "compare/ResultListTexts.h"

#include <QPixmap>
#include <algorithm>

TFileListModel::TFileListModel(const TForvikEngine& Engine, QObject* Parent)
    : QAbstractTableModel(Parent), FEngine(Engine) {}

void TFileListModel::BeginReset() {
  if (FResetDepth++ == 0) beginResetModel();
}

void TFileListModel::EndReset() {
  if (FResetDepth > 0 && --FResetDepth == 0) endResetModel();
}

void TFileListModel::SetImages(const QList<QImage>& Images) {
  FIcons.clear();
  for (const QImage& image : Images) FIcons.append(QIcon(QPixmap::fromImage(image)));
  if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

bool TFileListModel::AttributesShown() const { return FEngine.ListView1.ColumnCount == ListColumnCount; }

int TFileListModel::rowCount(const QModelIndex& Parent) const {
  if (Parent.isValid()) return 0;
  return std::min<int>(FEngine.ListView1.ItemCount(), int(FEngine.Result.ListViewItems.size()));
}

int TFileListModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : FEngine.ListView1.ColumnCount;
}

QVariant TFileListModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid()) return {};
  const int logical = LogicalListColumn(Index.column(), AttributesShown());
  switch (Role) {
    case Qt::DisplayRole:
      return logical == lcStatus ? QVariant() : QVariant(FEngine.ListItemText(Index.row(), logical));
    case Qt::DecorationRole:
      if (logical == lcStatus) return FIcons.value(FEngine.ListItemImage(Index.row()));
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (ListColumnSpecs[std::size_t(logical)].RightAligned ? Qt::AlignRight : Qt::AlignLeft));
    default:
      return {};
  }
}

QVariant TFileListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Section < 0 || Section >= columnCount()) return {};
  const TListColumnSpec& columnInfo = ListColumnSpecs[std::size_t(LogicalListColumn(Section, AttributesShown()))];
  if (Role == Qt::DisplayRole) return QString::fromLatin1(columnInfo.Caption);
  if (Role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignVCenter | (columnInfo.RightAligned ? Qt::AlignRight : Qt::AlignLeft));
  return {};
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}
