/*
 * Presents a TTreeNodes tree to Qt's views without copying it: an index carries its node's
 * pointer, and rows, parents and texts are read from the nodes on request. Changes come the other
 * way, from the tree's OnChange into Follow, which turns each before/after pair into Qt's matching
 * begin and end calls. The pairs must arrive complete and in order, since the sort pair keeps
 * state between its halves.
 */
#include "mainwindow/ResultTreeModel.h"

#include "foundation/TreeNodes.h"

#include <QPixmap>

TResultTreeModel::TResultTreeModel(TTreeNodes& Nodes, const QList<QImage>& Images, QObject* Parent)
    : QAbstractItemModel(Parent), FNodes(Nodes) {
  for (const QImage& image : Images) FIcons.append(QIcon(QPixmap::fromImage(image)));
  FNodes.OnChange = [this](TTreeChange Change, TTreeNode* Parent, int Index) { Follow(int(Change), Parent, Index); };
}

// The callback captured this model, so it is taken off here; a later change of the tree would
// otherwise call into a destroyed object.
TResultTreeModel::~TResultTreeModel() { FNodes.OnChange = nullptr; }

QModelIndex TResultTreeModel::IndexOf(TTreeNode* Node) const {
  return Node ? createIndex(Node->Index(), 0, Node) : QModelIndex();
}

TTreeNode* TResultTreeModel::NodeOf(const QModelIndex& Index) {
  return Index.isValid() ? static_cast<TTreeNode*>(Index.internalPointer()) : nullptr;
}

void TResultTreeModel::NodeChanged(TTreeNode* Node) {
  const QModelIndex index = IndexOf(Node);
  if (index.isValid()) Q_EMIT dataChanged(index, index, {Qt::DecorationRole, Qt::DisplayRole});
}

QModelIndex TResultTreeModel::index(int Row, int Column, const QModelIndex& Parent) const {
  if (Column != 0 || Row < 0) return {};
  if (const TTreeNode* parent = NodeOf(Parent)) {
    return Row < parent->Count() ? createIndex(Row, 0, parent->Item(Row)) : QModelIndex();
  }
  // Top-level nodes have no parent to ask, so the row is found by walking the siblings: row 2
  // takes two steps, and a row past the end runs into null and gives an invalid index.
  TTreeNode* node = FNodes.GetFirstNode();
  for (int i = 0; node && i < Row; ++i) node = node->getNextSibling();
  return node ? createIndex(Row, 0, node) : QModelIndex();
}

QModelIndex TResultTreeModel::parent(const QModelIndex& Index) const {
  const TTreeNode* node = NodeOf(Index);
  return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TResultTreeModel::rowCount(const QModelIndex& Parent) const {
  if (Parent.isValid()) return NodeOf(Parent)->Count();
  int count = 0;
  for (TTreeNode* node = FNodes.GetFirstNode(); node; node = node->getNextSibling()) ++count;
  return count;
}

int TResultTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TResultTreeModel::data(const QModelIndex& Index, int Role) const {
  const TTreeNode* node = NodeOf(Index);
  if (!node) return {};
  if (Role == Qt::DisplayRole) return node->Text;
  if (Role == Qt::DecorationRole && node->ImageIndex >= 0 && node->ImageIndex < FIcons.size())
    return FIcons[node->ImageIndex];
  return {};
}

// A null Parent stands for the top level: IndexOf turns it into an invalid index, which is Qt's
// root.
void TResultTreeModel::Follow(int Change, TTreeNode* Parent, int Index) {
  switch (TTreeChange(Change)) {
    case TTreeChange::BeforeInsert:
      beginInsertRows(IndexOf(Parent), Index, Index);
      break;
    case TTreeChange::AfterInsert:
      endInsertRows();
      break;
    case TTreeChange::BeforeDelete:
      beginRemoveRows(IndexOf(Parent), Index, Index);
      break;
    case TTreeChange::AfterDelete:
      endRemoveRows();
      break;
    case TTreeChange::BeforeClear:
      beginResetModel();
      break;
    case TTreeChange::AfterClear:
      endResetModel();
      break;
    case TTreeChange::BeforeSort:
      // A sort moves rows without adding or removing them. Persistent indexes hold row numbers, so
      // their nodes are noted now and looked up again at their new rows in AfterSort.
      Q_EMIT layoutAboutToBeChanged();
      FSortedIndexes = persistentIndexList();
      FSortedNodes.clear();
      for (const QModelIndex& index : FSortedIndexes) FSortedNodes.append(NodeOf(index));
      break;
    case TTreeChange::AfterSort: {
      QModelIndexList moved;
      // Qt pairs the two lists by position, so moved keeps the order of FSortedIndexes.
      for (TTreeNode* node : FSortedNodes) moved.append(IndexOf(node));
      changePersistentIndexList(FSortedIndexes, moved);
      FSortedIndexes.clear();
      FSortedNodes.clear();
      Q_EMIT layoutChanged();
      break;
    }
  }
}

void TResultTreeModel::SetImages(const QList<QImage>& Images) {
  FIcons.clear();
  for (const QImage& image : Images) FIcons.append(QIcon(QPixmap::fromImage(image)));
  Q_EMIT layoutChanged();
}
