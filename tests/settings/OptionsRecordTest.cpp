/*
 * Checks how an options record is read from the settings file, completed with defaults, overlaid
 * by a profile, put back from a copy and saved. Describe turns a record into lines and With swaps
 * one of them, so a table row states only the line it changes while the other fields are compared
 * as well. The loading tests write the file through a TRegistry of their own and then load from
 * it; the saving test goes through the settings engine and compares the whole file. The last test
 * walks the option table itself.
 */
#include "SettingsTestEngine.h"

#include "compare/OptionTable.h"
#include "compare/OptionsRecord.h"
#include "foundation/Registry.h"
#include "foundation/TempFolder.h"
#include "settings/OptionsStore.h"
#include "settings/SettingsKeys.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString WorkKey = QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\Work");

// One line per field, so that a mismatch names the field.
QStringList Describe(const TOptionsRecord& o) {
  const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  // Gives the text and the number of compiled masks, as in "*.bak;*.tmp [2]", so a filter whose
  // text was set without compiling it shows up as a difference.
  const auto filter = [](const TFilterDefinition& f) {
    return FilterText(f.Filter) + QStringLiteral(" [%1]").arg(f.Lengths.size());
  };
  // Tests rely on this order: DefaultLines is compared line by line, and the fresh record is
  // looked at by the positions 0, 7 and 14.
  return {
      "Editor=" + o.Editor,
      "Windiff=" + o.Windiff,
      "Explorer=" + o.Explorer,
      "ExplorerCommandLineSwitches=" + o.ExplorerCommandLineSwitches,
      "ExplorerDualPaneCommandLineSwitches=" + o.ExplorerDualPaneCommandLineSwitches,
      "Proxy=" + o.Proxy,
      "ScratchFolder=" + o.ScratchFolder,
      "OldFilesAge=" + QString::number(o.OldFilesAge),
      "FileFilters=" + filter(o.FileFilters),
      "DirectoryFilters=" + filter(o.DirectoryFilters),
      "FileFiltersIn=" + filter(o.FileFiltersIn),
      "DirectoryFiltersIn=" + filter(o.DirectoryFiltersIn),
      "FilterZeroSizeOnDisk=" + flag(o.FilterZeroSizeOnDisk),
      "IgnoreDaylightSavingDifferences=" + flag(o.IgnoreDaylightSavingDifferences),
      "IgnoreTargetAttributes=" + flag(o.IgnoreTargetAttributes),
      "DateFormatYYYYMMDD=" + flag(o.DateFormatYYYYMMDD),
      "UseMetricPrefixForFileSizes=" + flag(o.UseMetricPrefixForFileSizes),
      "SendDeletedFilesToRecycleBin=" + flag(o.SendDeletedFilesToRecycleBin),
      "ShowConfirmationDialog=" + flag(o.ShowConfirmationDialog),
      "AdjustLocalTimeStamp=" + flag(o.AdjustLocalTimeStamp),
      "ShowNetworkDriveBackground=" + flag(o.ShowNetworkDriveBackground),
      "ColorScheme=" + QString::number(o.ColorScheme),
  };
}

// Replaces the line of Describe that starts with the field's name.
QStringList With(QStringList lines, const QString& line) {
  // The "=" stays part of the field, otherwise "Explorer" would also replace the line of
  // "ExplorerCommandLineSwitches", and "FileFilters" that of "FileFiltersIn". A line whose field
  // is not in the list changes nothing.
  const QString field = line.left(line.indexOf(u'=') + 1);
  for (QString& l : lines)
    if (l.startsWith(field)) l = line;
  return lines;
}

// A stored value: a text, or an integer value ("dword:").
struct TStored {
  QString Name;
  // Without a text the value is written as the integer Dword. An empty text is still a text and is
  // stored as such, which is not the same as storing no value.
  std::optional<QString> Text;
  int Dword = 0;
};

