/*
 * Drives the handling of stored profiles through e.Settings against a temporary settings file. A
 * test seeds that file with Store, performs an operation on a TSettingsTestEngine, then checks
 * both the engine's state and the text read back through folder. Prompts and dialogs are answered
 * by expectations and callbacks, which have to be set before the call that opens them. Whether a
 * profile is in force shows in GlobalProfileName, in the record CurrentOptionsRecord points to and
 * in the Enabled state of the save-as-new item, so tests check these together.
 */
#include "SettingsTestEngine.h"

#include "foundation/MessageBoxes.h"
#include "foundation/ProgramVersion.h"
#include "foundation/Registry.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProfilesTest : public ::testing::Test {
 protected:
  TSettingsFolder folder;
  // Must stay declared before left and right: members are initialised in declaration order, and
  // both paths are built from trees.
  QTemporaryDir trees;
  QString left = trees.filePath(QStringLiteral("left"));
  QString right = trees.filePath(QStringLiteral("right"));
  // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without its two
  // directories.
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(left));
    ASSERT_TRUE(QDir().mkpath(right));
  }
  // The section names of the settings file, as written.
  QStringList Sections() const {
    QStringList names;
    // Strips the brackets: "[abc]" has 5 characters, so mid(1, 3) yields "abc". This relies on the
    // closing bracket being the last character of the line.
    for (const QString& line : folder.Lines())
      if (line.startsWith(u'[')) names << line.mid(1, line.size() - 2);
    return names;
  }
};

TEST_F(ProfilesTest, TheMenuListsTheStoredProfilesSortedIgnoringCase) {
  TSettingsTestEngine e;
  e.Settings.BuildProfilesMenu();
  EXPECT_TRUE(e.Settings.ProfileMenuNames.isEmpty());
  EXPECT_FALSE(e.Settings.FileProfilesEditProfiles1.Enabled);
  // The menu change is announced even though there is nothing to list.
  EXPECT_EQ(e.ProfilesMenuChangedCalls, 1);

  // Written out of order as b, A, c, so the expected A, b, c cannot come from the order of
  // storing.
  for (const char* name : {"b", "A", "c"}) Store(folder.IniFile(), ProfilesKey + "\\" + name, {{"NameLeft", "/x"}});
  // A key below a profile must not turn up as a menu entry of its own.
  Store(folder.IniFile(), ProfilesKey + "\\b\\ListViewColumns", {{"Column00", "20"}});
  e.Settings.BuildProfilesMenu();
  EXPECT_EQ(e.Settings.ProfileMenuNames, (QStringList{"A", "b", "c"}));
  EXPECT_TRUE(e.Settings.FileProfilesEditProfiles1.Enabled);
}

TEST_F(ProfilesTest, SelectingAProfileLoadsItsLocationsAndOptionsAndAnEmptyNameGoesBackToGlobal) {
  // Editor is stored only globally and Windiff only in the profile, while the locations and
  // ScanMode differ between the two. The checks can therefore tell an inherited value from one the
  // profile supplies.
  Store(folder.IniFile(), ForvikKey,
        {{"NameLeft", "/global/left"}, {"NameRight", "/global/right"}, {"Editor", "gedit"}, {"ScanMode", "Size"}});
  Store(folder.IniFile(), ProfilesKey + "\\Work",
        {{"NameLeft", "/work/left"}, {"NameRight", "/work/right"}, {"Windiff", "kompare"}, {"ScanMode", "Content"}});
  TSettingsTestEngine e;
  // The empty name loads the global settings. This has to come first, because the profile takes
  // the values it lacks, such as Editor, from the global record.
  e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, true, true);

  EXPECT_TRUE(e.Settings.SelectProfile(QStringLiteral("Work")));
  EXPECT_EQ(e.Settings.GlobalProfileName, "Work");
  EXPECT_EQ(e.Options.CurrentOptionsRecord, &e.Options.ProfileOptionsRecord);
  EXPECT_FALSE(e.Settings.FileProfilesSaveCurrentSettingsasnewProfile1.Enabled);
  EXPECT_EQ(e.Side(true).Root + "|" + e.Side(false).Root, "/work/left|/work/right");
  EXPECT_EQ(e.Options.ProfileOptionsRecord.Editor, "gedit");  // from the global record
  EXPECT_EQ(e.Options.ProfileOptionsRecord.Windiff, "kompare");
  // The profile's own value must stay out of the global record, or it would still apply after
  // going back to global mode.
  EXPECT_NE(e.Options.GlobalOptionsRecord.Windiff, "kompare");
  EXPECT_EQ(e.Options.gCompareMode, coContent);
  EXPECT_EQ(e.UpdateDirLabelsCalls, 1);
  EXPECT_EQ(e.UpdateWindowCaptionCalls, 1);

  // False here does not mean that nothing happened: the checks below show the global locations and
  // scan mode in force again. It goes with no profile being selected.
  EXPECT_FALSE(e.Settings.SelectProfile(QString()));
  EXPECT_EQ(e.Settings.GlobalProfileName, "");
  EXPECT_EQ(e.Options.CurrentOptionsRecord, &e.Options.GlobalOptionsRecord);
  EXPECT_EQ(e.Side(true).Root + "|" + e.Side(false).Root, "/global/left|/global/right");
  EXPECT_EQ(e.Options.gCompareMode, coSize);
}

