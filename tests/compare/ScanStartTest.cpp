// The Start button by busy state, the busy state's controls, status texts, and the sides' file
// spaces and credentials.

#include "TestEngine.h"
#include "compare/CommandLineSwitch.h"
#include "compare/NameComparers.h"
#include "filespaces/FileSpaceDav.h"
#include "foundation/FileSpaceWin.h"
#include "foundation/Scramble.h"
#include "foundation/UrlPaths.h"

#include <gtest/gtest.h>

// Goes through two busy periods in a row, because a scan and a file operation treat the Pause
// button differently and the second must not inherit controls from the first.
TEST(BusyState, EnterAndLeave) {
  TTestEngine engine;
  // Enabled beforehand, so that finding it disabled below shows the effect of entering the busy
  // state.
  engine.Commands[TCommand::TBDeleteLeft].Enabled = true;
  engine.EnterBusyState(bsScanning);
  EXPECT_EQ(engine.gBusyState, bsScanning);
  EXPECT_EQ(engine.Commands[TCommand::ButtonStartScan].Caption, QStringLiteral("&Stop (Esc)"));
  EXPECT_TRUE(engine.Commands[TCommand::ButtonStartScan].Enabled);
  EXPECT_FALSE(engine.Commands[TCommand::TBDeleteLeft].Enabled);
  EXPECT_FALSE(engine.Commands[TCommand::PauseBitBtn].Enabled);  // a scan keeps the Pause button as it was
  engine.LeaveBusyState();
  engine.EnterBusyState(bsFileOperation);
  EXPECT_TRUE(engine.Commands[TCommand::PauseBitBtn].Visible && engine.Commands[TCommand::PauseBitBtn].Enabled);
  EXPECT_FALSE(engine.Commands[TCommand::PlayBitBtn].Visible);
  engine.LeaveBusyState();
  EXPECT_EQ(engine.gBusyState, bsIdle);
  EXPECT_EQ(engine.Commands[TCommand::ButtonStartScan].Caption, QStringLiteral("&Start Scan"));
  EXPECT_TRUE(engine.Commands[TCommand::PauseBitBtn].Visible);
  // Idle keeps the Pause button in its place but disabled, with Play hidden, so one of the two
  // buttons is always on view in the states checked here.
  EXPECT_FALSE(engine.Commands[TCommand::PauseBitBtn].Enabled);
  EXPECT_FALSE(engine.Commands[TCommand::PlayBitBtn].Visible);
  EXPECT_EQ(engine.StatusLine.StatusPanelText->Caption(), QStringLiteral(" Ready"));
}

// One button starts, stops or does nothing depending on the busy state. Each part sets gBusyState
// directly instead of entering it, so the click is tested apart from the control changes that
// entering makes.
TEST(StartButton, ActsByBusyState) {
  TTestEngine engine;
  engine.LeftTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://l"));
  engine.RightTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://r"));
  engine.UseRoots(QStringLiteral("mem://l"), QStringLiteral("mem://r"));

  engine.gBusyState = bsScanning;
  engine.ScanStart.ButtonStartScanClick();
  // A running scan is asked to stop through the FHaltNow flag, and the state it had is saved. The
  // button is then disabled and its caption tells the user that the stop is under way.
  EXPECT_EQ(std::tuple(engine.gBusyState.load(), engine.gPreviousBusyState, engine.FHaltNow.load()),
            std::tuple(bsStopRequested, bsScanning, true));
  EXPECT_EQ(engine.Commands[TCommand::ButtonStartScan].Caption, QStringLiteral("Interrupting..."));
  EXPECT_FALSE(engine.Commands[TCommand::ButtonStartScan].Enabled);

  // A file operation is interrupted through the file spaces, and a paused one in the same way, so
  // a stop also works during a pause. The saved state differs between the two rounds.
  for (const TBusyState state : {bsFileOperation, bsPaused}) {
    engine.gBusyState = state;
    engine.ScanStart.ButtonStartScanClick();
    EXPECT_EQ(std::pair(engine.gBusyState.load(), engine.gPreviousBusyState), std::pair(bsInterrupting, state));
    EXPECT_TRUE(engine.Side(true).FileSpace[0]->Interrupting() && engine.Side(false).FileSpace[0]->Interrupting());
    EXPECT_FALSE(engine.Commands[TCommand::PauseBitBtn].Enabled);
    // Acknowledging the interrupt resets the spaces. Without it the second round would find them
    // still interrupting and pass whatever the click did.
    engine.Side(true).FileSpace[0]->InterruptHandled();
    engine.Side(false).FileSpace[0]->InterruptHandled();
  }
  for (const TBusyState state : {bsStopRequested, bsInterrupting}) {
    engine.gBusyState = state;
    // Preset to bsIdle so that a click which saved the state again would show. A second stop
    // request must change nothing, or the state saved by the first would be lost.
    engine.gPreviousBusyState = bsIdle;
    engine.ScanStart.ButtonStartScanClick();
    EXPECT_EQ(std::pair(engine.gBusyState.load(), engine.gPreviousBusyState), std::pair(state, bsIdle));
  }

  // Idle without roots: the select-directories dialog's turn, and back to idle.
  engine.gBusyState = bsIdle;
  engine.Side(true).Root.clear();
  engine.Side(false).Root.clear();
  engine.ScanStart.ButtonStartScanClick();
  EXPECT_EQ(engine.gBusyState, bsIdle);
  EXPECT_TRUE(engine.Commands[TCommand::ButtonStartScan].Enabled);
}

