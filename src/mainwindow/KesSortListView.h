#pragma once
// TKesSortListView: the file list control. A table of whole-row selection over an owner-data
// model (the rows are the engine's, nothing is copied per row). It reports a click on a column
// header (OnColumnClick, visual index), a double click on a header divider (OnDividerDblClick,
// which may change the width the column then gets) and the end of a column resize
// (OnEndColumnResize, after the user lets go of a divider); it shows the sort arrow, scrolls a
// row to the top and hands the selected rows out by drag and drop (OnStartDrag).
// Qt's own header double-click (resize to contents) is replaced by OnDividerDblClick. A cell whose
// text its column cuts shows the whole text as its tooltip.
// GUI thread only.

#include <QElapsedTimer>
#include <QImage>
#include <QTableView>
#include <functional>

class TKesSortListView : public QTableView {
 public:
  explicit TKesSortListView(QWidget* Parent);

  bool bShowingBackgroundImage = false;
  std::function<void(int VisualColumn)> OnColumnClick;
  std::function<void(int VisualColumn, int& ColWidth)> OnDividerDblClick;
  std::function<void(int ColumnIndex, int ColumnWidth)> OnEndColumnResize;
  std::function<void(Qt::DropActions Actions)> OnStartDrag;
  // A key pressed in the list; true when the handler consumed it.
  std::function<bool(QKeyEvent* Event)> OnKeyDown;
  // Type-ahead: the text typed so far (keys in quick succession add to it).
  std::function<void(const QString& Text)> OnDataFind;
  std::function<void()> OnResize;  // after the list's size changed

  // Raises OnEndColumnResize.
  virtual void DoEndColumnResize(int ColumnIndex, int ColumnWidth);
  // Nothing for an index outside the rows; otherwise row Index becomes the first under the header.
  void ScrollItemToTop(int Index);
  // The first visible row; 0 when there is none.
  int TopIndex() const;
  // The arrow on VisualColumn (none for -1), pointing up for ascending.
  void SetSortArrow(int VisualColumn, bool Ascending);
  // The width a column needs to show Caption in its header with a sort arrow, unclipped.
  int HeaderTextWidth(const QString& Caption) const;
  // A picture drawn behind the rows (tiled), or none.
  void SetListBackgroundImage(const QImage& Picture, bool Shown);

 protected:
  void startDrag(Qt::DropActions SupportedActions) override;
  void keyboardSearch(const QString& Search) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  bool viewportEvent(QEvent* Event) override;

 private:
  void DividerDoubleClicked(int Column);
  bool FResizing = false;
  int FResizedColumn = -1;
  QImage FBackground;
  QString FTypedText;
  QElapsedTimer FSinceLastKey;
};
