// The result view of the main window: the file list over the engine's rows (columns, widths,
// sort arrow, selection mirrored both ways, drag-out), the tree's events with the busy vetoes,
// the directory labels, the caption and the colour scheme.

#include "compare/ResultListTexts.h"
#include "compare/WindowCaption.h"
#include "foundation/TreeNodes.h"
#include "mainwindow/AboutBox.h"
#include "mainwindow/FileListModel.h"
#include "mainwindow/ForvikApplication.h"
#include "mainwindow/ForvikForm.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/ResultTreeModel.h"
#include "mainwindow/StatusColourRecolour.h"

#include <QDrag>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

namespace {

// Red is in the lowest byte and blue in the third: 0x00FF8000 gives red 0, green 128, blue 255.
// Bits above the lowest 24 are ignored.
QColor FromTColor(std::uint32_t Colour) {
  return QColor(int(Colour & 0xFF), int((Colour >> 8) & 0xFF), int((Colour >> 16) & 0xFF));
}

// Only the text colour of a copied palette is changed, so the label's other colours stay.
void SetLabelColour(QLabel* Label, const QColor& Colour) {
  QPalette palette = Label->palette();
  palette.setColor(QPalette::WindowText, Colour);
  Label->setPalette(palette);
}

}  // namespace

// Makes the list and its model and joins both to the engine's View. The list stays disabled until
// ListItemCountChanged takes over the engine's Enabled.
void TForvikForm::CreateListView() {
  auto* list = new TKesSortListView(Ui.Panel5);
  Ui.ListView1 = list;
  list->setObjectName(QStringLiteral("ListView1"));
  list->setEnabled(false);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->setIconSize(QSize(16, 16));
  FListModel = std::make_unique<TFileListModel>(View, this);
  FListModel->SetImages(Ui.ImageList1);
  list->setModel(FListModel.get());
  // The widths the columns start with until the settings give theirs: the design's.
  for (std::size_t logical = 0; logical < ViewSettings.gColumnWidths.size(); ++logical)
    ViewSettings.gColumnWidths[logical] = DesignListColumnWidth(int(logical), ViewSettings.gColumnWidths[logical]);
  list->OnColumnClick = [this](int Column) { RunCommand([this, Column] { View.ListView1ColumnClick(Column); }); };
  // Called directly and not through RunCommand, because the header waits for the width written
  // into its reference argument.
  list->OnDividerDblClick = [this](int Column, int& Width) { Width = View.ListViewDividerDblClick(Column, Width); };
  // The widths of all sections are handed over, not only that of the dragged one, so the two
  // arguments are not needed.
  list->OnEndColumnResize = [this](int, int) {
    std::vector<int> widths;
    for (int i = 0; i < Ui.ListView1->horizontalHeader()->count(); ++i)
      widths.push_back(Ui.ListView1->horizontalHeader()->sectionSize(i));
    View.ListViewEndColumnResize(widths);
  };
  list->OnStartDrag = [this](Qt::DropActions Actions) { RunFileCommand([this, Actions] { ListViewStartDrag(Actions); }); };
  list->OnKeyDown = [this](QKeyEvent* Event) { return ListView1KeyDown(Event); };
  list->OnDataFind = [this](const QString& Text) { ListView1TypeAhead(Text); };
  list->OnResize = [this] { GiveNameColumnTheFreeWidth(); };
  // setModel gives the view a new selection model, so these connections must come after it;
  // setting another model later would lose them.
  QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this] { ListViewSelectionEdited(); });
  QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& Current) {
                     // Only a change by the user reaches the engine; -1 stands for no focused row.
                     if (!FMirroringListSelection) View.ListView1.ItemFocused = Current.isValid() ? Current.row() : -1;
                   });
  ShowListColumns();
}

// ---- The file list's rows, columns and selection

void TForvikForm::ListItemsBeginUpdate() { FListModel->BeginReset(); }