// Pausing has to reach the file spaces of both sides as well as the busy state, since the spaces
// do the work that is to be held.
TEST(PauseAndPlay, RestoreTheSavedState) {
  TTestEngine engine;
  engine.LeftTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://l"));
  engine.RightTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://r"));
  engine.UseRoots(QStringLiteral("mem://l"), QStringLiteral("mem://r"));
  engine.gBusyState = bsFileOperation;
  engine.ScanStart.PauseBitBtnClick();
  EXPECT_EQ(engine.gBusyState, bsPaused);
  EXPECT_TRUE(engine.Side(true).FileSpace[0]->Paused() && engine.Side(false).FileSpace[0]->Paused());
  EXPECT_TRUE(engine.Commands[TCommand::PlayBitBtn].Visible);
  engine.ScanStart.PlayBitBtnClick();
  // Play returns to the state saved by Pause and resets the saved one to bsIdle, so nothing stale
  // is left for a later click.
  EXPECT_EQ(std::pair(engine.gBusyState.load(), engine.gPreviousBusyState), std::pair(bsFileOperation, bsIdle));
  EXPECT_FALSE(engine.Side(true).FileSpace[0]->Paused());
  EXPECT_TRUE(engine.Commands[TCommand::PauseBitBtn].Enabled && !engine.Commands[TCommand::PlayBitBtn].Visible);
}

// The clock is set by hand, so the limit is tested without waiting. Times are in seconds from the
// test epoch.
TEST(StatusTexts, ThrottledTextsAreDroppedNotKept) {
  TTestEngine engine;
  SetClockOverrideForTests(TestTime(0));
  engine.SetStatusTextThrottled(QStringLiteral("first"));
  SetClockOverrideForTests(TestTime(0.1));
  // Only 0.1 s after the first text, so this one is dropped. It is not shown later either: no step
  // below brings "second" back.
  engine.SetStatusTextThrottled(QStringLiteral("second"));
  EXPECT_EQ(engine.StatusLine.gLastStatusText, QStringLiteral("first"));
  EXPECT_EQ(engine.StatusLine.StatusPanelText->Caption(), QStringLiteral(" first"));
  // The plain setter ignores the limit and shows its text at the same 0.1 s at which the throttled
  // one was refused.
  engine.SetStatusText(QStringLiteral("plain"));
  EXPECT_EQ(engine.StatusLine.gLastStatusText, QStringLiteral("plain"));
  SetClockOverrideForTests(TestTime(0.25));
  // This is 0.25 s after "first" but only 0.15 s after "plain", and it is shown.
  engine.SetStatusTextThrottled(QStringLiteral("third"));
  EXPECT_EQ(engine.StatusLine.gLastStatusText, QStringLiteral("third"));
  // The override is set by a free function, not on the engine, so it is put back before it can
  // affect other tests.
  SetClockOverrideForTests(0);
  // A long-path prefix is not for display: a warning, then the text all the same.
  engine.ExpectBox(QStringLiteral("not intended to be displayed in the status bar (1)!!"));
  engine.SetStatusText(QStringLiteral("\\\\?\\C:\\x"));
  EXPECT_EQ(engine.StatusLine.gLastStatusText, QStringLiteral("\\\\?\\C:\\x"));
}

