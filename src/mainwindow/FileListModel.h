#pragma once
// The file list (ListView1) as an owner-data Qt model over the engine's rows: row i is
// ListViewItems[i] for i below ListView1.ItemCount(), its texts made when the view asks for a
// cell (TResultView::ListItemText), nothing copied or kept per row. Its columns are the
// list's visual columns (six, or eight with the attribute columns), captions and alignment from
// ListColumnSpecs. Rebuilds of the rows are bracketed by BeginReset and EndReset (nesting).

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

class TResultView;

class TFileListModel : public QAbstractTableModel {
 public:
  TFileListModel(const TResultView& View, QObject* Parent);

  void BeginReset();
  void EndReset();
  bool Resetting() const { return FResetDepth > 0; }
  // The status images (index = row status), e.g. after a change of colour scheme.
  void SetImages(const QList<QImage>& Images);

  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

 private:
  bool AttributesShown() const;

  const TResultView& FView;
  QList<QIcon> FIcons;
  int FResetDepth = 0;
};
