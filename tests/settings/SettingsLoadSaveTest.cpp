/*
 * Checks that settings survive the way from an engine's state through a save into the settings
 * file and back through a load into a second engine. Tests either prepare the file with Store and
 * StoreDword or let one engine save it, then compare the loaded state or the raw lines of a
 * section. The fixture gives each test its own settings folder and temporary folder, so no test
 * sees the values of another. Besides view state, the tests cover recent lists, converters, remote
 * locations, file permissions, profile options, logging and damaged files.
 */
#include "SettingsTestEngine.h"

#include "compare/EngineLog.h"
#include "foundation/ProgramVersion.h"
#include "foundation/Registry.h"
#include "foundation/ScopedEnv.h"
#include "foundation/Scramble.h"
#include "fileops/ConverterCall.h"
#include "settings/Initials.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <sys/stat.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes the value as an integer, which the file shows as dword, whereas Store writes strings.
// UpdateFile has to come last, after the value is set.
void StoreDword(const QString& IniFile, const QString& Key, const QString& Name, int Value) {
  TRegistry reg(IniFile);
  reg.OpenKey(Key, true);
  reg.WriteInteger(Name, Value);
  reg.UpdateFile();
}

// The view and dialog state that a load sets, one line per item so that a mismatch names it.
QStringList ViewState(const TSettingsTestEngine& E) {
  const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
  QStringList widths;
  for (int w : E.ViewSettings.gColumnWidths) widths << QString::number(w);
  // Tests pick entries by position, such as 0 for Show, 4 for Sync and 8 for Splitter, so a new
  // item belongs at the end.
  return {
      "Show=" + b(E.ShowFlags.gbShowNormal) + b(E.ShowFlags.gbShowLeftOnly) + b(E.ShowFlags.gbShowLeftNewer) +
          b(E.ShowFlags.gbShowRightOnly) + b(E.ShowFlags.gbShowRightNewer),
      "HideOldFiles=" + b(E.ViewSettings.gbHideOldFiles),
      "Menus=" + b(E.ViewSettings.OptionsMonitoringThread1.Checked) + b(E.ViewSettings.OptionsFileattributes1.Checked) +
          b(E.ViewSettings.OptionsWritelogfile1.Checked) + b(E.ViewSettings.OptionsMinimizetotray1.Checked),
      "RefreshTimer=" + b(E.ViewSettings.RefreshTimer.Enabled),
      "Sync=" + b(E.FileCommandDialogs.SyncOptionsForm.CheckBoxCopyToOtherDir.Checked) +
          b(E.FileCommandDialogs.SyncOptionsForm.CheckBoxCopyMoreRecent.Checked) +
          b(E.FileCommandDialogs.SyncOptionsForm.CheckBoxOverwriteMoreRecent.Checked) +
          b(E.FileCommandDialogs.SyncOptionsForm.CheckBoxDeleteOnlyOtherSide.Checked) +
          b(E.FileCommandDialogs.SyncOptionsForm.CheckBoxBackup.Checked) +
          b(E.FileCommandDialogs.SyncOptionsForm.CheckBoxOverwriteConflicts.Checked) +
          QString::number(E.FileCommandDialogs.SyncOptionsForm.RadioGroupIncludeMasked),
      "SelDirsSyncDirs=" + b(E.Settings.SelDirs.CheckBox1.Checked),
      "Sort=" + QString::number(E.ViewSettings.gSortColumn) + (E.ViewSettings.gSortAscending ? "+" : "-"),
      "Widths=" + widths.join(u','),
      "Splitter=" + QString::number(E.ViewSettings.Panel13Width),
      "ScanMode=" +
          FormatScanMode(E.Options.gCompareMode, E.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked),
      "Default=" + E.ViewSettings.CompareTreesDefault1.Caption,
      "Roots=" + E.Side(true).TypedRoot + "|" + E.Side(false).TypedRoot,
  };
}

class SettingsLoadSaveTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse: tmpdir takes its value from
  // temp.path(), so temp must be declared before it, and the variable is dropped before the folder
  // goes.
  TSettingsFolder folder;
  QTemporaryDir temp;
  ScopedEnv tmpdir{"TMPDIR", temp.path().toUtf8()};
  // The flag is global and a load can switch it on, so it is cleared here before the next test
  // starts.
  void TearDown() override { gWriteLogFile = false; }
};