TEST(CreateFileSpaces, KindByCaseSensitivePrefix) {
  TTestEngine engine;
  engine.Options.CurrentOptionsRecord->SendDeletedFilesToRecycleBin = true;
  engine.ScanStart.CreateFileSpaces(QStringLiteral("FTP://host/dir"), true);  // no prefix matches: local
  // A side has more than one file space, and each needs the same panel, progress bar and log, so
  // the loop checks them all and not just the first.
  for (const auto& space : engine.Side(true).FileSpace) {
    auto* local = dynamic_cast<TFileSpaceWin*>(space.get());
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->FSendDeletedFilesToRecycleBin);
    EXPECT_EQ(space->StatusPanel(), engine.StatusLine.StatusPanelText);
    EXPECT_TRUE(space->ProgressBar() && space->LoggingProc());
  }
  const std::pair<const char*, const char*> built[] = {{"sftp://host/x", "SFTP File Space"},
                                                       {"rar:///a.rar", "RAR File Space"},
                                                       {"ftp://host/x", "FTP File Space"},
                                                       {"zip:///a.zip/x", "ZIP File Space"}};
  // The same side is used for every root, so each call must also replace the spaces left by the
  // one before.
  for (const auto& [root, name] : built) {
    engine.ScanStart.CreateFileSpaces(QString::fromLatin1(root), false);
    for (const auto& space : engine.Side(false).FileSpace) {
      ASSERT_TRUE(space) << root;
      EXPECT_EQ(space->Name(), QLatin1String(name));
      EXPECT_EQ(space->StatusPanel(), engine.StatusLine.StatusPanelText);
    }
  }
}

TEST(CreateFileSpaces, WebDavSidesCarryTheLocationsCredentialsAndTranscript) {
  TTestEngine engine;
  engine.Side(true).TypedRoot = QStringLiteral("/local/dir");
  // The password stands in the location in scrambled form and must come out in plain form, or the
  // server would be sent the wrong one.
  engine.Side(false).TypedRoot =
      QStringLiteral("dav://me:") + ScramblePassword(QStringLiteral("pw")) + QStringLiteral("@host:8443/dir");
  // The order matters: the first call fills Root from the typed text, the second moves user,
  // password and port out of it, and the third builds the spaces, which need those values.
  engine.ScanStart.UpdateNodeNames();
  engine.ScanStart.ApplyLocationCredentials();
  engine.ScanStart.CreateFileSpaces(engine.Side(false).Root, false);
  for (const auto& space : engine.Side(false).FileSpace) {
    auto* dav = dynamic_cast<TFileSpaceDav*>(space.get());
    ASSERT_TRUE(dav);
    EXPECT_EQ(dav->Name(), u"DAV File Space");
    EXPECT_EQ(dav->UserName(), u"me");
    EXPECT_EQ(dav->Password(), u"pw");
    EXPECT_EQ(dav->Port(), 8443);
    EXPECT_TRUE(space->ProgressBar() && space->LoggingProc());
  }
  // The loop above has shown that each space on this side is a TFileSpaceDav, so the unchecked
  // cast holds. Using the second space shows that the transcript is connected for more than the
  // first.
  auto* dav = static_cast<TFileSpaceDav*>(engine.Side(false).FileSpace[1].get());
  dav->UpdateStatusInfo(esStatusText, QStringLiteral("Cmd: PROPFIND Data: /dir/"));
  EXPECT_EQ(engine.StoredDialogs.FtpDetailsDlg.RightDisplayMemo.Lines,
            QStringList{QStringLiteral("Cmd: PROPFIND Data: /dir/")});
  // A line from the right side must not appear in the left transcript.
  EXPECT_TRUE(engine.StoredDialogs.FtpDetailsDlg.LeftDisplayMemo.Lines.isEmpty());
}

