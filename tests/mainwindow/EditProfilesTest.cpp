// The profile editor and the profile commands through their controls: the menu, the rows and
// their sorting, rename and delete with their refusals, "Clear All", Cancel, the actions on a
// listed profile and the double click.

#include "ScriptedDialogs.h"
#include "WindowFixture.h"

#include "foundation/IniFile.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Registry.h"
#include "mainwindow/EditProfilesForm.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/SelDirs.h"
#include "settings/SettingsKeys.h"
#include "support/QStringPrint.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>

namespace {

class EditProfilesTest : public TWindowTest {
 protected:
  // Both folders are kept without the closing slash, the form in which the tests expect locations
  // to be stored and shown.
  EditProfilesTest() : L(NoSlash(Folder("left"))), R(NoSlash(Folder("right"))) {}
  // Cuts the last character whatever it is, so Path has to end with a slash, as the paths from
  // Folder do.
  static QString NoSlash(const QString& Path) { return Path.left(Path.size() - 1); }
  // Call it before the form that should know the profile is created. Name may hold a backslash to
  // reach a key below the profile, as "Work\ListViewColumns" does. A second call for the same name
  // adds to the values already there.
  void StoreProfile(const QString& Name, const QList<std::pair<QString, QString>>& Values) {
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(ProfileKeyOf(Name), true);
    for (const auto& [name, value] : Values) reg.WriteString(name, value);
    reg.UpdateFile();
  }
  // Gives the names of the profiles themselves, without the keys below them:
  // "Work\ListViewColumns" adds no entry. A missing profiles key gives an empty list.
  QStringList StoredProfiles() {
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    QStringList names;
    if (reg.OpenKey(ProfilesKey, false)) reg.GetKeyNames(names);
    return names;
  }
  // The raw file, so that a comparison also notices a rewrite that leaves the values equal but not
  // their order or form.
  QByteArray SettingsBytes() {
    QFile file(SettingsFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Opens "Edit &Profiles" and runs Step in the editor.
  void OpenEditor(TForvikForm& Form, const std::function<void(TEditProfilesForm&)>& Step) {
    // Step is captured by reference, which holds because the editor opens and closes inside the
    // trigger call below. Step therefore has to bring the editor to its end, by a button or by the
    // double click.
    dialogs.Expect([&](QDialog* Dialog) { Step(*static_cast<TEditProfilesForm*>(Dialog)); });
    ASSERT_TRUE(Form.Ui.FileProfilesEditProfiles1->Action()->isEnabled());
    Form.Ui.FileProfilesEditProfiles1->Action()->trigger();
  }
  // Reads the rows from top to bottom as they stand, so the result shows the sorting as well as
  // the texts.
  static QStringList Column(const TEditProfilesForm& E, int Column) {
    QStringList texts;
    for (int i = 0; i < E.FListView->topLevelItemCount(); ++i) texts << E.FListView->topLevelItem(i)->text(Column);
    return texts;
  }
  // Makes the row current without a click. The editor's buttons work on the current row, so this
  // comes before each of them except "Clear All". The check for one match also catches a profile
  // listed twice.
  static void Select(TEditProfilesForm& E, const QString& Name) {
    const auto items = E.FListView->findItems(Name, Qt::MatchExactly, 0);
    ASSERT_EQ(items.size(), 1);
    E.FListView->setCurrentItem(items.front());
  }
  static void ClickHeader(TEditProfilesForm& E, int Section) {
    QHeaderView* header = E.FListView->header();
    // The middle of the section, because a press near its edge would start resizing the column
    // instead of sorting by it.
    const QPointF point(header->sectionViewportPosition(Section) + header->sectionSize(Section) / 2, header->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, point, header->viewport()->mapToGlobal(point), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(header->viewport(), &event);
    }
  }

  // A member, so that a step running in the editor can register the dialog which one of the
  // editor's buttons opens next.
  TScriptedDialogs dialogs;
  const QString L;
  const QString R;
};

TEST_F(EditProfilesTest, WithoutProfilesTheEditorCannotBeOpened) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  EXPECT_FALSE(form.Ui.FileProfilesEditProfiles1->Action()->isEnabled());
}

TEST_F(EditProfilesTest, TheMenuAndTheEditorListTheProfilesSortedByAClickedColumn) {
  // Stored out of order and in mixed case. "c" has no scan mode, and the editor shows it as "By
  // Existence only".
  StoreProfile("b", {{"NameLeft", "/z"}, {"ScanMode", "Size"}});
  StoreProfile("A", {{"NameLeft", "/y"}, {"ScanMode", "TimeStamp"}});
  StoreProfile("c", {{"NameLeft", "/x"}});
  TInteractiveForm form({}, true);
  ShowStarted(form);
  QStringList menu;
  for (int i = 0; i < form.Ui.Profiles1->Count(); ++i) menu << form.Ui.Profiles1->Items(i)->Caption();
  // The profiles stand first in the menu, closed by a separator whose caption is "-". The entries
  // after it are left out of the comparison.
  EXPECT_EQ(menu.mid(0, 4), (QStringList{"A", "b", "c", "-"}));
  OpenEditor(form, [&](TEditProfilesForm& E) {
    EXPECT_EQ(Column(E, 0), (QStringList{"A", "b", "c"}));
    EXPECT_EQ(Column(E, 3), (QStringList{"By Time Stamp only", "By Size only", "By Existence only"}));
    // No row is current yet, so there is nothing to delete; the button is enabled once "b" is
    // selected.
    EXPECT_FALSE(E.ButtonDelete->isEnabled());
    // The first click sorts by the shown text, ascending: Existence, Size, Time Stamp, which puts
    // the profiles in the order c, b, A.
    ClickHeader(E, 3);
    EXPECT_EQ(Column(E, 3), (QStringList{"By Existence only", "By Size only", "By Time Stamp only"}));
    EXPECT_EQ(E.FListView->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeader(E, 3);
    // Descending by scan mode gives A, b, c, the same order as by name at the start. That is why
    // the sort indicator's section and direction are checked as well.
    EXPECT_EQ(Column(E, 0), (QStringList{"A", "b", "c"}));
    EXPECT_EQ(E.FListView->header()->sortIndicatorSection(), 3);
    EXPECT_EQ(E.FListView->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    Select(E, "b");
    EXPECT_TRUE(E.ButtonDelete->isEnabled());
    E.BitBtnCancel->click();
  });
}

TEST_F(EditProfilesTest, BothDirectoryColumnsShowTheirLocationsWhole) {
  const QString left = QStringLiteral("/srv/backup/projects-2024");
  const QString right = QStringLiteral("/media/anna/usb/projects");
  StoreProfile("Work", {{"NameLeft", left}, {"NameRight", right}, {"ScanMode", "TimeStamp,Size"}});
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenEditor(form, [&](TEditProfilesForm& E) {
    QHeaderView* header = E.FListView->header();
    // Held as the base class because sizeHintForColumn is public there but protected in the tree
    // view.
    const QAbstractItemView* view = E.FListView;
    for (const int column : {0, 1, 2, 3}) {
      SCOPED_TRACE(column);
      // The two checks pull against each other: a column has to be wide enough for its text, yet
      // its right edge has to stay in the list. A column at 300 that is 120 wide needs a viewport
      // of at least 420.
      EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column)) << "the column cuts its text";
      EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column), E.FListView->viewport()->width())
          << "the column reaches out of the list";
    }
    EXPECT_EQ(Column(E, 1), QStringList{left});
    E.BitBtnCancel->click();
  });
}

