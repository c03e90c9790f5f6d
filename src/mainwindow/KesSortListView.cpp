#include "mainwindow/KesSortListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

TKesSortListView::TKesSortListView(QWidget* Parent) : QTableView(Parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 4);
  rows->setMinimumSectionSize(1);
  QHeaderView* header = horizontalHeader();
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setSortIndicatorShown(false);
  header->setMinimumSectionSize(20);  // the columns' least width
  // The divider's double click sizes by the widest text the engine saw, not by Qt's contents.
  QObject::disconnect(header, SIGNAL(sectionHandleDoubleClicked(int)), this, SLOT(resizeColumnToContents(int)));
  QObject::connect(header, &QHeaderView::sectionHandleDoubleClicked, this,
                   [this](int Column) { DividerDoubleClicked(Column); });
  QObject::connect(header, &QHeaderView::sectionClicked, this, [this](int Column) {
    if (OnColumnClick) OnColumnClick(Column);
  });
  QObject::connect(header, &QHeaderView::sectionResized, this, [this](int Column, int, int) {
    if (horizontalHeader()->viewport()->underMouse() || FResizing) {
      FResizing = true;
      FResizedColumn = Column;
    }
  });
  header->viewport()->installEventFilter(this);
}

void TKesSortListView::DoEndColumnResize(int ColumnIndex, int ColumnWidth) {
  if (OnEndColumnResize) OnEndColumnResize(ColumnIndex, ColumnWidth);
}

void TKesSortListView::DividerDoubleClicked(int Column) {
  int width = horizontalHeader()->sectionSize(Column);
  if (OnDividerDblClick) OnDividerDblClick(Column, width);
  horizontalHeader()->resizeSection(Column, width);
  DoEndColumnResize(Column, width);
}

bool TKesSortListView::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == horizontalHeader()->viewport() && Event->type() == QEvent::MouseButtonRelease && FResizing) {
    FResizing = false;
    const int column = FResizedColumn;
    FResizedColumn = -1;
    DoEndColumnResize(column, column >= 0 ? horizontalHeader()->sectionSize(column) : -1);
  }
  return QTableView::eventFilter(Watched, Event);
}

void TKesSortListView::ScrollItemToTop(int Index) {
  if (!model() || Index < 0 || Index >= model()->rowCount()) return;
  scrollTo(model()->index(Index, 0), QAbstractItemView::PositionAtTop);
}

int TKesSortListView::TopIndex() const {
  const int row = rowAt(0);
  return row < 0 ? 0 : row;
}

void TKesSortListView::SetSortArrow(int VisualColumn, bool Ascending) {
  QHeaderView* header = horizontalHeader();
  header->setSortIndicatorShown(VisualColumn >= 0);
  // Qt draws "ascending" as a downward arrow on some styles; the arrow follows the data's order.
  header->setSortIndicator(VisualColumn, Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TKesSortListView::SetListBackgroundImage(const QImage& Picture, bool Shown) {
  FBackground = Shown ? Picture : QImage();
  bShowingBackgroundImage = Shown && !Picture.isNull();
  viewport()->update();
}

void TKesSortListView::paintEvent(QPaintEvent* Event) {
  if (bShowingBackgroundImage) {
    QPainter painter(viewport());
    painter.drawTiledPixmap(viewport()->rect(), QPixmap::fromImage(FBackground));
  }
  QTableView::paintEvent(Event);
}

void TKesSortListView::startDrag(Qt::DropActions SupportedActions) {
  if (OnStartDrag) OnStartDrag(SupportedActions);
}

void TKesSortListView::keyboardSearch(const QString& Search) {
  if (Search.isEmpty() || !OnDataFind) return;
  if (!FSinceLastKey.isValid() || FSinceLastKey.elapsed() > QApplication::keyboardInputInterval()) FTypedText.clear();
  FTypedText += Search;
  FSinceLastKey.start();
  OnDataFind(FTypedText);
}

void TKesSortListView::keyPressEvent(QKeyEvent* Event) {
  if (OnKeyDown && OnKeyDown(Event)) return;
  QTableView::keyPressEvent(Event);
}