// Updates can nest: while an outer one is open the model is still resetting and nothing is shown.
// The columns come before the selection because ShowListColumns may reset the model once more,
// which would drop a selection already mirrored.
void TForvikForm::ListItemsEndUpdate() {
  FListModel->EndReset();
  if (FListModel->Resetting()) return;
  ShowListColumns();
  MirrorListSelection();
}

// Outside an update, an empty reset makes the view read the row count again. Inside one, the
// closing ListItemsEndUpdate does that. The enabled state is taken over in both cases.
void TForvikForm::ListItemCountChanged() {
  if (!FListModel->Resetting()) {
    FListModel->BeginReset();
    FListModel->EndReset();
    ShowListColumns();
  }
  Ui.ListView1->setEnabled(View.ListView1.Enabled);
}

// During a reset the view's rows cannot be relied on; ListItemsEndUpdate mirrors the selection
// when it ends.
void TForvikForm::ShowListSelection() {
  if (!FListModel->Resetting()) MirrorListSelection();
}

void TForvikForm::ListColumnsChanged() {
  if (!FListModel->Resetting()) ShowListColumns();
}

// Widths are set only when the number of columns differs from the one last shown, so the user's
// own widths survive the many other calls. The sort arrow, the name column and the menus are
// brought up to date each time.
void TForvikForm::ShowListColumns() {
  QHeaderView* header = Ui.ListView1->horizontalHeader();
  if (FShownColumnCount != View.ListView1.ColumnCount) {
    // The header still counts the old columns; an empty reset makes it ask the model again, so
    // that the loop below finds the new sections.
    if (header->count() != View.ListView1.ColumnCount) {
      FListModel->BeginReset();
      FListModel->EndReset();
    }
    // Columns made anew: the attribute columns at their remembered widths, the others at their
    // initial widths (the remembered ones when the list is first made, as the settings left them).
    const bool attributes = View.ListView1.ColumnCount == ListColumnCount;
    const bool first = FShownColumnCount == 0;
    for (int visual = 0; visual < header->count(); ++visual) {
      const int logical = LogicalListColumn(visual, attributes);
      const TListColumnSpec& columnInfo = ListColumnSpecs[std::size_t(logical)];
      const int remembered = ViewSettings.gColumnWidths.at(std::size_t(logical));
      // A negative InitialWidth marks a column that takes its remembered width each time. For the
      // others a remembered 120 is used on the first showing only; a remembered 0, or a later
      // change of columns, gives the initial width.
      const bool useRemembered = columnInfo.InitialWidth < 0 || (first && remembered > 0);
      header->resizeSection(visual, useRemembered ? remembered : DesignListColumnWidth(logical, columnInfo.InitialWidth));
    }
    FShownColumnCount = View.ListView1.ColumnCount;
  }
  static_cast<TKesSortListView*>(Ui.ListView1)->SetSortArrow(View.HeaderSortArrowColumn(), ViewSettings.gSortAscending);
  GiveNameColumnTheFreeWidth();
  ShowMenuItems();
}

// The scaled design width, but never less than the caption needs: if scaling gives 60 and the
// caption takes 75, the result is 75.
int TForvikForm::DesignListColumnWidth(int Logical, int DesignWidth) const {
  const QString caption = QLatin1String(ListColumnSpecs[std::size_t(Logical)].Caption);
  return std::max(S(DesignWidth), Ui.ListView1->HeaderTextWidth(caption));
}

// Widens the name column into the empty space at the right, never past what its texts need, and
// never narrows it. With a viewport of 800 and sections totalling 700, a name column of 200 that
// needs 350 becomes 300; one that needs 250 becomes 250.
void TForvikForm::GiveNameColumnTheFreeWidth() {
  QHeaderView* header = Ui.ListView1->horizontalHeader();
  const bool attributes = View.ListView1.ColumnCount == ListColumnCount;
  const int name = VisualListColumn(lcName, attributes);
  if (name < 0 || name >= header->count()) return;
  const int free = Ui.ListView1->viewport()->width() - header->length();
  const int width = header->sectionSize(name);
  // Asks for the same width that a double click on the column's divider would give.
  const int needed = View.ListViewDividerDblClick(name, width);
  if (free <= 0 || needed <= width) return;
  header->resizeSection(name, std::min(needed, width + free));
}

