#pragma once
// The result tree (the engine's TTreeNodes) as a Qt model for TreeView1: one column, each index's
// internal pointer its TTreeNode. It follows the tree through TTreeNodes::OnChange (inserts,
// deletes, clears, new orders of children), so the view keeps its expansion and selection; an
// image change is passed on with NodeChanged. The model does not own the tree and must be
// detached (destroyed) before the tree goes.
// The vetoes of the user's changes while busy are the view's (TResultTreeView).

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

class TTreeNode;
class TTreeNodes;

class TResultTreeModel : public QAbstractItemModel {
 public:
  TResultTreeModel(TTreeNodes& Nodes, const QList<QImage>& Images, QObject* Parent);
  ~TResultTreeModel() override;

  QModelIndex IndexOf(TTreeNode* Node) const;
  static TTreeNode* NodeOf(const QModelIndex& Index);
  void NodeChanged(TTreeNode* Node);
  // The node images (index = ImageIndex), e.g. after a change of colour scheme.
  void SetImages(const QList<QImage>& Images);

  QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
  QModelIndex parent(const QModelIndex& Index) const override;
  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;

 private:
  void Follow(int Change, TTreeNode* Parent, int Index);

  TTreeNodes& FNodes;
  QList<QIcon> FIcons;
  QModelIndexList FSortedIndexes;
  QList<TTreeNode*> FSortedNodes;
};
