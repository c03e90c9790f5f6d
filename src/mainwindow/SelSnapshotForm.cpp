/*
 * Runs a modal dialog that settles on one folder and a catalogue file name for it. The constructor
 * builds the widgets once and wires them; each ShowModalOfState then copies FState into them, runs
 * the dialog and copies them back. A folder arrives from the tree (TreeChange) or the history
 * (HistorySelectionChanged) in FSelectedDir, where the latest choice wins, and both then have
 * UpdateSnapshotFileName rewrite the file name. Text typed into Edit1 takes the way through the
 * tree.
 */
#include "mainwindow/SelSnapshotForm.h"

#include "foundation/MessageBoxes.h"
#include "foundation/StrUtil.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/SystemTreeView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Keeps the closing slash, so a file name can be appended directly: "/snaps/old.kvb" gives
// "/snaps/". Without a slash lastIndexOf returns -1, and the result is empty.
QString FolderPart(const QString& FileName) { return FileName.left(FileName.lastIndexOf(u'/') + 1); }

}  // namespace

// State is held by reference and must outlive the dialog.
TSelSnapshotForm::TSelSnapshotForm(QWidget* Owner, TSelSnapshotFormState& State) : QDialog(Owner), FState(State) {
  setObjectName(QStringLiteral("SelSnapshotForm"));
  setWindowTitle(QStringLiteral("Select Directory for Snapshot"));
  setMinimumSize(600, 394);
  Splitter1 = new QSplitter(this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  dfsSystemTreeView1 = new TdfsSystemTreeView(Splitter1);
  dfsSystemTreeView1->setObjectName(QStringLiteral("dfsSystemTreeView1"));
  ListView1 = new QTreeWidget(Splitter1);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setHeaderLabels({QStringLiteral("History")});
  ListView1->setColumnWidth(0, 253);
  ListView1->setRootIsDecorated(false);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenu1 = new QMenu(this);
  FinddirinTree1 = PopupMenu1->addAction(QStringLiteral("Find d&ir in Tree"));
  FinddirinTree1->setObjectName(QStringLiteral("FinddirinTree1"));
  Delete1 = PopupMenu1->addAction(QStringLiteral("&Delete"));
  Delete1->setObjectName(QStringLiteral("Delete1"));
  Delete1->setShortcut(QKeySequence(Qt::Key_Delete));
  // The key works only while the list has the focus, so Delete in the edits still erases text. For
  // that the action must also belong to the list itself, not just to the menu.
  Delete1->setShortcutContext(Qt::WidgetShortcut);
  ListView1->addAction(Delete1);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  auto* folders = new QFileSystemModel(Edit1);
  folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  folders->setRootPath(QStringLiteral("/"));
  Edit1->setCompleter(new QCompleter(folders, Edit1));
  EditSnapShotFileName = new QLineEdit(this);
  EditSnapShotFileName->setObjectName(QStringLiteral("EditSnapShotFileName"));
  ButtonSelectSnapshotFile = NewDialogButton(this, "ButtonSelectSnapshotFile", QStringLiteral("..."));
  ButtonSelectSnapshotFile->setFixedWidth(28);
  EditRootName = new QLineEdit(this);
  EditRootName->setObjectName(QStringLiteral("EditRootName"));
  EditRootName->setToolTip(QStringLiteral("Root of files to log - use selection if blank"));
  EditRootName->setPlaceholderText(EditRootName->toolTip());
  CheckBoxIncludeMD5 = new QCheckBox(FState.CheckBoxIncludeMD5.Caption, this);
  CheckBoxIncludeMD5->setObjectName(QStringLiteral("CheckBoxIncludeMD5"));
  CheckBoxDBOUT = new QCheckBox(FState.CheckBoxDBOUT.Caption, this);
  CheckBoxDBOUT->setObjectName(QStringLiteral("CheckBoxDBOUT"));
  BitBtn1 = NewDialogButton(this, "BitBtn1", QStringLiteral("OK"), true);
  BitBtn2 = NewDialogButton(this, "BitBtn2", QStringLiteral("Cancel"));

  auto* column = new QVBoxLayout(this);
  column->addWidget(Splitter1, 1);
  column->addWidget(Edit1);
  auto* grid = new QGridLayout;
  auto* label = new QLabel(QStringLiteral("Save snapshot as:"), this);
  label->setObjectName(QStringLiteral("StaticText1"));
  grid->addWidget(label, 0, 0);
  grid->addWidget(EditSnapShotFileName, 0, 1);
  grid->addWidget(ButtonSelectSnapshotFile, 0, 2);
  grid->addWidget(EditRootName, 1, 1);
  column->addLayout(grid);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(CheckBoxIncludeMD5);
  bottom->addWidget(CheckBoxDBOUT);
  bottom->addStretch();
  bottom->addWidget(BitBtn1);
  bottom->addWidget(BitBtn2);
  column->addLayout(bottom);
  resize(592, 387);

  dfsSystemTreeView1->OnChange = [this] { TreeChange(); };
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] { HistorySelectionChanged(); });
  // Closes without the check in BitBtn1Click, since selecting the entry has already put its folder
  // in FSelectedDir.
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (ListView1->currentItem()) done(QDialog::Accepted);
  });
  // A scroll area reports this point in the coordinates of its viewport, so the viewport must do
  // the mapping; the list itself would be off by its header.
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& Point) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(Point)); });
  connect(FinddirinTree1, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* item = ListView1->currentItem()) dfsSystemTreeView1->SetSelection(item->text(0));
  });
  // Deleting an item also takes it out of the list, and with no current item the delete does
  // nothing. FState.ListView1 follows only in StoreWidgets.
  connect(Delete1, &QAction::triggered, this, [this] { delete ListView1->currentItem(); });
  connect(ButtonSelectSnapshotFile, &QPushButton::clicked, this, [this] { SelectSnapshotFile(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // Nothing is selected yet, so this disables both menu actions.
  HistorySelectionChanged();
}

// The widgets are stored whatever the result, so history entries deleted before a Cancel stay
// deleted. The return value is 1 for OK and 2 for anything else, not Qt's own 1 and 0.
int TSelSnapshotForm::ShowModalOfState() {
  LoadWidgets();
  const int result = ExecModal(this);
  StoreWidgets();
  return result == QDialog::Accepted ? 1 : 2;
}

void TSelSnapshotForm::LoadWidgets() {
  // The instance is reused, so the rows of the last run go first. Clearing a selected row can run
  // HistorySelectionChanged, which rewrites the file name; the stored name must therefore be set
  // after it.
  ListView1->clear();
  for (const QString& folder : FState.ListView1) new QTreeWidgetItem(ListView1, {folder});
  // Only the folder part of this name lasts, because showEvent replaces the rest with a name made
  // from FSelectedDir.
  EditSnapShotFileName->setText(FState.EditSnapShotFileName);
  EditRootName->setText(FState.EditRootName);
  CheckBoxIncludeMD5->setText(FState.CheckBoxIncludeMD5.Caption);
  CheckBoxIncludeMD5->setChecked(FState.CheckBoxIncludeMD5.Checked);
  CheckBoxDBOUT->setText(FState.CheckBoxDBOUT.Caption);
  CheckBoxDBOUT->setChecked(FState.CheckBoxDBOUT.Checked);
}

// Writes the history back in its shown order. The captions are left out, as the dialog only reads
// them.
void TSelSnapshotForm::StoreWidgets() {
  FState.ListView1.clear();
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) FState.ListView1 << ListView1->topLevelItem(i)->text(0);
  FState.FSelectedDir = FSelectedDir;
  FState.EditSnapShotFileName = EditSnapShotFileName->text();
  FState.EditRootName = EditRootName->text();
  FState.CheckBoxIncludeMD5.Checked = CheckBoxIncludeMD5->isChecked();
  FState.CheckBoxDBOUT.Checked = CheckBoxDBOUT->isChecked();
}

void TSelSnapshotForm::UpdateSnapshotFileName() {
  // MakeIdentifier changes its argument, so it gets a copy and FSelectedDir stays a usable path.
  QString identifier = FSelectedDir;
  MakeIdentifier(identifier);
  // With "/snaps/old.kvb" in the edit and "abc" as the identifier, the result is "/snaps/abc.kvb".
  // A file name typed by hand is lost at the next change of folder, but its folder is kept.
  EditSnapShotFileName->setText(FolderPart(EditSnapShotFileName->text()) + identifier + QStringLiteral(".kvb"));
}

void TSelSnapshotForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  Edit1->setText(dfsSystemTreeView1->Selection());
  UpdateSnapshotFileName();
}