TEST_F(ProfilesTest, SavingAsANewProfileStoresTheSettingsUnderTheTypedName) {
  TSettingsTestEngine e;
  e.Side(true).TypedRoot = e.Side(true).Root = QStringLiteral("/data/photos");
  e.Side(false).TypedRoot = e.Side(false).Root = QStringLiteral("/backup/photos");
  // Adds Attribute to the time stamp and size boxes ticked by default. With multithreading off the
  // stored text has no suffix, hence "TimeStampAttributeSize" below.
  e.StoredDialogs.RestartScanDlg.CheckBoxAttribute.Checked = true;
  e.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
  bool optionsShown = false;
  // Plays the user's edit while the options form is open. The flag is needed because the
  // expectation inside would be skipped unnoticed if the form were not shown.
  e.OnShowOptionsForm = [&] {
    optionsShown = true;
    EXPECT_EQ(e.Settings.OptionsForm.TabSheet2.Caption, "Options for Profile \"Work\"");
    e.Options.ProfileOptionsRecord.Editor = QStringLiteral("kate");
  };
  // Answers are used up in the order given, so the two refused names must precede the good one.
  e.ExpectInput(QStringLiteral("with\\backslash"));  // refused: asked again
  e.ExpectInput(QStringLiteral("   "));               // refused: asked again
  e.ExpectInput(QStringLiteral("Work"));
  e.Settings.SaveSettingsAsNewProfile();

  // The last part is the suggested name, "photos", which is the final folder name of both
  // locations.
  EXPECT_EQ(e.InputPrompts.value(0), "Please enter a name for the profile|Profile name (without '\\'):|photos");
  EXPECT_TRUE(optionsShown);
  EXPECT_EQ(e.Settings.GlobalProfileName, "Work");
  EXPECT_EQ(e.Options.CurrentOptionsRecord, &e.Options.ProfileOptionsRecord);
  EXPECT_FALSE(e.Settings.FileProfilesSaveCurrentSettingsasnewProfile1.Enabled);
  EXPECT_EQ(e.Settings.ProfileMenuNames, QStringList{"Work"});
  EXPECT_TRUE(folder.Section(RootSection).contains("\"Profile\"=\"Work\""));
  const QStringList work = folder.Section(RootSection + "\\Profiles\\Work");
  const QString version = "\"Version\"=\"" + ProgramVersion() + '"';
  for (const QString& line : {QStringLiteral("\"NameLeft\"=\"/data/photos\""), QStringLiteral("\"NameRight\"=\"/backup/photos\""),
                             version, QStringLiteral("\"ScanMode\"=\"TimeStampAttributeSize\""), QStringLiteral("\"Editor\"=\"kate\"")})
    EXPECT_TRUE(work.contains(line)) << line.toStdString();
  EXPECT_FALSE(folder.Section(RootSection + "\\Profiles\\Work\\ListViewColumns").isEmpty());
  // The edit made in the options form belongs to the profile alone and must not reach the global
  // section.
  EXPECT_FALSE(folder.Section(RootSection).contains("\"Editor\"=\"kate\""));
}

