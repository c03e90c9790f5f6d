/*
 * Lets the user sort, rename, delete and otherwise edit profile rows in a list whose items are the
 * only working copy. EditRows fills the list, runs the dialog and reads the rows back through
 * Rows. Work outside the list goes to callbacks set by the owner, and an unset one is skipped. The
 * row actions need a current item that is also selected, the same condition by which UpdateButtons
 * enables their buttons.
 */
#include "mainwindow/EditProfilesForm.h"

#include "foundation/MessageBoxes.h"
#include "foundation/NameCompare.h"
#include "mainwindow/DesignScale.h"
#include "mainwindow/ModalDialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Least widths in column order; FitColumnsToRows reads one for each column of the list, so a new
// column needs an entry here.
constexpr int kColumnWidths[] = {75, 150, 150, 200};
constexpr int kDesignWidth = 600;

// The column order here must match ShowRow and the arrays in SortRows, or fields would change
// places.
TProfileRow RowOf(const QTreeWidgetItem* Item) {
  return {Item->text(0), Item->text(1), Item->text(2), Item->text(3)};
}

void ShowRow(QTreeWidgetItem* Item, const TProfileRow& Row) {
  const QString texts[] = {Row.Caption, Row.NameLeft, Row.NameRight, Row.ScanMode};
  for (int i = 0; i < 4; ++i) Item->setText(i, texts[i]);
}

}  // namespace

TEditProfilesForm::TEditProfilesForm(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("EditProfilesForm"));
  setWindowTitle(QStringLiteral("Edit Profiles"));
  FListView = new QTreeWidget(this);
  FListView->setObjectName(QStringLiteral("FListView"));
  FListView->setHeaderLabels({QStringLiteral("Profile Name"), QStringLiteral("Left Directory"),
                              QStringLiteral("Right Directory"), QStringLiteral("Scan Mode")});
  FListView->setRootIsDecorated(false);
  FListView->setSelectionMode(QAbstractItemView::SingleSelection);
  FListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FListView->header()->setSectionsClickable(true);
  FListView->header()->setSortIndicatorShown(true);
  WidenSectionsToCaptions(FListView->header());
  FListView->setContextMenuPolicy(Qt::CustomContextMenu);

  ButtonDelete = NewDialogButton(this, "ButtonDelete", QStringLiteral("&Delete"));
  ButtonRename = NewDialogButton(this, "ButtonRename", QStringLiteral("&Rename"));
  ButtonClear = NewDialogButton(this, "ButtonClear", QStringLiteral("&Clear All"));
  ButtonOptions = NewDialogButton(this, "ButtonOptions", QStringLiteral("&Options"));
  ButtonChangeScanMode = NewDialogButton(this, "ButtonChangeScanMode", QStringLiteral("&Scan Mode"));
  ButtonDirectories = NewDialogButton(this, "ButtonDirectories", QStringLiteral("&Directories"));
  BitBtnOk = NewDialogButton(this, "BitBtnOk", QStringLiteral("OK"), true);
  BitBtnCancel = NewDialogButton(this, "BitBtnCancel", QStringLiteral("Cancel"));
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Del1 = PopupMenu1->addAction(QStringLiteral("Delete"));
  Del1->setObjectName(QStringLiteral("Del1"));
  Del1->setShortcut(QKeySequence(Qt::Key_Delete));
  F21 = PopupMenu1->addAction(QStringLiteral("Rename"));
  F21->setObjectName(QStringLiteral("F21"));
  F21->setShortcut(QKeySequence(Qt::Key_F2));
  for (QAction* action : {Del1, F21}) {
    // With this context the keys work only while the list has the focus, and for that the actions
    // must be added to the list as well as to the menu.
    action->setShortcutContext(Qt::WidgetShortcut);
    FListView->addAction(action);
  }

  auto* column = new QVBoxLayout(this);
  column->addWidget(FListView, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {ButtonDelete, ButtonRename, ButtonClear, ButtonOptions, ButtonChangeScanMode,
                              ButtonDirectories})
    buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(BitBtnOk);
  buttons->addWidget(BitBtnCancel);
  column->addLayout(buttons);
  resize(kDesignWidth, 330);

  connect(FListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(FListView->header(), &QHeaderView::sectionClicked, this, [this](int Column) { ListView1ColumnClick(Column); });
  connect(FListView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item) {
    if (!Item || !OnDblClick) return;
    // Copied first, so that the name stays valid whatever the callback does to the list.
    const QString name = Item->text(0);
    // The result is set before hide(), since hiding a dialog ends its modal loop, which then
    // returns that result.
    setResult(QDialog::Accepted);
    hide();
    OnDblClick(name);
  });
  connect(FListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& Point) { PopupMenu1->popup(FListView->viewport()->mapToGlobal(Point)); });
  connect(ButtonDelete, &QPushButton::clicked, this, [this] { DeleteSelectedProfile(); });
  connect(Del1, &QAction::triggered, this, [this] { DeleteSelectedProfile(); });
  connect(ButtonRename, &QPushButton::clicked, this, [this] { RenameSelectedProfile(); });
  connect(F21, &QAction::triggered, this, [this] { RenameSelectedProfile(); });
  connect(ButtonClear, &QPushButton::clicked, this, [this] {
    FListView->clear();
    // Without a selection the list signals no change, so "Clear All" has to be switched off by
    // this call.
    UpdateButtons();
  });
  connect(ButtonOptions, &QPushButton::clicked, this, [this] {
    // Returning false tells RunOnSelected to leave the row's texts alone; the two actions below
    // return true when they changed the row.
    RunOnSelected([this](TProfileRow& Row) {
      if (OnShowOptions) OnShowOptions(Row.Caption, true);
      return false;
    });
  });
  connect(ButtonChangeScanMode, &QPushButton::clicked, this,
          [this] { RunOnSelected([this](TProfileRow& Row) { return OnChangeScanMode && OnChangeScanMode(Row, true); }); });
  connect(ButtonDirectories, &QPushButton::clicked, this, [this] {
    RunOnSelected([this](TProfileRow& Row) { return OnSelectDirectories && OnSelectDirectories(Row, true); });
  });
  connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateButtons();
}