// Turns the engine's flags into ranges of adjacent rows, so a large selection costs few ranges:
// rows 2, 3, 4 and 7 become 2 to 4 and 7 to 7. Selected is also asked about the row after the last
// one and has to answer false there.
void TForvikForm::MirrorListSelection() {
  // The changes below emit the same signals as a user's click; the flag stops them from being
  // written back into the engine.
  FMirroringListSelection = true;
  QItemSelection selection;
  const int last = FListModel->columnCount() - 1;
  for (int first = View.ListView1.NextSelected(); first >= 0;) {
    int end = first;
    while (View.ListView1.Selected(end + 1)) ++end;
    selection.select(FListModel->index(first, 0), FListModel->index(end, last));
    first = View.ListView1.NextSelected(end);
  }
  QItemSelectionModel* model = Ui.ListView1->selectionModel();
  model->select(selection, QItemSelectionModel::ClearAndSelect);
  const int focused = View.ListView1.ItemFocused;
  // NoUpdate moves the focus without touching the selection just made. A focused row outside the
  // model leaves no current row.
  model->setCurrentIndex(focused >= 0 && focused < FListModel->rowCount() ? FListModel->index(focused, 0) : QModelIndex(),
                         QItemSelectionModel::NoUpdate);
  FMirroringListSelection = false;
}

void TForvikForm::ListViewSelectionEdited() {
  // A selection that changes through mirroring or a reset is not the user's and must not overwrite
  // the engine's flags.
  if (FMirroringListSelection || FListModel->Resetting()) return;
  // The user's selection into the engine's flags, range by range (a select-all is one range).
  View.ListView1.ClearSelection();
  for (const QItemSelectionRange& range : Ui.ListView1->selectionModel()->selection())
    for (int row = range.top(); row <= range.bottom(); ++row) View.ListView1.SetSelected(row, true);
  // The engine hears of the change once, after all flags are set, and not once for each row.
  RunCommand([this] { View.ListView1Change(); });
}

// Gives -1 for a column the header does not have.
int TForvikForm::ListColumnWidth(int VisualColumn) const {
  const QHeaderView* header = Ui.ListView1->horizontalHeader();
  return VisualColumn >= 0 && VisualColumn < header->count() ? header->sectionSize(VisualColumn) : -1;
}

int TForvikForm::GetListViewTopIndex() const { return Ui.ListView1->TopIndex(); }

void TForvikForm::ScrollItemToTop(int Index) { Ui.ListView1->ScrollItemToTop(Index); }

// Measures the widest text of each column in the list's present font. The widths go stale when the
// texts or the font change, so this has to run again then.
void TForvikForm::MeasureWidestTexts() {
  const QFontMetrics metrics = Ui.ListView1->fontMetrics();
  TCompareDataWidth& w = View.gMaxColumnWidth;
  w.AttribLeftWidth = metrics.horizontalAdvance(w.AttribLeft);
  w.SizeLeftWidth = metrics.horizontalAdvance(w.SizeLeft);
  w.TimeLeftWidth = metrics.horizontalAdvance(w.TimeLeft);
  w.NameWidth = metrics.horizontalAdvance(w.Name);
  w.SizeRightWidth = metrics.horizontalAdvance(w.SizeRight);
  w.TimeRightWidth = metrics.horizontalAdvance(w.TimeRight);
  w.AttribRightWidth = metrics.horizontalAdvance(w.AttribRight);
}

// ---- Commands and counts