TEST_F(ProfilesTest, CancelOrAnythingButYesToOverwritingLeavesTheStoreAsItWas) {
  Store(folder.IniFile(), ProfilesKey + "\\Work", {{"NameLeft", "/kept"}});
  // Comparing raw bytes also reveals a rewrite that keeps the values but changes their order or
  // layout.
  const QByteArray before = folder.Bytes();
  TSettingsTestEngine e;
  // An empty optional stands for a cancelled prompt, unlike an empty text, which would be an
  // answer.
  e.ExpectInput(std::nullopt);
  e.Settings.SaveSettingsAsNewProfile();
  // Differs from the stored "Work" only in case, yet must count as the same profile and lead to
  // the overwrite question.
  e.ExpectInput(QStringLiteral("WORK"));
  e.ExpectBox(QStringLiteral("Overwrite existing profile?"), IDNO);
  e.Settings.SaveSettingsAsNewProfile();
  EXPECT_EQ(folder.Bytes(), before);
  EXPECT_EQ(e.Settings.GlobalProfileName, "");
  EXPECT_TRUE(e.Settings.FileProfilesSaveCurrentSettingsasnewProfile1.Enabled);
}

TEST_F(ProfilesTest, RenamingAndDeletingChangeTheStoreAtOnce) {
  Store(folder.IniFile(), ProfilesKey + "\\Work", {{"NameLeft", "/w"}});
  Store(folder.IniFile(), ProfilesKey + "\\Work\\ListViewColumns", {{"Column00", "33"}});
  Store(folder.IniFile(), ProfilesKey + "\\Other", {{"NameLeft", "/o"}});
  TSettingsTestEngine e;
  const QString profiles = RootSection + "\\Profiles\\";

  // Another case of the same name: the values stay, the key takes the new spelling.
  ASSERT_TRUE(e.Settings.RenameStoredProfile(QStringLiteral("Work"), QStringLiteral("WORK")));
  EXPECT_EQ(folder.Section(profiles + "WORK"), QStringList{"\"NameLeft\"=\"/w\""});
  EXPECT_EQ(folder.Section(profiles + "WORK\\ListViewColumns"), QStringList{"\"Column00\"=\"33\""});
  // The list lookup is case-sensitive, so it tells the old spelling "Work" from the new "WORK".
  EXPECT_FALSE(Sections().contains(profiles + "Work"));

  ASSERT_TRUE(e.Settings.RenameStoredProfile(QStringLiteral("WORK"), QStringLiteral("Home")));
  EXPECT_EQ(folder.Section(profiles + "Home"), QStringList{"\"NameLeft\"=\"/w\""});
  EXPECT_EQ(folder.Section(profiles + "Home\\ListViewColumns"), QStringList{"\"Column00\"=\"33\""});
  // Searching the joined names also catches the old name inside a longer path, such as a column
  // section left behind below it.
  EXPECT_FALSE(Sections().join(u'\n').contains(QLatin1String("WORK")));

  ASSERT_TRUE(e.Settings.DeleteStoredProfile(QStringLiteral("Home")));
  // The exact list proves that Home's column section went with it and that the neighbouring
  // profile was left alone.
  EXPECT_EQ(Sections(), QStringList{profiles + "Other"});
  EXPECT_EQ(e.Settings.ReadProfileRow(QStringLiteral("Other")),
            (TProfileRow{"Other", "/o", "", "By Existence only"}));  // no "ScanMode": no default applies
}