TEST_F(EditProfilesTest, RenameAsksAgainForBadOrTakenNamesAndACaseOnlyRenameKeepsEveryValue) {
  StoreProfile("Work", {{"NameLeft", "/w"}, {"ScanMode", "Size"}});
  // A key below the profile, to see that the rename takes it along with the profile's own values.
  StoreProfile("Work\\ListViewColumns", {{"Column00", "33"}});
  StoreProfile("Other", {{"NameLeft", "/o"}});
  TPromptedForm form({}, true);
  ShowStarted(form);
  TScriptedBoxes boxes;
  // One box for four answers: the name with a backslash and the blank one are asked again without
  // a message, while "other" meets "Other" regardless of case.
  boxes.Expect("other already present. Be more creative!");
  // The last answer differs from the old name in case alone. It must not count as taken, although
  // a comparison without case finds the profile itself.
  form.Answers = {"a\\b", "   ", "other", "WORK"};
  OpenEditor(form, [&](TEditProfilesForm& E) {
    Select(E, "Work");
    E.ButtonRename->click();
    EXPECT_EQ(Column(E, 0), (QStringList{"Other", "WORK"}));
    E.BitBtnOk->click();
  });
  EXPECT_EQ(form.Prompts.size(), 4);
  // One entry for the renamed profile: the old spelling has not stayed behind next to the new one.
  EXPECT_EQ(StoredProfiles(), (QStringList{"Other", "WORK"}));
  TRegistry reg(SettingsFileName());
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(ProfileKeyOf("WORK"), false));
  EXPECT_EQ(reg.ReadString("ScanMode"), "Size");
  ASSERT_TRUE(reg.OpenKey(ProfileKeyOf("WORK") + "\\ListViewColumns", false));
  EXPECT_EQ(reg.ReadString("Column00"), "33");
}

