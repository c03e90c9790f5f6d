// The result view on a real comparison: the owner-data list, header sorting, the selection kept
// across a rebuild, Ctrl+D routed by focus, the tree's busy veto and the about box.

#include "WindowFixture.h"
#include "compare/ResultListTexts.h"
#include "foundation/TreeNodes.h"
#include "mainwindow/AboutBox.h"
#include "mainwindow/DesignScale.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/ResultTreeModel.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QToolButton>
#include <QTreeView>
#include <functional>

namespace {

// Runs the main window on a small real comparison and checks that the Qt views and the engine's
// own list and tree agree in both directions. The tests play the user with mouse and key events
// sent straight to the views, and the program with commands run through RunCommand, then compare
// Form.Result and Form.View with the view's model. Busy times are imitated by setting
// Form.gBusyState by hand, with no scan running, so a test has to set it back to bsIdle before
// user input is expected to work again.
void SendMouse(QWidget* Widget, QEvent::Type Type, const QPoint& At, Qt::MouseButton Button) {
  const QPointF global = Widget->mapToGlobal(QPointF(At));
  // buttons() of a mouse event gives the state after it, so a release no longer counts its own
  // button as held.
  const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Button);
  QMouseEvent event(Type, QPointF(At), global, Button, held, {});
  // sendEvent delivers before it returns, which allows the event to live on the stack.
  QApplication::sendEvent(Widget, &event);
}

// Press and release at one point, then a round of events for whatever the click has queued.
void Click(QWidget* Widget, const QPoint& At, Qt::MouseButton Button = Qt::LeftButton) {
  SendMouse(Widget, QEvent::MouseButtonPress, At, Button);
  SendMouse(Widget, QEvent::MouseButtonRelease, At, Button);
  QApplication::processEvents();
}

// Follows Qt's order for a double click: a full click first, then MouseButtonDblClick in place of
// the second press, and its release. The widget therefore also reacts to the single click.
void DoubleClick(QWidget* Widget, const QPoint& At) {
  Click(Widget, At);
  SendMouse(Widget, QEvent::MouseButtonDblClick, At, Qt::LeftButton);
  SendMouse(Widget, QEvent::MouseButtonRelease, At, Qt::LeftButton);
  QApplication::processEvents();
}

// A style whose tree nodes toggle when the button comes up on their arrows (as some platform
// styles do), not when it goes down.
class TToggleOnReleaseStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                QStyleHintReturn* Return) const override {
    // Only this hint differs; all others go to the base style.
    if (Hint == SH_ListViewExpand_SelectMouseType) return QEvent::MouseButtonRelease;
    return QProxyStyle::styleHint(Hint, Option, Widget, Return);
  }
};