// Root names are shown and stored, so the user, the password and the port have to leave both the
// root and the typed root. They are kept in fields of the side instead.
TEST(ApplyLocationCredentials, CredentialsLeaveBothRootNames) {
  TTestEngine engine;
  engine.Side(true).TypedRoot = QStringLiteral("sftp://me:") + ScramblePassword(QStringLiteral("pw")) +
                                       QStringLiteral("@host:2222/dir");
  engine.Side(false).TypedRoot = QStringLiteral("/local/dir");
  engine.ScanStart.UpdateNodeNames();
  engine.ScanStart.ApplyLocationCredentials();
  EXPECT_EQ(engine.Side(true).Root, QStringLiteral("sftp://host/dir"));
  EXPECT_EQ(engine.Side(true).TypedRoot, QStringLiteral("sftp://host/dir"));
  EXPECT_EQ(std::tuple(engine.Side(true).UserName, engine.Side(true).Password, engine.Side(true).Port),
            std::tuple(QStringLiteral("me"), QStringLiteral("pw"), std::uint16_t(2222)));
  EXPECT_EQ(engine.Side(false).Root, QStringLiteral("/local/dir"));
  // SFTP shows no transcript; a local side shows nothing.
  EXPECT_EQ(engine.StoredDialogs.FtpDetailsDlg.LeftLabel.Caption, QStringLiteral("host"));
  EXPECT_FALSE(engine.StoredDialogs.FtpDetailsDlg.LeftDisplayMemo.Visible ||
               engine.StoredDialogs.FtpDetailsDlg.LeftLabel.Visible);
  EXPECT_TRUE(engine.StoredDialogs.FtpDetailsDlg.StateLabelLeft.Visible);
  EXPECT_FALSE(engine.StoredDialogs.FtpDetailsDlg.RightDisplayMemo.Visible ||
               engine.StoredDialogs.FtpDetailsDlg.StateLabelRight.Visible);
  EXPECT_FALSE(engine.StatusLine.StatusPanelShowHint);
  EXPECT_TRUE(engine.StatusLine.StatusPanelHint.isEmpty());
}

TEST(UpdateNodeNames, LocalRootsKeepTheirBackslashes) {
  TTestEngine engine;
  engine.Side(true).TypedRoot = QStringLiteral("/data/a\\b");
  engine.ScanStart.UpdateNodeNames();
  EXPECT_EQ(engine.Side(true).Root, QStringLiteral("/data/a\\b"));  // a "\" is part of a Linux name
}

TEST(ClearResults, ChoosesTheComparersOfTheRoots) {
  TTestEngine engine;
  engine.Side(true).Root = QStringLiteral("/data");
  engine.ScanStart.ClearResults(true);
  // With no FTP side the rule is that of the local file system, under which "README" and "readme"
  // are two names.
  EXPECT_EQ(engine.gNameCompare, EntryNameCompare());
  EXPECT_NE(engine.gNameCompare("README", "readme"), 0);
  engine.Side(false).Root = QStringLiteral("ftp://host");
  engine.ScanStart.CreateFileSpaces(engine.Side(false).Root, false);  // its space declares FTP's name rule
  engine.ScanStart.ClearResults(false);
  EXPECT_EQ(engine.gNameCompare, &CompareNamesFtp);
  // Characters such as ":" and "?" count as equal to the "_" that replaces them in a local copy.
  // Case still counts, so "A_b" and "a_b" remain different.
  EXPECT_EQ(CompareNamesFtp(QStringLiteral("ab:c?"), QStringLiteral("ab_c_")), 0);
  EXPECT_NE(CompareNamesFtp(QStringLiteral("A_b"), QStringLiteral("a_b")), 0);  // the same case rule
}

// An FTP name pairs with the name its local copy gets, also one that begins with a letter and ":".
TEST(CompareNamesFtp, AServerNamePairsWithTheNameOfItsLocalCopy) {
  for (const QString name : {"x:y.txt", "a:b?c.txt", "C:a:b?c", "ab:c", "xy:z?.txt", "x*y<>|z", "plain.txt"}) {
    // Builds the name the way a download would: the leaf of a local path is sanitized and then
    // taken off the path again.
    const QString local = ExtractUrlFileName(SanitizedLeaf(QStringLiteral("/home/me/") + name));
    EXPECT_EQ(CompareNamesFtp(name, local), 0) << name.toStdString() << " and " << local.toStdString();
    // Checked in both directions, because a sort or a merge may pass the server's name on either
    // side.
    EXPECT_EQ(CompareNamesFtp(local, name), 0) << name.toStdString();
  }
  // The comparer must not become so lenient that different names pair up; "y" against "z" still
  // counts.
  EXPECT_NE(CompareNamesFtp(QStringLiteral("x:y.txt"), QStringLiteral("x:z.txt")), 0);
}