TEST_F(EditProfilesTest, ADeletedProfileInForceStaysDeletedAfterCancelAndTheNextStartIsGlobal) {
  StoreProfile("Work", {{"NameLeft", L}, {"NameRight", R}});
  {
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey("\\SOFTWARE\\Zendrel\\Forvik", true);
    // This value names the profile that is in force after the next start, which the assertion on
    // GlobalProfileName confirms before the test goes on.
    reg.WriteString("Profile", "Work");
    reg.UpdateFile();
  }
  {
    TInteractiveForm form({}, true);
    ShowStarted(form);
    ASSERT_EQ(form.Settings.GlobalProfileName, "Work");
    OpenEditor(form, [&](TEditProfilesForm& E) {
      Select(E, "Work");
      // Delete works at once, so the Cancel below doesn't bring the profile back. "Clear All"
      // differs: Cancel undoes it.
      E.ButtonDelete->click();
      EXPECT_EQ(E.FListView->topLevelItemCount(), 0);
      EXPECT_FALSE(E.ButtonClear->isEnabled());
      E.BitBtnCancel->click();
    });
    EXPECT_TRUE(form.Settings.GlobalProfileName.isEmpty());
    // Runs the writing at exit while no profile is in force. The check after it shows that this
    // doesn't store the deleted profile again.
    form.FormDestroy();
  }
  EXPECT_TRUE(StoredProfiles().isEmpty());
  // A second form, created when the first is gone, so that what it knows comes from the settings
  // file.
  TInteractiveForm next({}, true);
  ShowStarted(next);
  EXPECT_TRUE(next.Settings.GlobalProfileName.isEmpty());
}

TEST_F(EditProfilesTest, ClearAllThenCancelKeepsEveryProfile) {
  StoreProfile("A", {{"NameLeft", "/a"}});
  StoreProfile("B", {{"NameLeft", "/b"}});
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenEditor(form, [&](TEditProfilesForm& E) {
    // Empties the list in the editor, but the stored profiles stay until the editor is left with
    // OK.
    E.ButtonClear->click();
    EXPECT_EQ(E.FListView->topLevelItemCount(), 0);
    E.BitBtnCancel->click();
  });
  EXPECT_EQ(StoredProfiles(), (QStringList{"A", "B"}));
}

