// A comparison of more folders than the tree shows at once, started with the Start Scan button.
// Painted as on a display, the window shows after every change what a full repaint shows: after
// the scan, after a copy that changes one shown folder's icon, after the engine changes the icon of
// a shown folder and of one further down, and scrolled to the end with the End key; each row keeps
// the height its name needs. Without a display nothing is painted, and the root's rows are laid
// out once, when the scan has ended.

#include "WindowFixture.h"
#include "compare/ResultTreeData.h"
#include "foundation/NodePaths.h"
#include "foundation/TreeNodes.h"
#include "mainwindow/ForvikApplication.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/ResultTreeModel.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

constexpr std::int64_t T0 = 1600000000;
constexpr int Folders = 300;

void Click(QWidget* Widget, const QPoint& At) {
  const QPointF global = Widget->mapToGlobal(QPointF(At));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(At), global, Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(Widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(At), global, Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(Widget, &release);
  QApplication::processEvents();
}

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* Widget) { Widget->installEventFilter(this); }
  int Paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

class LargeTreeViewTest : public TWindowTest {
 protected:
  LargeTreeViewTest() {
    ShowStarted(Form);
    Left = Folder(QStringLiteral("L"));
    Right = Folder(QStringLiteral("R"));
    // Every folder holds a file on both sides; every seventh one a file on the left only.
    QStringList names;
    for (int i = 0; i < Folders; ++i) names << QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0'));
    names << QStringLiteral("two\nlines");
    for (const QString& name : names)
      for (const char* side : {"L/", "R/"})
        WriteFile(Folder(QLatin1String(side) + name) + QStringLiteral("same.txt"), "same", T0);
    for (int i = 3; i < Folders; i += 7) WriteFile(Left + names[i] + QStringLiteral("/only.txt"), "left", T0);
  }
  ~LargeTreeViewTest() override { App.PaintsWindows = false; }

  void Scan() {
    Form.Side(true).TypedRoot = Left.chopped(1);
    Form.Side(false).TypedRoot = Right.chopped(1);
    Form.ScanStart.UpdateNodeNames();
    Form.Ui.ButtonStartScan->click();
    EXPECT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; })) << "the window stays busy";
    EXPECT_TRUE(ServeEventsUntil([&] { return !Form.Ui.Timer1->isActive(); }));
    QApplication::processEvents();
  }

  // The busy state in which the tree's view opened the root of the scan.
  TBusyState RootOpenedWhile() const { return FRootOpenedWhile; }
  void WatchRootOpening() {
    QObject::connect(Form.Ui.TreeView1, &QTreeView::expanded, &Form, [this](const QModelIndex& Index) {
      if (!Index.parent().isValid()) FRootOpenedWhile = Form.gBusyState;
    });
  }

  QModelIndex IndexOf(const QString& Path) const {
    auto* model = static_cast<TResultTreeModel*>(Form.Ui.TreeView1->model());
    return model->IndexOf(FindNodeByPath(Form.Result.TreeView1.Items, Path, false, nullptr));
  }

  // What the window holds painted where the tree's rows are, as a display would show it.
  QImage Shown() const {
    QWidget* rows = Form.Ui.TreeView1->viewport();
    const QRect area(rows->mapTo(&Form, QPoint(0, 0)), rows->size());
    return Form.screen()->grabWindow(Form.winId(), area.x(), area.y(), area.width(), area.height()).toImage();
  }
  QImage FullyRepainted() {
    Form.repaint();
    return Shown();
  }

  TForvikApplication& App = static_cast<TForvikApplication&>(TestApplication());
  TBusyState FRootOpenedWhile = bsInterrupting;
  QString Left;
  QString Right;
  TInteractiveForm Form{{}, true};
};