void TSelSnapshotForm::TreeChange() {
  FSelectedDir = dfsSystemTreeView1->Selection();
  // With the focus in Edit1 the user may be typing the path that moved the tree; writing the
  // selection back would change the text under the cursor.
  if (!Edit1->hasFocus()) {
    // Without the blocker, setText would run Edit1Change, which would set the tree's selection
    // again from within its own change.
    const QSignalBlocker blocker(Edit1);
    Edit1->setText(FSelectedDir);
  }
  UpdateSnapshotFileName();
}

void TSelSnapshotForm::Edit1Change() {
  const QString text = Edit1->text();
  // The length test skips an empty text and the lone "/" that starts every absolute path, which
  // would send the tree to the root. A half-typed name that is no folder leaves the tree where it
  // is.
  if (text.size() > 1 && QFileInfo(text).isDir()) dfsSystemTreeView1->SetSelection(text);
}

void TSelSnapshotForm::HistorySelectionChanged() {
  QTreeWidgetItem* item = ListView1->currentItem();
  // The current item can be unselected, so both are tested. When the selection goes away,
  // FSelectedDir keeps the last folder.
  const bool selected = item && item->isSelected();
  if (selected) FSelectedDir = item->text(0);
  Delete1->setEnabled(selected);
  FinddirinTree1->setEnabled(selected);
  UpdateSnapshotFileName();
}

void TSelSnapshotForm::BitBtn1Click() {
  // An empty FSelectedDir means that neither the tree nor the history has supplied a folder; the
  // dialog then stays open.
  if (FSelectedDir.isEmpty()) {
    ShowMessageBox(QStringLiteral("Please select a file system object"), QStringLiteral("Forvik"), MB_OK | MB_ICONWARNING);
    return;
  }
  done(QDialog::Accepted);
}

void TSelSnapshotForm::SelectSnapshotFile() {
  QString folder = FolderPart(EditSnapShotFileName->text());
  // A missing folder is replaced by its parent, one level up only: "/snaps/new/" becomes "/snaps".
  // The slash is cut first because path() of "/snaps/new/" would be "/snaps/new" again.
  if (!QFileInfo(folder).isDir()) folder = QFileInfo(folder.endsWith(u'/') ? folder.chopped(1) : folder).path();
  const QString chosen = QFileDialog::getSaveFileName(this, QString(), folder);
  // An empty result means the chooser was cancelled, and the old name stays.
  if (!chosen.isEmpty()) EditSnapShotFileName->setText(chosen);
}