TEST_F(EditProfilesTest, DirectoriesOfAListedProfileLeaveTheProfileInForceAlone) {
  const QString other = NoSlash(Folder("other"));
  StoreProfile("Active", {{"NameLeft", L}, {"NameRight", R}});
  // The same two folders as in "Active" but swapped, so that a mix-up of the two profiles shows in
  // the first combo box.
  StoreProfile("Listed", {{"NameLeft", R}, {"NameRight", L}});
  {
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey("\\SOFTWARE\\Zendrel\\Forvik", true);
    reg.WriteString("Profile", "Active");
    reg.UpdateFile();
  }
  TInteractiveForm form({}, true);
  ShowStarted(form);
  ASSERT_EQ(form.Settings.GlobalProfileName, "Active");
  OpenEditor(form, [&](TEditProfilesForm& E) {
    Select(E, "Listed");
    // Registered inside the editor's step, because the directories dialog opens on top of the
    // editor, during the click on ButtonDirectories.
    dialogs.Expect([&](QDialog* Dialog) {
      auto& d = *static_cast<TSelDirs*>(Dialog);
      EXPECT_EQ(d.ComboText(0), R);
      Retype(d.Side[0].ComboBox, other);
      // Return in the edit comes before OK, as it does when a person types a location and confirms
      // it.
      SendKey(d.Side[0].ComboBox->lineEdit(), Qt::Key_Return);
      d.OKBitBtn->click();  // no "Start Scan ?" for a listed profile
    });
    E.ButtonDirectories->click();
    EXPECT_EQ(E.FListView->currentItem()->text(1), other);
    E.BitBtnOk->click();
  });
  // The profile in force is checked in three places: its name, the root held by the main window
  // and the location stored in the settings.
  EXPECT_EQ(form.Settings.GlobalProfileName, "Active");
  EXPECT_EQ(form.Side(true).Root, L);
  TRegistry reg(SettingsFileName());
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(ProfileKeyOf("Active"), false));
  EXPECT_EQ(reg.ReadString("NameLeft"), L);
}

// Directories of a listed profile store its two locations only: the scan mode chosen for it just
// before, its other values and the main window's result all stay.
TEST_F(EditProfilesTest, DirectoriesStoreOnlyTheLocationsOfTheListedProfile) {
  const QString other = NoSlash(Folder("other"));
  WriteFile(L + "/a.txt", "left", 1600000000);
  StoreProfile("Listed", {{"NameLeft", L}, {"NameRight", R}, {"ScanMode", "TimeStampSize(MultiThreaded)"},
                          {"Editor", "my-editor"}});
  // Started with both folders, so that the main window has a result of its own that a stray scan
  // or reset would change.
  TInteractiveForm form({L, R}, true);
  ShowStarted(form);
  ASSERT_EQ(ListedNames(form), QStringList{"a.txt"});
  const int treeRows = form.Result.TreeView1.Items.Count();
  // The order of the rounds matters, as the second one starts from the scan mode that the first
  // has stored.
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "left location changed" : "OK without a change");
    OpenEditor(form, [&](TEditProfilesForm& E) {
      Select(E, "Listed");
      dialogs.Expect([&](QDialog* Dialog) {
        // A click flips the check box, so the attribute is switched on in the first round and off
        // again in the second.
        Child<QAbstractButton>(Dialog, "CheckBoxAttribute")->click();
        Child<QPushButton>(Dialog, "BitBtn1")->click();
      });
      E.ButtonChangeScanMode->click();
      // Taken between the two dialogs: the new scan mode is not yet stored at this point, and the
      // directories dialog has to leave it alone.
      const QString shown = E.FListView->currentItem()->text(3);
      dialogs.Expect([&](QDialog* Dialog) {
        auto& d = *static_cast<TSelDirs*>(Dialog);
        // The window is made active first, since the keys below have to reach the widget that has
        // the focus.
        ShowActive(&d);
        if (changed) {
          d.Side[0].ComboBox->setFocus(Qt::MouseFocusReason);
          QGuiApplication::clipboard()->setText(other);
          // Select all, paste, then Tab: the old location is replaced as a whole, and the edit is
          // left before OK is clicked.
          PressKey(&d, Qt::Key_A, Qt::ControlModifier);
          PressKey(&d, Qt::Key_V, Qt::ControlModifier);
          PressKey(&d, Qt::Key_Tab);
        }
        d.OKBitBtn->click();
      });
      E.ButtonDirectories->click();
      EXPECT_EQ(E.FListView->currentItem()->text(1), changed ? other : L);
      EXPECT_EQ(E.FListView->currentItem()->text(3), shown);
      E.BitBtnOk->click();
    });
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(ProfileKeyOf("Listed"), false));
    EXPECT_EQ(reg.ReadString("NameLeft"), changed ? other : L);
    EXPECT_EQ(reg.ReadString("NameRight"), R);
    // From TimeStampSize the first round, without a changed location, gives
    // TimeStampAttributeSize. The second takes the attribute out again and ends at TimeStampSize.
    // "(MultiThreaded)" survives both.
    EXPECT_EQ(reg.ReadString("ScanMode"), changed ? "TimeStampSize(MultiThreaded)" : "TimeStampAttributeSize(MultiThreaded)");
    EXPECT_EQ(reg.ReadString("Editor"), "my-editor");
    // The main window still shows the old root, even in the round that gave the listed profile
    // another one.
    EXPECT_EQ(form.Side(true).Root, L);
    EXPECT_EQ(form.Result.TreeView1.Items.Count(), treeRows);
    EXPECT_EQ(ListedNames(form), QStringList{"a.txt"});
  }
}

