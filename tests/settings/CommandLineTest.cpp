/*
 * Feeds start-up command lines to the settings engine and checks the roots, switches, message
 * boxes and outcome they lead to. Most tests store what they need in the settings file, build an
 * engine, let ReadLocations do the start-up's reading, and then call StartFromCommandLine, which
 * scans, writes a snapshot or turns the line down. A box has to be announced with ExpectBox before
 * the step that brings it up, so the place of that call also tells which step is meant to show it.
 * The quoting test at the end needs neither the fixture nor an engine.
 */
#include "SettingsTestEngine.h"

#include "compare/CommandLineSwitch.h"
#include "foundation/Launch.h"
#include "foundation/Registry.h"
#include "settings/CommandLine.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Program = QStringLiteral("/usr/bin/forvik");

// The assertion leaves only this helper when the file cannot be opened; the caller goes on. The
// bytes reach the disk when file is destroyed at the end, so a test can read them right after the
// call.
void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Bytes);
}

// Two small trees L and R, a plain file F in L, a ZIP file Z, and beside them an empty
// "empty.rar" and a text "text.ZIP"; "{L}", "{R}", "{F}", "{Z}" and "{T}" (the fixture folder) in
// parameters stand for their paths.
class CommandLineTest : public ::testing::Test {
 protected:
  TSettingsFolder folder;
  QTemporaryDir dir;
  // The paths are built from one another in declaration order: T must stay below dir and above L,
  // R and Z, and F below L.
  QString T = dir.path();
  QString L = T + "/L";
  QString R = T + "/R";
  QString F = L + "/plain.txt";
  QString Z = T + "/a.zip";

  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(L + "/sub"));
    ASSERT_TRUE(QDir().mkpath(R));
    // The two files share a name but differ in size, 4 bytes against 10.
    WriteFile(F, "left");
    WriteFile(R + "/plain.txt", "right side");
    // Four signature bytes and 26 zero bytes make 30, the length of the fixed part of a ZIP local
    // file header. The signature is what sets this file apart from "text.ZIP", which has the name
    // of an archive only.
    WriteFile(Z, QByteArray("PK\x03\x04", 4) + QByteArray(26, '\0'));
    WriteFile(T + "/empty.rar", "");
    WriteFile(T + "/text.ZIP", "a text");
  }

  // Puts the fixture's paths in place of the placeholders: "{T}/nosuch" becomes a path below the
  // temporary folder, while "-SIZE" passes unchanged. The loop takes a copy of each text because
  // replace works in place. Tests also send a single expected text through here and take element
  // 0.
  QStringList Params(const QStringList& Templates) const {
    QStringList params;
    for (QString p : Templates)
      params << p.replace("{L}", L).replace("{R}", R).replace("{F}", F).replace("{Z}", Z).replace("{T}", T);
    return params;
  }

  // The start-up's part of the command line: settings, locations, credentials.
  void ReadLocations(TSettingsTestEngine& e, const QStringList& Templates) {
    // The parameters and the program's path have to be set first, since the calls below work on
    // them. The order of the calls is part of what is tested: settings, then locations, then
    // credentials.
    e.CommandLine.CommandLineParams = Params(Templates);
    e.Settings.CommandLineProgram = Program;
    e.Settings.LoadSettings(QString(), e.Options.GlobalOptionsRecord, true, true);
    e.Settings.ReadLocationParameters();
    e.ScanStart.ApplyLocationCredentials();
  }
};

