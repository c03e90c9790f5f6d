#include "mainwindow/FileListModel.h"

#include "compare/ResultTreeData.h"

#include <QPixmap>

namespace {

const char* const Captions[] = {"Status", "Size Left", "Modified Left", "Name", "Modified Right", "Size Right"};

QString SizeText(std::int64_t Size) { return Size < 0 ? QString() : QString::number(Size); }

QString TimeText(const FILETIME& Time) {
  if (Time == NullFileTime) return {};
  const SYSTEMTIME t = FileTimeToSystemTime(FileTimeToLocalFileTimeOnDate(Time));
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(t.wYear, 4, 10, QChar(u'0'))
      .arg(t.wMonth, 2, 10, QChar(u'0'))
      .arg(t.wDay, 2, 10, QChar(u'0'))
      .arg(t.wHour, 2, 10, QChar(u'0'))
      .arg(t.wMinute, 2, 10, QChar(u'0'))
      .arg(t.wSecond, 2, 10, QChar(u'0'));
}

}  // namespace

TFileListModel::TFileListModel(const std::vector<CompareData*>& Rows, const QList<QImage>& Images, QObject* Parent)
    : QAbstractTableModel(Parent), FRows(Rows) {
  for (const QImage& image : Images) FIcons.append(QIcon(QPixmap::fromImage(image)));
}

int TFileListModel::rowCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : int(FRows.size()); }

int TFileListModel::columnCount(const QModelIndex& Parent) const { return Parent.isValid() ? 0 : 6; }

QVariant TFileListModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= int(FRows.size())) return {};
  const CompareData& row = *FRows[std::size_t(Index.row())];
  if (Role == Qt::DecorationRole && Index.column() == 0 && row.ImageIndex >= 0 && row.ImageIndex < FIcons.size())
    return FIcons[row.ImageIndex];
  if (Role != Qt::DisplayRole) return {};
  switch (Index.column()) {
    case 0: return CompareStatusText(row.ImageIndex);
    case 1: return SizeText(row.SizeLeft);
    case 2: return TimeText(row.TimeLeft);
    case 3: return row.Name;
    case 4: return TimeText(row.TimeRight);
    case 5: return SizeText(row.SizeRight);
    default: return {};
  }
}

QVariant TFileListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 || Section >= 6) return {};
  return QString::fromLatin1(Captions[Section]);
}