TEST_F(EditProfilesTest, ScanModeOfAListedProfileIsAskedInItsOwnDialog) {
  StoreProfile("Listed", {{"NameLeft", L}, {"NameRight", R}, {"ScanMode", "TimeStampSize"}});
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenEditor(form, [&](TEditProfilesForm& E) {
    Select(E, "Listed");
    dialogs.Expect([&](QDialog* Dialog) {
      EXPECT_EQ(Dialog->windowTitle(), "Specify the Scan Mode");
      EXPECT_GE(Dialog->height(), 177);
      // The profile starts with time stamp and size. The click takes the time stamp out, which
      // leaves "By Size only".
      Child<QAbstractButton>(Dialog, "CheckBoxTimeStamp")->click();
      Child<QPushButton>(Dialog, "BitBtn1")->click();
    });
    E.ButtonChangeScanMode->click();
    EXPECT_EQ(E.FListView->currentItem()->text(3), "By Size only");
    E.BitBtnCancel->click();
  });
}

// The scan mode of a listed profile is the one value it stores: the profile's view, switches and
// column widths stay as they were, and the main window keeps its own mode, splitter and result.
TEST_F(EditProfilesTest, ScanModeStoresOnlyTheListedProfilesScanMode) {
  WriteFile(L + "/a.txt", "left", 1600000000);
  StoreProfile("Listed", {{"NameLeft", L}, {"NameRight", R}, {"ScanMode", "TimeStampSize"}, {"SplitterPos", "123"},
                          {"Editor", "my-editor"}});
  StoreProfile("Listed\\ListViewColumns", {{"Column00", "33"}});
  {
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(ProfileKeyOf("Listed"), true);
    // Switches are stored both as false and as true, so that overwriting them with one fixed value
    // would show in the comparison.
    for (const char* name : {"ShowNormal", "ShowLeftOnly", "CheckBoxCopyToOtherDir"}) reg.WriteBool(name, false);
    for (const char* name : {"HideOldFiles", "CheckBoxBackup", "DisplayFileAttributes"}) reg.WriteBool(name, true);
    reg.UpdateFile();
  }
  // The lines of a profile's sections, its "ScanMode" apart.
  const auto storedLines = [](const QString& Key) {
    QStringList lines;
    // The section's name is the root key's name followed by the key's path. The file is read
    // afresh on each call, so the same lambda serves for before and after.
    for (const TIniLine& line : TMemIniFile(SettingsFileName()).SectionLines("HKEY_CURRENT_USER" + Key))
      if (!line.Name.contains("ScanMode")) lines << line.Name + u'=' + line.Value;
    return lines;
  };
  const QString key = ProfileKeyOf("Listed");
  // Both snapshots are taken before the form exists, so a change made by its start would be
  // noticed too.
  const QStringList profileBefore = storedLines(key);
  const QStringList columnsBefore = storedLines(key + "\\ListViewColumns");
  TInteractiveForm form({L, R}, true);
  ShowStarted(form);
  ASSERT_EQ(ListedNames(form), QStringList{"a.txt"});
  // The main window's state is noted after its start and before the editor opens; the checks at
  // the end compare with these values.
  const int treeRows = form.Result.TreeView1.Items.Count();
  const QList<int> splitter = form.Ui.Splitter1->sizes();
  const QString modeShown = form.Ui.CompareTreesDefault1->Action()->text();
  const auto compareMode = form.Options.gCompareMode;
  OpenEditor(form, [&](TEditProfilesForm& E) {
    Select(E, "Listed");
    dialogs.Expect([&](QDialog* Dialog) {
      Child<QAbstractButton>(Dialog, "CheckBoxAttribute")->click();
      Child<QPushButton>(Dialog, "BitBtn1")->click();
    });
    E.ButtonChangeScanMode->click();
    EXPECT_EQ(E.FListView->currentItem()->text(3), "By Time Stamp, Attribute and Size");
    E.BitBtnOk->click();
  });
  TRegistry reg(SettingsFileName());
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(key, false));
  EXPECT_EQ(reg.ReadString("ScanMode"), "TimeStampAttributeSize");
  // Lines are compared in the order of the file as "name=value", so an added, lost or moved value
  // fails as surely as a changed one.
  EXPECT_EQ(storedLines(key), profileBefore);
  EXPECT_EQ(storedLines(key + "\\ListViewColumns"), columnsBefore);
  EXPECT_TRUE(form.Settings.GlobalProfileName.isEmpty());
  EXPECT_EQ(form.Options.gCompareMode, compareMode);
  EXPECT_EQ(form.Ui.CompareTreesDefault1->Action()->text(), modeShown);
  EXPECT_EQ(form.Ui.Splitter1->sizes(), splitter);
  EXPECT_EQ(form.Result.TreeView1.Items.Count(), treeRows);
  EXPECT_EQ(ListedNames(form), QStringList{"a.txt"});
}

