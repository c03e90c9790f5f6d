#include "mainwindow/SystemTreeView.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

TdfsSystemTreeView::TdfsSystemTreeView(QWidget* Parent) : QTreeView(Parent), FModel(new QFileSystemModel(this)) {
  FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  FModel->setReadOnly(false);
  FModel->setRootPath(QStringLiteral("/"));
  setModel(FModel);
  for (int column = 1; column < FModel->columnCount(); ++column) hideColumn(column);
  header()->hide();
  setIndentation(19);
  setEditTriggers(QAbstractItemView::EditKeyPressed);  // F2
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setAcceptDrops(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Folders load in the background: once the selected folder's parent is read, it is shown.
  connect(FModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& Path) {
    if (currentIndex().isValid() && FModel->filePath(currentIndex().parent()) == Path) scrollTo(currentIndex());
  });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (ChangeEventEnabled && OnChange) OnChange();
  });
}

QString TdfsSystemTreeView::Selection() const {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return isVisible() ? QString() : FLastSelection;
  return FModel->filePath(current);
}

void TdfsSystemTreeView::SetSelection(const QString& Value) {
  if (Value.isEmpty()) return;
  if (!isVisible()) {
    FLastSelection = Value;
    return;
  }
  if (currentIndex().isValid() && FModel->filePath(currentIndex()) == Value) return;
  const QFileInfo info(Value);
  if (!info.isAbsolute() || !info.isDir()) return;
  SelectIndex(FModel->index(Value));
}

void TdfsSystemTreeView::SelectIndex(const QModelIndex& Index) {
  if (!Index.isValid()) return;
  for (QModelIndex parent = Index.parent(); parent.isValid(); parent = parent.parent()) expand(parent);
  setCurrentIndex(Index);
  scrollTo(Index);
}

void TdfsSystemTreeView::SetShowAll(bool Value) {
  QDir::Filters filter = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
  if (Value) filter |= QDir::Hidden;
  FModel->setFilter(filter);
}

void TdfsSystemTreeView::Reset() {
  const QString selected = Selection();
  // The model reads a folder again when its root is set anew.
  FModel->setRootPath(QString());
  FModel->setRootPath(QStringLiteral("/"));
  if (!selected.isEmpty()) SelectIndex(FModel->index(selected));
}

void TdfsSystemTreeView::focusInEvent(QFocusEvent* Event) {
  const bool hadCurrent = currentIndex().isValid();
  const bool changeEnabled = ChangeEventEnabled;
  ChangeEventEnabled = false;
  QTreeView::focusInEvent(Event);
  if (!hadCurrent) selectionModel()->clearCurrentIndex();
  ChangeEventEnabled = changeEnabled;
}

QString TdfsSystemTreeView::SelectedCaption() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? FModel->fileName(current) : QString();
}

void TdfsSystemTreeView::showEvent(QShowEvent* Event) {
  QTreeView::showEvent(Event);
  if (FLastSelection.isEmpty()) return;
  const QString remembered = FLastSelection;
  FLastSelection.clear();
  SetSelection(remembered);
}

QString ShortPathOf(const QString& Path) { return Path; }
QString LongPathName(const QString& Path) { return Path; }