void TForvikForm::ListCommandsChanged() {
  ShowMenuItems();
  const std::pair<QToolButton*, const QString*> hints[] = {
      {Ui.TBCopyNewerLeftToRight, &SelectionCommands.ToolButtonHints.TBCopyNewerLeftToRight},
      {Ui.TBCopyLeftToRight, &SelectionCommands.ToolButtonHints.TBCopyLeftToRight},
      {Ui.TBDeleteLeft, &SelectionCommands.ToolButtonHints.TBDeleteLeft},
      {Ui.TBDeleteRight, &SelectionCommands.ToolButtonHints.TBDeleteRight},
      {Ui.TBCopyRightToLeft, &SelectionCommands.ToolButtonHints.TBCopyRightToLeft},
      {Ui.TBCopyNewerRightToLeft, &SelectionCommands.ToolButtonHints.TBCopyNewerRightToLeft},
      {Ui.TBExploreLeft, &SelectionCommands.ToolButtonHints.TBExploreLeft},
      {Ui.TBExploreRight, &SelectionCommands.ToolButtonHints.TBExploreRight}};
  for (auto [button, hint] : hints) {
    button->setToolTip(*hint);
    button->setStatusTip(*hint);
  }
  // Each box is emptied before it is filled, or repeated calls would append the same items again.
  for (auto [box, state] : {std::pair{Ui.RevkeepLeftFileListBox, &SelectionCommands.RevkeepLeftFileListBox},
                            std::pair{Ui.RevkeepRightFileListBox, &SelectionCommands.RevkeepRightFileListBox}}) {
    box->clear();
    box->addItems(state->Items);
    box->setVisible(state->Visible);
  }
}

void TForvikForm::TreePopupMenuChanged() { ShowMenuItems(); }

void TForvikForm::ShowFilterFlagsChanged() { ShowToolButtonImages(); }

// ---- Keys of the list

bool TForvikForm::ListView1KeyDown(QKeyEvent* Event) {
  const bool ctrl = Event->modifiers() & Qt::ControlModifier;
  // Both Ctrl and the keypad flag are required, so the plus of the main keyboard is not taken.
  if (ctrl && Event->key() == Qt::Key_Plus && (Event->modifiers() & Qt::KeypadModifier)) {
    const std::vector<int> widths = View.WidestColumnWidths();
    for (int i = 0; i < int(widths.size()); ++i) Ui.ListView1->horizontalHeader()->resizeSection(i, widths[std::size_t(i)]);
    // Setting widths in code is not a drag by the user, so the end of the resize is reported by
    // hand; the handler reads the widths from the header and ignores the two numbers.
    Ui.ListView1->DoEndColumnResize(-1, -1);
    return true;
  }
  // The keypad's Enter carries the keypad flag, which is therefore masked out; with Shift, Ctrl or
  // Alt the key is not handled here.
  if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) &&
      !(Event->modifiers() & ~Qt::KeypadModifier)) {
    RunFileCommand([this] { FileCommands.ListView1DblClick(TOpenSender::FileList); });
    return true;
  }
  // The first of the two items that exists and is enabled is clicked, and the other is then not
  // tried. The key counts as handled even when neither can act.
  if (Event->key() == Qt::Key_Delete && Event->modifiers() == Qt::NoModifier) {
    // Delete acts as "&Delete", else as "Delete &Both" (the commands of the file operations).
    for (const char* name : {"Delete1", "DeleteBoth1"})
      if (auto* item = findChild<TMenuItem*>(QLatin1String(name)); item && item->Enabled()) {
        item->Click();
        ShowEngineControls();
        return true;
      }
    return true;
  }
  return false;
}

// ---- Drag-out

void TForvikForm::ListViewStartDrag(Qt::DropActions) {
  // The file list is taken before the drag starts, and this same list goes to
  // DropFileSource1AfterDrop, so the follow-up concerns the dragged files even if the rows have
  // changed by then.
  const QStringList files = View.ListViewDragFiles();
  if (files.isEmpty()) return;
  QList<QUrl> urls;
  for (const QString& file : files) urls.append(QUrl::fromLocalFile(file));
  auto* data = new QMimeData;
  data->setUrls(urls);
  auto* drag = new QDrag(Ui.ListView1);
  drag->setMimeData(data);
  const int row = View.ListView1.NextSelected();
  drag->setPixmap(QPixmap::fromImage(Ui.ImageList1.value(View.ListItemImage(row))));
  // Blocks until the drop or its cancelling, with copy as the default. The drag owns the mime
  // data, and Qt disposes of the drag itself.
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  const TDragResult result = action == Qt::CopyAction   ? drDropCopy
                             : action == Qt::MoveAction ? drDropMove
                             : action == Qt::LinkAction ? drDropLink
                                                        : drCancel;
  RunCommand([this, result, files] { Changes.DropFileSource1AfterDrop(result, files); });
}