TEST_F(ProfilesTest, TheEditorDeletesRemovedRowsAndAProfileInForceThatIsGoneEndsProfileMode) {
  Store(folder.IniFile(), ProfilesKey + "\\A", {{"NameLeft", "/a"}, {"ScanMode", "Size(MultiThreaded)"}});
  Store(folder.IniFile(), ProfilesKey + "\\B", {{"NameLeft", "/b"}});
  TSettingsTestEngine e;
  ASSERT_TRUE(e.Settings.SelectProfile(QStringLiteral("A")));
  // The callback edits the rows in place, and its result says whether the editor was accepted.
  // Erasing the first row removes A, and EditProfiles must then delete from the store what is no
  // longer listed.
  e.OnEditProfiles = [](std::vector<TProfileRow>& rows) {
    EXPECT_EQ(rows, (std::vector<TProfileRow>{{"A", "/a", "", "By Size only (Multi-Threaded)"},
                                              {"B", "/b", "", "By Existence only"}}));
    rows.erase(rows.begin());
    return true;
  };
  e.Settings.EditProfiles();
  EXPECT_FALSE(e.Settings.ProfileExists(QStringLiteral("A")));
  EXPECT_EQ(e.Settings.GlobalProfileName, "");
  EXPECT_EQ(e.Options.CurrentOptionsRecord, &e.Options.GlobalOptionsRecord);
  EXPECT_TRUE(e.Settings.FileProfilesSaveCurrentSettingsasnewProfile1.Enabled);
  EXPECT_EQ(e.Settings.ProfileMenuNames, QStringList{"B"});

  // Deleted with the editor's button and then cancelled: the deletion stands, and so does global mode.
  ASSERT_TRUE(e.Settings.SelectProfile(QStringLiteral("B")));
  // The rows are left untouched and false is returned, so EditProfiles must notice the missing
  // profile from the store and not from the edited list.
  e.OnEditProfiles = [&e](std::vector<TProfileRow>&) {
    e.Settings.DeleteStoredProfile(QStringLiteral("B"));
    return false;
  };
  e.Settings.EditProfiles();
  EXPECT_EQ(e.Settings.GlobalProfileName, "");
  EXPECT_TRUE(e.Settings.ProfileMenuNames.isEmpty());
  EXPECT_FALSE(e.Settings.FileProfilesEditProfiles1.Enabled);
}

TEST_F(ProfilesTest, ChoosingAProfileSavesTheStateBeingLeftSelectsItAndCompares) {
  // Uses the directories made in SetUp, because choosing a profile from the menu goes on to
  // compare them.
  Store(folder.IniFile(), ProfilesKey + "\\Trees",
        {{"NameLeft", left}, {"NameRight", right}, {"ScanMode", "TimeStampSize"}});
  TSettingsTestEngine e;
  e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, true, true);
  // Changed only in memory. Finding it in the root section afterwards shows that the click saved
  // the global state before switching to the profile.
  e.ShowFlags.gbShowNormal = true;
  e.Settings.ProfileMenuItemClick(QStringLiteral("Trees"));
  EXPECT_TRUE(folder.Section(RootSection).contains("\"ShowNormal\"=dword:00000001"));
  EXPECT_EQ(e.Settings.GlobalProfileName, "Trees");
  EXPECT_EQ(e.Side(true).Root, left);
  EXPECT_NE(e.Result.TreeView1.Items.GetFirstNode(), nullptr);  // the comparison ran
}

TEST_F(ProfilesTest, TheScanModeOfAListedProfileIsStoredWhileTheProfileInForceStays) {
  // Both profiles start with the same mode, so a change that reached the wrong one would be
  // visible.
  Store(folder.IniFile(), ProfilesKey + "\\Active", {{"NameLeft", "/active"}, {"ScanMode", "Size"}});
  Store(folder.IniFile(), ProfilesKey + "\\Listed", {{"NameLeft", "/listed"}, {"ScanMode", "Size"}});
  TSettingsTestEngine e;
  ASSERT_TRUE(e.Settings.SelectProfile(QStringLiteral("Active")));
  TProfileRow row = e.Settings.ReadProfileRow(QStringLiteral("Listed"));
  // Runs while the dialog is open. At that point the listed profile's location is on the engine's
  // side, although Active is the profile in force, so ChangeProfileScanMode has to put the active
  // state back afterwards.
  e.OnRestartScanDlg = [&e] {
    EXPECT_EQ(e.StoredDialogs.RestartScanDlg.Caption, "Specify the Scan Mode");
    EXPECT_EQ(e.Side(true).Root, "/listed");
    e.StoredDialogs.RestartScanDlg.CheckBoxAttribute.Checked = true;  // what the user ticks
    return mrOk;
  };
  ASSERT_TRUE(e.Settings.ChangeProfileScanMode(row, true));
  // The row passed in is updated as well as the store: Size plus the ticked Attribute displays as
  // "By Attribute and Size" and is stored as "AttributeSize".
  EXPECT_EQ(row.ScanMode, "By Attribute and Size");
  EXPECT_TRUE(folder.Section(RootSection + "\\Profiles\\Listed").contains("\"ScanMode\"=\"AttributeSize\""));
  EXPECT_EQ(e.Settings.GlobalProfileName, "Active");
  EXPECT_EQ(e.Side(true).Root, "/active");
  EXPECT_EQ(e.Options.gCompareMode, coSize);  // the active profile's mode is back
}

}  // namespace
