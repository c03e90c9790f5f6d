/*
 * Keeps a folder selected and in view while a QFileSystemModel fills in the background. A path
 * goes from SetSelection to SelectIndex, which makes it current and sets FShowPending; from then
 * on, loaded folders, new rows and resizes scroll it back into view until a key, a mouse press or
 * the wheel clears the flag. FUserInput is above zero only while a click or key is being handled,
 * which lets the current-changed handler tell the user's changes from the program's. A path set
 * while the tree is hidden waits in FLastSelection for showEvent.
 */
#include "mainwindow/SystemTreeView.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

TdfsSystemTreeView::TdfsSystemTreeView(QWidget* Parent) : QTreeView(Parent), FModel(new QFileSystemModel(this)) {
  FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // The model is read-only by default, and renaming in place needs it writable.
  FModel->setReadOnly(false);
  FModel->setRootPath(QStringLiteral("/"));
  setModel(FModel);
  // Column 0 holds the name; the model's other columns are hidden.
  for (int column = 1; column < FModel->columnCount(); ++column) hideColumn(column);
  header()->hide();
  setIndentation(19);
  setEditTriggers(QAbstractItemView::EditKeyPressed);  // F2
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setAcceptDrops(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Folders load in the background: once the selected folder's parent is read, it is shown.
  // The rows above a selected folder arrive as their folders are read: it is shown once they are.
  const auto showPending = [this] {
    // Deferred to the event loop, so the view has taken in the new rows before it expands and
    // scrolls. The current index is read again then, as it may have changed meanwhile.
    if (FShowPending && currentIndex().isValid()) QTimer::singleShot(0, this, [this] { ShowIndex(currentIndex()); });
  };
  connect(FModel, &QFileSystemModel::directoryLoaded, this, showPending);
  connect(FModel, &QAbstractItemModel::rowsInserted, this, showPending);
  // Connected after setModel, which creates the selection model used here.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (ChangeEventEnabled && (FUserInput > 0 || !OnlyUserChanges) && OnChange) OnChange();
  });
}

QString TdfsSystemTreeView::Selection() const {
  const QModelIndex current = currentIndex();
  // While the tree is hidden and has no current folder, the remembered path is the answer, so a
  // caller can read back what it has just set.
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
  setCurrentIndex(Index);
  FShowPending = true;
  ShowIndex(Index);
}

void TdfsSystemTreeView::ShowIndex(const QModelIndex& Index) {
  if (!Index.isValid()) return;
  // For /usr/share/doc this expands share, then usr, then the root; the folder itself is not
  // expanded.
  for (QModelIndex parent = Index.parent(); parent.isValid(); parent = parent.parent()) expand(parent);
  scrollTo(Index, QAbstractItemView::PositionAtCenter);
}

bool TdfsSystemTreeView::viewportEvent(QEvent* Event) {
  // The user's own moves end the showing of the selected folder.
  if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::Wheel) FShowPending = false;
  const bool click = Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonRelease ||
                     Event->type() == QEvent::MouseButtonDblClick;
  // The bool adds 1 for a click and 0 for other events, and the same amount is taken off
  // afterwards. Counting rather than setting a flag keeps the outer event marked when another is
  // handled inside it.
  FUserInput += click;
  const bool handled = QTreeView::viewportEvent(Event);
  FUserInput -= click;
  return handled;
}

void TdfsSystemTreeView::keyPressEvent(QKeyEvent* Event) {
  FShowPending = false;
  ++FUserInput;
  QTreeView::keyPressEvent(Event);
  --FUserInput;
}

void TdfsSystemTreeView::resizeEvent(QResizeEvent* Event) {
  QTreeView::resizeEvent(Event);
  // A resize can push the folder out of view, for instance when the dialog is first laid out.
  if (FShowPending) ShowIndex(currentIndex());
}

void TdfsSystemTreeView::SetShowAll(bool Value) {
  QDir::Filters filter = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
  if (Value) filter |= QDir::Hidden;
  FModel->setFilter(filter);
}

void TdfsSystemTreeView::Reset() {
  // Taken before the root changes, since the selection is set again from this path at the end.
  const QString selected = Selection();
  // The model reads a folder again when its root is set anew.
  FModel->setRootPath(QString());
  FModel->setRootPath(QStringLiteral("/"));
  if (!selected.isEmpty()) SelectIndex(FModel->index(selected));
}

void TdfsSystemTreeView::focusInEvent(QFocusEvent* Event) {
  const bool hadCurrent = currentIndex().isValid();
  const bool changeEnabled = ChangeEventEnabled;
  // The base handler may make the first folder current. Both that change and its undoing below
  // would run OnChange, so the switch goes back to the caller's value only after the clearing.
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
  // Cleared first, so a later showing does not bring back an old path over the user's choice. The
  // tree already counts as visible here, so SetSelection applies the path instead of storing it
  // again.
  FLastSelection.clear();
  SetSelection(remembered);
}

QString ShortPathOf(const QString& Path) { return Path; }
QString LongPathName(const QString& Path) { return Path; }