bool TEditProfilesForm::EditRows(std::vector<TProfileRow>& Rows_) {
  FListView->clear();
  for (const TProfileRow& row : Rows_) AddRow(row);
  // The sort column and direction are members, so they carry over from the previous opening.
  SortRows();
  FitColumnsToRows();
  UpdateButtons();
  const bool ok = ExecModal(this) == QDialog::Accepted;
  // The rows are copied back after Cancel too; only the return value tells the caller whether to
  // use them.
  Rows_ = Rows();
  return ok;
}

std::vector<TProfileRow> TEditProfilesForm::Rows() const {
  std::vector<TProfileRow> rows;
  for (int i = 0; i < FListView->topLevelItemCount(); ++i) rows.push_back(RowOf(FListView->topLevelItem(i)));
  return rows;
}

// Constructing the item with the list as its parent appends it.
void TEditProfilesForm::AddRow(const TProfileRow& Row) { ShowRow(new QTreeWidgetItem(FListView), Row); }

void TEditProfilesForm::SortRows() {
  const QString selected = FListView->currentItem() ? FListView->currentItem()->text(0) : QString();
  std::vector<TProfileRow> rows = Rows();
  const int column = FSortColumn;
  // Descending turns the comparison round instead of reversing the result, so rows with equal keys
  // keep their order in both directions.
  std::stable_sort(rows.begin(), rows.end(), [&](const TProfileRow& A, const TProfileRow& B) {
    const QString a[] = {A.Caption, A.NameLeft, A.NameRight, A.ScanMode};
    const QString b[] = {B.Caption, B.NameLeft, B.NameRight, B.ScanMode};
    const int order = CompareNamesCaseInsensitive(a[column], b[column]);
    return FSortBy == sbDesc ? order > 0 : order < 0;
  });
  // The items stay in place and only their texts are rewritten, so the current item has to follow
  // its name: with "b" current in the order b, a, an ascending sort puts "b" in the second item
  // and makes that one current.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QTreeWidgetItem* item = FListView->topLevelItem(int(i));
    ShowRow(item, rows[i]);
    if (rows[i].Caption == selected) FListView->setCurrentItem(item);
  }
  UpdateSortArrows();
}