// Every test has its own temporary folder and so begins without a settings file.
class OptionsRecordTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString ini = dir.filePath(QStringLiteral("Forvik.ini"));

  // Adds to what the file already holds. A test that wants one value alone has to remove the file
  // or the key first.
  void Store(const QString& key, const std::vector<TStored>& values) {
    TRegistry reg(ini);
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(key, true);
    for (const TStored& v : values) {
      if (v.Text) reg.WriteString(v.Name, *v.Text);
      else reg.WriteInteger(v.Name, v.Dword);
    }
    // Load opens the file with a registry object of its own, so the values must be written out
    // before this one goes.
    reg.UpdateFile();
  }

  // Loads the record of key as the settings loader does; Options is the record to load into.
  void Load(const QString& key, bool bProfile, TOptionsRecord& Options, bool& GlobalFilterZeroSizeOnDisk) {
    // The values are read before the defaults are applied, because the defaults fill what the
    // reading left unset. Options may come in with content: a profile is loaded over a copy of the
    // global record.
    TRegistry reg(ini);
    reg.SetRootKey(HKEY_CURRENT_USER);
    // Opened without creating the key: a file without options simply gives no values.
    reg.OpenKey(key, false);
    ReadOptionValues(reg, bProfile, Options, GlobalFilterZeroSizeOnDisk);
    ApplyOptionDefaults(Options);
  }

  // Starts from a fresh record, so the result comes from the file and the defaults alone. The
  // separate zero-size flag is not handed on.
  TOptionsRecord LoadGlobal() {
    TOptionsRecord options;
    bool zeroSize = true;
    Load(ForvikKey, false, options, zeroSize);
    return options;
  }
};

// What a file without options must give; the rows of GlobalValuesFollowTheirRules each change one
// line of it. The list is built before main runs, so the temporary folder in it is the one in
// force when the program starts.
const QStringList DefaultLines = {
    "Editor=xdg-open",
    "Windiff=meld",
    "Explorer=xdg-open",
    "ExplorerCommandLineSwitches=",
    "ExplorerDualPaneCommandLineSwitches=%L %R",
    "Proxy=",
    "ScratchFolder=" + GetUserTempFolder(),
    "OldFilesAge=10",
    "FileFilters= [0]",
    "DirectoryFilters= [0]",
    "FileFiltersIn=* [1]",
    "DirectoryFiltersIn=* [1]",
    "FilterZeroSizeOnDisk=false",
    "IgnoreDaylightSavingDifferences=true",
    "IgnoreTargetAttributes=false",
    "DateFormatYYYYMMDD=true",
    "UseMetricPrefixForFileSizes=true",
    "SendDeletedFilesToRecycleBin=false",
    "ShowConfirmationDialog=true",
    "AdjustLocalTimeStamp=true",
    "ShowNetworkDriveBackground=true",
    "ColorScheme=0",
};

TEST_F(OptionsRecordTest, FreshRecordIsEmptyAndAFileWithoutOptionsGivesTheDefaults) {
  // A record that was never loaded has no defaults yet: the editor is empty and the age is 0,
  // where a load gives xdg-open and 10.
  QStringList empty = Describe(TOptionsRecord{});
  EXPECT_EQ(empty[0], "Editor=");
  EXPECT_EQ(empty[7], "OldFilesAge=0");
  EXPECT_EQ(empty[14], "IgnoreTargetAttributes=false");

  TOptionsRecord options;
  // Starts at true, so the false expected below must have been written by the load.
  bool zeroSize = true;
  Load(ForvikKey, false, options, zeroSize);
  EXPECT_EQ(Describe(options), DefaultLines);
  EXPECT_FALSE(zeroSize);
  // The compiled empty filter-out form, not a never-compiled text.
  EXPECT_EQ(options.FileFilters.Filter, QString(QChar(0)));
}

