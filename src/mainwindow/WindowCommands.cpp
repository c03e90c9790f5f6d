// Commands of the window's own controls: the expand-all button, the splitter, type-ahead in the
// file list, printing the window's image and its printer set-up.

#include "mainwindow/FileListModel.h"
#include "mainwindow/ForvikForm.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/ResultTreeModel.h"

#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

void TForvikForm::tbFullCollapseClick() {
  TTreeNode* root = Result.TreeView1.Items.GetFirstNode();
  if (!root) return;
  // The user's expansion, asked for as the tree's arrows are: refused, the press is undone.
  if (Ui.tbFullCollapse->isChecked() ? !View.TreeView1Expanding(root) : !View.TreeView1Collapsing(root)) {
    Ui.tbFullCollapse->setChecked(!Ui.tbFullCollapse->isChecked());
    return;
  }
  // The program's own expansion: the tree's expand and collapse events stand aside.
  FProgramTreeChange = true;
  Ui.TreeView1->setUpdatesEnabled(false);
  const QModelIndex rootIndex = FTreeModel->IndexOf(root);
  if (Ui.tbFullCollapse->isChecked()) {
    Ui.TreeView1->expandAll();
  } else {
    Ui.TreeView1->collapseAll();
    Ui.TreeView1->expand(rootIndex);
  }
  Ui.TreeView1->setUpdatesEnabled(true);
  FProgramTreeChange = false;
}

void TForvikForm::ShowRootExpansion(const TTreeNode* Node, bool Expanded) {
  if (Node == Result.TreeView1.Items.GetFirstNode()) Ui.tbFullCollapse->setChecked(Expanded);
}

void TForvikForm::Splitter1Moved() {
  const int label = Ui.Label1->fontMetrics().horizontalAdvance(QStringLiteral("Scan started:")) + 2;
  Ui.Panel15->setFixedWidth(std::max(label, (Ui.Panel13->width() - Ui.ToolBar4->width()) / 2 - 2));
  UpdateWindowCaption();
}

void TForvikForm::ListView1TypeAhead(const QString& Text) {
  // A first letter moves on from the focused row; more letters may keep it.
  const QModelIndex current = Ui.ListView1->currentIndex();
  const int start = current.isValid() ? current.row() + (Text.size() == 1 ? 1 : 0) : 0;
  const int found = View.ListView1DataFind(Text, start, true);
  if (found < 0) return;
  const QModelIndex index = FListModel->index(found, current.isValid() ? current.column() : 0);
  Ui.ListView1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  Ui.ListView1->scrollTo(index);
}

QPrinter* TForvikForm::Printer() {
  if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return FPrinter.get();
}

void TForvikForm::FilePrint1Click() {
  QPrintDialog dialog(Printer(), this);
  dialog.setObjectName(QStringLiteral("PrintDialog1"));
  if (dialog.exec() != QDialog::Accepted) return;
  PrintWindowImage(*Printer());
}

void TForvikForm::FilePrintSetup1Click() {
  QPageSetupDialog dialog(Printer(), this);
  dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
  dialog.exec();
}

// The window as it looks, scaled to fit the page and kept in proportion.
void TForvikForm::PrintWindowImage(QPrinter& Target) {
  const QPixmap image = grab();
  QPainter painter;
  if (!painter.begin(&Target)) {
    SetStatusText(QStringLiteral("The printer could not be opened"));
    return;
  }
  const QRect page = painter.viewport();
  const QSize size = image.size().scaled(page.size(), Qt::KeepAspectRatio);
  painter.drawPixmap(QRect(page.topLeft(), size), image);
  painter.end();
}