TEST_F(SettingsLoadSaveTest, AFileWithoutValuesGivesTheDefaults) {
  TSettingsTestEngine e;
  // Marks the dialog as present so that the load fills it in. The check box starts off, so the
  // expected "SelDirsSyncDirs=1" proves that the load set it.
  e.Settings.SelDirs.Exists = true;
  e.Settings.SelDirs.CheckBox1.Checked = false;
  e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, true, true);
  // In "Sync=1111001" the first six digits are the check boxes, with backup and conflicts off, and
  // the last is the radio group at 1. "Sort=-1-" means column -1, no sort column, with the
  // ascending flag off.
  EXPECT_EQ(ViewState(e), (QStringList{
                              "Show=01111",
                              "HideOldFiles=0",
                              "Menus=0000",
                              "RefreshTimer=0",
                              "Sync=1111001",
                              "SelDirsSyncDirs=1",
                              "Sort=-1-",
                              "Widths=20,60,70,140,100,140,70,60",
                              "Splitter=0",
                              "ScanMode=TimeStampSize(MultiThreaded)",
                              "Default=By Time Stamp and Size (Multi-Threaded)",
                              "Roots=|",
                          }));
  // One load must report the new view settings exactly once, however many values it sets.
  EXPECT_EQ(e.ViewSettingsAppliedCalls, 1);
  EXPECT_EQ(e.Settings.GlobalFtpAscii, "*.txt");
  EXPECT_EQ(FilterText(e.Options.GlobalOptionsRecord.FileFiltersIn.Filter), "*");
  EXPECT_FALSE(QFile::exists(folder.IniFile()));  // loading never creates the file
}

TEST_F(SettingsLoadSaveTest, SavedStateLoadsBackUnderTheRootKeyAndAProfileKey) {
  // An empty profile name stores the state directly under the root key; "Work" stores it under
  // "Profiles\Work".
  for (const QString& profile : {QString(), QStringLiteral("Work")}) {
    SCOPED_TRACE(profile.toStdString());
    TSettingsTestEngine saved;
    saved.Settings.GlobalProfileName = profile;
    saved.Side(true).TypedRoot = saved.Side(true).Root = QStringLiteral("/data/left side");
    // The bare root is used on the right because cutting its slash would leave an empty location.
    saved.Side(false).TypedRoot = saved.Side(false).Root = QStringLiteral("/");
    saved.ShowFlags.gbShowNormal = true;
    saved.ShowFlags.gbShowRightNewer = false;
    saved.ViewSettings.gbHideOldFiles = true;
    saved.ViewSettings.OptionsMonitoringThread1.Checked = true;
    saved.ViewSettings.OptionsMinimizetotray1.Checked = true;
    saved.FileCommandDialogs.SyncOptionsForm.CheckBoxBackup.Checked = true;
    saved.FileCommandDialogs.SyncOptionsForm.CheckBoxCopyMoreRecent.Checked = false;
    saved.FileCommandDialogs.SyncOptionsForm.RadioGroupIncludeMasked = 0;
    saved.ViewSettings.gSortColumn = 2;
    saved.ViewSettings.gSortAscending = false;
    // Each width is one more than its default, so a load that fell back to the defaults could not
    // pass.
    saved.ViewSettings.gColumnWidths = {21, 61, 71, 141, 101, 141, 71, 61};
    saved.ViewSettings.Panel13Width = 333;
    // These two flags are stored as "SizeContent". The multi-threaded box is off, so no
    // "(MultiThreaded)" follows.
    saved.Options.gCompareMode = coSize | coContent;
    saved.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = false;
    saved.ViewSettings.CompareTreesDefault1.Caption = QStringLiteral("By Size and Content");
    saved.ViewSettings.RefreshTimer.Enabled = true;  // follows the monitoring item when loaded
    ASSERT_TRUE(saved.Settings.SaveSettings(profile));

    TSettingsTestEngine loaded;
    // The options are loaded into a copy, so this test compares only what the load puts into the
    // engine itself.
    TOptionsRecord options = loaded.Options.GlobalOptionsRecord;
    loaded.Settings.LoadSettings(profile, options, true, true);
    EXPECT_EQ(ViewState(loaded), ViewState(saved));
    EXPECT_EQ(loaded.Side(true).Root, "/data/left side");
    const QString section = RootSection + (profile.isEmpty() ? QString() : "\\Profiles\\" + profile);
    const QStringList lines = folder.Section(section);
    EXPECT_TRUE(lines.contains("\"NameLeft\"=\"/data/left side\""));
    EXPECT_TRUE(lines.contains("\"NameRight\"=\"/\""));
    EXPECT_TRUE(lines.contains("\"Version\"=\"" + ProgramVersion() + '"'));
    // Column 2 sorted descending gives -(2 + 1) = -3.
    EXPECT_TRUE(lines.contains("\"ColumnSorting\"=\"-3\""));
    EXPECT_TRUE(lines.contains("\"ScanMode\"=\"SizeContent\""));
    EXPECT_TRUE(lines.contains("\"ShowNormal\"=dword:00000001"));
    // Column names count from zero, so "Column03" is the fourth width.
    EXPECT_TRUE(folder.Section(section + "\\ListViewColumns").contains("\"Column03\"=\"141\""));
    // The name of the current profile goes under the root key even when the state itself is saved
    // under the profile's key.
    EXPECT_TRUE(folder.Section(RootSection).contains("\"Profile\"=\"" + profile + "\""));
  }
}