// Each row stores one value and expects one line to differ from the defaults, which also shows
// that no other field reacts to it.
TEST_F(OptionsRecordTest, GlobalValuesFollowTheirRules) {
  struct Case {
    TStored Stored;
    const char* Expect;
  };
  // An age below 1 becomes 1, a text that is no number gives the default 10, and the text "45"
  // counts as a number. Switches know whole words in either case: "Y" is not "Yes" and leaves
  // FilterZeroSizeOnDisk false. An unknown word does not always give the default: "maybe" turns
  // SendDeletedFilesToRecycleBin on, though a missing value leaves it off. A scratch folder with
  // quotes in it is dropped for the temporary folder.
  const Case cases[] = {
      {{"Editor", "gedit --new-window"}, "Editor=gedit --new-window"},
      {{"Editor", ""}, "Editor=xdg-open"},
      {{"Proxy", "proxy:8080"}, "Proxy=proxy:8080"},
      {{"ExplorerCommandLineSwitches", "--select"}, "ExplorerCommandLineSwitches=--select"},
      {{"FileFilters", "*.bak;*.tmp"}, "FileFilters=*.bak;*.tmp [2]"},
      {{"FileFiltersIn", ""}, "FileFiltersIn=* [1]"},
      {{"DirectoryFiltersIn", "src;doc"}, "DirectoryFiltersIn=src;doc [2]"},
      {{"OldFilesAge", std::nullopt, 30}, "OldFilesAge=30"},
      {{"OldFilesAge", std::nullopt, 0}, "OldFilesAge=1"},
      {{"OldFilesAge", std::nullopt, -3}, "OldFilesAge=1"},
      {{"OldFilesAge", "ten"}, "OldFilesAge=10"},
      {{"OldFilesAge", "45"}, "OldFilesAge=45"},
      {{"IgnoreDaylightSavingDifferences", "no"}, "IgnoreDaylightSavingDifferences=false"},
      {{"IgnoreDaylightSavingDifferences", "x"}, "IgnoreDaylightSavingDifferences=true"},
      {{"UseYYYYMMDDDateFormat", "No"}, "DateFormatYYYYMMDD=false"},
      {{"ShowNetworkDriveBackground", "NO"}, "ShowNetworkDriveBackground=false"},
      {{"FilterZeroSizeOnDisk", "yes"}, "FilterZeroSizeOnDisk=true"},
      {{"FilterZeroSizeOnDisk", "Y"}, "FilterZeroSizeOnDisk=false"},
      {{"SendDeletedFilesToRecycleBin", "maybe"}, "SendDeletedFilesToRecycleBin=true"},
      {{"AdjustLocalTimeStamp", "no"}, "AdjustLocalTimeStamp=false"},
      {{"IgnoreTargetAttributes", "Yes"}, "IgnoreTargetAttributes=true"},
      {{"ColorScheme", "3"}, "ColorScheme=3"},
      {{"ColorScheme", "7"}, "ColorScheme=7"},
      {{"ColorScheme", "blue"}, "ColorScheme=0"},
      {{"ScratchFolder", "/srv/scratch/"}, "ScratchFolder=/srv/scratch/"},
      {{"ScratchFolder", "/srv/\"scratch\"/"}, "ScratchFolder=@temp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.Stored.Name + " " + c.Stored.Text.value_or(QString::number(c.Stored.Dword))).toStdString());
    // Store only adds, so without this the value of the row before would still be in the file.
    QFile::remove(ini);
    Store(ForvikKey, {c.Stored});
    // The temporary folder is known only at run time, so the table writes "@temp" for it.
    const QString expect = QString::fromUtf8(c.Expect).replace(QStringLiteral("@temp"), GetUserTempFolder());
    EXPECT_EQ(Describe(LoadGlobal()), With(DefaultLines, expect));
  }
}

TEST_F(OptionsRecordTest, GlobalMissingValuesThatLeaveTheField) {
  // A second load of the global record (leaving profile mode) keeps what these rules leave.
  TOptionsRecord options;
  // None of these three fields has a value in the file. The age stays 33 because it is already
  // set; only the 0 of a fresh record gives way to the default 10.
  options.IgnoreTargetAttributes = true;
  options.OldFilesAge = 33;
  options.Proxy = QStringLiteral("old-proxy");
  // Starts at the opposite of what the stored "YES" must give.
  bool zeroSize = false;
  Store(ForvikKey, {{"FilterZeroSizeOnDisk", "YES"}});
  Load(ForvikKey, false, options, zeroSize);
  EXPECT_TRUE(options.IgnoreTargetAttributes);
  EXPECT_EQ(options.OldFilesAge, 33);
  EXPECT_EQ(options.Proxy, "old-proxy");
  EXPECT_TRUE(zeroSize);
}

// In a profile an empty value means that the global one holds. The same goes for an age that is no
// number: "ten" keeps the global 20, where a global load would fall back to 10. A scratch folder
// with quotes keeps "/g/". Other values follow the global rules, so an age of 0 becomes 1 and the
// color scheme "abc" becomes 0, not the global 2.
TEST_F(OptionsRecordTest, ProfileOverlaysOnlyItsNonEmptyValues) {
  Store(ForvikKey, {{"Editor", "vim"},
                    {"FileFilters", "*.bak"},
                    {"OldFilesAge", std::nullopt, 20},
                    {"ScratchFolder", "/g/"},
                    {"ColorScheme", "2"},
                    {"IgnoreTargetAttributes", "Yes"},
                    {"FilterZeroSizeOnDisk", "Yes"}});
  const TOptionsRecord global = LoadGlobal();
  struct Case {
    TStored Stored;
    const char* Expect;  // the one line that differs from the global record; null: none
    // The flag expected from the load. It is true unless a row says otherwise, because the global
    // record stores "Yes".
    bool ZeroSize = true;
  };
  const Case cases[] = {
      {{"Editor", "nano"}, "Editor=nano"},
      {{"Editor", ""}, nullptr},
      {{"FileFilters", ""}, nullptr},
      {{"FileFilters", "*.o"}, "FileFilters=*.o [1]"},
      {{"OldFilesAge", "ten"}, nullptr},
      {{"OldFilesAge", std::nullopt, 0}, "OldFilesAge=1"},
      {{"OldFilesAge", std::nullopt, 5}, "OldFilesAge=5"},
      {{"ScratchFolder", "/p/\"x\""}, nullptr},
      {{"ScratchFolder", "/p/"}, "ScratchFolder=/p/"},
      {{"ColorScheme", ""}, nullptr},
      {{"ColorScheme", "abc"}, "ColorScheme=0"},
      {{"IgnoreTargetAttributes", ""}, nullptr},
      {{"IgnoreTargetAttributes", "no"}, "IgnoreTargetAttributes=false"},
      {{"AdjustLocalTimeStamp", "NO"}, "AdjustLocalTimeStamp=false"},
      {{"FilterZeroSizeOnDisk", "y"}, "FilterZeroSizeOnDisk=false", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.Stored.Name + " " + c.Stored.Text.value_or(QString::number(c.Stored.Dword))).toStdString());
    TRegistry clean(ini);
    // Only the profile's key goes, so that the value of the row before does not stay; the global
    // key remains in the file.
    clean.DeleteKey(WorkKey);
    clean.UpdateFile();
    Store(WorkKey, {c.Stored});
    // The copy is what makes the load an overlay: a field the profile does not store keeps the
    // global value.
    TOptionsRecord profile = global;
    // Starts at the opposite of the expected flag, so a load that leaves it alone fails the row.
    bool zeroSize = !c.ZeroSize;
    Load(WorkKey, true, profile, zeroSize);
    const QStringList expect = c.Expect ? With(Describe(global), QString::fromUtf8(c.Expect)) : Describe(global);
    EXPECT_EQ(Describe(profile), expect);
    EXPECT_EQ(zeroSize, c.ZeroSize);
  }
}

