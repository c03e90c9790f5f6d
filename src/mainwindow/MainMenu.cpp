// The menus of the main window: the main menu, the file list's and the tree's pop-up menus and
// the tray menu, with every item's caption, shortcut and initial state. An item without a handler
// stays disabled (MenuItem.h).

#include "mainwindow/ForvikForm.h"
#include "mainwindow/KesSortListView.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/ResultTreeModel.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSet>
#include <QTreeView>
#include <map>

namespace {

// One row of a pop-up menu table. Name finds both the engine state and the handler and becomes the
// object name, so it must match those keys letter for letter. A Caption of "-" makes a separator.
// ShortCut is dereferenced without a null test, so "none" has to be the empty string. Enabled and
// Visible are initial values for rows without an engine state; for the others they are ignored.
struct TItemRow {
  const char* Name;
  const char* Caption;
  const char* ShortCut;  // QKeySequence text; empty for none
  bool Enabled = true;
  bool Visible = true;
  int Picture = -1;  // index into ImageList2
};

}  // namespace

// Decides by name whether a click runs through RunFileCommand or RunCommand. The set is built
// once, on the first call, and the match is exact: "CopytoLeft1" is found, "CopyToLeft1" is not.
// Nothing reports a mismatch, so an item renamed in its menu but not here silently moves to
// RunCommand. The select commands, the Explore items and Properties1 are not in the set and go
// that way too.
bool TForvikForm::IsFileCommand(const QString& ControlName) {
  static const QSet<QString> names = {
      // The file list's menu and toolbars.
      QStringLiteral("CopyToOtherDirectory1"), QStringLiteral("CopyMoreRecent1"), QStringLiteral("CopyLessRecent1"),
      QStringLiteral("Rename1"), QStringLiteral("Prefix1"), QStringLiteral("Delete1"), QStringLiteral("DeleteLeft1"),
      QStringLiteral("DeleteRight1"), QStringLiteral("DeleteBoth1"), QStringLiteral("CopytoLeft1"),
      QStringLiteral("CopytoRight1"), QStringLiteral("CopyToToday1"), QStringLiteral("Edit1"),
      QStringLiteral("EditLeftFile1"), QStringLiteral("EditRightFile1"), QStringLiteral("Windiff1"),
      QStringLiteral("Open1"), QStringLiteral("OpenLeftFile1"), QStringLiteral("OpenRightFile1"),
      QStringLiteral("AddToRevkeep1"), QStringLiteral("MovefromLefttoRight1"), QStringLiteral("MovefromRighttoLeft1"),
      QStringLiteral("TBCopyNewerLeftToRight"), QStringLiteral("TBCopyLeftToRight"), QStringLiteral("TBDeleteLeft"),
      QStringLiteral("TBDeleteRight"), QStringLiteral("TBCopyRightToLeft"), QStringLiteral("TBCopyNewerRightToLeft"),
      // The tree's menu and buttons.
      QStringLiteral("TreeViewWindiff"), QStringLiteral("TreeViewNewDirLeft"), QStringLiteral("TreeViewNewDirRight"),
      QStringLiteral("TreeViewRenamedir"), QStringLiteral("TreeViewCopyDir"), QStringLiteral("TreeViewDeleteDirLeft"),
      QStringLiteral("TreeViewDeleteDirRight"), QStringLiteral("TreeViewAdvancedSynchronizeLeftToRight1"),
      QStringLiteral("TreeViewAdvancedSynchronizeRighttoLeft1"), QStringLiteral("TreeViewAdvancedTwowaysynchronization1"),
      QStringLiteral("tbFullSyncToRight"), QStringLiteral("tbFullSyncToLeft")};
  return names.contains(ControlName);
}

// The form owns the new item wherever it sits in the menus. A null Parent puts it on the menu bar;
// otherwise it goes to the end of Parent's submenu, so the order of the calls is the order on
// screen. With a null EngineState the item keeps a state of its own; otherwise it reads and writes
// the caller's object, which has to outlive it.
TMenuItem* TForvikForm::NewItem(TMenuItem* Parent, const QString& Name, const QString& Caption,
                                std::function<void()> Handler, TMenuItemState* EngineState) {
  auto* item = new TMenuItem(this, Name, Caption, EngineState);
  // An empty Handler must leave OnClick empty: a wrapper around it would make the item count as
  // clickable, and the click would then call an empty std::function, which throws. OnClick is set
  // before Add because Add refreshes the item, and the refresh tests OnClick to decide whether it
  // is enabled.
  if (Handler && IsFileCommand(Name)) item->OnClick = [this, Handler](TMenuItem*) { RunFileCommand(Handler); };
  else if (Handler) item->OnClick = [this, Handler](TMenuItem*) { RunCommand(Handler); };
  if (Parent) Parent->Add(item);
  else menuBar()->addAction(item->Action());
  return item;
}

