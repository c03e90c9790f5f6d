#pragma once
// TResultViewHooks: what the result view asks of the window. The engine implements them (they
// show nothing there, so the view also runs without a display and in tests); the window
// overrides them with its widgets. GUI thread only.

#include "foundation/TreeNodes.h"

#include <QString>
#include <QStringList>
#include <vector>

class TResultViewHooks {
 public:
  // A rebuild of the list's rows is bracketed by these (one repaint).
  virtual void ListItemsBeginUpdate() {}
  virtual void ListItemsEndUpdate() {}
  // ListView1's item count was set (Enabled may have changed; nothing is selected or focused).
  virtual void ListItemCountChanged() {}
  // ListView1's selection or focused item is to be shown (ListSelectionChanged).
  virtual void ShowListSelection() {}
  // ListView1.ColumnCount, ArrangeIcons1 or the sort arrow changed. A changed column count
  // means the columns are made anew: the attribute columns at their gColumnWidths, the others at
  // their initial widths (ListColumnSpecs).
  virtual void ListColumnsChanged() {}
  // The current width of a visual column of the list; negative when unknown.
  virtual int ListColumnWidth(int /*VisualColumn*/) const { return -1; }
  // The list's top visible item (0 when none), and scrolling item Index (a valid one) to the top.
  virtual int GetListViewTopIndex() const { return 0; }
  virtual void ScrollItemToTop(int /*Index*/) {}
  // UpdateStatusBar changed PopupMenu1, ToolButtonHints or the Revkeep boxes.
  virtual void ListCommandsChanged() {}
  virtual void TreePopupMenuChanged() {}
  // A show flag changed: the five show-filter buttons are to show it.
  virtual void ShowFilterFlagsChanged() {}
  // The tree's selected nodes in the order they were selected.
  virtual std::vector<TTreeNode*> TreeViewSelections() const = 0;
  // The newest note of FileName from the Revkeep tool into Lines. Raises Exception when the tool
  // cannot be started.
  virtual void ShowLastRevkeepLine(const QString& FileName, QStringList& Lines) = 0;
  // The desktop's properties window of Files; false when the desktop offers none.
  virtual bool ShowItemProperties(const QStringList& Files) = 0;
  // The FTP transcript window, shown without making it modal.
  virtual void ShowFtpDetailsDlg() {}

 protected:
  ~TResultViewHooks() = default;
};