TEST_F(OptionsRecordTest, RestoreOptionsCopyPutsBackAllButThreeFields) {
  Store(ForvikKey, {{"FileFilters", "*.bak"}, {"DirectoryFilters", ".git"}});
  TOptionsRecord global = LoadGlobal();
  const QStringList before = Describe(global);
  // Taken before the changes below, which must not reach it.
  const TOptionsRecord copy = KeepOptionsCopy(global);

  // Every field that Describe shows is changed from here on, so a field the restore leaves out is
  // seen in the comparison at the end.
  for (QString* text : {&global.Editor, &global.Windiff, &global.Explorer, &global.ExplorerCommandLineSwitches,
                        &global.ExplorerDualPaneCommandLineSwitches, &global.Proxy, &global.ScratchFolder})
    *text = QStringLiteral("changed");
  global.OldFilesAge = 99;
  // Goes through SetFilterText so that the compiled masks change with the text: here one mask
  // becomes three, and the next line leaves none.
  SetFilterText(global.FileFilters, QStringLiteral("a;b;c"));
  SetFilterText(global.DirectoryFilters, QString());
  SetFilterText(global.FileFiltersIn, QStringLiteral("*.txt;*.md"));
  SetFilterText(global.DirectoryFiltersIn, QStringLiteral("x"));
  for (bool* flag : {&global.FilterZeroSizeOnDisk, &global.IgnoreDaylightSavingDifferences,
                     &global.IgnoreTargetAttributes, &global.DateFormatYYYYMMDD, &global.UseMetricPrefixForFileSizes,
                     &global.SendDeletedFilesToRecycleBin, &global.ShowConfirmationDialog,
                     &global.AdjustLocalTimeStamp, &global.ShowNetworkDriveBackground})
    *flag = !*flag;
  global.ColorScheme = 4;

  RestoreOptionsCopy(copy, global);
  QStringList expect = before;
  // These three fields keep the changed values, not those of the copy: false became true, true
  // became false, and color scheme 0 became 4.
  expect = With(expect, QStringLiteral("FilterZeroSizeOnDisk=true"));
  expect = With(expect, QStringLiteral("ShowNetworkDriveBackground=false"));
  expect = With(expect, QStringLiteral("ColorScheme=4"));
  EXPECT_EQ(Describe(global), expect);
  // Describe shows only the text and the number of masks, so the compiled form is compared here
  // directly.
  EXPECT_EQ(global.FileFilters.Filter, copy.FileFilters.Filter);
  EXPECT_EQ(global.FileFilters.Lengths, copy.FileFilters.Lengths);
}