TEST_F(SettingsLoadSaveTest, DamagedValuesTakeTheirDefaults) {
  // Mixes text where a number belongs with numbers out of range. The four zeros are valid on their
  // own, but together with the unreadable "ShowNormal" they would leave nothing to show.
  Store(folder.IniFile(), ForvikKey,
        {{"ShowNormal", "x"}, {"ShowLeftOnly", "0"}, {"ShowLeftNewer", "0"}, {"ShowRightOnly", "0"},
         {"ShowRightNewer", "0"}, {"UseMonitoringThread", "yes"}, {"ColumnSorting", "999"},
         {"SplitterPos", "-40"}, {"RadioGroupIncludeMasked", "5"}, {"CheckBoxBackup", "?"}});
  // Each width is judged alone: "-5" and "wide" fall back to 20 and 60, while the valid "90"
  // replaces the default 70.
  Store(folder.IniFile(), ForvikKey + "\\ListViewColumns", {{"Column00", "-5"}, {"Column01", "wide"}, {"Column02", "90"}});
  TSettingsTestEngine e;
  // Sets a sort order that is not the default, so that keeping the old order for the bad "999" can
  // be told from resetting it.
  e.ViewSettings.gSortColumn = 4;
  e.ViewSettings.gSortAscending = true;
  e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, true, false);
  const QStringList state = ViewState(e);
  EXPECT_EQ(state[0], "Show=01111");  // all five off reads as the four "only" and "newer" flags on
  EXPECT_EQ(state[2], "Menus=0000");
  EXPECT_EQ(state[4], "Sync=1111001");
  EXPECT_EQ(state[6], "Sort=4+");  // left as it was
  EXPECT_EQ(state[7], "Widths=20,60,90,140,100,140,70,60");
  EXPECT_EQ(state[8], "Splitter=0");
}

TEST_F(SettingsLoadSaveTest, ColumnSortingStoresTheColumnPlusOneSignedByDirection) {
  const struct {
    int Column;
    bool Ascending;
    const char* Stored;
  } cases[] = {{0, true, "1"}, {0, false, "-1"}, {2, false, "-3"}, {7, true, "8"}};
  // Adding one gives column 0 a sign: it is stored as "1" or "-1", where a plain 0 could not hold
  // the direction.
  for (const auto& c : cases) {
    TSettingsTestEngine saved;
    saved.ViewSettings.gSortColumn = c.Column;
    saved.ViewSettings.gSortAscending = c.Ascending;
    ASSERT_TRUE(saved.Settings.SaveSettings(QString()));
    EXPECT_TRUE(folder.Section(RootSection).contains(QStringLiteral("\"ColumnSorting\"=\"%1\"").arg(c.Stored)));
    TSettingsTestEngine loaded;
    loaded.Settings.LoadSettings(QString(), loaded.Options.GlobalOptionsRecord, true, false);
    EXPECT_EQ(loaded.ViewSettings.gSortColumn, c.Column);
    EXPECT_EQ(loaded.ViewSettings.gSortAscending, c.Ascending);
  }
}