// The sort arrow drawn on a header section: 1 pointing up, -1 down, 0 none. The arrow is the
// dark shape in the section's right part; an upward one is narrow at its top row.
int ArrowDirection(QHeaderView* Header, int Section) {
  const QImage image = Header->grab().toImage();
  const int right = Header->sectionViewportPosition(Section) + Header->sectionSize(Section);
  std::vector<int> widths;
  for (int y = 0; y < image.height(); ++y) {
    int dark = 0;
    // Searches the 24 pixels before the section's right edge without its last column, where the
    // divider may be drawn, and counts a pixel as dark when its grey is below 128.
    for (int x = std::max(0, right - 24); x < right - 1; ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    if (dark > 0) widths.push_back(dark);
  }
  // Only rows with dark pixels were noted, so front and back are the arrow's top and bottom:
  // widths 1, 3, 5 give 1, and 5, 3, 1 give -1. A single row or equal ends count as no arrow.
  if (widths.size() < 2 || widths.front() == widths.back()) return 0;
  return widths.front() < widths.back() ? 1 : -1;
}

class ResultViewTest : public TWindowTest {
 protected:
  // Gives the top folder three files, one on each side alone and one equal on both, so every row
  // has another status, and scans them before the test begins.
  ResultViewTest() {
    ShowStarted(Form);
    const QString left = Folder(QStringLiteral("L"));
    const QString right = Folder(QStringLiteral("R"));
    WriteFile(left + QStringLiteral("b-same.txt"), "same", 1600000000);
    WriteFile(right + QStringLiteral("b-same.txt"), "same", 1600000000);
    WriteFile(left + QStringLiteral("c-left.txt"), "left only, longer", 1600000000);
    WriteFile(right + QStringLiteral("a-right.txt"), "r", 1500000000);
    // The nested folder gives "sub" a child, without which it could not be expanded. With x.txt on
    // the left alone, "sub" is also a difference for the walk to the next change to stop at.
    Folder(QStringLiteral("L/sub/deep"));
    Folder(QStringLiteral("R/sub/deep"));
    WriteFile(left + QStringLiteral("sub/x.txt"), "x", 1600000000);
    Form.Side(true).TypedRoot = left.chopped(1);
    Form.Side(false).TypedRoot = right.chopped(1);
    Form.ScanStart.UpdateNodeNames();
    // b-same.txt is equal on both sides and must be listed to make the three rows the tests count.
    Form.ShowFlags.gbShowNormal = true;
    Form.RunCommand([this] { Form.ScanStart.CompareTreesDefault1Click(); });
    EXPECT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; })) << "the window stays busy";
    QApplication::processEvents();
  }

  QStringList Names() const {
    QStringList names = ListedNames(Form);
    return names;
  }

  TInteractiveForm Form{{}, true};
};

TEST_F(ResultViewTest, TheListShowsTheEngineRowsWithoutCopyingAndSortsByHeaderClicks) {
  ASSERT_NE(Form.Result.TreeView1.Selected, nullptr);
  const QAbstractItemModel* model = Form.Ui.ListView1->model();
  EXPECT_EQ(std::size_t(model->rowCount()), Form.Result.ListViewItems.size());
  EXPECT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->columnCount(), 6);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Status"));
  EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Name"));
  // A cell's text is the engine's, made when asked.
  EXPECT_EQ(model->index(0, 3).data().toString(), Form.View.ListItemText(0, lcName));
  EXPECT_FALSE(model->index(0, 0).data(Qt::DecorationRole).isNull());

  QHeaderView* header = Form.Ui.ListView1->horizontalHeader();
  // A few pixels into the section, since a press on its border would take hold of the divider and
  // not sort.
  const int nameX = header->sectionViewportPosition(3) + 5;
  Click(header->viewport(), QPoint(nameX, header->height() / 2));
  EXPECT_EQ(Form.ViewSettings.gSortColumn, int(lcName));
  EXPECT_EQ(Names(), QStringList({"a-right.txt", "b-same.txt", "c-left.txt"}));
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 3);
  EXPECT_EQ(ArrowDirection(header, 3), 1) << "ascending points up";
  // The second click on the same column turns the order round.
  Click(header->viewport(), QPoint(nameX, header->height() / 2));
  EXPECT_EQ(Names(), QStringList({"c-left.txt", "b-same.txt", "a-right.txt"}));
  EXPECT_EQ(ArrowDirection(header, 3), -1) << "descending points down";

  // A double click on the status column's divider sizes it by the widest text (9) plus 15, both
  // grown with the font, and the widths are remembered.
  Q_EMIT header->sectionHandleDoubleClicked(0);
  // Both parts are scaled singly, as rounding their sum could give another pixel; at scale 1 the
  // width is 9 + 15 = 24.
  const int statusWidth = ScaledPixels(9, Form.View.DesignPixelScale) + ScaledPixels(15, Form.View.DesignPixelScale);
  EXPECT_EQ(header->sectionSize(0), statusWidth);
  EXPECT_EQ(Form.ViewSettings.gColumnWidths[0], statusWidth);

  // "File attributes" adds the two attribute columns.
  Form.Ui.OptionsFileattributes1->Action()->trigger();
  ASSERT_TRUE(Form.ViewSettings.OptionsFileattributes1.Checked);
  // Two more than the six from before. The first of them stands at index 1, so the columns after
  // Status move to the right.
  EXPECT_EQ(model->columnCount(), 8);
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Attrib Left"));
  EXPECT_EQ(std::size_t(model->rowCount()), Form.Result.ListViewItems.size());
}