// Parameters count by position: in "-NOGUI {L} {R}" the switch takes the left place, so {L}
// becomes the right root and the line is invalid. A plain file stands for its folder, and a slash
// at the end is dropped. A missing right location gives NoScan, but one that names nothing gives
// Invalid.
TEST_F(CommandLineTest, LocationsOfParametersOneAndTwo) {
  const struct {
    QStringList Args;
    QString Left, Right;  // expected typed roots
    QString Box;          // a box while the locations are read
    bool Start;           // also StartFromCommandLine (never on "/" or remote and archive kinds)
    TCommandLineOutcome Outcome;
    QString StartBox;
  } cases[] = {
      {{"{L}", "{R}"}, "{L}", "{R}", "", true, TCommandLineOutcome::ScanStarted, ""},
      {{"{L}/", "{R}/"}, "{L}", "{R}", "", true, TCommandLineOutcome::ScanStarted, ""},
      {{"{F}", "{R}"}, "{L}", "{R}", "", true, TCommandLineOutcome::ScanStarted, ""},
      {{"/", "{R}"}, "/", "{R}", "", false, {}, ""},
      {{"/tmp", "{R}", "-TMP"}, "/tmp", "{R}", "", false, {}, ""},
      {{"{Z}", "{R}"}, "zip://{Z}", "{R}", "", false, {}, ""},
      {{"ftp://host/pub/", "{R}"}, "ftp://host/pub", "{R}", "", false, {}, ""},
      {{"-NOGUI", "{L}", "{R}"}, "", "{L}", "", true, TCommandLineOutcome::Invalid,
       "Invalid command line specified: \r\n" + Program + " -NOGUI {L} {R}"},
      {{"{T}/nosuch", "{R}"}, "", "{R}", "", true, TCommandLineOutcome::Invalid, "Invalid command line specified: "},
      // A right location that names nothing is as invalid as a left one.
      {{"{L}", "{T}/nosuch"}, "{L}", "", "", true, TCommandLineOutcome::Invalid, "Invalid command line specified: "},
      {{"{L}", "-NOGUI"}, "{L}", "", "", true, TCommandLineOutcome::NoScan, ""},
      // A file named like an archive that is none stands for nothing, not for its folder.
      {{"{T}/empty.rar", "{R}"}, "", "{R}", "Not a ZIP or RAR archive: {T}/empty.rar", true,
       TCommandLineOutcome::Invalid, ""},
      {{"{L}", "{T}/text.ZIP"}, "{L}", "", "Not a ZIP or RAR archive: {T}/text.ZIP", true,
       TCommandLineOutcome::Invalid, ""},
      {{"{L}"}, "{L}", "", "", true, TCommandLineOutcome::NoScan, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(u' ').toStdString());
    TSettingsTestEngine e;
    // Announced before the reading, because the archive check shows its box while the locations
    // are read.
    if (!c.Box.isEmpty()) e.ExpectBox(Params({c.Box})[0]);
    ReadLocations(e, c.Args);
    EXPECT_EQ(e.Side(true).TypedRoot, Params({c.Left})[0]);
    EXPECT_EQ(e.Side(false).TypedRoot, Params({c.Right})[0]);
    // Rows without a start test the reading alone; the outcome they hold is a filler that is never
    // compared.
    if (!c.Start) continue;
    // Announced only after the reading, so that the reading cannot use it up.
    if (!c.StartBox.isEmpty()) e.ExpectBox(Params({c.StartBox})[0]);
    EXPECT_EQ(e.Settings.StartFromCommandLine(), c.Outcome);
    // The tree must have a first node exactly when the scan was started; a line that was turned
    // down leaves it empty.
    EXPECT_EQ(e.Result.TreeView1.Items.GetFirstNode() != nullptr, c.Outcome == TCommandLineOutcome::ScanStarted);
  }
}

// The stored left root gives way to parameter 1, while the empty parameter 2 leaves the stored
// right root standing, which is enough for a scan to start.
TEST_F(CommandLineTest, AnEmptySecondParameterKeepsTheStoredRightRoot) {
  Store(folder.IniFile(), ForvikKey, {{"NameLeft", "/stored/left"}, {"NameRight", R}});
  TSettingsTestEngine e;
  ReadLocations(e, {"{L}", ""});
  EXPECT_EQ(e.Side(true).Root, L);
  EXPECT_EQ(e.Side(false).Root, R);
  EXPECT_EQ(e.Settings.StartFromCommandLine(), TCommandLineOutcome::ScanStarted);
}