TEST_F(SettingsLoadSaveTest, RecentNamesSplitAtTabOrBarAndComeBackWhole) {
  // A TAB takes precedence over a bar, so "/c\t/d|e" splits into "/c" and "/d|e". "|/x" has no
  // name before the bar and is dropped, and "/plain" moves up to third place with an empty
  // partner.
  Store(folder.IniFile(), ForvikKey + "\\Recent Names",
        {{"NameLeft1", "/a|/b"}, {"NameLeft2", "/c\t/d|e"}, {"NameLeft3", "|/x"}, {"NameLeft4", "/plain"},
         {"NameRight1", "/r"}});
  TSettingsTestEngine e;
  e.Settings.SelDirs.Exists = true;
  e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, false, true);
  EXPECT_EQ(e.Settings.SelDirs.FItems1, (std::vector<TRecentName>{{"/a", "/b"}, {"/c", "/d|e"}, {"/plain", ""}}));
  EXPECT_EQ(e.Settings.SelDirs.FItems2, (std::vector<TRecentName>{{"/r", ""}}));

  // The first name contains a bar and has no partner. Written without the TAB, it would load back
  // as "/with" and "bar".
  e.Settings.SelDirs.FItems1 = {{"/with|bar", ""}, {"/a", "/b"}};
  ASSERT_TRUE(e.Settings.SaveSettings(QString()));
  const QStringList names = folder.Section(RootSection + "\\Recent Names");
  EXPECT_TRUE(names.contains("\"NameLeft1\"=\"/with|bar\t\""));  // a raw TAB keeps the "|" in the name
  EXPECT_TRUE(names.contains("\"NameLeft2\"=\"/a\t/b\""));
  EXPECT_FALSE(names.join(u'\n').contains("NameLeft3"));  // the entries that are gone do not come back
  TSettingsTestEngine again;
  again.Settings.SelDirs.Exists = true;
  again.Settings.LoadSettings(QString(), again.Options.GlobalOptionsRecord, false, true);
  // Compares whole lists, so a wrong split, a lost partner or a changed order would all show up.
  EXPECT_EQ(again.Settings.SelDirs.FItems1, e.Settings.SelDirs.FItems1);
}

TEST_F(SettingsLoadSaveTest, ListsOfDialogsNotYetOpenedAreLeftAsStored) {
  Store(folder.IniFile(), ForvikKey + "\\Recent Names",
        {{"NameLeft1", "/a\t/b"}, {"NameRight1", "/b"}, {"SnapShot1", "/snap"}});
  // The default is 1, so a stored 0 shows whether the save keeps the value or writes the default.
  StoreDword(folder.IniFile(), ForvikKey, "SelDirsSyncDirs", 0);
  const QStringList before = folder.Section(RootSection + "\\Recent Names");
  // SelDirs.Exists stays unset, so the lists in memory do not hold the stored names. A save that
  // wrote them anyway would erase the user's recent names.
  TSettingsTestEngine e;
  e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, true, true);
  ASSERT_TRUE(e.Settings.SaveSettings(QString()));
  EXPECT_EQ(folder.Section(RootSection + "\\Recent Names"), before);
  EXPECT_TRUE(folder.Section(RootSection).contains("\"SelDirsSyncDirs\"=dword:00000000"));
}

