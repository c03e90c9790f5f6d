// The main window's layout on a real comparison: the status bar whole at 1024 pixels with hidden
// statuses, a cut name's tooltip, the first sort order of a fresh settings file, a stored column
// width restored as stored, and the Compare Trees menu's radio mark.

#include "WindowFixture.h"
#include "compare/ResultListTexts.h"
#include "foundation/Registry.h"
#include "foundation/SettingsFolder.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/StatusBarLayout.h"
#include "support/QStringPrint.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <memory>

namespace {

// The base modification time, in seconds since 1970. T0 + 100 makes one side of a pair newer by
// 100 seconds.
constexpr std::int64_t T0 = 1600000000;

class ViewLayoutTest : public TWindowTest {
 protected:
  // Folder creates each directory and returns it with a trailing slash; chopped(1) drops that
  // slash, so the paths below and TypedRoot hold none at the end. The files must exist before
  // StartAndCompare scans them.
  ViewLayoutTest() : L(Folder(QStringLiteral("L")).chopped(1)), R(Folder(QStringLiteral("R")).chopped(1)) {
    WriteFile(L + "/same.txt", "same", T0);
    WriteFile(R + "/same.txt", "same", T0);
    WriteFile(L + "/left-only.txt", "l", T0);
    WriteFile(R + "/right-only.txt", "r", T0);
    // Both texts are three bytes long, so size alone cannot tell the sides apart; the 100 seconds
    // make the left one newer.
    WriteFile(L + "/newer-left.txt", "new", T0 + 100);
    WriteFile(R + "/newer-left.txt", "old", T0);
    WriteFile(L + "/newer-right.txt", "old", T0);
    WriteFile(R + "/newer-right.txt", "new", T0 + 100);
  }
  // A window started on this test's settings file, with both trees compared.
  void StartAndCompare() {
    // The window is built here and not in the constructor, so a test can first add files or write
    // the settings file that the window reads.
    Form = std::make_unique<TInteractiveForm>(QStringList{}, true);
    ShowStarted(*Form);
    Form->Side(true).TypedRoot = L;
    Form->Side(false).TypedRoot = R;
    Form->ScanStart.UpdateNodeNames();
    Form->Ui.ButtonStartScan->click();
    EXPECT_TRUE(ServeEventsUntil([&] { return Form->gBusyState == bsIdle; })) << "the window stays busy";
    // The tests read rows and counts only once Timer1 has stopped as well; an idle busy state
    // alone is not enough.
    EXPECT_TRUE(ServeEventsUntil([&] { return !Form->Ui.Timer1->isActive(); }));
    QApplication::processEvents();
  }
  // The tooltip the list shows over the cell of Row in the name column.
  QString NameTooltip(int Row) {
    // The help event goes straight to the viewport, so neither a real pointer nor the hover delay
    // is involved. An empty result means that no tooltip is up.
    TKesSortListView* list = Form->Ui.ListView1;
    const QModelIndex index = list->model()->index(Row, VisualListColumn(lcName, false));
    const QPoint at = list->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }

  // Form is declared last and so destroyed first, while the settings folder set by the base class
  // is still in place.
  const QString L, R;
  std::unique_ptr<TInteractiveForm> Form;
};

TEST_F(ViewLayoutTest, TheStatusBarShowsEveryHiddenCountWholeAt1024Pixels) {
  StartAndCompare();
  // Identical files shown, all four one-sided and newer statuses hidden by their show-filter buttons.
  ASSERT_FALSE(Form->ShowFlags.gbShowNormal);
  // Each click flips one filter. Identical files start hidden, as asserted above, so their click
  // shows them, while the other four clicks hide their statuses.
  for (QToolButton* button : {Form->Ui.TBShowNormal, Form->Ui.TBShowLeftOnly, Form->Ui.TBShowLeftNewer,
                              Form->Ui.TBShowRightNewer, Form->Ui.TBShowRightOnly}) {
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    button->click();
  }
  EXPECT_TRUE(ServeEventsUntil([&] { return !Form->Ui.Timer1->isActive(); }));
  Form->resize(1024, Form->height());
  QApplication::processEvents();
  // A minimum width above 1024 would keep the window wider, and the checks below would then say
  // nothing about 1024 pixels.
  ASSERT_EQ(Form->width(), 1024);
  const QList<QLabel*>& panels = Form->Ui.StatusBarPanels;
  // One file stands behind each count: left-only.txt and newer-left.txt here, right-only.txt and
  // newer-right.txt in the right panel.
  EXPECT_EQ(panels[1]->text(), QStringLiteral("Left Only (Hidden): 1, Left Newer (Hidden): 1"));
  EXPECT_EQ(panels[3]->text(), QStringLiteral("Right Only (Hidden): 1, Right Newer (Hidden) 1"));
  for (QLabel* panel : panels) {
    // contentsRect leaves out the label's frame and margins, so this compares the text with the
    // room it is really drawn in.
    EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()))
        << panel->text().toStdString();
    EXPECT_TRUE(Form->Ui.StatusBar1->rect().contains(panel->geometry())) << panel->text().toStdString();
  }
}