void TEditProfilesForm::FitColumnsToRows() {
  // sizeHintForColumn is public in the base class but protected in the tree view, hence this
  // pointer.
  const QAbstractItemView* view = FListView;
  int columnsWidth = 0;
  for (int i = 0; i < FListView->columnCount(); ++i) {
    const int width = std::max({kColumnWidths[i], view->sizeHintForColumn(i), FListView->header()->sectionSizeHint(i)});
    FListView->setColumnWidth(i, width);
    columnsWidth += width;
  }
  // The dialog as wide as its columns need, within the screen.
  const QMargins margins = layout()->contentsMargins();
  // Room for a vertical scroll bar is always counted, whether or not one is showing.
  const int chrome = margins.left() + margins.right() + 2 * FListView->frameWidth() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FListView);
  // Columns at their least widths take 575 pixels; with 40 for the borders the dialog becomes 615
  // wide. It never asks for less than 600, and the screen's width has the last word.
  const int wanted = std::max(kDesignWidth, columnsWidth + chrome);
  resize(std::min(wanted, screen()->availableGeometry().width()), height());
}

void TEditProfilesForm::UpdateSortArrows() {
  // Sorting is not enabled in the list itself, so this only sets the arrow; SortRows does the
  // ordering.
  FListView->header()->setSortIndicator(FSortColumn, FSortBy == sbAsc ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TEditProfilesForm::ListView1ColumnClick(int Column) {
  // Only a click on the column already sorted ascending gives descending. The test needs the old
  // column, so FSortColumn is set afterwards.
  FSortBy = Column == FSortColumn && FSortBy == sbAsc ? sbDesc : sbAsc;
  FSortColumn = Column;
  SortRows();
}

void TEditProfilesForm::UpdateButtons() {
  // An item can be current without being selected, so both are checked.
  const bool selected = FListView->currentItem() && FListView->currentItem()->isSelected();
  for (QWidget* button : std::initializer_list<QWidget*>{ButtonDelete, ButtonRename, ButtonDirectories, ButtonOptions,
                                                          ButtonChangeScanMode})
    button->setEnabled(selected);
  Del1->setEnabled(selected);
  F21->setEnabled(selected);
  ButtonClear->setEnabled(FListView->topLevelItemCount() > 0);
}

void TEditProfilesForm::RunOnSelected(const std::function<bool(TProfileRow&)>& Action) {
  QTreeWidgetItem* item = FListView->currentItem();
  if (!item || !item->isSelected()) return;
  // The action works on a copy, which reaches the list only if it returns true. It must not remove
  // the row, because item is used again afterwards.
  TProfileRow row = RowOf(item);
  if (Action(row)) ShowRow(item, row);
}

void TEditProfilesForm::DeleteSelectedProfile() {
  QTreeWidgetItem* item = FListView->currentItem();
  if (!item || !item->isSelected()) return;
  // The callback runs at once, not on OK, and before the item that holds the name is deleted.
  if (DeleteProfile) DeleteProfile(item->text(0));
  delete item;
  UpdateButtons();
}

bool TEditProfilesForm::IsProfileNameFree(const QString& Name) const {
  for (int i = 0; i < FListView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = FListView->topLevelItem(i);
    // The current item is left out so that a profile can change only its letter case, "work" to
    // "Work". This relies on the row being renamed staying current.
    if (item != FListView->currentItem() && item->text(0).toUpper() == Name.toUpper()) return false;
  }
  return true;
}

void TEditProfilesForm::RenameSelectedProfile() {
  QTreeWidgetItem* item = FListView->currentItem();
  if (!item || !item->isSelected() || !InputQuery) return;
  QString name = item->text(0);
  for (;;) {
    if (!InputQuery(QStringLiteral("Enter another name for the profile"), QStringLiteral("New profile name (without '\\'):"),
                    name))
      return;
    // An invalid name brings the prompt back without a message; cancelling the prompt is the way
    // out and changes nothing.
    if (!IsValidProfileName(name)) continue;
    if (IsProfileNameFree(name)) break;
    ShowMessageBox(name + QStringLiteral(" already present. Be more creative!"), QStringLiteral("Forvik"), MB_OK);
  }
  // The callback needs the old name, so it runs before the text changes, and its refusal leaves
  // the row as it was. The renamed row keeps its place until the next sort.
  if (RenameProfile && !RenameProfile(item->text(0), name)) return;
  item->setText(0, name);
}

void TEditProfilesForm::showEvent(QShowEvent* Event) {
  UpdateSortArrows();
  QDialog::showEvent(Event);
}