TEST_F(SettingsLoadSaveTest, GlobalListsRoundTripAndStayGlobal) {
  // The entry with number 2 has an extension but no converter, and number 1 is absent. It is not
  // loaded, and the save below removes it from the file.
  Store(folder.IniFile(), ForvikKey + "\\BinToAsc",
        {{"Extension0", ".doc"}, {"Converter0", "antiword"}, {"ConvArgs0", "%p %pp.txt"}, {"Extension2", ".x"}});
  TSettingsTestEngine e;
  e.StoredDialogs.SelSnapshotForm.Exists = true;
  e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, false, true);
  EXPECT_EQ(e.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1,
            (std::vector<TConverterItem>{{".doc", "antiword", "%p %pp.txt"}}));
  QStringList filters;
  // Eleven filters are one more than the file keeps. Numbering starts at 1, so "FileFilters10"
  // holds "*.f10" and the eleventh is dropped.
  for (int i = 1; i <= 11; ++i) filters << QStringLiteral("*.f%1").arg(i);
  e.Settings.OptionsForm.FilterHistories[0]["FileFilters"].Items = filters;
  e.StoredDialogs.SelSnapshotForm.ListView1 = {"/s1", "/s2"};
  e.FileCommandDialogs.RevkeepForm.ComboBoxRevkeepText = {"first", "second"};
  e.Settings.GlobalProfileName = QStringLiteral("Work");
  // Saves under a profile although these lists belong to all profiles: they must appear under the
  // root key and not under "Profiles\Work".
  ASSERT_TRUE(e.Settings.SaveSettings(QStringLiteral("Work")));

  EXPECT_TRUE(folder.Section(RootSection + "\\Recent Filters").contains("\"FileFilters10\"=\"*.f10\""));
  EXPECT_FALSE(folder.Section(RootSection + "\\Recent Filters").join(u'\n').contains("FileFilters11"));
  EXPECT_TRUE(folder.Section(RootSection + "\\Profiles\\Work\\Recent Filters").isEmpty());
  // Loads with an empty profile name, which shows that lists saved while "Work" was current are
  // found without it.
  TSettingsTestEngine loaded;
  loaded.StoredDialogs.SelSnapshotForm.Exists = true;
  loaded.Settings.LoadSettings(QString(), loaded.Options.GlobalOptionsRecord, false, true);
  EXPECT_EQ(loaded.Settings.OptionsForm.FilterHistories[0]["FileFilters"].Items, filters.mid(0, 10));
  // Both sets of histories are filled from the one stored list, although only the first was
  // changed before the save.
  EXPECT_EQ(loaded.Settings.OptionsForm.FilterHistories[1]["FileFilters"].Items, filters.mid(0, 10));
  EXPECT_EQ(loaded.StoredDialogs.SelSnapshotForm.ListView1, (QStringList{"/s1", "/s2"}));
  EXPECT_EQ(loaded.FileCommandDialogs.RevkeepForm.ComboBoxRevkeepText, (QStringList{"first", "second"}));
  EXPECT_EQ(loaded.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1,
            e.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1);
  EXPECT_FALSE(folder.Section(RootSection + "\\BinToAsc").join(u'\n').contains("Extension2"));
}

// A stand-in converter: a script that writes "converted" and its arguments to standard output.
void PutStandIn(const QString& Folder, const QString& Name) {
  QFile script(Folder + u'/' + Name);
  // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
  // and fails at its own comparison.
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\necho converted \"$@\"\n");
  script.close();
  // Without the execute bit the script could not be started as a program.
  script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}