TEST_F(EditProfilesTest, ADoubleClickSelectsTheProfileAndCompares) {
  WriteFile(L + "/a.txt", "x", 1600000000);
  StoreProfile("Work", {{"NameLeft", L}, {"NameRight", R}});
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenEditor(form, [&](TEditProfilesForm& E) {
    Select(E, "Work");
    QTreeWidgetItem* item = E.FListView->currentItem();
    // The signal is emitted directly instead of sending mouse events. No button follows, as the
    // double click itself closes the editor and starts the comparison.
    Q_EMIT E.FListView->itemDoubleClicked(item, 0);
  });
  EXPECT_EQ(form.Settings.GlobalProfileName, "Work");
  // The form was started without folders, so this row comes from the comparison of the profile's
  // two locations, where "a.txt" is on the left alone.
  EXPECT_EQ(form.Result.TreeView1.Items.Count(), 1);
}

TEST_F(EditProfilesTest, SaveAsNewProfileAsksAgainForABackslashAndNoToOverwriteKeepsTheFile) {
  StoreProfile("Work", {{"NameLeft", "/w"}});
  TPromptedForm form({}, true);
  ShowStarted(form);
  // The backslash is refused and the name asked for again. "work" then finds "Work" regardless of
  // case, which brings up the question about overwriting.
  form.Answers = {"a\\b", "work"};
  TScriptedBoxes boxes;
  boxes.Expect("Overwrite existing profile?", IDNO);
  // Read after the start of the form, so that the comparison covers the command alone.
  const QByteArray before = SettingsBytes();
  form.Ui.FileProfilesSaveCurrentSettingsasnewProfile1->Action()->trigger();
  // No ends the command: there is no third prompt for another name.
  EXPECT_EQ(form.Prompts.size(), 2);
  EXPECT_EQ(SettingsBytes(), before);
  EXPECT_TRUE(form.Settings.GlobalProfileName.isEmpty());
}

}  // namespace
