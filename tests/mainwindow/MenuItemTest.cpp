// Menu items act on their shortcut only while effectively enabled (enabled, with a command, and
// every parent enabled), hidden items included; keys shared by two controls' menus act on the
// control with the focus.

#include "WindowTest.h"

#include "mainwindow/MenuItem.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QWidget>

namespace {

class MenuItemTest : public TWindowTest {
 protected:
  // The command is set before the item joins the root, and the window-wide context lets the key
  // act whichever of the two edits has the focus.
  MenuItemTest() {
    auto* layout = new QHBoxLayout(&Window);
    layout->addWidget(List);
    layout->addWidget(Tree);
    Item->OnClick = [this](TMenuItem*) { ++Clicks; };
    Root->Add(Item);
    Item->SetShortCut(QKeySequence(QStringLiteral("Ctrl+K")));
    Item->SetShortcutContext(&Window, Qt::WindowShortcut);
    ShowActive(&Window);
    List->setFocus();
  }

  // Returns the clicks this one press caused, so counts left by earlier cases do not matter.
  int PressCtrlK() {
    const int before = Clicks;
    PressKey(&Window, Qt::Key_K, Qt::ControlModifier);
    return Clicks - before;
  }

  // Must stay declared before the pointers below: their initializers take its address as parent,
  // and it deletes the two edits.
  QWidget Window;
  QLineEdit* List = new QLineEdit(&Window);
  QLineEdit* Tree = new QLineEdit(&Window);
  TMenuItem* Root = new TMenuItem(&Window, QStringLiteral("Root"), QStringLiteral("&Root"));
  TMenuItem* Item = new TMenuItem(&Window, QStringLiteral("Item"), QStringLiteral("&Item"));
  int Clicks = 0;
};

TEST_F(MenuItemTest, AShortcutActsOnlyWhileTheItemIsEffectivelyEnabled) {
  struct TCase {
    bool Enabled, ParentEnabled, Visible;
    int Acts;
  };
  // The last row repeats the first, to show that the key works again after the item was disabled
  // and hidden.
  const TCase cases[] = {{true, true, true, 1},  {false, true, true, 0}, {true, false, true, 0},
                         {true, true, false, 1}, {false, true, false, 0}, {true, false, false, 0},
                         {true, true, true, 1}};
  for (const TCase& c : cases) {
    Item->SetEnabled(c.Enabled);
    Item->SetVisible(c.Visible);
    Root->SetEnabled(c.ParentEnabled);
    EXPECT_EQ(PressCtrlK(), c.Acts) << c.Enabled << c.ParentEnabled << c.Visible;
    // A hidden item's action counts as disabled even where the key acts: {true, true, false, 1}
    // expects one click but isEnabled() false.
    EXPECT_EQ(Item->Action()->isEnabled(), c.Acts == 1 && c.Visible);
  }
}

TEST_F(MenuItemTest, AnItemIsLiveOnceItHasACommand) {
  auto* item = new TMenuItem(&Window, QStringLiteral("Later"), QStringLiteral("Later"));
  Root->Add(item);
  int clicks = 0;
  item->OnClick = [&clicks](TMenuItem*) { ++clicks; };
  // The command arrives after Add here, so the item is refreshed before its state is read.
  item->Refresh();
  EXPECT_TRUE(item->EffectivelyEnabled());
  EXPECT_TRUE(item->Action()->isEnabled());
  item->Action()->trigger();
  EXPECT_EQ(clicks, 1);
}

TEST_F(MenuItemTest, AKeyOfTwoControlsMenusActsOnTheFocusedControl) {
  int listClicks = 0;
  int treeClicks = 0;
  auto* listItem = new TMenuItem(&Window, QStringLiteral("ListItem"), QStringLiteral("Com&pare File"));
  auto* treeItem = new TMenuItem(&Window, QStringLiteral("TreeItem"), QStringLiteral("Start Com&parison Utility"));
  listItem->OnClick = [&](TMenuItem*) { ++listClicks; };
  treeItem->OnClick = [&](TMenuItem*) { ++treeClicks; };
  // Each item's key is limited to its own control; with window-wide contexts both would match
  // Ctrl+P at once.
  for (auto [item, control] : {std::pair{listItem, List}, std::pair{treeItem, Tree}}) {
    Root->Add(item);
    item->SetShortCut(QKeySequence(QStringLiteral("Ctrl+P")));
    item->SetShortcutContext(control, Qt::WidgetWithChildrenShortcut);
  }
  // The focus is still on List from the fixture, so this press is the list's one click; the two
  // after the focus moves are the tree's. Unequal counts would expose swapped targets.
  PressKey(&Window, Qt::Key_P, Qt::ControlModifier);
  Tree->setFocus();
  PressKey(&Window, Qt::Key_P, Qt::ControlModifier);
  PressKey(&Window, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(listClicks, 1);
  EXPECT_EQ(treeClicks, 2);
}

}  // namespace