TEST_F(SettingsLoadSaveTest, TheFirstStartEntersTheConvertersFoundOnThePath) {
  QTemporaryDir bin;
  for (const char* name : {"pdftotext", "catdoc", "docx2txt", "odt2txt"}) PutStandIn(bin.path(), name);
  ScopedEnv path("PATH", bin.path().toUtf8());
  const QString b = bin.path() + u'/';
  // catdoc writes to standard output, so its entry goes through the shell, which redirects it:
  // "$0" is the program, "$1" the source and "$2" the target. The others take the target as an
  // argument and are called directly.
  const std::vector<TConverterItem> expected = {
      {".pdf", b + "pdftotext", "%p %q"},
      {".doc", "/bin/sh", "-c \"exec \\\"$0\\\" \\\"$1\\\" > \\\"$2\\\"\" \"" + b + "catdoc\" %p %q"},
      {".docx", b + "docx2txt", "%p %q"},
      {".odt", b + "odt2txt", "--output=%q %p"},
  };
  {
    TSettingsTestEngine e;
    e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, false, true);
    EXPECT_EQ(e.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1, expected);
    // The entry for a program that writes to standard output makes the text file it is asked for.
    const TConverterItem& doc = e.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1[1];
    // Both the source and the target name contain a blank, so lost quoting would split them into
    // several arguments.
    const QString target = temp.path() + QStringLiteral("/out file.txt");
    const auto call = BuildConverterCall(doc.ConvArgs, temp.path() + QStringLiteral("/a b.doc"), temp.path() + u'/', target);
    ASSERT_TRUE(call.has_value());
    QProcess run;
    // QProcess passes the list as separate arguments without a shell of its own; the shell used
    // here is the one named in the entry.
    run.start(doc.Converter, call->Args);
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0);
    QFile text(target);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // The target holds the script's output with the source path as its single argument, so the
    // redirection and both placeholders worked.
    EXPECT_EQ(text.readAll(), "converted " + (temp.path() + QStringLiteral("/a b.doc")).toUtf8() + "\n");
  }
  // Not at a later start (a left location stored), nor while the table has entries.
  Store(folder.IniFile(), ForvikKey, {{"NameLeft", "/somewhere"}});
  // The converter table is still empty, because the first engine was never saved. The stored left
  // location alone keeps the load from entering converters.
  TSettingsTestEngine later;
  later.Settings.LoadSettings(QString(), later.Options.GlobalOptionsRecord, false, true);
  EXPECT_TRUE(later.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1.empty());
}

TEST_F(SettingsLoadSaveTest, RemoteLocationsAreStoredWithScrambledPasswordsAndServerValues) {
  TSettingsTestEngine e;
  // The root holds no credentials; user, password and port are separate fields that the save puts
  // into the stored location.
  e.Side(true).Root = e.Side(true).TypedRoot = QStringLiteral("ftp://ftp.example.com/pub/a%41");
  e.Side(true).UserName = QStringLiteral("u");
  e.Side(true).Password = QStringLiteral("abc");
  e.Side(true).Port = 2121;
  e.Side(true).Ftp.TimeZoneOffset = -2;
  e.Side(true).Ftp.PassiveMode = true;
  ASSERT_TRUE(e.Settings.SaveSettings(QString()));
  // The percent sign in "a%41" is stored as "%25". Without that, reading the location back would
  // turn the folder into "aA".
  const QString stored = QStringLiteral("ftp://u:") + ScramblePassword("abc") + "@ftp.example.com:2121/pub/a%2541";
  EXPECT_TRUE(folder.Section(RootSection).contains("\"NameLeft\"=\"" + stored + "\""))
      << folder.Section(RootSection).join(u'\n').toStdString();
  // Each server setting has a section of its own with the host name as the value name. The time
  // zone is stored as text, the two switches as dword.
  const QString servers = RootSection + "\\FTP Servers\\";
  EXPECT_EQ(folder.Section(servers + "TimeZoneInfo"), QStringList{"\"ftp.example.com\"=\"-2\""});
  EXPECT_EQ(folder.Section(servers + "Passive"), QStringList{"\"ftp.example.com\"=dword:00000001"});
  EXPECT_EQ(folder.Section(servers + "ForceUTF8"), QStringList{"\"ftp.example.com\"=dword:00000000"});

  // Loaded back, the credentials come off again and the path is as it was.
  TSettingsTestEngine loaded;
  loaded.Settings.LoadSettings(QString(), loaded.Options.GlobalOptionsRecord, false, false);
  // The stored text is set as the typed root by hand. UpdateNodeNames then runs before
  // ApplyLocationCredentials, and after both the root is free of user, password and port.
  loaded.Side(true).TypedRoot = stored;
  loaded.ScanStart.UpdateNodeNames();
  loaded.ScanStart.ApplyLocationCredentials();
  EXPECT_EQ(loaded.Side(true).Root, "ftp://ftp.example.com/pub/a%41");
  EXPECT_EQ(loaded.Side(true).Password, "abc");
  EXPECT_EQ(loaded.Side(true).Port, 2121);
}