// ---- The tree

void TForvikForm::ConnectTreeView() {
  // The tree must have its model by now, since the selection model belongs to it.
  QObject::connect(Ui.TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& Current) { TreeCurrentChanged(Current); });
  // A click makes the node current before it selects it: the tree's commands follow the
  // selection once it stands.
  QObject::connect(Ui.TreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!FProgramTreeChange) RunCommand([this] { SelectionCommands.UpdateTreePopupMenu(); });
  });
  QObject::connect(Ui.TreeView1, &QTreeView::expanded, this, [this](const QModelIndex& Index) {
    TTreeNode* node = TResultTreeModel::NodeOf(Index);
    // The node's flag follows the view even when the program opens the node; only the engine's
    // reaction is kept for the user's own changes.
    node->Expanded = true;
    if (FProgramTreeChange) return;
    ShowRootExpansion(node, true);
    RunCommand([this, node] { View.TreeView1Expanded(node); });
  });
  QObject::connect(Ui.TreeView1, &QTreeView::collapsed, this, [this](const QModelIndex& Index) {
    TTreeNode* node = TResultTreeModel::NodeOf(Index);
    node->Expanded = false;
    if (FProgramTreeChange) return;
    ShowRootExpansion(node, false);
    // The same engine method serves opening and closing; the node's Expanded already holds the new
    // value when it runs.
    RunCommand([this, node] { View.TreeView1Expanded(node); });
  });
}

// The user's move to another node: the engine may refuse it, and only an accepted node becomes
// Selected. A node that is already selected is passed over, so the engine is not told twice.
void TForvikForm::TreeCurrentChanged(const QModelIndex& Current) {
  if (FProgramTreeChange) return;
  TTreeNode* node = TResultTreeModel::NodeOf(Current);
  if (!node || node == Result.TreeView1.Selected) return;
  if (!View.TreeView1Changing(node)) {
    // Refused: the view goes back to the engine's node.
    FProgramTreeChange = true;
    Ui.TreeView1->setCurrentIndex(FTreeModel->IndexOf(Result.TreeView1.Selected));
    FProgramTreeChange = false;
    return;
  }
  Result.TreeView1.Selected = node;
  RunCommand([this, node] { View.TreeView1Change(&Result.TreeView1, node); });
}

// The opposite direction to TreeCurrentChanged: the engine has chosen a node and the view follows.
// The flag silences the view's signals, so TreeView1Change is called directly afterwards.
void TForvikForm::TreeSelectionChanged() {
  FProgramTreeChange = true;
  const QModelIndex index = FTreeModel->IndexOf(Result.TreeView1.Selected);
  if (Result.TreeView1.Selected && Result.TreeView1.Selected->Expanded) {
    // During a scan with unpainted windows the opening is only noted, for OpenDeferredExpansion to
    // carry out. A second call in that time replaces the first node.
    if (gBusyState == bsScanning && !WindowsArePainted())
      FDeferredExpansion = index;
    else
      Ui.TreeView1->expand(index);
  }
  Ui.TreeView1->setCurrentIndex(index);
  if (index.isValid()) Ui.TreeView1->scrollTo(index);
  FProgramTreeChange = false;
  View.TreeView1Change(&Result.TreeView1, Result.TreeView1.Selected);
  ShowEngineControls();
}

