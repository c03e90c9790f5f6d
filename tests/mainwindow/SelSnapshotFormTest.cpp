// The snapshot dialog through its controls: a typed folder moving the tree and naming the
// catalogue, a history entry chosen and double-clicked, OK without a folder, and a history entry
// deleted for good.

#include "ScriptedDialogs.h"
#include "WindowFixture.h"

#include "foundation/Registry.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/SelSnapshotForm.h"
#include "mainwindow/SystemTreeView.h"
#include "settings/SettingsKeys.h"
#include "support/QStringPrint.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

// Drives the snapshot dialog inside a running main window and checks both what the controls show
// and what is left on disk and in the form's stored settings. Each test starts a window, then
// passes a step to Open, which queues it for the dialog and triggers the menu action. The step
// must end by closing the dialog. Tests that need a history write it to the settings store before
// the window is built, so that it is there when the window loads.
class SelSnapshotFormTest : public TWindowTest {
 protected:
  SelSnapshotFormTest()
      : Data("XDG_DATA_HOME", Folder("xdg").toUtf8()), Projects(NoSlash(Folder("srv/Data/Projects"))) {
    WriteFile(Projects + "/a.txt", "abc", 1600000000);
  }
  // Drops the last character whatever it is, so it relies on Folder ending its result with a
  // slash.
  static QString NoSlash(const QString& Path) { return Path.left(Path.size() - 1); }
  // The catalogue's expected name: the snapshot folder + the folder's letters, digits and "_".
  QString CatalogueOf(const QString& FolderPath) const {
    // For example "/t/srv/Data/Projects" becomes "tsrvDataProjects.kvb". Separators vanish too, so
    // "/a/b" and "/ab" share one name.
    return Folder("xdg") + "SnapShots/" + QString(FolderPath).remove(QRegularExpression("[^A-Za-z0-9_]")) + ".kvb";
  }
  void StoreHistory(const QStringList& Folders) {
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey("\\SOFTWARE\\Zendrel\\Forvik\\Recent Names", true);
    // Value names count from 1, so the first folder is stored as SnapShot1.
    for (int i = 0; i < Folders.size(); ++i) reg.WriteString("SnapShot" + QString::number(i + 1), Folders[i]);
    reg.UpdateFile();
  }
  // The step is queued before the trigger because the dialog opens from within it. The lambda
  // holds Step by reference, so it has to run before Open returns, and the cast is unchecked, so
  // the next dialog must be the snapshot one.
  void Open(TForvikForm& Form, const std::function<void(TSelSnapshotForm&)>& Step) {
    dialogs.Expect([&](QDialog* Dialog) { Step(*static_cast<TSelSnapshotForm*>(Dialog)); });
    Form.findChild<QAction*>("FileSelectDirectoryforSnapshot1")->trigger();
  }
  static QStringList History(const TSelSnapshotForm& S) {
    QStringList items;
    for (int i = 0; i < S.ListView1->topLevelItemCount(); ++i) items << S.ListView1->topLevelItem(i)->text(0);
    return items;
  }

  ScopedEnv Data;
  const QString Projects;
  TScriptedDialogs dialogs;
};

TEST_F(SelSnapshotFormTest, ATypedFolderMovesTheTreeNamesTheCatalogueAndIsRecorded) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  Open(form, [&](TSelSnapshotForm& S) {
    EXPECT_EQ(S.windowTitle(), "Select Directory for Snapshot");
    TypeText(S.Edit1, Projects);
    EXPECT_EQ(S.dfsSystemTreeView1->Selection(), Projects);
    EXPECT_EQ(S.EditSnapShotFileName->text(), CatalogueOf(Projects));
    // A literal tail, so the naming rule is not checked solely against the helper that repeats it.
    EXPECT_TRUE(S.EditSnapShotFileName->text().endsWith("srvDataProjects.kvb"));
    S.CheckBoxIncludeMD5->click();  // no digests
    S.BitBtn1->click();
  });
  EXPECT_TRUE(QFile::exists(CatalogueOf(Projects)));
  EXPECT_EQ(form.StoredDialogs.SelSnapshotForm.ListView1, QStringList{Projects});
  EXPECT_FALSE(form.StoredDialogs.SelSnapshotForm.CheckBoxIncludeMD5.Checked);
}

TEST_F(SelSnapshotFormTest, AHistoryEntryChosenAndDoubleClickedIsRecorded) {
  StoreHistory({"/somewhere/else", Projects});
  TInteractiveForm form({}, true);
  ShowStarted(form);
  Open(form, [&](TSelSnapshotForm& S) {
    // Guards the index used below; a failure leaves just this lambda, not the whole test.
    ASSERT_EQ(History(S), (QStringList{"/somewhere/else", Projects}));
    QTreeWidgetItem* item = S.ListView1->topLevelItem(1);
    S.ListView1->setCurrentItem(item);
    EXPECT_EQ(S.FSelectedDir, Projects);
    EXPECT_EQ(S.EditSnapShotFileName->text(), CatalogueOf(Projects));
    EXPECT_TRUE(S.Delete1->isEnabled());
    // No OK click follows, so the catalogue found afterwards shows that the double click alone
    // accepts the dialog.
    Q_EMIT S.ListView1->itemDoubleClicked(item, 0);
  });
  EXPECT_TRUE(QFile::exists(CatalogueOf(Projects)));
}

TEST_F(SelSnapshotFormTest, OkWithoutAFolderIsRefused) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  TScriptedBoxes boxes;
  boxes.Expect("Please select a file system object");
  Open(form, [&](TSelSnapshotForm& S) {
    S.BitBtn1->click();
    // The refused OK must leave the dialog open, which is why the second button is needed to end
    // it.
    EXPECT_TRUE(S.isVisible());
    S.BitBtn2->click();
  });
}

TEST_F(SelSnapshotFormTest, ADeletedHistoryEntryStaysGoneAfterASaveAndALoad) {
  StoreHistory({"/a", "/b", "/c"});
  {
    TInteractiveForm form({}, true);
    ShowStarted(form);
    Open(form, [&](TSelSnapshotForm& S) {
      S.ListView1->setCurrentItem(S.ListView1->topLevelItem(2));
      S.Delete1->trigger();
      EXPECT_EQ(History(S), (QStringList{"/a", "/b"}));
      // The dialog is left without OK, yet the deletion has to last.
      S.BitBtn2->click();
    });
    form.FormDestroy();
  }
  // The first window is gone by now, so this list can come only from the store. A SnapShot3 value
  // left behind by the save would bring "/c" back here.
  TInteractiveForm next({}, true);
  ShowStarted(next);
  Open(next, [&](TSelSnapshotForm& S) {
    EXPECT_EQ(History(S), (QStringList{"/a", "/b"}));
    S.BitBtn2->click();
  });
}

}  // namespace