// The settings file holds the stored locations' passwords: a save narrows a file that others may
// read to its owner alone once it holds one, and leaves the mode of one without any.
TEST_F(SettingsLoadSaveTest, ASaveMakesAFileWithStoredPasswordsItsOwnersAlone) {
  const struct {
    const char* Why;
    QString Root;
    const char* Password;
    mode_t Mode;
  } cases[] = {
      {"a stored password", QStringLiteral("ftp://ftp.example.com/pub"), "abc", 0600},
      {"no password", QStringLiteral("/home/me/pub"), "", 0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Why);
    // Each case must start without a file, because the first save is checked for the mode of a
    // newly created one.
    QFile::remove(folder.IniFile());
    TSettingsTestEngine e;
    e.Side(true).Root = e.Side(true).TypedRoot = c.Root;
    // The user name is set in both cases, so the different result below comes from the password
    // and the location, not from the name.
    e.Side(true).UserName = QStringLiteral("u");
    e.Side(true).Password = QLatin1String(c.Password);
    ASSERT_TRUE(e.Settings.SaveSettings(QString()));
    struct stat st{};
    const QByteArray ini = QFile::encodeName(folder.IniFile());
    ASSERT_EQ(stat(ini.constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. A new file is private in both
    // cases, with or without a password.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "a new settings file";
    // Opens the file to other readers so that the next save has something to narrow: 0644 becomes
    // 0600 with a stored password and stays 0644 without one.
    ASSERT_EQ(chmod(ini.constData(), 0644), 0);
    ASSERT_TRUE(e.Settings.SaveSettings(QString()));
    ASSERT_EQ(stat(ini.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.Mode);
  }
}

TEST_F(SettingsLoadSaveTest, ProfileOptionsKeepOnlyWhatDiffersFromTheGlobalOnes) {
  TSettingsTestEngine e;
  TOptionsRecord global = e.Options.GlobalOptionsRecord;
  global.OldFilesAge = 30;
  global.Editor = QStringLiteral("gedit");
  global.IgnoreDaylightSavingDifferences = true;
  global.ShowConfirmationDialog = true;
  // The profile starts as an exact copy, so the first save finds no difference and must write
  // nothing under "Same".
  TOptionsRecord profile = global;
  ASSERT_TRUE(e.Settings.SaveOptions(QStringLiteral("Same"), global, &profile));
  EXPECT_TRUE(folder.Section(RootSection + "\\Profiles\\Same").isEmpty());
  // 30 is 0x1e. Ages are stored as dword, while switches such as the daylight saving one are
  // stored as "Yes" or "No".
  EXPECT_TRUE(folder.Section(RootSection).contains("\"OldFilesAge\"=dword:0000001e"));
  EXPECT_TRUE(folder.Section(RootSection).contains("\"FileFiltersIn\"=\"*\""));
  EXPECT_TRUE(folder.Section(RootSection).contains("\"IgnoreDaylightSavingDifferences\"=\"Yes\""));

  // Puts a value into the profile that the record does not have. The record's Windiff equals the
  // global one, so the save has to delete the stored line.
  Store(folder.IniFile(), ForvikKey + "\\Profiles\\Diff", {{"Windiff", "kompare"}});
  StoreDword(folder.IniFile(), ForvikKey + "\\Profiles\\Diff", "OldFilesAge", 7);
  profile.ColorScheme = 3;
  profile.ShowConfirmationDialog = false;
  profile.OldFilesAge = 0;  // not a valid age: the stored one stays
  ASSERT_TRUE(e.Settings.SaveOptions(QStringLiteral("Diff"), global, &profile));
  // The age was in the section already and keeps its place; the two values that differ from the
  // global ones follow it.
  EXPECT_EQ(folder.Section(RootSection + "\\Profiles\\Diff"),
            (QStringList{"\"OldFilesAge\"=dword:00000007", "\"ShowConfirmationDialog\"=\"No\"", "\"ColorScheme\"=\"3\""}));

  TSettingsTestEngine loaded;
  loaded.Settings.LoadSettings(QString(), loaded.Options.GlobalOptionsRecord, false, false);
  // The profile record starts as a copy of the loaded global options, and the second load replaces
  // only what the profile stores. That order is why the editor "gedit" appears although the
  // profile has no line for it.
  TOptionsRecord loadedProfile = loaded.Options.GlobalOptionsRecord;
  loaded.Settings.LoadSettings(QStringLiteral("Diff"), loadedProfile, false, false);
  EXPECT_EQ(loadedProfile.Editor, "gedit");
  EXPECT_EQ(loadedProfile.Windiff, global.Windiff);  // the stored "kompare" equalled nothing: deleted
  EXPECT_EQ(loadedProfile.OldFilesAge, 7);
  EXPECT_EQ(loadedProfile.ColorScheme, 3);
}

TEST_F(SettingsLoadSaveTest, StoredLoggingTurnsLoggingOnAndClearsEarlierLogs) {
  const QString tempFolder = temp.path() + "/";
  // These logs stand for an earlier run. They are created in the folder TMPDIR points to, where
  // the program looks for them.
  for (const char* name : {"ForvikLog.txt", "ThreadLog0.txt", "ThreadLog1.txt"}) {
    QFile f(tempFolder + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  StoreDword(folder.IniFile(), ForvikKey, "WriteLogFile", 1);
  TSettingsTestEngine e;
  e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, false, false);
  EXPECT_TRUE(gWriteLogFile);
  EXPECT_TRUE(e.ViewSettings.OptionsWritelogfile1.Checked);
  // Logging was off before this load, so turning it on clears all three files.
  EXPECT_EQ(QDir(tempFolder).entryList(QDir::Files), QStringList());

  // Already on (the "LOGSTATUS" switch): the log of this run stays.
  e.Log(QStringLiteral("started"));
  e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, false, false);
  EXPECT_TRUE(QFile::exists(tempFolder + "ForvikLog.txt"));
}

TEST_F(SettingsLoadSaveTest, AnUnreadableOrGarbledFileGivesDefaultsAndIsNeverWrittenOver) {
  {
    // Something that is not a file stands under the name: it cannot be read, so it is not replaced.
    ASSERT_TRUE(QDir().mkpath(folder.IniFile()));
    TSettingsTestEngine e;
    e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, true, true);
    EXPECT_EQ(ViewState(e)[0], "Show=01111");
    // Announces the message box before the save that shows it. The save must also return false and
    // leave the directory standing.
    e.ExpectBox(QStringLiteral("The settings could not be saved"));
    EXPECT_FALSE(e.Settings.SaveSettings(QString()));
    EXPECT_TRUE(QFileInfo(folder.IniFile()).isDir());
    // The directory has to go before the next block can create a file of the same name.
    ASSERT_TRUE(QDir(folder.IniFile()).removeRecursively());
  }
  {
    QFile garbage(folder.IniFile());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Starts with the UTF-16 mark but goes on with single-byte text. After the mark come 23 + 5000
    // + 2 = 5025 bytes, an odd number that cannot be divided into 16-bit units. The length 2 is
    // given because the last literal begins with a zero byte, where a plain string would end.
    garbage.write(QByteArray("\xFF\xFE[HKEY_CURRENT_USER\\SOFT") + QByteArray(5000, '\x9c') + QByteArray("\0\xD8", 2));
    garbage.close();
    TSettingsTestEngine e;
    e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, true, true);
    EXPECT_EQ(ViewState(e)[0], "Show=01111");
    EXPECT_EQ(e.Options.GlobalOptionsRecord.Editor, "xdg-open");
    // Unlike the directory above, this file can be read, so the save succeeds and the section then
    // holds the program version.
    EXPECT_TRUE(e.Settings.SaveSettings(QString()));
    EXPECT_TRUE(folder.Section(RootSection).contains("\"Version\"=\"" + ProgramVersion() + '"'));
  }
}

TEST(InitialsTest, FirstLettersOfWordsOrTheFirstThreeLetters) {
  // Repeated or leading blanks add no empty initials, and the result is in lower case. A single
  // word gives up to three letters, so "Al" gives just "al".
  EXPECT_EQ(InitialsOfUserName("John  Smith"), "js");
  EXPECT_EQ(InitialsOfUserName(" Anna Maria Berg "), "amb");
  EXPECT_EQ(InitialsOfUserName("jsmith"), "jsm");
  EXPECT_EQ(InitialsOfUserName("Al"), "al");
  EXPECT_EQ(InitialsOfUserName(""), "");
}

}  // namespace