void TForvikForm::OpenDeferredExpansion() {
  const QModelIndex index = FDeferredExpansion;
  // Cleared first, so a noted opening is carried out at most once. The persistent index turns
  // invalid if its row is removed, and a node no longer marked Expanded stays closed.
  FDeferredExpansion = QPersistentModelIndex();
  if (!index.isValid() || !TResultTreeModel::NodeOf(index)->Expanded) return;
  FProgramTreeChange = true;
  Ui.TreeView1->expand(index);
  FProgramTreeChange = false;
}

// When no row is selected in the view, the engine's selected node stands in, so the result is
// empty only if there is none either.
std::vector<TTreeNode*> TForvikForm::TreeViewSelections() const {
  std::vector<TTreeNode*> nodes;
  for (const QModelIndex& index : Ui.TreeView1->selectionModel()->selectedRows())
    if (TTreeNode* node = TResultTreeModel::NodeOf(index)) nodes.push_back(node);
  if (nodes.empty() && Result.TreeView1.Selected) nodes.push_back(Result.TreeView1.Selected);
  return nodes;
}

// ---- Labels, caption and colours

void TForvikForm::UpdateDirLabels() {
  for (auto [label, path] : {std::pair{Ui.LeftDirLabel, &Side(true).TypedRoot},
                             std::pair{Ui.RightDirLabel, &Side(false).TypedRoot}}) {
    const QFontMetrics metrics = label->fontMetrics();
    // Four pixels are kept free, and the width never falls below 1: a label of 200 gives 196, one
    // of 3 gives 1. The shortened text depends on the label's width, so a resize calls for a new
    // run.
    const int width = std::max(1, label->width() - 4);
    label->setText(MinimizeName(*path, width, [&metrics](const QString& Text) { return metrics.horizontalAdvance(Text); }));
    label->setToolTip(*path);
  }
  Ui.BothDirLabel->setText(View.BothDirLabel.Caption);
}

void TForvikForm::UpdateWindowCaption() {
  // The caption is measured in the system's title font, not the form's own, because it is drawn in
  // the title bar.
  const QFontMetrics metrics(QFontDatabase::systemFont(QFontDatabase::TitleFont));
  setWindowTitle(WindowCaption(Settings.GlobalProfileName, Side(true).Root, Side(false).Root, Side(true).TypedRoot,
                               Side(false).TypedRoot, width(),
                               [&metrics](const QString& Text) { return metrics.horizontalAdvance(Text); }));
  // With the option off both sides count as not being on a network, which removes a watermark
  // already shown.
  const bool wanted = Options.CurrentOptionsRecord->ShowNetworkDriveBackground;
  UpdateNetworkWatermark(wanted && IsNetworkLocation(Side(true).TypedRoot),
                         wanted && IsNetworkLocation(Side(false).TypedRoot));
}