// A scan clears its results before it makes the spaces of the sides' new locations: the spaces
// bring their name rule with them.
TEST(CreateFileSpaces, ASidesNewLocationBringsItsNameRule) {
  TTestEngine engine;
  engine.ScanStart.CreateFileSpaces(QStringLiteral("/data"), true);
  // Nothing but CreateFileSpaces is called in this first part, so the comparer must be chosen
  // there and not only in ClearResults.
  engine.ScanStart.CreateFileSpaces(QStringLiteral("/backup"), false);
  EXPECT_EQ(engine.gNameCompare, EntryNameCompare());
  engine.ScanStart.CreateFileSpaces(QStringLiteral("ftp://host/backup"), false);
  // One FTP side is enough to switch the comparer for both, since each pair of names includes one
  // from the server.
  EXPECT_EQ(engine.gNameCompare, &CompareNamesFtp);
  engine.ScanStart.CreateFileSpaces(QStringLiteral("sftp://host/backup"), false);
  // The rule is chosen anew each time: once the FTP side is replaced, its comparer must not stay
  // behind.
  EXPECT_EQ(engine.gNameCompare, EntryNameCompare());
  // A local folder whose name begins with "ftp" is no FTP location.
  engine.ScanStart.CreateFileSpaces(QStringLiteral("ftpdata/x"), false);
  EXPECT_EQ(engine.gNameCompare, EntryNameCompare());
  engine.UseRoots(QStringLiteral("ftpdata/x"), QStringLiteral("ftp.mirror"));
  engine.ScanStart.ClearResults(false);
  // The same holds for the other way in: ClearResults must not take "ftpdata/x" or "ftp.mirror"
  // for FTP either.
  EXPECT_EQ(engine.gNameCompare, EntryNameCompare());
}

TEST(CompareOptionsDialog, ReadsTheModeWhateverTheAnswer) {
  TTestEngine engine;
  engine.StoredDialogs.RestartScanDlg.CheckBoxTimeStamp.Checked = true;
  engine.StoredDialogs.RestartScanDlg.CheckBoxSize.Checked = false;
  engine.StoredDialogs.RestartScanDlg.CheckBoxContent.Checked = true;
  // The handler is called by hand to bring the dependent controls into line with the boxes set
  // above.
  engine.StoredDialogs.RestartScanDlg.CheckBoxContentClick();
  // Ticked after content has disabled the box, to show that the tick is not taken over from a
  // disabled control.
  engine.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked = true;
  EXPECT_FALSE(engine.ScanStart.ShowCompareOptionsDialog());  // closed with No
  // The mode is read from the boxes even though the dialog was declined, so the menu caption below
  // changes too.
  EXPECT_EQ(engine.Options.gCompareMode, TCompareSet(coTimeStamp | coContent));
  EXPECT_EQ(engine.ViewSettings.CompareTreesDefault1.Caption, QStringLiteral("By Time Stamp and Content"));
  EXPECT_FALSE(
      engine.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked);  // disabled by content: not multithreaded
  EXPECT_TRUE(engine.StoredDialogs.RestartScanDlg.PanelQuestion.Visible &&
              engine.StoredDialogs.RestartScanDlg.PanelRadioGroup.Visible);
  EXPECT_FALSE(engine.StoredDialogs.RestartScanDlg.PanelSaveSettings.Visible);
}

TEST(CommandLineSwitches, DashOrSlashAndNeverAnExistingPath) {
  // One parameter is a folder that exists, the others use both switch characters and different
  // case. On Linux an absolute path begins with "/", just like a switch.
  const QStringList params = {QStringLiteral("/tmp"), QStringLiteral("-Quit_When_Clean"), QStringLiteral("/KEEP_RECENT")};
  EXPECT_TRUE(FindCmdLineSwitch(params, QStringLiteral("QUIT_WHEN_CLEAN")));
  // The last argument turns off case folding, so "Quit_When_Clean" no longer matches its
  // upper-case form.
  EXPECT_FALSE(FindCmdLineSwitch(params, QStringLiteral("QUIT_WHEN_CLEAN"), false));
  EXPECT_TRUE(FindCmdLineSwitch(params, QStringLiteral("KEEP_RECENT"), false));
  EXPECT_FALSE(FindCmdLineSwitch(params, QStringLiteral("keep_recent"), false));
  EXPECT_FALSE(FindCmdLineSwitch(params, QStringLiteral("TMP")));  // the folder /tmp
  // The whole name has to match; the beginning of "Quit_When_Clean" is not enough.
  EXPECT_FALSE(FindCmdLineSwitch(params, QStringLiteral("QUIT")));
}

