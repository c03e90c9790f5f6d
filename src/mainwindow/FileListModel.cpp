/*
 * Answers the list view's questions about size, text, icon and alignment straight from the
 * engine's rows and keeps only the status icons itself. Each visual column is first turned into a
 * logical one, because the order depends on whether the attribute columns are shown. Code that
 * changes the rows must do so between BeginReset and EndReset.
 */
#include "mainwindow/FileListModel.h"

#include "compare/ResultListTexts.h"
#include "compare/ResultView.h"

#include <QPixmap>
#include <algorithm>

// Only a reference is kept, so View must outlive the model.
TFileListModel::TFileListModel(const TResultView& View, QObject* Parent) : QAbstractTableModel(Parent), FView(View) {}

// Only the outermost pair reaches Qt: two nested calls take the depth from 0 to 2 and still give
// one reset.
void TFileListModel::BeginReset() {
  if (FResetDepth++ == 0) beginResetModel();
}

// A call without its BeginReset is ignored, so the depth never falls below zero.
void TFileListModel::EndReset() {
  if (FResetDepth > 0 && --FResetDepth == 0) endResetModel();
}

void TFileListModel::SetImages(const QList<QImage>& Images) {
  FIcons.clear();
  for (const QImage& image : Images) FIcons.append(QIcon(QPixmap::fromImage(image)));
  // An empty list has no last row to name, hence the check. Column 0 alone is reported as changed.
  if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

bool TFileListModel::AttributesShown() const { return FView.ListView1.ColumnCount == ListColumnCount; }

int TFileListModel::rowCount(const QModelIndex& Parent) const {
  if (Parent.isValid()) return 0;
  return FView.ShownRowCount();
}

int TFileListModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : FView.ListView1.ColumnCount;
}

QVariant TFileListModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid()) return {};
  const int logical = LogicalListColumn(Index.column(), AttributesShown());
  switch (Role) {
    case Qt::DisplayRole:
      return logical == lcStatus ? QVariant() : QVariant(FView.ListItemText(Index.row(), logical));
    case Qt::DecorationRole:
      // value() gives an empty icon for a status that has no image.
      if (logical == lcStatus) return FIcons.value(FView.ListItemImage(Index.row()));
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