// ShowMenuItems has to come last. A menu head is refreshed while it has neither handler nor
// submenu and is therefore disabled; adding children later refreshes only the children. The list,
// the tree and the pictures in ImageList2 must exist before this call, since the pop-up menus
// attach to them.
void TForvikForm::CreateMenus() {
  CreateMainMenu();
  CreatePopupMenus();
  CreateTrayMenu();
  ShowMenuItems();
}

void TForvikForm::CreateMainMenu() {
  // Keeps the bar inside the window on desktops that would otherwise move it to a global menu bar.
  menuBar()->setNativeMenuBar(false);
  menuBar()->setObjectName(QStringLiteral("MainMenu1"));
  // A separator is an ordinary item without a handler; the caption "-" is what turns it into a
  // line.
  auto sep = [this](TMenuItem* Parent, const char* Name) { NewItem(Parent, QLatin1String(Name), QStringLiteral("-")); };

  Ui.File1 = NewItem(nullptr, QStringLiteral("File1"), QStringLiteral("&File"));
  Ui.FileSelectDirectories1 = NewItem(Ui.File1, QStringLiteral("FileSelectDirectories1"), QStringLiteral("&Select Directories"),
                                      [this] { FileSelectDirectories1Click(); });
  NewItem(Ui.File1, QStringLiteral("FileSelectDirectoryforSnapshot1"), QStringLiteral("Select &Directory for Snapshot"),
          [this] { Snapshots.FileSelectDirectoryforSnapshot1Click(); });
  sep(Ui.File1, "N3");
  NewItem(Ui.File1, QStringLiteral("FilePreferences1"), QStringLiteral("&Preferences"),
          [this] { Settings.FilePreferences1Click(); });
  sep(Ui.File1, "N2");
  NewItem(Ui.File1, QStringLiteral("FilePrint1"), QStringLiteral("&Print..."), [this] { FilePrint1Click(); });
  NewItem(Ui.File1, QStringLiteral("FilePrintSetup1"), QStringLiteral("P&rint Setup..."), [this] { FilePrintSetup1Click(); });
  sep(Ui.File1, "N1");
  Ui.FileExit1 = NewItem(Ui.File1, QStringLiteral("FileExit1"), QStringLiteral("E&xit"), [this] { FileExit1Click(); });

  // The menu head itself shows a state from Commands. Disabling that state disables the items
  // below it as well, because an item counts as enabled only while its parents are. It has no
  // handler and can be enabled only because it has a submenu.
  Ui.CompareTrees1 = NewItem(nullptr, QStringLiteral("CompareTrees1"), QStringLiteral("&Compare Trees"), {},
                             &Commands[TCommand::CompareTrees1]);
  Ui.CompareTreesDefault1 = NewItem(
      Ui.CompareTrees1, QStringLiteral("CompareTreesDefault1"), QStringLiteral("Default"),
      [this] { ScanStart.CompareTreesDefault1Click(); }, &ViewSettings.CompareTreesDefault1);
  Ui.CompareTreesDefault1->SetRadioItem(new QActionGroup(this));
  sep(Ui.CompareTrees1, "N10");
  Ui.CompareTreesMoreOptions1 = NewItem(
      Ui.CompareTrees1, QStringLiteral("CompareTreesMoreOptions1"), QStringLiteral("More &Options"),
      [this] { ScanStart.CompareTreesMoreOptions1Click(); }, &Commands[TCommand::CompareTreesMoreOptions1]);

  Ui.Profiles1 = NewItem(nullptr, QStringLiteral("Profiles1"), QStringLiteral("Prof&iles"));
  sep(Ui.Profiles1, "N12");
  Ui.FileProfilesSaveCurrentSettingsasnewProfile1 = NewItem(
      Ui.Profiles1, QStringLiteral("FileProfilesSaveCurrentSettingsasnewProfile1"),
      QStringLiteral("Save Current Settings as new &Profile"),
      [this] { Settings.FileProfilesSaveCurrentSettingsasnewProfile1Click(); },
      &Settings.FileProfilesSaveCurrentSettingsasnewProfile1);
  Ui.FileProfilesEditProfiles1 = NewItem(
      Ui.Profiles1, QStringLiteral("FileProfilesEditProfiles1"), QStringLiteral("Edit &Profiles"),
      [this] { Settings.FileProfilesEditProfiles1Click(); }, &Settings.FileProfilesEditProfiles1);

  Ui.View1 = NewItem(nullptr, QStringLiteral("View1"), QStringLiteral("&View"));
  TMenuItem* arrange = NewItem(Ui.View1, QStringLiteral("ArrangeIcons1"), QStringLiteral("Arrange F&iles"));
  auto* arrangeGroup = new QActionGroup(this);
  // The position in this table is both the argument of byStatus1Click and the index into
  // View.ArrangeIcons1, so rows can't be reordered here alone. "by &Name" is the fifth row: its
  // index is 4, a click calls byStatus1Click(4), and its mark comes from ArrangeIcons1[4].
  const std::pair<const char*, const char*> arrangeItems[] = {
      {"byStatus1", "by &Status"},           {"byAttributeLeft1", "by &Attribute Left"},
      {"bySizeleft1", "by S&ize left"},      {"byModifiedLeft1", "by &Modified Left"},
      {"byName1", "by &Name"},               {"byModifiedRight1", "by M&odified Right"},
      {"bySizeRight1", "by Si&ze Right"},    {"byAttributeRight1", "by A&ttribute Right"}};
  int arrangeIndex = 0;
  for (auto [name, caption] : arrangeItems) {
    // A constant of its own for each pass, captured by value. The click comes long after this
    // method has returned, when a reference to arrangeIndex would point to a dead local.
    const int index = arrangeIndex++;
    TMenuItem* item = NewItem(
        arrange, QLatin1String(name), QString::fromLatin1(caption), [this, index] { View.byStatus1Click(index); },
        &View.ArrangeIcons1[std::size_t(index)]);
    item->SetRadioItem(arrangeGroup);
  }
  sep(Ui.View1, "N9");
  Ui.ViewNextChange1 = NewItem(
      Ui.View1, QStringLiteral("ViewNextChange1"), QStringLiteral("&Next Change"),
      [this] { View.ViewNextChange1Click(); }, &Commands[TCommand::ViewNextChange1]);
  // This writes through to the shared state in Commands, so the command itself starts disabled,
  // not just its menu item.
  Ui.ViewNextChange1->SetEnabled(false);
  Ui.ViewRefresh1 = NewItem(Ui.View1, QStringLiteral("ViewRefresh1"), QStringLiteral("&Refresh"),
                            [this] { Changes.ViewRefresh1Click(); });
  // Both keys are attached to the form with a window-wide context, so they work whichever control
  // of the window has the focus. The keys of the pop-up menus need the focus in the list or the
  // tree.
  for (auto [item, key] : {std::pair{Ui.ViewNextChange1, Qt::Key_F8}, std::pair{Ui.ViewRefresh1, Qt::Key_F5}}) {
    item->SetShortCut(QKeySequence(key));
    item->SetShortcutContext(this, Qt::WindowShortcut);
  }

  Ui.Options1 = NewItem(nullptr, QStringLiteral("Options1"), QStringLiteral("&Options"));
  Ui.OptionsMonitoringThread1 = NewItem(
      Ui.Options1, QStringLiteral("OptionsMonitoringThread1"), QStringLiteral("&Monitoring Thread"),
      [this] { Changes.OptionsMonitoringThread1Click(); }, &ViewSettings.OptionsMonitoringThread1);
  Ui.OptionsFileattributes1 = NewItem(
      Ui.Options1, QStringLiteral("OptionsFileattributes1"), QStringLiteral("&File attributes"),
      [this] {
        // The handler has to flip the state itself. Qt has already toggled the action, but the
        // refresh after the click copies Checked back from this state, so without this line the
        // tick would revert. The flag changes before the rebuild so that the rebuild can read the
        // new value.
        ViewSettings.OptionsFileattributes1.Checked = !ViewSettings.OptionsFileattributes1.Checked;
        RebuildFileList(true);
      },
      &ViewSettings.OptionsFileattributes1);
  Ui.OptionsMinimizetotray1 = NewItem(
      Ui.Options1, QStringLiteral("OptionsMinimizetotray1"), QStringLiteral("M&inimize to tray"),
      [this] { OptionsMinimizetotray1Click(); }, &ViewSettings.OptionsMinimizetotray1);
  sep(Ui.Options1, "N11");
  Ui.OptionsWritelogfile1 = NewItem(
      Ui.Options1, QStringLiteral("OptionsWritelogfile1"), QStringLiteral("&Write log file"),
      [this] { OptionsWritelogfile1Click(); }, &ViewSettings.OptionsWritelogfile1);
  Ui.OptionsOpenlogfile1 = NewItem(Ui.Options1, QStringLiteral("OptionsOpenlogfile1"), QStringLiteral("&Open log file"),
                                   [this] { OptionsOpenlogfile1Click(); });
  NewItem(Ui.Options1, QStringLiteral("OptionsViewsettingsfile1"), QStringLiteral("View settings file"),
          [this] { View.OptionsViewsettingsfile1Click(); });
  // A refresh passes Checked to the action only once the action is checkable, so ticks already set
  // in ViewSettings first appear here.
  for (TMenuItem* item : {Ui.OptionsMonitoringThread1, Ui.OptionsFileattributes1, Ui.OptionsMinimizetotray1,
                          Ui.OptionsWritelogfile1})
    item->SetCheckable();

  Ui.Help1 = NewItem(nullptr, QStringLiteral("Help1"), QStringLiteral("&Help"));
  NewItem(Ui.Help1, QStringLiteral("HelpTopics1"), QStringLiteral("&Help Topics"), [this] { View.HelpTopics1Click(); });
  sep(Ui.Help1, "N6");
  NewItem(Ui.Help1, QStringLiteral("HelpAbout1"), QStringLiteral("&About..."), [this] { HelpAbout1Click(); });
}