TEST(StatusBarTexts, FreeSpaceAndFileSystems) {
  TTestEngine engine;
  engine.LeftTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://l"));
  engine.RightTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://r"));
  engine.UseRoots(QStringLiteral("mem://l"), QStringLiteral("mem://r"));
  // Memory sides have no drive to report, so without a work folder only the bare " free" is left.
  // The check depends on the machine's settings and is skipped otherwise.
  if (GetWorkTempDirectory().isEmpty()) {
    EXPECT_EQ(engine.StatusTexts.FreeSpaceText(), QStringLiteral(" free"));
  }
  EXPECT_EQ(engine.StatusTexts.FileSystemText(), QString());  // no local side
  // A side's drive comes from a space that holds local files, whatever its root reads like.
  TTestEngine plainRoots;
  plainRoots.LeftTree = std::make_shared<TMemoryTree>(QStringLiteral("/"));
  plainRoots.RightTree = std::make_shared<TMemoryTree>(QStringLiteral("/"));
  plainRoots.UseRoots(QStringLiteral("/"), QStringLiteral("/"));
  // Makes sure the setup is what the test needs: the roots read like local paths, but the spaces
  // don't hold local files.
  ASSERT_TRUE(plainRoots.Side(true).Space() && !plainRoots.Side(true).Abilities().ProgramsOpenPaths);
  // The text may still describe a work folder, so only its beginning is checked: it must not name
  // "/" as a side's drive.
  EXPECT_FALSE(plainRoots.StatusTexts.FreeSpaceText().startsWith(u'/')) << plainRoots.StatusTexts.FreeSpaceText().toStdString();
  TTestEngine local;
  // The same roots without memory trees, so this time "/" is a real folder whose drive is
  // reported.
  local.UseRoots(QStringLiteral("/"), QStringLiteral("/"));
  const QString text = local.StatusTexts.FreeSpaceText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("/")) && text.endsWith(QStringLiteral("B free"))) << text.toStdString();
  EXPECT_EQ(local.StatusTexts.FileSystemText().count(u'/'), 1);
  local.ShowFolderCountPanel();
  EXPECT_TRUE(local.StatusBar1.Panels[0].Text.startsWith(QStringLiteral("0 Folder(s) /")));
}

TEST(ClearResults, FiltersZeroSizeOnDiskOnlyWhereBothSidesKnowSizesOnDisk) {
  // A listing that knows no sizes on disk gives every file zero: the filter is for two sides
  // that both know them.
  const TFileSpaceAbilities measured{.Kind = TFileSpaceKind::Memory, .SizeOnDiskKnown = true};
  const TFileSpaceAbilities server{.Kind = TFileSpaceKind::Sftp};
  const struct {
    TFileSpaceAbilities Left, Right;
    bool Filtered;
  } cases[] = {{measured, measured, true}, {measured, server, false}, {server, measured, false}, {server, server, false}};
  // The filter option is on in all four rounds, so only the declared abilities can make the
  // difference. A single side without known sizes turns the filter off for both.
  for (const auto& c : cases) {
    TTestEngine engine;
    engine.LeftTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://l"));
    engine.RightTree = std::make_shared<TMemoryTree>(QStringLiteral("mem://r"));
    engine.UseRoots(QStringLiteral("mem://l"), QStringLiteral("mem://r"));
    // The abilities must be declared before ClearResults, which sets the sides' rules from them.
    dynamic_cast<TFileSpaceMemory&>(*engine.Side(true).Space()).DeclareAbilities(c.Left);
    dynamic_cast<TFileSpaceMemory&>(*engine.Side(false).Space()).DeclareAbilities(c.Right);
    engine.Options.GlobalFilterZeroSizeOnDisk = true;
    engine.ScanStart.ClearResults(true);
    for (const bool isLeft : {true, false}) EXPECT_EQ(engine.Side(isLeft).Rules.MasksZeroSizeOnDisk, c.Filtered);
  }
}