// A slash begins both a path and a switch, so what exists on the disk decides. The test relies on
// a folder /tmp and on nothing called /QUIT_WHEN_CLEAN in the root folder. Switch names match in
// either case, but a parameter without a leading dash or slash is no switch.
TEST_F(CommandLineTest, AParameterNamingAnExistingPathIsNeverASwitch) {
  const QStringList params{"/tmp", "-BACKUP", "/QUIT_WHEN_CLEAN"};
  EXPECT_FALSE(FindCmdLineSwitch(params, QStringLiteral("TMP")));  // the folder /tmp
  EXPECT_TRUE(FindCmdLineSwitch(params, QStringLiteral("backup")));
  EXPECT_TRUE(FindCmdLineSwitch(params, QStringLiteral("QUIT_WHEN_CLEAN")));
  EXPECT_FALSE(IsProfileParameter(QStringLiteral("/tmp")));
  EXPECT_TRUE(IsProfileParameter(QStringLiteral("/profile=Work")));
  EXPECT_TRUE(IsSummaryParameter(QStringLiteral("-Summary:out.txt")));
  EXPECT_FALSE(IsSummaryParameter(QStringLiteral("SUMMARY=out.txt")));
}

// A named criterion replaces the default pair and does not add to it: "-SIZE" gives coSize alone.
// "-SINGLETHREADED" by itself keeps the pair but still rewrites the caption. "-CONTENT" runs in
// one thread without being told to, and an unknown switch is passed over.
TEST_F(CommandLineTest, CriteriaSwitchesCountFromThreeParametersOn) {
  const struct {
    QStringList Args;
    TCompareSet Mode;
    bool MultiThreaded;
    QString Caption;  // "Default": left as the settings gave it
  } cases[] = {
      {{"{L}", "{R}"}, coTimeStamp | coSize, true, "Default"},
      {{"{L}", "{R}", "-SIZE"}, coSize, true, "By Size only (Multi-Threaded)"},
      {{"{L}", "{R}", "/timestamp", "-ATTRIBUTE", "-SINGLETHREADED"}, coTimeStamp | coAttribute, false,
       "By Time Stamp and Attribute"},
      {{"{L}", "{R}", "-CONTENT", "-UNKNOWN"}, coContent, false, "By Content only"},
      {{"{L}", "{R}", "-SINGLETHREADED"}, coTimeStamp | coSize, false, "By Time Stamp and Size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(u' ').toStdString());
    TSettingsTestEngine e;
    ReadLocations(e, c.Args);
    // Set after the reading, so that a caption still saying "Default" shows that
    // StartFromCommandLine left it alone.
    e.ViewSettings.CompareTreesDefault1.Caption = QStringLiteral("Default");
    ASSERT_EQ(e.Settings.StartFromCommandLine(), TCommandLineOutcome::ScanStarted);
    bool multiThreaded = false;
    // No row expects 0, so a call that fails to fill in the mode is noticed.
    TCompareSet mode = 0;
    e.ScanStart.ReadCompareMode(mode, multiThreaded);
    EXPECT_EQ(mode, c.Mode);
    EXPECT_EQ(multiThreaded, c.MultiThreaded);
    EXPECT_EQ(e.ViewSettings.CompareTreesDefault1.Caption, c.Caption);
  }
}

TEST_F(CommandLineTest, TheFirstSummaryParameterNamesTheSummaryFile) {
  TSettingsTestEngine e;
  ReadLocations(e, {"{L}", "{R}", "-SUMMARY={T}/first.txt", "/summary:{T}/second.txt"});
  ASSERT_EQ(e.Settings.StartFromCommandLine(), TCommandLineOutcome::ScanStarted);
  EXPECT_TRUE(e.CommandLine.gbCreateStatusLog);
  EXPECT_EQ(e.CommandLine.gsStatusLogFileName, T + "/first.txt");
  EXPECT_TRUE(QFile::exists(T + "/first.txt"));
  EXPECT_FALSE(QFile::exists(T + "/second.txt"));

  // Parsed directly, without locations or a start: the quotes around the file name go, the blank
  // inside it stays.
  TSettingsTestEngine quoted;
  quoted.CommandLine.CommandLineParams = QStringList{"-SUMMARY=\"" + T + "/a b.txt\""};
  quoted.Settings.ParseSummarySwitch();
  EXPECT_EQ(quoted.CommandLine.gsStatusLogFileName, T + "/a b.txt");
}

TEST_F(CommandLineTest, SynchronizationSwitchesAreReadOnceAfterTheLocations) {
  {
    TSettingsTestEngine e;
    ReadLocations(e, {"{L}", "{R}", "-keep_recent", "-SYNCHRONIZE_LEFT_TO_RIGHT", "-backup"});
    EXPECT_TRUE(e.CommandLine.gbSynchronizeLeftToRight);
    EXPECT_FALSE(e.CommandLine.gbKeepRecent);  // "KEEP_RECENT" keeps its case
    EXPECT_TRUE(e.CommandLine.gbBackup);
  }
  {
    TSettingsTestEngine e;
    // Both boxes are announced here, but the second one belongs to the direct call of
    // ParseSynchronizationSwitches further down.
    e.ExpectBox("Not allowed to pass both SYNCHRONIZE_LEFT_TO_RIGHT and SYNCHRONIZE_RIGHT_TO_LEFT");
    e.ExpectBox("Not allowed to pass both COPY_LEFT_TO_RIGHT and COPY_RIGHT_TO_LEFT");
    ReadLocations(e, {"{L}", "{R}", "-SYNCHRONIZE_LEFT_TO_RIGHT", "-SYNCHRONIZE_RIGHT_TO_LEFT", "-KEEP_RECENT"});
    // A contradicting pair clears both of its flags, while the other switches of the same line
    // still count.
    EXPECT_FALSE(e.CommandLine.gbSynchronizeLeftToRight);
    EXPECT_FALSE(e.CommandLine.gbSynchronizeRightToLeft);
    EXPECT_TRUE(e.CommandLine.gbKeepRecent);
    e.CommandLine.CommandLineParams = Params({"{L}", "{R}", "-COPY_LEFT_TO_RIGHT", "-COPY_RIGHT_TO_LEFT"});
    e.Settings.ParseSynchronizationSwitches();
    EXPECT_FALSE(e.CommandLine.gbCopyLeftToRight);
    EXPECT_FALSE(e.CommandLine.gbCopyRightToLeft);
  }
  {
    // Whatever kinds the locations are, the switches are read once.
    TSettingsTestEngine e;
    // One box for one reading: reading the switches a second time would bring the same box again.
    e.ExpectBox("Not allowed to pass both SYNCHRONIZE_LEFT_TO_RIGHT");
    ReadLocations(e, {"ftp://host/x", "{R}", "-SYNCHRONIZE_LEFT_TO_RIGHT", "-SYNCHRONIZE_RIGHT_TO_LEFT"});
  }
  {
    TSettingsTestEngine e;
    ReadLocations(e, {"ftp://host/x", "ftp://host/y", "-SYNCHRONIZE_LEFT_TO_RIGHT"});
    EXPECT_TRUE(e.CommandLine.gbSynchronizeLeftToRight);
  }
}

TEST_F(CommandLineTest, AProfileParameterSelectsAStoredProfileAndScansInTheDefaultMode) {
  // The stored scan mode is Attribute, which neither part of the test expects, so a start that
  // took its mode from the profile would show.
  Store(folder.IniFile(), ProfilesKey + "\\Trees", {{"NameLeft", L}, {"NameRight", R}, {"ScanMode", "Attribute"}});
  {
    TSettingsTestEngine e;
    ReadLocations(e, {"/PROFILE:trees", "-SIZE"});
    // The name is found whatever its case, and it stays as typed, not as stored.
    EXPECT_EQ(e.Settings.GlobalProfileName, "trees");
    EXPECT_EQ(e.Side(true).Root + "|" + e.Side(false).Root, L + "|" + R);
    ASSERT_EQ(e.Settings.StartFromCommandLine(), TCommandLineOutcome::ScanStarted);
    bool multiThreaded = false;
    TCompareSet mode = 0;
    e.ScanStart.ReadCompareMode(mode, multiThreaded);
    EXPECT_EQ(mode, coTimeStamp | coSize);  // two parameters: "-SIZE" is not read
    EXPECT_TRUE(multiThreaded);
  }
  {
    TSettingsTestEngine e;
    // Four parameters this time, so "-SIZE" is read and sets the mode.
    ReadLocations(e, {"-PROFILE=Trees", "{T}/ignored", "-SIZE", "-SYNCHRONIZE_TWO_WAY"});
    EXPECT_EQ(e.Side(false).Root, R);  // with a profile, parameter 2 is no location
    EXPECT_TRUE(e.CommandLine.gbSynchronizeTwoWay);
    ASSERT_EQ(e.Settings.StartFromCommandLine(), TCommandLineOutcome::ScanStarted);
    EXPECT_EQ(e.Options.gCompareMode, coSize);
  }
}

// "Half" exists but has no right root: it stays the profile in force although the start is
// refused. An empty or unknown name leaves no profile in force.
TEST_F(CommandLineTest, AProfileThatIsMissingOrIncompleteIsInvalid) {
  Store(folder.IniFile(), ProfilesKey + "\\Half", {{"NameLeft", L}});
  const struct {
    QString Param;
    QString ProfileInForce;
  } cases[] = {{"-PROFILE=", ""}, {"-PROFILE=Nope", ""}, {"-PROFILE=Half", "Half"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Param.toStdString());
    TSettingsTestEngine e;
    ReadLocations(e, {c.Param});
    // Announced after the reading, since the refusal comes from StartFromCommandLine.
    e.ExpectBox("Invalid profile specified: " + c.Param);
    EXPECT_EQ(e.Settings.StartFromCommandLine(), TCommandLineOutcome::Invalid);
    EXPECT_EQ(e.Settings.GlobalProfileName, c.ProfileInForce);
    // What the exit saves names no profile that was never stored.
    ASSERT_TRUE(e.Settings.SaveSettings(e.Settings.GlobalProfileName));
    EXPECT_FALSE(e.Settings.ProfileExists(QStringLiteral("Nope")));
  }
}

// The switches stand first here, so the folder and the output file are taken from behind them and
// not from places one and two.
TEST_F(CommandLineTest, SnapshotParametersFollowTheSwitches) {
  TSettingsTestEngine e;
  ReadLocations(e, {"-SNAPSHOT", "-MD5", "{L}", "root", "{T}/snap.kvb"});
  e.ExpectBox(QStringLiteral("Generated snapshot in"));
  EXPECT_EQ(e.Settings.StartFromCommandLine(), TCommandLineOutcome::Snapshot);
  EXPECT_TRUE(QFile::exists(T + "/snap.kvb"));
}

// A text that already begins with a quote is not quoted again, even with blanks in it. When
// dequoting, a doubled quote stands for one, and what follows the closing quote is dropped.
// Without a closing quote, or with the first quote further in, the text comes back unchanged.
TEST(CommandLineTextTest, QuotingAndDequoting) {
  EXPECT_EQ(QuoteIfBlanks("/a b/c"), "\"/a b/c\"");
  EXPECT_EQ(QuoteIfBlanks("/a/b"), "/a/b");
  EXPECT_EQ(QuoteIfBlanks("\"/a b\" -x"), "\"/a b\" -x");
  EXPECT_EQ(CommandLineText("/usr/bin/forvik", {"/a b", "-NOGUI"}), "/usr/bin/forvik \"/a b\" -NOGUI");
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {{"plain", "plain"},   {"\"a b\"", "a b"},   {"\"a\"\"b\"", "a\"b"}, {"\"a\"rest", "a"},
               {"\"open", "\"open"}, {"\"\"", ""},          {"", ""},                {"x\"y\"", "x\"y\""}};
  for (const auto& c : cases) EXPECT_EQ(AnsiDequotedStr(QString::fromUtf8(c.In), u'"'), QString::fromUtf8(c.Out)) << c.In;
}

}  // namespace