TEST_F(ResultViewTest, TheNameColumnTakesTheFreeWidthWhileItsNamesAreCut) {
  QHeaderView* header = Form.Ui.ListView1->horizontalHeader();
  const int name = 3;
  // The width at which every name is whole, by the same calculation a double click on the divider
  // uses.
  const int needed = Form.View.ListViewDividerDblClick(name, 0);
  struct TCase {
    const char* Name;
    int NameWidth;  // set by the user before the list grows
    int Grown;      // how much wider the list then becomes
  };
  const TCase cases[] = {{"names cut, room for all", 10, 2000}, {"names cut, little room", 10, 40}, {"names whole", 3000, 50}};
  for (const TCase& c : cases) {
    // Starts each case from a narrow list, so that the second resize is a real growth.
    Form.Ui.ListView1->resize(200, Form.Ui.ListView1->height());
    header->resizeSection(name, c.NameWidth);
    // Read back instead of taken from the case, because the header may bound the width it is
    // given.
    const int before = header->sectionSize(name);
    const int length = header->length();
    Form.Ui.ListView1->resize(length + c.Grown, Form.Ui.ListView1->height());
    // Measured after the resize, because the frame and a scroll bar can leave the viewport
    // narrower than the list.
    const int free = Form.Ui.ListView1->viewport()->width() - length;
    // The column takes free width only while it is cut, and no more than it needs. With 90 needed
    // and 10 set, 36 free pixels give 46 and 2000 give 90; a column of 3000 stays as it is.
    const int expected = before >= needed || free <= 0 ? before : std::min(needed, before + free);
    EXPECT_EQ(header->sectionSize(name), expected) << c.Name;
  }
}

