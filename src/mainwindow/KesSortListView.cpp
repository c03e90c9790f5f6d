/*
 * Provides a table view that leaves decisions to its owner: header clicks, column widths, drags,
 * typed searches and keys are handed to optional callbacks, and an unset callback is skipped. A
 * column drag is followed in two stages, as the header's resize signal records the column and the
 * event filter reports the final width when the mouse button is released. The view itself handles
 * the sort arrow, a tiled background picture and tooltips for cells whose text is cut off.
 */
#include "mainwindow/KesSortListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <vector>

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
    // The signal also comes for widths set by code, so the pointer being over the header serves as
    // the sign of a drag. Once a drag is recorded, FResizing keeps it going when the pointer
    // leaves the header with the button still down.
    if (horizontalHeader()->viewport()->underMouse() || FResizing) {
      FResizing = true;
      FResizedColumn = Column;
    }
  });
  // The mouse release goes to the header's viewport and not to this view, so eventFilter can see
  // it only through this filter.
  header->viewport()->installEventFilter(this);
}

void TKesSortListView::DoEndColumnResize(int ColumnIndex, int ColumnWidth) {
  if (OnEndColumnResize) OnEndColumnResize(ColumnIndex, ColumnWidth);
}

// The callback gets the present width and the section is then set to whatever the variable holds.
// Without a callback the width stays as it was, and the end of the resize is still reported.
void TKesSortListView::DividerDoubleClicked(int Column) {
  int width = horizontalHeader()->sectionSize(Column);
  if (OnDividerDblClick) OnDividerDblClick(Column, width);
  horizontalHeader()->resizeSection(Column, width);
  DoEndColumnResize(Column, width);
}

bool TKesSortListView::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == horizontalHeader()->viewport() && Event->type() == QEvent::MouseButtonRelease && FResizing) {
    // Both fields are reset before the callback runs, so a resize made inside it is not wiped out
    // afterwards. The width is read here, at the release, so the steps in between are not
    // reported.
    FResizing = false;
    const int column = FResizedColumn;
    FResizedColumn = -1;
    DoEndColumnResize(column, column >= 0 ? horizontalHeader()->sectionSize(column) : -1);
  }
  return QTableView::eventFilter(Watched, Event);
}

void TKesSortListView::ScrollItemToTop(int Index) {
  // With 10 rows, 9 is the last index accepted; 10, a negative index or a view without a model
  // does nothing.
  if (!model() || Index < 0 || Index >= model()->rowCount()) return;
  scrollTo(model()->index(Index, 0), QAbstractItemView::PositionAtTop);
}

int TKesSortListView::TopIndex() const {
  // A row partly scrolled out at the top still counts. An empty view gives -1 here and 0 to the
  // caller, so 0 does not prove that a row exists.
  const int row = rowAt(0);
  return row < 0 ? 0 : row;
}

namespace {

// Whether Style draws the header arrow of Qt's ascending order (QStyleOptionHeader::SortDown)
// pointing up: the painted row at the top of an upward arrow is narrower than the one at its foot.
bool DrawsAscendingUp(const QStyle* Style) {
  // Drawn off screen on a transparent ground, so every pixel with some alpha belongs to the arrow.
  QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QStyleOptionHeader option;
  option.rect = image.rect();
  option.sortIndicator = QStyleOptionHeader::SortDown;
  QPainter painter(&image);
  Style->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &option, &painter);
  painter.end();
  std::vector<int> widths;
  for (int y = 0; y < image.height(); ++y) {
    int painted = 0;
    for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    if (painted > 0) widths.push_back(painted);
  }
  // Rows of 2, 4, 6 and 8 pixels mean an upward arrow, 8, 6, 4 and 2 a downward one. With fewer
  // than two painted rows there is nothing to compare, and upward is assumed.
  return widths.size() < 2 || widths.front() <= widths.back();
}

}  // namespace

