/*
 * Shows a command's planned operations in a modal list without storing a row: SetLines hands a
 * count and a text callback to the model, which calls the callback for each cell that the view
 * asks for. The callback must therefore stay valid until SetLines is called again. Column widths
 * are fitted after new lines, on each resize and on showing. The position is restored in showEvent
 * and saved in done, which both buttons reach through accept and reject.
 */
#include "mainwindow/FileChangeConfirmationForm.h"

#include "mainwindow/WindowPlacement.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

class TConfirmationListModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  // Changes all three values inside one model reset, so that the view drops its old indexes and
  // selection before it asks for a row of the new plan.
  void Set(const QStringList& Columns, int Count, TFileChangeConfirmationFormNew::TCellText Text) {
    beginResetModel();
    FColumns = Columns;
    FCount = Count;
    FText = std::move(Text);
    endResetModel();
  }
  int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : FCount; }
  int columnCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : int(FColumns.size()); }
  QVariant data(const QModelIndex& Index, int Role) const override {
    // An empty FText gives blank cells; calling it would throw std::bad_function_call.
    if (Role != Qt::DisplayRole || !Index.isValid() || !FText) return {};
    return FText(Index.row(), Index.column());
  }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section >= FColumns.size()) return {};
    return FColumns[Section];
  }

 private:
  QStringList FColumns;
  int FCount = 0;
  TFileChangeConfirmationFormNew::TCellText FText;
};

namespace {
// The QPointer becomes null when the form is destroyed, so Instance never returns a dangling
// pointer.
QPointer<TFileChangeConfirmationFormNew> gInstance;
}

TFileChangeConfirmationFormNew* TFileChangeConfirmationFormNew::Instance() { return gInstance; }

TFileChangeConfirmationFormNew::TFileChangeConfirmationFormNew() {
  gInstance = this;
  setObjectName(QStringLiteral("FileChangeConfirmationFormNew"));
  setWindowTitle(QStringLiteral("Confirm File Operations"));
  resize(697, 390);
  ListView1 = new QTreeView(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setRootIsDecorated(false);
  // The view measures one row and takes its height for the rest, which spares it from asking for
  // the text of every line in a large plan.
  ListView1->setUniformRowHeights(true);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With this policy the view builds its pop-up menu from its own actions, so the one action added
  // below serves both the menu and the shortcut.
  ListView1->setContextMenuPolicy(Qt::ActionsContextMenu);
  FModel = new TConfirmationListModel(this);
  ListView1->setModel(FModel);
  auto* copy = new QAction(QStringLiteral("&Copy to Clipboard"), ListView1);
  copy->setObjectName(QStringLiteral("CopytoClipboard1"));
  copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(copy, &QAction::triggered, this, [this] {
    if (OnCopyToClipboard) OnCopyToClipboard(SelectedRows());
  });
  ListView1->addAction(copy);

  auto* right = new QWidget(this);
  right->setObjectName(QStringLiteral("PanelRight"));
  right->setFixedWidth(89);
  auto* buttons = new QVBoxLayout(right);
  BitBtn1 = new QPushButton(QStringLiteral("OK"), right);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Cancel"), right);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  buttons->addStretch(1);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(ListView1, 1);
  layout->addWidget(right);
}

TFileChangeConfirmationFormNew::~TFileChangeConfirmationFormNew() = default;

void TFileChangeConfirmationFormNew::SetLines(const QString& Caption, const QStringList& Columns, int Count,
                                              TCellText Text) {
  setWindowTitle(Caption);
  FModel->Set(Columns, Count, std::move(Text));
  AutoSizeColumns();
}

std::vector<int> TFileChangeConfirmationFormNew::SelectedRows() const {
  std::vector<int> rows;
  // selectedRows follows the selection and not the list, so a click on row 7 and then a Ctrl+click
  // on row 2 may give 7, 2; the sort makes it 2, 7.
  for (const QModelIndex& index : ListView1->selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TFileChangeConfirmationFormNew::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  AutoSizeColumns();
}

// The list has its width only once the window is laid out.
void TFileChangeConfirmationFormNew::showEvent(QShowEvent* Event) {
  // Placed before the widths are measured, so that the columns fit the restored window.
  RestoreWindowPos(this, WindowPositionsFile());
  QDialog::showEvent(Event);
  AutoSizeColumns();
}

// QDialog::accept and reject both end here, so OK, Cancel and Escape all save the position, and
// they do so before the window is hidden.
void TFileChangeConfirmationFormNew::done(int Result) {
  SaveWindowPos(this, WindowPositionsFile());
  QDialog::done(Result);
}

void TFileChangeConfirmationFormNew::AutoSizeColumns() {
  // Five pixels stay free at the right. A viewport of 605 leaves 600: a single column takes 600,
  // two take 300 each. Further columns keep their width, and with no columns nothing is set.
  const int width = ListView1->viewport()->width() - 5;
  const int columns = FModel->columnCount({});
  if (columns == 1) ListView1->setColumnWidth(0, width);
  else if (columns > 1) {
    ListView1->setColumnWidth(0, width / 2);
    ListView1->setColumnWidth(1, width / 2);
  }
}