// Every option off its default, in the global key and, different again, in a profile: the file
// holds each under its own name and encoding, in the order below, and both records load back equal.
TEST_F(OptionsRecordTest, EveryOptionOffItsDefaultIsStoredByNameAndLoadsBackEqual) {
  // This test saves and loads through the engine in a settings folder of its own; the fixture's
  // ini is not used.
  TSettingsFolder folder;
  TSettingsTestEngine e;
  // The initials belong to the engine's options and not to the record. They are saved in the
  // global key only.
  e.Options.GlobalInitials = QStringLiteral("jd");
  TOptionsRecord global;
  global.Editor = QStringLiteral("gedit");
  global.Windiff = QStringLiteral("kompare");
  global.Explorer = QStringLiteral("nautilus");
  global.ExplorerCommandLineSwitches = QStringLiteral("--browser");
  global.ExplorerDualPaneCommandLineSwitches = QStringLiteral("%R %L");
  global.Proxy = QStringLiteral("proxy:8080");
  global.ScratchFolder = QStringLiteral("/srv/scratch/");
  global.OldFilesAge = 30;
  SetFilterText(global.FileFilters, QStringLiteral("*.bak;*.tmp"));
  SetFilterText(global.DirectoryFilters, QStringLiteral("temp"));
  SetFilterText(global.FileFiltersIn, QStringLiteral("*.cpp"));
  SetFilterText(global.DirectoryFiltersIn, QStringLiteral("src*"));
  // The six switches not set here are false in a fresh record, which is already off their default
  // of true. The three set here default to false.
  global.FilterZeroSizeOnDisk = true;
  global.IgnoreTargetAttributes = true;
  global.SendDeletedFilesToRecycleBin = true;
  global.ColorScheme = 4;
  // Every field that Describe shows gets another value than the global record has, so a value read
  // from the wrong key cannot pass unnoticed.
  TOptionsRecord profile = global;
  profile.Editor = QStringLiteral("vim");
  profile.Windiff = QStringLiteral("meld");
  profile.Explorer = QStringLiteral("thunar");
  profile.ExplorerCommandLineSwitches = QStringLiteral("-s");
  profile.ExplorerDualPaneCommandLineSwitches = QStringLiteral("%L");
  profile.Proxy = QStringLiteral("other:21");
  profile.ScratchFolder = QStringLiteral("/p/");
  profile.OldFilesAge = 5;
  SetFilterText(profile.FileFilters, QStringLiteral("*.o"));
  SetFilterText(profile.DirectoryFilters, QStringLiteral(".git"));
  SetFilterText(profile.FileFiltersIn, QStringLiteral("*.h"));
  SetFilterText(profile.DirectoryFiltersIn, QStringLiteral("inc*"));
  profile.FilterZeroSizeOnDisk = false;
  profile.IgnoreDaylightSavingDifferences = true;
  profile.IgnoreTargetAttributes = false;
  profile.DateFormatYYYYMMDD = true;
  profile.UseMetricPrefixForFileSizes = true;
  profile.SendDeletedFilesToRecycleBin = false;
  profile.ShowConfirmationDialog = true;
  profile.AdjustLocalTimeStamp = true;
  profile.ShowNetworkDriveBackground = true;
  profile.ColorScheme = 1;
  // One call writes both records: the global one to the root key and the profile to its own key
  // below Profiles.
  ASSERT_TRUE(e.Settings.SaveOptions(QStringLiteral("Work"), global, &profile));
  // Compares the whole file, so order, names and encoding all count. The age 30 is stored as
  // dword:0000001e, switches as "Yes" or "No", and the color scheme as a text. DateFormatYYYYMMDD
  // is stored under the name UseYYYYMMDDDateFormat. Initials and AllowThemes stand in the global
  // section only.
  EXPECT_EQ(folder.Lines(), (QStringList{
                                "[" + RootSection + "]",
                                "\"Editor\"=\"gedit\"",
                                "\"Windiff\"=\"kompare\"",
                                "\"Explorer\"=\"nautilus\"",
                                "\"ExplorerCommandLineSwitches\"=\"--browser\"",
                                "\"ExplorerDualPaneCommandLineSwitches\"=\"%R %L\"",
                                "\"Proxy\"=\"proxy:8080\"",
                                "\"FileFilters\"=\"*.bak;*.tmp\"",
                                "\"DirectoryFilters\"=\"temp\"",
                                "\"OldFilesAge\"=dword:0000001e",
                                "\"FileFiltersIn\"=\"*.cpp\"",
                                "\"DirectoryFiltersIn\"=\"src*\"",
                                "\"IgnoreDaylightSavingDifferences\"=\"No\"",
                                "\"FilterZeroSizeOnDisk\"=\"Yes\"",
                                "\"UseYYYYMMDDDateFormat\"=\"No\"",
                                "\"UseMetricPrefixForFileSizes\"=\"No\"",
                                "\"ShowConfirmationDialog\"=\"No\"",
                                "\"ColorScheme\"=\"4\"",
                                "\"ShowNetworkDriveBackground\"=\"No\"",
                                "\"Initials\"=\"jd\"",
                                "\"IgnoreTargetAttributes\"=\"Yes\"",
                                "\"SendDeletedFilesToRecycleBin\"=\"Yes\"",
                                "\"AdjustLocalTimeStamp\"=\"No\"",
                                "\"ScratchFolder\"=\"/srv/scratch/\"",
                                "\"AllowThemes\"=\"No\"",
                                "",
                                "[" + RootSection + "\\Profiles\\Work]",
                                "\"Editor\"=\"vim\"",
                                "\"Windiff\"=\"meld\"",
                                "\"Explorer\"=\"thunar\"",
                                "\"ExplorerCommandLineSwitches\"=\"-s\"",
                                "\"ExplorerDualPaneCommandLineSwitches\"=\"%L\"",
                                "\"Proxy\"=\"other:21\"",
                                "\"FileFilters\"=\"*.o\"",
                                "\"DirectoryFilters\"=\".git\"",
                                "\"OldFilesAge\"=dword:00000005",
                                "\"FileFiltersIn\"=\"*.h\"",
                                "\"DirectoryFiltersIn\"=\"inc*\"",
                                "\"IgnoreDaylightSavingDifferences\"=\"Yes\"",
                                "\"FilterZeroSizeOnDisk\"=\"No\"",
                                "\"UseYYYYMMDDDateFormat\"=\"Yes\"",
                                "\"UseMetricPrefixForFileSizes\"=\"Yes\"",
                                "\"ShowConfirmationDialog\"=\"Yes\"",
                                "\"ColorScheme\"=\"1\"",
                                "\"ShowNetworkDriveBackground\"=\"Yes\"",
                                "\"IgnoreTargetAttributes\"=\"No\"",
                                "\"SendDeletedFilesToRecycleBin\"=\"No\"",
                                "\"AdjustLocalTimeStamp\"=\"Yes\"",
                                "\"ScratchFolder\"=\"/p/\"",
                                "",
                                "",
                            }));

  // A new engine and a new record, so the values compared below can only come from the file or the
  // defaults; since the saved values differ from the defaults, a lost one would show.
  TSettingsTestEngine loaded;
  TOptionsRecord loadedGlobal;
  loaded.Settings.LoadSettings(QString(), loadedGlobal, false, false);
  EXPECT_EQ(Describe(loadedGlobal), Describe(global));
  // The profile is laid over the loaded global record, as in the overlay test.
  TOptionsRecord loadedProfile = loadedGlobal;
  loaded.Settings.LoadSettings(QStringLiteral("Work"), loadedProfile, false, false);
  EXPECT_EQ(Describe(loadedProfile), Describe(profile));
  EXPECT_EQ(loaded.Options.GlobalInitials, "jd");
}

