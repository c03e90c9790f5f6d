#pragma once
// The file list (ListView1) as a Qt model over the engine's ListViewItems: one row per CompareData,
// nothing copied. Columns: "Status", "Size Left", "Modified Left", "Name", "Modified Right",
// "Size Right"; sizes in bytes, times in local time as yyyy-mm-dd hh:mm:ss, an absent side empty.
// This is the least the window needs until the file list's own view is built (columns with
// attributes, scaled sizes, sorting, widths, background picture): call Reset after ListViewItems
// changed.

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <vector>

struct CompareData;

class TFileListModel : public QAbstractTableModel {
 public:
  TFileListModel(const std::vector<CompareData*>& Rows, const QList<QImage>& Images, QObject* Parent);

  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }

  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

 private:
  const std::vector<CompareData*>& FRows;
  QList<QIcon> FIcons;
};