// The design widths add up to 875. At that width a second text needing 300 takes 100 from the
// first panel, 325 to 225, and the others keep theirs. At 800 the needed widths 100 + 300 + 100 +
// 300 fit exactly. At 350 the first panel drops to 0, the second gets its 300, the third the
// remaining 50 and the last nothing.
TEST(StatusBarPanelWidths, KeepTheDesignWhereTextsFitAndTheCountsWholeWhereTheyDoNot) {
  const std::vector<int> design{325, 200, 150, 200};
  struct TCase {
    const char* Name;
    std::vector<int> Needed;
    int Width;
    std::vector<int> Widths;
  };
  const TCase cases[] = {
      {"room for all: the design's proportions", {100, 100, 100, 100}, 875, {325, 200, 150, 200}},
      {"a long count takes the first panel's spare", {100, 300, 100, 100}, 875, {225, 300, 150, 200}},
      {"too narrow: the counts whole, the first panel gives way", {300, 300, 100, 300}, 800, {100, 300, 100, 300}},
      {"far too narrow: the last counts cut", {300, 300, 100, 300}, 350, {0, 300, 50, 0}},
  };
  for (const TCase& c : cases) {
    const std::vector<int> widths = StatusBarPanelWidths(design, c.Needed, c.Width);
    EXPECT_EQ(widths, c.Widths) << c.Name;
  }
}

TEST_F(ViewLayoutTest, ACutNameShowsItsWholeTextAsTooltip) {
  const QString longName = QStringLiteral("a-name-far-too-long-for-its-column-in-the-file-list-of-the-window.txt");
  WriteFile(L + u'/' + longName, "l", T0);
  StartAndCompare();
  QHeaderView* header = Form->Ui.ListView1->horizontalHeader();
  const int row = int(ListedNames(*Form).indexOf(longName));
  // The wide column is tried first, while no tooltip is up; a tip from the narrow case could still
  // be visible and spoil the empty result.
  header->resizeSection(VisualListColumn(lcName, false), 2000);
  EXPECT_EQ(NameTooltip(row), QString()) << "a whole name needs none";
  header->resizeSection(VisualListColumn(lcName, false), 60);
  EXPECT_EQ(NameTooltip(row), longName);
}

TEST_F(ViewLayoutTest, AFreshSettingsFileSortsByNameDescendingWithNoArrangeItemChecked) {
  StartAndCompare();
  EXPECT_EQ(Form->ViewSettings.gSortColumn, -1);
  // same.txt is missing because identical files are hidden at first. The other four run backwards
  // through the alphabet although gSortColumn is -1, meaning that no column was chosen.
  EXPECT_EQ(ListedNames(*Form), QStringList({"right-only.txt", "newer-right.txt", "newer-left.txt", "left-only.txt"}));
  for (const char* name : {"byStatus1", "byAttributeLeft1", "bySizeleft1", "byModifiedLeft1", "byName1",
                           "byModifiedRight1", "bySizeRight1", "byAttributeRight1"})
    EXPECT_FALSE(Form->findChild<QAction*>(QLatin1String(name))->isChecked()) << name;
}

TEST_F(ViewLayoutTest, AStoredColumnWidthComesBackAsStored) {
  {
    // The block ends before the window is built, so the value is already in the file when the
    // settings are loaded.
    TRegistry reg(GetSettingsDir() + QStringLiteral("Forvik.ini"));
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\ListViewColumns"), true);
    reg.WriteString(QStringLiteral("Column00"), QStringLiteral("31"));
    reg.UpdateFile();
  }
  StartAndCompare();
  QHeaderView* header = Form->Ui.ListView1->horizontalHeader();
  // Both the header on screen and the setting behind it must hold 31; a minimum section size or a
  // rescaling would show up as a difference here.
  EXPECT_EQ(header->sectionSize(0), 31);
  EXPECT_EQ(Form->ViewSettings.gColumnWidths[0], 31);
}

TEST_F(ViewLayoutTest, TheCompareTreesModeItemShowsItsRadioMark) {
  StartAndCompare();
  QAction* mode = Form->findChild<QAction*>(QStringLiteral("CompareTreesDefault1"));
  QAction* more = Form->findChild<QAction*>(QStringLiteral("CompareTreesMoreOptions1"));
  ASSERT_TRUE(mode && more);
  EXPECT_TRUE(mode->isCheckable());
  EXPECT_TRUE(mode->isChecked());
  // Qt draws a radio mark instead of a check mark only for a checkable action in an exclusive
  // group, so both conditions are tested.
  ASSERT_NE(mode->actionGroup(), nullptr);
  EXPECT_TRUE(mode->actionGroup()->isExclusive());
  // The mark is drawn in the check column left of the mode's text, where the plain item beneath
  // has nothing.
  QMenu* menu = Form->Ui.CompareTrees1->SubMenu();
  // popup lays the menu out and returns at once, where exec would block the test. The item
  // positions and the image need that layout.
  menu->popup(Form->mapToGlobal(QPoint(0, 0)));
  QApplication::processEvents();
  const QImage image = menu->grab().toImage();
  // Counts the dark pixels, grey below 160 on a scale of 0 to 255, in the first 18 columns of an
  // item. This presumes a light menu background.
  const auto inked = [&](QAction* Action) {
    const QRect item = menu->actionGeometry(Action).adjusted(2, 2, -2, -2);  // the menu's frame aside
    int count = 0;
    for (int y = item.top(); y <= item.bottom(); ++y)
      for (int x = item.left(); x < item.left() + 18; ++x) count += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    return count;
  };
  EXPECT_GT(inked(mode), 0);
  // The zero for the plain item shows that the strip catches neither text nor frame, so the ink
  // counted for the mode item is its mark.
  EXPECT_EQ(inked(more), 0);
  menu->hide();
}

}  // namespace