void TKesSortListView::SetSortArrow(int VisualColumn, bool Ascending) {
  QHeaderView* header = horizontalHeader();
  header->setSortIndicatorShown(VisualColumn >= 0);
  // Styles differ in the way they draw Qt's orders; the arrow points up for ascending.
  const bool up = Ascending == DrawsAscendingUp(style());
  // If the style draws Qt's ascending order pointing down, an ascending sort is passed as
  // DescendingOrder and a descending one as AscendingOrder. A negative column has already hidden
  // the arrow above.
  header->setSortIndicator(VisualColumn, up ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// A caption 60 wide with a margin of 4 and an arrow of 16 needs 60 + 12 + 16 = 88. Room for the
// arrow is counted whether or not the column shows one.
int TKesSortListView::HeaderTextWidth(const QString& Caption) const {
  const QHeaderView* header = horizontalHeader();
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const int arrow = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
  return header->fontMetrics().horizontalAdvance(Caption) + 3 * margin + arrow;
}

void TKesSortListView::SetListBackgroundImage(const QImage& Picture, bool Shown) {
  FBackground = Shown ? Picture : QImage();
  // A null picture leaves the flag off even when Shown is true, so paintEvent has nothing to tile.
  bShowingBackgroundImage = Shown && !Picture.isNull();
  viewport()->update();
}

void TKesSortListView::paintEvent(QPaintEvent* Event) {
  if (bShowingBackgroundImage) {
    // The block ends this painter before the base class opens its own on the same viewport; two
    // cannot be active there at once. The cells are then painted over the picture.
    QPainter painter(viewport());
    painter.drawTiledPixmap(viewport()->rect(), QPixmap::fromImage(FBackground));
  }
  QTableView::paintEvent(Event);
}

bool TKesSortListView::viewportEvent(QEvent* Event) {
  if (Event->type() != QEvent::ToolTip) return QTableView::viewportEvent(Event);
  const auto* help = static_cast<QHelpEvent*>(Event);
  const QModelIndex index = indexAt(help->pos());
  const QString text = index.data(Qt::DisplayRole).toString();
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QRect cell = visualRect(index);
  // A cell 100 wide whose delegate asks for 140 shows its full text, one asking for 80 does not.
  // The checks before the size hint keep an invalid index away from the delegate.
  const bool cut = index.isValid() && !text.isEmpty() &&
                   itemDelegateForIndex(index)->sizeHint(option, index).width() > cell.width();
  if (cut)
    QToolTip::showText(help->globalPos(), text, viewport(), cell);
  else
    QToolTip::hideText();
  // Reporting the event as handled keeps the base class from showing a tooltip of its own.
  return true;
}

// The base class is not called, so no drag begins unless the callback starts one.
void TKesSortListView::startDrag(Qt::DropActions SupportedActions) {
  if (OnStartDrag) OnStartDrag(SupportedActions);
}

void TKesSortListView::keyboardSearch(const QString& Search) {
  if (Search.isEmpty() || !OnDataFind) return;
  // The pause is measured from the previous key, not from the first. "a" and then "b" typed
  // quickly search for "ab"; after a longer pause the second search is for "b" alone.
  if (!FSinceLastKey.isValid() || FSinceLastKey.elapsed() > QApplication::keyboardInputInterval()) FTypedText.clear();
  FTypedText += Search;
  FSinceLastKey.start();
  OnDataFind(FTypedText);
}

void TKesSortListView::keyPressEvent(QKeyEvent* Event) {
  // A callback returning true consumes the key. Otherwise the base class handles it, which is also
  // how typed characters reach keyboardSearch.
  if (OnKeyDown && OnKeyDown(Event)) return;
  QTableView::keyPressEvent(Event);
}

void TKesSortListView::resizeEvent(QResizeEvent* Event) {
  // The base class goes first, so the callback sees the view after its own resize handling.
  QTableView::resizeEvent(Event);
  if (OnResize) OnResize();
}