TEST_F(LargeTreeViewTest, PaintedAsOnADisplayTheTreeShowsWhatAFullRepaintShows) {
  App.PaintsWindows = true;
  WatchRootOpening();
  Scan();
  QTreeView* tree = Form.Ui.TreeView1;
  ASSERT_TRUE(tree->isExpanded(IndexOf(QString())));
  EXPECT_EQ(RootOpenedWhile(), bsScanning) << "the rows are seen as they come";
  ASSERT_EQ(Form.Result.TreeView1.Items.GetFirstNode()->Count(), Folders + 1);
  const QImage afterScan = Shown();
  ASSERT_FALSE(afterScan.isNull());
  EXPECT_TRUE(afterScan == FullyRepainted()) << "after the scan";

  // A row as tall as its two lines, the others as tall as one.
  const int oneLine = tree->visualRect(IndexOf(QStringLiteral("/f0000"))).height();
  EXPECT_GT(tree->visualRect(IndexOf(QStringLiteral("/two\nlines"))).height(), oneLine + oneLine / 2);
  EXPECT_EQ(tree->visualRect(IndexOf(QStringLiteral("/f0299"))).height(), oneLine);

  // A shown folder whose only difference is copied away gets the icon of a clean folder.
  const QModelIndex folder = IndexOf(QStringLiteral("/f0003"));
  ASSERT_TRUE(tree->viewport()->rect().contains(tree->visualRect(folder)));
  const int imageBefore = TResultTreeModel::NodeOf(folder)->ImageIndex;
  Click(tree->viewport(), tree->visualRect(folder).center());
  ASSERT_EQ(ListedNames(Form), QStringList{QStringLiteral("only.txt")});
  Click(Form.Ui.ListView1->viewport(), Form.Ui.ListView1->visualRect(Form.Ui.ListView1->model()->index(0, 0)).center());
  Form.Options.CurrentOptionsRecord->ShowConfirmationDialog = false;
  ASSERT_TRUE(ServeEventsUntil([&] { return Form.Ui.TBCopyLeftToRight->isEnabled(); })) << "the selection's commands";
  Form.Ui.TBCopyLeftToRight->click();
  ASSERT_TRUE(QFile::exists(Right + QStringLiteral("f0003/only.txt")));
  QApplication::processEvents();
  EXPECT_NE(TResultTreeModel::NodeOf(folder)->ImageIndex, imageBefore);
  EXPECT_EQ(TResultTreeModel::NodeOf(folder)->ImageIndex,
            FindNodeByPath(Form.Result.TreeView1.Items, QStringLiteral("/f0000"), false, nullptr)->ImageIndex);
  const QImage afterCopy = Shown();
  EXPECT_FALSE(afterCopy == afterScan) << "the copy changed nothing the tree shows";
  EXPECT_TRUE(afterCopy == FullyRepainted()) << "after the copy";

  // The engine marks one shown folder and one below the rows shown, each alone.
  TTreeNode* shownNode = FindNodeByPath(Form.Result.TreeView1.Items, QStringLiteral("/f0001"), false, nullptr);
  TTreeNode* belowNode = FindNodeByPath(Form.Result.TreeView1.Items, QStringLiteral("/f0290"), false, nullptr);
  ASSERT_TRUE(tree->viewport()->rect().contains(tree->visualRect(IndexOf(QStringLiteral("/f0001")))));
  ASSERT_GT(tree->visualRect(IndexOf(QStringLiteral("/f0290"))).top(), tree->viewport()->height());
  for (TTreeNode* node : {shownNode, belowNode}) {
    const QImage before = Shown();
    ASSERT_TRUE(Form.SetNodeImageFromStatus(node, dsNotListable));
    QApplication::processEvents();
    const QImage after = Shown();
    EXPECT_EQ(after == before, node == belowNode) << qPrintable(node->Text);
    EXPECT_TRUE(after == FullyRepainted()) << qPrintable(node->Text);
  }

  // The End key walks to the last folder and the tree scrolls to it.
  tree->setFocus();
  PressKey(tree, Qt::Key_End);
  QApplication::processEvents();
  const QModelIndex last = IndexOf(QStringLiteral("/two\nlines"));
  EXPECT_EQ(tree->currentIndex(), last);
  EXPECT_TRUE(tree->viewport()->rect().contains(tree->visualRect(last)));
  EXPECT_TRUE(Shown() == FullyRepainted()) << "scrolled to the end";
}

TEST_F(LargeTreeViewTest, WithoutADisplayTheTreeIsNotPaintedWhileItGrows) {
  ASSERT_FALSE(App.PaintsWindows) << "the offscreen platform";
  TPaintCounter counter(Form.Ui.TreeView1->viewport());
  WatchRootOpening();
  Scan();
  EXPECT_EQ(Form.Result.TreeView1.Items.GetFirstNode()->Count(), Folders + 1);
  EXPECT_EQ(counter.Paints, 0);
  // The root opens once, when the scan has ended: no layout of the rows as they come.
  EXPECT_TRUE(Form.Ui.TreeView1->isExpanded(IndexOf(QString())));
  EXPECT_EQ(RootOpenedWhile(), bsIdle);
  EXPECT_EQ(Form.Ui.TreeView1->visualRect(IndexOf(QStringLiteral("/f0001"))).top(),
            Form.Ui.TreeView1->visualRect(IndexOf(QStringLiteral("/f0000"))).bottom() + 1);
  // Its grab still draws the rows.
  EXPECT_FALSE(Form.Ui.TreeView1->viewport()->grab().toImage().isNull());
  EXPECT_GT(counter.Paints, 0);
}

}  // namespace