TEST_F(ResultViewTest, TheSelectionIsMirroredAndKeptAcrossARebuild) {
  TKesSortListView* list = Form.Ui.ListView1;
  Form.RunCommand([this] { Form.View.ListView1ColumnClick(3); });  // by name: a, b, c
  // Selects in the view alone; the two checks below show that the engine's list followed.
  list->selectionModel()->select(list->model()->index(2, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(Form.View.ListView1.SelCount(), 1);
  EXPECT_TRUE(Form.View.ListView1.Selected(2));
  // The engine's selection by status shows in the view.
  Form.RunCommand([this] { Form.View.SelectIdentical1Click(); });
  // Now the other way round: the command selects in the engine, and the view has to show as many
  // rows.
  EXPECT_EQ(list->selectionModel()->selectedRows().size(), Form.View.ListView1.SelCount());
  Form.Ui.OptionsFileattributes1->Action()->trigger();  // the list is rebuilt keeping its view
  QStringList selected;
  for (const QModelIndex& index : list->selectionModel()->selectedRows())
    selected << Names().value(index.row());
  // selectedRows promises no order, so the names are sorted before they are compared. Both are
  // expected, because the command added b-same.txt to the selected c-left.txt.
  selected.sort();
  EXPECT_EQ(selected, QStringList({"b-same.txt", "c-left.txt"}));
  EXPECT_EQ(Form.View.ListView1.SelCount(), 2);
}

TEST_F(ResultViewTest, CtrlASelectsEveryRowOfTheList) {
  TKesSortListView* list = Form.Ui.ListView1;
  list->setFocus();
  PressKey(list, Qt::Key_A, Qt::ControlModifier);
  // Counted in the engine and in the view, since a selection made by the view's key has to reach
  // both.
  EXPECT_EQ(Form.View.ListView1.SelCount(), 3);
  EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
}

TEST_F(ResultViewTest, CtrlDActsOnTheControlThatHasTheFocus) {
  int listDeletes = 0;
  int treeDeletes = 0;
  auto* delete1 = Form.findChild<TMenuItem*>(QStringLiteral("Delete1"));
  auto* deleteDir = Form.findChild<TMenuItem*>(QStringLiteral("TreeViewDeleteDirLeft"));
  ASSERT_TRUE(delete1 && deleteDir);
  // The handlers are replaced by counters, so nothing is deleted and the test sees only which item
  // the key reached.
  delete1->OnClick = [&](TMenuItem*) { ++listDeletes; };
  deleteDir->OnClick = [&](TMenuItem*) { ++treeDeletes; };
  // Enabled by hand, because a disabled item does not answer its shortcut.
  delete1->SetEnabled(true);
  deleteDir->SetEnabled(true);
  Form.Ui.ListView1->setFocus();
  PressKey(Form.Ui.ListView1, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(std::pair(listDeletes, treeDeletes), std::pair(1, 0));
  Form.Ui.TreeView1->setFocus();
  PressKey(Form.Ui.TreeView1, Qt::Key_D, Qt::ControlModifier);
  // The counts add up: the list's staying at 1 shows that the second key press went to the tree
  // alone.
  EXPECT_EQ(std::pair(listDeletes, treeDeletes), std::pair(1, 1));
}

TEST_F(ResultViewTest, TheTreeRefusesTheUsersSelectionWhileBusyButTakesTheProgramsOwn) {
  TTreeNode* root = Form.Result.TreeView1.Items.GetFirstNode();
  ASSERT_TRUE(root && root->getFirstChild());
  TTreeNode* sub = root->getFirstChild();
  auto* model = static_cast<TResultTreeModel*>(Form.Ui.TreeView1->model());
  // Without its parent open, "sub" would have no rectangle in the view to click on.
  Form.Ui.TreeView1->expand(model->IndexOf(root));
  QApplication::processEvents();
  const QPoint at = Form.Ui.TreeView1->visualRect(model->IndexOf(sub)).center();
  Form.gBusyState = bsScanning;
  Click(Form.Ui.TreeView1->viewport(), at);
  // Neither the engine's selection nor the view's current row may move; a veto on one side alone
  // would leave them apart.
  EXPECT_EQ(Form.Result.TreeView1.Selected, root);
  EXPECT_EQ(TResultTreeModel::NodeOf(Form.Ui.TreeView1->currentIndex()), root);
  // The program's own change (F8's walk) goes through while busy.
  Form.RunCommand([this] { Form.View.ViewNextChange1Click(); });
  EXPECT_EQ(Form.Result.TreeView1.Selected, sub);
  EXPECT_EQ(TResultTreeModel::NodeOf(Form.Ui.TreeView1->currentIndex()), sub);
  Form.gBusyState = bsIdle;
  Click(Form.Ui.TreeView1->viewport(), Form.Ui.TreeView1->visualRect(model->IndexOf(root)).center());
  EXPECT_EQ(Form.Result.TreeView1.Selected, root);
  // The click on the top node, allowed again, has also filled the list with its three files.
  EXPECT_EQ(Form.Result.ListViewItems.size(), 3u);
}

// Every way the user expands or collapses a node is refused while a scan or a file operation
// runs and works when idle; the program's own expansion goes through while busy.
TEST_F(ResultViewTest, TheTreeExpandsAndCollapsesForTheUserOnlyWhenIdle) {
  QTreeView* tree = Form.Ui.TreeView1;
  auto* model = static_cast<TResultTreeModel*>(tree->model());
  TTreeNode* root = Form.Result.TreeView1.Items.GetFirstNode();
  // "sub" needs a child of its own, or there would be no arrow to click and nothing to expand.
  ASSERT_TRUE(root && root->getFirstChild() && root->getFirstChild()->getFirstChild());
  TTreeNode* sub = root->getFirstChild();
  const QModelIndex rootIndex = model->IndexOf(root);
  const QModelIndex subIndex = model->IndexOf(sub);
  EXPECT_TRUE(tree->isExpanded(rootIndex)) << "the scan's own expansion";

  // F8 while busy selects the node beneath the collapsed root, which opens to show it.
  tree->collapse(rootIndex);
  Form.gBusyState = bsFileOperation;
  Form.RunCommand([this] { Form.View.ViewNextChange1Click(); });
  Form.gBusyState = bsIdle;
  ASSERT_EQ(Form.Result.TreeView1.Selected, sub);
  EXPECT_TRUE(tree->isExpanded(rootIndex));
  // The engine's node keeps its own flag, which has to follow the view.
  EXPECT_TRUE(root->Expanded);
  // Only the parent was opened to show "sub"; "sub" itself is still closed, as the first way below
  // expects.
  ASSERT_FALSE(tree->isExpanded(subIndex));

  tree->setFocus();
  const QRect text = tree->visualRect(subIndex);
  // The item's rectangle begins right of its arrow, which lies in the indentation before it: a
  // left edge of 40 with an indentation of 20 puts the click at x = 30. The point holds for all
  // the ways, because toggling "sub" moves only the rows beneath it.
  const QPoint arrow(text.left() - tree->indentation() / 2, text.center().y());
  struct TWay {
    const char* Name;
    // The state "sub" is put in before the action; when idle, the action has to reverse it.
    bool FromExpanded;
    std::function<void()> Act;
  };
  const TWay ways[] = {
      {"a click on the arrow", false, [&] { Click(tree->viewport(), arrow); }},
      {"a click on the arrow", true, [&] { Click(tree->viewport(), arrow); }},
      {"a click on the arrow of a style that toggles on release", false,
       [&] {
         TToggleOnReleaseStyle style;
         tree->setStyle(&style);
         Click(tree->viewport(), arrow);
         // setStyle does not take ownership, so the local style has to be taken off the tree
         // before it is destroyed; null returns to the application's style.
         tree->setStyle(nullptr);
       }},
      {"a right click on the arrow", false, [&] { Click(tree->viewport(), arrow, Qt::RightButton); }},
      {"a double click on the name", false, [&] { DoubleClick(tree->viewport(), text.center()); }},
      {"a double click on the name", true, [&] { DoubleClick(tree->viewport(), text.center()); }},
      {"Right", false, [&] { PressKey(tree, Qt::Key_Right); }},
      {"Left", true, [&] { PressKey(tree, Qt::Key_Left); }},
      {"+", false, [&] { PressKey(tree, Qt::Key_Plus); }},
      {"-", true, [&] { PressKey(tree, Qt::Key_Minus); }},
      {"*", false, [&] { PressKey(tree, Qt::Key_Asterisk); }},
  };
  for (const TWay& way : ways) {
    // Set while idle, as the round before ended with bsIdle.
    tree->setExpanded(subIndex, way.FromExpanded);
    for (const TBusyState busy : {bsScanning, bsFileOperation}) {
      Form.gBusyState = busy;
      way.Act();
      // The same action is tried in both busy states and then idle, so a refusal cannot come from
      // an action that never works.
      EXPECT_EQ(tree->isExpanded(subIndex), way.FromExpanded) << way.Name << " while busy " << int(busy);
      EXPECT_EQ(sub->Expanded, way.FromExpanded) << way.Name << " while busy " << int(busy);
    }
    Form.gBusyState = bsIdle;
    way.Act();
    EXPECT_EQ(tree->isExpanded(subIndex), !way.FromExpanded) << way.Name << " when idle";
    EXPECT_EQ(sub->Expanded, !way.FromExpanded) << way.Name << " when idle";
    EXPECT_EQ(Form.Result.TreeView1.Selected, sub) << way.Name;
  }
}

TEST_F(ResultViewTest, TheExpandAllButtonWaitsForIdle) {
  QTreeView* tree = Form.Ui.TreeView1;
  auto* model = static_cast<TResultTreeModel*>(tree->model());
  TTreeNode* root = Form.Result.TreeView1.Items.GetFirstNode();
  ASSERT_TRUE(root && root->getFirstChild());
  const QModelIndex rootIndex = model->IndexOf(root);
  const QModelIndex subIndex = model->IndexOf(root->getFirstChild());
  QToolButton* button = Form.Ui.tbFullCollapse;
  ASSERT_TRUE(button->isEnabled());
  // Only setting the state does not emit clicked. The checks below make sure that the test starts
  // with the top node alone open.
  button->setChecked(false);
  ASSERT_TRUE(tree->isExpanded(rootIndex));
  ASSERT_FALSE(tree->isExpanded(subIndex));
  // Each click, in turn: down, then up again, where the root alone stays open.
  const struct {
    TBusyState Busy;
    // The button starts up. The first click is refused and leaves it so, the second presses it
    // down and opens everything, the third is refused and leaves it down, and the fourth lets it
    // up and closes "sub".
    bool Down;  // the button after the click, and the whole tree expanded
  } clicks[] = {{bsScanning, false}, {bsIdle, true}, {bsFileOperation, true}, {bsIdle, false}};
  for (const auto& click : clicks) {
    Form.gBusyState = click.Busy;
    // A checkable button changes its state before it emits clicked, so a refusal also has to put
    // the button back.
    button->click();
    EXPECT_EQ(button->isChecked(), click.Down) << int(click.Busy);
    EXPECT_EQ(tree->isExpanded(subIndex), click.Down) << int(click.Busy);
  }
  Form.gBusyState = bsIdle;
  EXPECT_TRUE(tree->isExpanded(rootIndex));
}

TEST_F(ResultViewTest, TheAboutBoxShowsNameVersionAndItsIconsOnce) {
  TAboutBox box(&Form);
  EXPECT_EQ(box.ProductName->text(), QStringLiteral("Forvik"));
  EXPECT_TRUE(box.lblVersion->text().startsWith(QStringLiteral("Version ")));
  EXPECT_TRUE(box.lblVersion->text().contains(QStringLiteral(" (x64) ")));
  // The design's 294 x 436, as wide as the font needs.
  EXPECT_EQ(box.width(), ScaledPixels(294, DesignScale(box.font())));
  EXPECT_GE(box.height(), 436);
  box.FillIconPanel();
  // Filled a second time on purpose: the panel must still hold eight labels and not sixteen.
  box.FillIconPanel();
  EXPECT_EQ(box.FlowPanel->findChildren<QLabel*>().size(), 8);
  // The address is what stands between the parentheses; a credit without them gives an empty
  // string.
  EXPECT_EQ(TAboutBox::CreditAddress(QStringLiteral("libzip (https://libzip.org/)")),
            QStringLiteral("https://libzip.org/"));
  EXPECT_EQ(TAboutBox::CreditAddress(QStringLiteral("alone")), QString());
  // A bounce moves three pictures to the next scheme, six bounces bring them back.
  const QImage before = box.Image1->pixmap().toImage();
  for (int i = 0; i < 6; ++i) {
    box.RecolorImage(box.Image1);
    // Without this check a picture that never changes would pass the comparison at the end.
    if (i == 0) {
      EXPECT_NE(box.Image1->pixmap().toImage(), before);
    }
    // The test moves the scheme on by itself, so that each call starts from the colours the last
    // one left; modulo 6 closes the circle after six steps.
    box.FColorScheme = (box.FColorScheme + 1) % 6;
  }
  // Brought to the first image's format, because recolouring may have changed it and images of
  // different formats do not compare equal.
  EXPECT_EQ(box.Image1->pixmap().toImage().convertToFormat(before.format()), before);
}

}  // namespace