void TForvikForm::UpdateNetworkWatermark(bool LeftIsNetwork, bool RightIsNetwork) {
  TKesSortListView* list = Ui.ListView1;
  if (!LeftIsNetwork && !RightIsNetwork) {
    list->SetListBackgroundImage({}, false);
    return;
  }
  const QString left = LeftIsNetwork ? WatermarkLabel(Side(true).TypedRoot) : QString();
  const QString right = RightIsNetwork ? WatermarkLabel(Side(false).TypedRoot) : QString();
  const QSize client = list->viewport()->size();
  if (client.width() < 2 || client.height() < 2) return;
  QFont font = list->font();
  // The wider label decides the font size, so both are drawn equally large.
  const QString measure = QFontMetrics(font).horizontalAdvance(left) >= QFontMetrics(font).horizontalAdvance(right) ? left : right;
  // The largest size from 100 points down at which the labels fit; below 4 points nothing is drawn.
  int h = 0;
  int w = 0;
  for (int size = 100;; --size) {
    if (size < 4) return;
    font.setPointSize(size);
    const QFontMetrics metrics(font);
    h = metrics.height();
    w = metrics.horizontalAdvance(measure);
    // Text turned by 45 degrees takes (w + h) / sqrt 2 in each direction. With w 300 and h 40 that
    // is 240, which fits a client area of 500 by 300, where the smaller of 250 and 300 is 250.
    if (std::min(client.width() / 2, client.height()) >= qRound((w + h) / M_SQRT2)) break;
  }
  // The quotes keep a label on the left apart from the same label on the right.
  const QString key = u'\'' + left + u'\'' + u'\'' + right + u'\'';
  // The turned text's extent plus 30 pixels: with w 300 and h 40 it is 28 + 212 + 30 = 270.
  const int height = qRound(h / M_SQRT2) + qRound(w / M_SQRT2) + 30;
  if (key == FBackgroundText && client.width() == FBackgroundBmpWidth && height == FBackgroundBmpHeight &&
      list->bShowingBackgroundImage)
    return;
  FBackgroundText = key;
  FBackgroundBmpWidth = client.width();
  FBackgroundBmpHeight = height;
  QImage picture(client.width(), height, QImage::Format_RGB32);
  // A new QImage holds undefined pixels, so it has to be filled before the labels are drawn.
  picture.fill(list->palette().color(QPalette::Base));
  QPainter painter(&picture);
  painter.setFont(font);
  painter.setPen(QColor(0xF0, 0xF0, 0xF0));
  const QFontMetrics metrics(font);
  if (!left.isEmpty()) {
    painter.save();
    // The left label starts one letter's width from the left edge and runs downwards to the right.
    painter.translate(metrics.horizontalAdvance(u'W'), 0);
    painter.rotate(45);
    painter.drawText(0, metrics.ascent(), left);
    painter.restore();
  }
  if (!right.isEmpty()) {
    painter.save();
    // The right label starts at the middle near the bottom and rises to the right. With a height
    // of 270 and a line height of 40 it starts at 270 - 20 - 28 = 222.
    painter.translate(client.width() / 2, qRound(height - 20 - metrics.height() / M_SQRT2));
    painter.rotate(-45);
    painter.drawText(0, metrics.ascent(), right);
    painter.restore();
  }
  // The painter has to let go of the picture before it is passed on.
  painter.end();
  list->SetListBackgroundImage(picture, true);
}

// The pictures carry the colours of the scheme last shown, so they are first turned back to scheme
// 0 and then to the new one: from 2 to 3 goes 2 to 0, then 0 to 3.
void TForvikForm::ApplyColorScheme() {
  const int scheme = Options.CurrentOptionsRecord->ColorScheme;
  for (QImage& image : Ui.ImageList1) {
    QImage result = image;
    if (FShownColorScheme != 0) RecolorBitmap(result, result, FShownColorScheme, 0);
    if (scheme != 0) RecolorBitmap(result, result, 0, scheme);
    image = result;
  }
  FListModel->SetImages(Ui.ImageList1);
  FTreeModel->SetImages(Ui.ImageList1);
  ShowToolButtonImages();
  if (FForms.AboutBox) FForms.AboutBox->RecolorPictures(FShownColorScheme, scheme);
  if (FForms.BinaryToAsciiConvertersFrm) FForms.BinaryToAsciiConvertersFrm->RecolorGlyphs(FShownColorScheme, scheme);
  // A scheme without label colours leaves the labels as they are.
  if (const auto colours = DirLabelColorsOfScheme(scheme)) {
    SetLabelColour(Ui.LeftDirLabel, FromTColor(colours->Left));
    SetLabelColour(Ui.RightDirLabel, FromTColor(colours->Right));
  }
  // Set last, because the steps above still need the old scheme to turn back from.
  FShownColorScheme = scheme;
}

// Made at the first use and owned by the main window as its parent. Its pictures start in scheme
// 0, so a new box has to catch up with the scheme shown; later changes reach it through
// ApplyColorScheme.
TAboutBox* TForvikForm::AboutBox() {
  if (!FForms.AboutBox) {
    FForms.AboutBox = new TAboutBox(this);
    if (FShownColorScheme != 0) FForms.AboutBox->RecolorPictures(0, FShownColorScheme);
  }
  return FForms.AboutBox;
}

void TForvikForm::HelpAbout1Click() { ExecModal(AboutBox()); }
