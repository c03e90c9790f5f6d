// Column widths of the file list: the widths a divider double click and Ctrl + keypad plus give
// (the widest text of the node shown, measured by the window, plus 15 pixels), and the memory of
// each logical column's width (gColumnWidths), also of a column that is hidden.

#include "compare/ResultListTexts.h"
#include "compare/ResultView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int DesignWidthMargin = 15;
constexpr int DesignStatusColumnTextWidth = 9;  // the status column becomes 24 pixels wide

}  // namespace

int TResultView::ListViewDividerDblClick(int VisualColumn, int ColWidth) const {
  const TCompareDataWidth& w = gMaxColumnWidth;
  const int WidthMargin = int(std::lround(DesignWidthMargin * DesignPixelScale));
  const int StatusColumnTextWidth = int(std::lround(DesignStatusColumnTextWidth * DesignPixelScale));
  switch (LogicalListColumn(VisualColumn, ListView1.ColumnCount == 8)) {
    case lcStatus:
      return StatusColumnTextWidth + WidthMargin;
    case lcAttribLeft:
      return w.AttribLeftWidth + WidthMargin;
    case lcSizeLeft:
      return w.SizeLeftWidth + WidthMargin;
    case lcModifiedLeft:
      return w.TimeLeftWidth + WidthMargin;
    case lcName:
      return w.NameWidth + WidthMargin;
    case lcModifiedRight:
      return w.TimeRightWidth + WidthMargin;
    case lcSizeRight:
      return w.SizeRightWidth + WidthMargin;
    case lcAttribRight:
      return w.AttribRightWidth + WidthMargin;
    default:
      return ColWidth + WidthMargin;
  }
}

std::vector<int> TResultView::WidestColumnWidths() const {
  std::vector<int> widths;
  for (int visual = 0; visual < ListView1.ColumnCount; ++visual) widths.push_back(ListViewDividerDblClick(visual, 0));
  return widths;
}

void TResultView::ListViewEndColumnResize(const std::vector<int>& VisualWidths) {
  const std::size_t columns = std::min(VisualWidths.size(), std::size_t(ListView1.ColumnCount));
  for (std::size_t i = 0; i < columns; ++i) {
    const std::size_t logical = ListView1.ColumnCount == 8 || i == 0 ? i : i + 1;
    if (logical < ViewSettings.gColumnWidths.size()) ViewSettings.gColumnWidths[logical] = VisualWidths[i];
  }
}