void TForvikForm::CreatePopupMenus() {
  // Items whose states the engine sets show the engine's state; the select commands act.
  std::map<QString, TMenuItemState*> states;
  // Keyed by item name; if both menus hold the same name, the second loop's state wins. The items
  // keep these pointers, so the states must stay in place as long as the menus do.
  for (auto [name, state] : SelectionCommands.PopupMenu1.NamedItems()) states[name] = state;
  for (auto [name, state] : SelectionCommands.PopupMenu2.NamedItems()) states[name] = state;
  // Click handlers by item name. Related commands share a method and tell it by an argument which
  // one was clicked: CopyMoreRecent1, CopyLessRecent1, CopytoLeft1 and CopytoRight1 all call
  // CopyMoreRecent1Click. A key that matches no row is never connected, and nothing reports it.
  std::map<QString, std::function<void()>> handlers = {
      {QStringLiteral("SelectAll1"), [this] { View.SelectAll1Click(); }},
      {QStringLiteral("SelectLeftOnly1"), [this] { View.SelectLeftOnly1Click(); }},
      {QStringLiteral("SelectLeftNewer1"), [this] { View.SelectLeftNewer1Click(); }},
      {QStringLiteral("SelectIdentical1"), [this] { View.SelectIdentical1Click(); }},
      {QStringLiteral("SelectRightNewer1"), [this] { View.SelectRightNewer1Click(); }},
      {QStringLiteral("SelectRightOnly1"), [this] { View.SelectRightOnly1Click(); }},
      {QStringLiteral("Properties1"), [this] { View.Properties1Click(); }},
      {QStringLiteral("TreeViewWindiff"), [this] { FileCommands.TreeView1WindiffClick(); }},
      {QStringLiteral("CopyToOtherDirectory1"),
       [this] { FileCommands.CopyToOtherDirectory1Click(TFileCommands::TCopyCommand::CopyToOtherDirectory1); }},
      {QStringLiteral("MovefromLefttoRight1"),
       [this] { FileCommands.CopyToOtherDirectory1Click(TFileCommands::TCopyCommand::MovefromLefttoRight1); }},
      {QStringLiteral("MovefromRighttoLeft1"),
       [this] { FileCommands.CopyToOtherDirectory1Click(TFileCommands::TCopyCommand::MovefromRighttoLeft1); }},
      {QStringLiteral("CopyToToday1"),
       [this] { FileCommands.CopyToOtherDirectory1Click(TFileCommands::TCopyCommand::CopyToToday1); }},
      {QStringLiteral("CopyMoreRecent1"),
       [this] { FileCommands.CopyMoreRecent1Click(TFileCommands::TCopyCommand::CopyMoreRecent1); }},
      {QStringLiteral("CopyLessRecent1"),
       [this] { FileCommands.CopyMoreRecent1Click(TFileCommands::TCopyCommand::CopyLessRecent1); }},
      {QStringLiteral("CopytoLeft1"),
       [this] { FileCommands.CopyMoreRecent1Click(TFileCommands::TCopyCommand::CopytoLeft1); }},
      {QStringLiteral("CopytoRight1"),
       [this] { FileCommands.CopyMoreRecent1Click(TFileCommands::TCopyCommand::CopytoRight1); }},
      {QStringLiteral("Delete1"), [this] { FileCommands.Delete1Click(TFileCommands::TDeleteCommand::Delete1); }},
      {QStringLiteral("DeleteLeft1"),
       [this] { FileCommands.Delete1Click(TFileCommands::TDeleteCommand::DeleteLeft1); }},
      {QStringLiteral("DeleteRight1"),
       [this] { FileCommands.Delete1Click(TFileCommands::TDeleteCommand::DeleteRight1); }},
      {QStringLiteral("DeleteBoth1"),
       [this] { FileCommands.Delete1Click(TFileCommands::TDeleteCommand::DeleteBoth1); }},
      {QStringLiteral("TreeViewCopyDir"), [this] { FileCommands.TreeViewCopyDirClick(); }},
      {QStringLiteral("TreeViewDeleteDirLeft"), [this] { FileCommands.TreeViewDeleteDirClick(true); }},
      {QStringLiteral("TreeViewDeleteDirRight"), [this] { FileCommands.TreeViewDeleteDirClick(false); }},
      {QStringLiteral("TreeViewAdvancedSynchronizeLeftToRight1"),
       [this] { FileCommands.TreeViewAdvancedSynchronizeLeftToRight1Click(LeftSide); }},
      {QStringLiteral("TreeViewAdvancedSynchronizeRighttoLeft1"),
       [this] { FileCommands.TreeViewAdvancedSynchronizeLeftToRight1Click(RightSide); }},
      {QStringLiteral("TreeViewAdvancedTwowaysynchronization1"),
       [this] { FileCommands.TreeViewAdvancedTwowaysynchronization1Click(); }}};
  // The map has to be complete before build runs, because build looks each handler up once and the
  // item keeps a copy. Rows such as Edit1 and Rename1 have no entry above and can be clicked only
  // if one of these two calls adds it.
  AddExternalProgramHandlers(handlers);
  AddRenameCommandHandlers(handlers);
  // Appends the rows to Root in table order, joining each with its state and handler by name; a
  // name missing from either map is no error. Control is the widget whose focus makes the rows'
  // keys work. The maps are captured by reference, so build must not be kept beyond this method.
  auto build = [this, &states, &handlers](TMenuItem* Root, QWidget* Control, std::initializer_list<TItemRow> Rows) {
    for (const TItemRow& row : Rows) {
      const QString name = QLatin1String(row.Name);
      const auto state = states.find(name);
      const auto handler = handlers.find(name);
      TMenuItem* item = NewItem(Root, name, QString::fromLatin1(row.Caption),
                                handler == handlers.end() ? std::function<void()>() : handler->second,
                                state == states.end() ? nullptr : state->second);
      // Limiting a key to Control lets the two menus reuse it: Ctrl+L is CopyLessRecent1 while the
      // list has the focus and TreeViewNewDirLeft while the tree has it. With a window-wide
      // context Qt would find such a key ambiguous and run neither command.
      if (*row.ShortCut) {
        item->SetShortCut(QKeySequence(QLatin1String(row.ShortCut)));
        item->SetShortcutContext(Control, Qt::WidgetWithChildrenShortcut);
      }
      // 0 is a valid picture index, so only a negative one means no icon. The picture is converted
      // here once; a later change to ImageList2 does not reach the item.
      if (row.Picture >= 0) item->SetIcon(QIcon(QPixmap::fromImage(Ui.ImageList2.value(row.Picture))));
      // SetEnabled and SetVisible write to the item's state. For a row bound to an engine state
      // they would overwrite what the engine has set, so the table's flags are skipped.
      if (state != states.end()) continue;
      item->SetEnabled(row.Enabled);
      item->SetVisible(row.Visible);
    }
  };
  // Made directly rather than by NewItem, which would put an item without a parent on the menu
  // bar. The root is never shown itself; only its submenu is opened.
  Ui.PopupMenu1 = new TMenuItem(this, QStringLiteral("PopupMenu1"), QString());
  TMenuItem* select = NewItem(Ui.PopupMenu1, QStringLiteral("Select1"), QStringLiteral("Select..."));
  build(select, Ui.ListView1,
        {{"SelectAll1", "All", ""},
         {"SelectLeftOnly1", "Left Only", ""},
         {"SelectLeftNewer1", "Left Newer", ""},
         {"SelectIdentical1", "Identical", ""},
         {"SelectRightNewer1", "Right Newer", ""},
         {"SelectRightOnly1", "Right Only", ""}});
  // The values after the key are enabled, visible and picture. DeleteLeft1 with false, false, 2
  // starts disabled and hidden with picture 2, unless an engine state overrides the flags. A
  // hidden row's key still works once the row is enabled, so a key must be unique within the table
  // even among hidden rows.
  build(Ui.PopupMenu1, Ui.ListView1,
        {{"N15", "-", ""},
         {"CopyToOtherDirectory1", "Copy to &Other Directory", "Ctrl+O", false},
         {"CopyMoreRecent1", "Copy More &Recent", "Ctrl+R", false},
         {"CopyLessRecent1", "Copy &Less Recent", "Ctrl+L", false},
         {"N5", "-", ""},
         {"Rename1", "Rena&me or Move", "F2", false},
         {"Prefix1", "Prefix", "F4", false},
         {"Delete1", "&Delete", "Ctrl+D", false},
         {"DeleteLeft1", "Delete Le&ft", "Ctrl+F", false, false, 2},
         {"DeleteRight1", "Delete Ri&ght", "Ctrl+G", false, false, 3},
         {"DeleteBoth1", "Delete &Both", "Ctrl+B", false, true, 1},
         {"CopytoLeft1", "Co&py to Left", "Ctrl+J", false, false},
         {"CopytoRight1", "Cop&y to Right", "Ctrl+K", false, false},
         {"CopyToToday1", "Copy to", "Ctrl+S", false, false},
         {"N4", "-", ""},
         {"Edit1", "&Edit", "Ctrl+E", false},
         {"EditLeftFile1", "Ed&it Left File(s)", "Ctrl+I", false, false},
         {"EditRightFile1", "Edi&t Right File(s)", "Ctrl+T", false, false},
         {"Windiff1", "Com&pare File", "Ctrl+P", false},
         {"Open1", "Open", "Ctrl+X", false},
         {"OpenLeftFile1", "Open Left", "Ctrl+U", false, false},
         {"OpenRightFile1", "Open Right", "Ctrl+V", false, false},
         {"AddToRevkeep1", "Add to Revkeep...", "Ctrl+H", false},
         {"N7", "-", ""},
         {"MovefromLefttoRight1", "&Move from Left to Right", "Ctrl+M", false, true, 5},
         {"MovefromRighttoLeft1", "Move from Right to Left (&N)", "Ctrl+N", false, true, 4},
         {"N14", "-", ""},
         {"ListViewExploreLeft1", "Explore Left", "Ctrl+Alt+X", false},
         {"ListViewExploreRight1", "Explore Right", "Ctrl+Alt+Y", false},
         {"ListViewExploreBoth1", "Explore Both", "Ctrl+Alt+B", false},
         {"N16", "-", ""},
         {"Properties1", "Properties", ""}});

  Ui.PopupMenu2 = new TMenuItem(this, QStringLiteral("PopupMenu2"), QString());
  // Rows that stop after the key are enabled and visible by default, yet still can't be clicked
  // without a handler.
  build(Ui.PopupMenu2, Ui.TreeView1,
        {{"TreeViewWindiff", "Start Com&parison Utility", "Ctrl+P"},
         {"TreeViewNewDirLeft", "New directory &Left", "Ctrl+L", true, true, 6},
         {"TreeViewNewDirRight", "New directory &Right", "Ctrl+R", true, true, 7},
         {"TreeViewRenamedir", "R&ename directory", "F2"},
         {"TreeViewCopyDir", "&Copy directory", "Ctrl+C"},
         {"TreeViewDeleteDirLeft", "&Delete directory Left", "Ctrl+D", true, true, 2},
         {"TreeViewDeleteDirRight", "Delete directory R&ight", "Ctrl+I", true, true, 3},
         {"TreeViewExploreLeft", "E&xplore Left", "Ctrl+Alt+X"},
         {"TreeViewExploreRight", "Ex&plore Right", "Ctrl+Alt+Y"},
         {"TreeViewExploreBoth", "Explore Both", "Ctrl+Alt+B"},
         {"N8", "-", ""}});
  TMenuItem* advanced = NewItem(Ui.PopupMenu2, QStringLiteral("TreeViewAdvanced1"), QStringLiteral("&Advanced"));
  build(advanced, Ui.TreeView1,
        {{"TreeViewAdvancedSynchronizeLeftToRight1", "Synchronize from Left to Right", "", true, true, 0},
         {"TreeViewAdvancedSynchronizeRighttoLeft1", "Synchronize from Right to Left", "", true, true, 9},
         {"TreeViewAdvancedTwowaysynchronization1", "Two-way synchronization", "", true, true, 8}});
  // Found by position, so these two must remain the first rows of the table above; a row inserted
  // before them would shift both pointers to the wrong items.
  Ui.TreeViewAdvancedSynchronizeLeftToRight1 = advanced->Items(0);
  Ui.TreeViewAdvancedSynchronizeRighttoLeft1 = advanced->Items(1);

  // The file list's menu opens with the command states of the current selection.
  QObject::connect(Ui.PopupMenu1->SubMenu(), &QMenu::aboutToShow, this,
                   [this] { RunCommand([this] { View.Timer1Timer(); }); });
  // The pop-up menus open on a right click unless the window is busy.
  QObject::connect(Ui.ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
    // A custom context menu position of a scroll area is relative to its viewport, so the viewport
    // maps it; mapping from the list itself would be off by the header's height. The command
    // states are refreshed by the aboutToShow handler that exec triggers.
    if (PopupMenusAutoPopup) Ui.PopupMenu1->SubMenu()->exec(Ui.ListView1->viewport()->mapToGlobal(Pos));
  });
  QObject::connect(Ui.TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
    if (!PopupMenusAutoPopup) return;
    TTreeNode* node = TResultTreeModel::NodeOf(Ui.TreeView1->indexAt(Pos));
    // The node under the pointer is handed over before exec, which blocks until the menu closes; a
    // later call could no longer affect what the menu shows.
    RunCommand([this, node] { View.TreeView1ContextPopup(node); });
    Ui.PopupMenu2->SubMenu()->exec(Ui.TreeView1->viewport()->mapToGlobal(Pos));
  });
}

// Like the other pop-up roots, this one bypasses NewItem to stay off the menu bar. Its items have
// no keys, so no widget is tied to them.
void TForvikForm::CreateTrayMenu() {
  Ui.PopupMenuTray = new TMenuItem(this, QStringLiteral("PopupMenuTray"), QString());
  Ui.Show1 = NewItem(Ui.PopupMenuTray, QStringLiteral("Show1"), QStringLiteral("Show"), [this] { Show1Click(); });
  NewItem(Ui.PopupMenuTray, QStringLiteral("N13"), QStringLiteral("-"));
  Ui.Exit1 = NewItem(Ui.PopupMenuTray, QStringLiteral("Exit1"), QStringLiteral("Exit"), [this] { Exit1Click(); });
}

void TForvikForm::ShowMenuItems() {
  // Nested items are direct children of the form too, since NewItem makes the form their owner.
  // Only those without a menu parent are refreshed here; each passes the refresh on to its
  // children, so no item is done twice.
  for (TMenuItem* item : findChildren<TMenuItem*>(QString(), Qt::FindDirectChildrenOnly))
    if (!item->Parent()) item->Refresh();
}