// Each option once: its value name, its control and its check-box place are its own, its field
// is of its type's kind (a mismatch would throw on first use), and what its type needs is given.
TEST(OptionTableTest, EachOptionIsDeclaredOnceWithWhatItsTypeNeeds) {
  // Each set is asked before the new entry goes in, so the second of two equal entries is the one
  // that fails.
  QSet<QString> keys, controls;
  QSet<int> slots;
  for (const TOptionDef& o : OptionTable()) {
    SCOPED_TRACE(o.Key);
    EXPECT_FALSE(keys.contains(o.Key));
    EXPECT_FALSE(controls.contains(o.Control));
    keys << o.Key;
    controls << o.Control;
    EXPECT_TRUE(o.Caption && *o.Caption);
    // Looking an option up by its field must lead back to this very entry. If two entries named
    // the same field, the lookup could return only one of them and the other would fail.
    EXPECT_EQ(&OptionOf(o.Field), &o);
    // There is no default branch, so a new option type passes unchecked until it gets a case here.
    switch (o.Type) {
      case TOptionType::Program:
      case TOptionType::Text:
      case TOptionType::Folder: EXPECT_TRUE(std::holds_alternative<QString TOptionsRecord::*>(o.Field)); break;
      case TOptionType::Filter:
        EXPECT_TRUE(std::holds_alternative<TFilterDefinition TOptionsRecord::*>(o.Field));
        EXPECT_TRUE(o.Group && *o.Group);
        break;
      case TOptionType::Days:
        EXPECT_TRUE(std::holds_alternative<int TOptionsRecord::*>(o.Field));
        // Ages start at 1, so the default must too. A missing default reads as 0 and fails as
        // well.
        EXPECT_GE(QString::fromLatin1(o.Default).toInt(), 1);
        break;
      case TOptionType::Choice:
        EXPECT_TRUE(std::holds_alternative<int TOptionsRecord::*>(o.Field));
        EXPECT_TRUE(o.Items && *o.Items);
        break;
      case TOptionType::Switch:
        EXPECT_TRUE(std::holds_alternative<bool TOptionsRecord::*>(o.Field));
        // Places are compared among the switches only, as the other types add nothing to this set.
        EXPECT_FALSE(slots.contains(o.Slot));
        slots << o.Slot;
        // A switch may go without a default. One that is given must be spelled exactly "Yes" or
        // "No", although stored values are read in either case.
        if (o.Default) {
          EXPECT_TRUE(QLatin1String(o.Default) == "Yes" || QLatin1String(o.Default) == "No");
        }
        break;
    }
  }
}

}  // namespace
