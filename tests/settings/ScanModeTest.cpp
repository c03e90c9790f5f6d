/*
 * Checks the conversions between a set of compare criteria, its stored text, its display text and
 * the check boxes of the restart-scan dialog. ApplyScanModeText carries a stored text into the
 * boxes and a set, and ReadCompareMode reads the boxes back. The multithreaded tick survives in
 * the box and in the stored text even when Content is chosen, but is then left out of the display
 * text and of the mode read back. The remaining tests cover how the dialog arranges its panels and
 * buttons for a given use and how it calls its save-profile handler.
 */
#include "compare/RestartScanDlgState.h"
#include "compare/ScanMode.h"
#include "foundation/Registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// One set of criteria with its texts. The threading suffix is left out so that a row serves both
// with and without multithreading. Stored words keep the order TimeStamp, Attribute, Size,
// Content, however the flags are combined.
struct SetCase {
  TCompareSet Set;
  const char* Stored;   // without "(MultiThreaded)"
  const char* Display;  // without " (Multi-Threaded)"
};

// Every set of criteria.
const SetCase AllSets[] = {
    {0, "", "By Existence only"},
    {coSize, "Size", "By Size only"},
    {coTimeStamp, "TimeStamp", "By Time Stamp only"},
    {coSize | coTimeStamp, "TimeStampSize", "By Time Stamp and Size"},
    {coContent, "Content", "By Content only"},
    {coSize | coContent, "SizeContent", "By Size and Content"},
    {coTimeStamp | coContent, "TimeStampContent", "By Time Stamp and Content"},
    {coSize | coTimeStamp | coContent, "TimeStampSizeContent", "By Time Stamp, Size and Content"},
    {coAttribute, "Attribute", "By Attribute only"},
    {coSize | coAttribute, "AttributeSize", "By Attribute and Size"},
    {coTimeStamp | coAttribute, "TimeStampAttribute", "By Time Stamp and Attribute"},
    {coSize | coTimeStamp | coAttribute, "TimeStampAttributeSize", "By Time Stamp, Attribute and Size"},
    {coContent | coAttribute, "AttributeContent", "By Attribute and Content"},
    {coSize | coContent | coAttribute, "AttributeSizeContent", "By Attribute, Size and Content"},
    {coTimeStamp | coContent | coAttribute, "TimeStampAttributeContent", "By Time Stamp, Attribute and Content"},
    {15, "TimeStampAttributeSizeContent", "By Time Stamp, Attribute, Size and Content"},
};

TEST(ScanModeTest, EverySetAndThreadingHasItsStoredAndDisplayTextAndParsesBack) {
  for (const SetCase& c : AllSets) {
    for (bool mt : {false, true}) {
      SCOPED_TRACE(QStringLiteral("set %1, multithreaded %2").arg(c.Set).arg(mt).toStdString());
      // The stored suffix has no space before it and is kept even with Content: coSize | coContent
      // with mt gives "SizeContent(MultiThreaded)".
      const QString stored = QString::fromUtf8(c.Stored) + (mt ? "(MultiThreaded)" : "");
      // The display suffix starts with a space and is dropped with Content, so the same set and
      // threading show as "By Size and Content".
      const QString display =
          QString::fromUtf8(c.Display) + (mt && !(c.Set & coContent) ? " (Multi-Threaded)" : "");
      EXPECT_EQ(FormatScanMode(c.Set, mt), stored);
      EXPECT_EQ(ScanModeDisplayText(c.Set, mt), display);
      // The default has to be off: set 0 without multithreading is stored as an empty text, which
      // would otherwise display as the default mode.
      EXPECT_EQ(ScanModeTextDisplay(stored, false), display);
      EXPECT_EQ(int(CompareSetOfScanModeText(stored)), int(c.Set));

      // A new dialog has time stamp, size and multithreaded ticked, so applying a text must also
      // clear boxes it does not name.
      TRestartScanDlgState dlg;
      // 0xFF matches no row, so an output that was left unwritten fails the comparison.
      TCompareSet applied = 0xFF;
      ApplyScanModeText(dlg, stored, false, applied);
      TCompareSet read = 0xFF;
      bool readMt = !mt;
      ReadCompareMode(dlg, read, readMt);
      EXPECT_EQ(int(applied), int(c.Set));
      EXPECT_EQ(int(read), int(c.Set));
      EXPECT_EQ(readMt, mt && !(c.Set & coContent));
      EXPECT_EQ(dlg.CheckBoxMultiThreaded.Checked, mt);  // Content disables the box, never unchecks it
    }
  }
}

TEST(ScanModeTest, DisplayOfStoredTexts) {
  // ApplyDefault decides what an empty text means: the default mode when true, no criteria when
  // false.
  struct Case {
    const char* Text;
    bool ApplyDefault;
    const char* Display;
  };
  // Only a wholly empty text takes the default. "(MultiThreaded)" names no criteria but is not
  // empty, so it stays "By Existence only" even with ApplyDefault set.
  const Case cases[] = {
      {"", true, "By Time Stamp and Size (Multi-Threaded)"},
      {"", false, "By Existence only"},
      {"(MultiThreaded)", true, "By Existence only (Multi-Threaded)"},
      {"SizeTimeStamp", false, "By Time Stamp and Size"},  // words found anywhere, shown in order
      {"timestamp(multithreaded)", false, "By Existence only"},  // case-sensitive
      {"Content(MultiThreaded)", true, "By Content only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ScanModeTextDisplay(QString::fromUtf8(c.Text), c.ApplyDefault), QString::fromUtf8(c.Display));
  }
}

TEST(ScanModeTest, ReadCompareModeAfterLoadingTheStoredScanMode) {
  struct Case {
    std::optional<QString> Stored;  // missing when empty
    // Stores an integer under the value's name in place of a text.
    bool AsDword;
    TCompareSet Set;
    // The threading in effect, not the tick: "SizeContent(MultiThreaded)" expects false because
    // Content rules it out.
    bool MultiThreaded;
  };
  // A missing or empty value gives the default of time stamp and size with multithreading. A text
  // with no known word, such as "bogus", gives set 0 without multithreading instead of falling
  // back to that default.
  const Case cases[] = {
      {std::nullopt, false, coTimeStamp | coSize, true},
      {"", false, coTimeStamp | coSize, true},
      {"TimeStampSize(MultiThreaded)", false, coTimeStamp | coSize, true},
      {"TimeStampSize", false, coTimeStamp | coSize, false},
      {"Attribute", false, coAttribute, false},
      {"SizeContent(MultiThreaded)", false, coSize | coContent, false},
      {"(MultiThreaded)", false, 0, true},
      {"bogus", false, 0, false},
      {"timestampsize", false, 0, false},
      {std::nullopt, true, 0, false},  // an integer value is not a scan-mode text
  };
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("Forvik.ini"));
  const QString key = QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Stored.value_or(c.AsDword ? "<dword>" : "<missing>").toStdString());
    {
      // The inner scope ends the writer's life before a second TRegistry opens the same file.
      // UpdateFile has to run first so that the reader finds the new value.
      TRegistry reg(ini);
      reg.OpenKey(key, true);
      // One settings file serves the whole table, so the previous row's value must go, or a row
      // meant to have none would read it.
      reg.DeleteValue(QStringLiteral("ScanMode"));
      if (c.Stored) reg.WriteString(QStringLiteral("ScanMode"), *c.Stored);
      if (c.AsDword) reg.WriteInteger(QStringLiteral("ScanMode"), 3);
      reg.UpdateFile();
    }
    // Boxes left by an earlier use: everything ticked, so multithreading starts disabled.
    TRestartScanDlgState dlg;
    for (TCheckBoxState* box : {&dlg.CheckBoxTimeStamp, &dlg.CheckBoxAttribute, &dlg.CheckBoxSize,
                                &dlg.CheckBoxContent, &dlg.CheckBoxMultiThreaded})
      box->Checked = true;
    // The assignments above only set the ticks; this handler is what disables the multithreaded
    // box to match the Content tick. ApplyScanModeText must then undo both.
    dlg.CheckBoxContentClick();

    TRegistry reg(ini);
    reg.OpenKey(key, false);
    TCompareSet gCompareMode = 0xFF;
    ApplyScanModeText(dlg, reg.ReadString(QStringLiteral("ScanMode")), true, gCompareMode);
    TCompareSet read = 0xFF;
    // Starts as the opposite of the expected result, so an output left unwritten cannot pass.
    bool multiThreaded = !c.MultiThreaded;
    ReadCompareMode(dlg, read, multiThreaded);
    EXPECT_EQ(int(gCompareMode), int(c.Set));
    EXPECT_EQ(int(read), int(c.Set));
    EXPECT_EQ(multiThreaded, c.MultiThreaded);
  }
}

TEST(RestartScanDlgStateTest, ContentTickDisablesMultiThreadedWithoutUnchecking) {
  TRestartScanDlgState dlg;  // design state: time stamp, size, multithreaded
  TCompareSet set = 0;
  bool mt = false;
  ReadCompareMode(dlg, set, mt);
  EXPECT_EQ(int(set), coTimeStamp | coSize);
  EXPECT_TRUE(mt);

  // The tick and the handler go together: Enabled follows Content only once CheckBoxContentClick
  // has run.
  dlg.CheckBoxContent.Checked = true;
  dlg.CheckBoxContentClick();
  EXPECT_FALSE(dlg.CheckBoxMultiThreaded.Enabled);
  EXPECT_TRUE(dlg.CheckBoxMultiThreaded.Checked);
  ReadCompareMode(dlg, set, mt);
  EXPECT_EQ(int(set), coTimeStamp | coSize | coContent);
  EXPECT_FALSE(mt);
  // Formatting takes the raw tick, not mt, which is false here. The suffix is therefore stored,
  // and the user's choice is still there when Content is unticked again.
  EXPECT_EQ(FormatScanMode(set, dlg.CheckBoxMultiThreaded.Checked), "TimeStampSizeContent(MultiThreaded)");

  dlg.CheckBoxContent.Checked = false;
  dlg.CheckBoxContentClick();
  EXPECT_TRUE(dlg.CheckBoxMultiThreaded.Enabled);
  ReadCompareMode(dlg, set, mt);
  EXPECT_TRUE(mt);
}

TEST(RestartScanDlgStateTest, EachUseShowsItsPanelsAndButtons) {
  struct Case {
    TRestartScanUse Use;
    const char* Caption;
    int Height;
    // Which panels are expected to show; the button panel is not listed because it stays visible
    // in every case.
    bool Question, RadioGroup, SaveSettings, SaveProfile;
    TBitBtnKind Button1, Button2;
  };
  // The heights follow from the visible panels. Hiding only the save-settings panel takes 282 to
  // 250, so it accounts for 32; hiding the question and save-profile panels as well leaves 177, so
  // those two make up 73. The middle row is then 282 less the radio group's 136, which is 146.
  const Case cases[] = {
      {TRestartScanUse::SpecifyScanMode, "Specify the Scan Mode", 177, false, true, false, false, bkOK, bkCancel},
      {TRestartScanUse::AfterOptionsDialog, "Start Scan ?", 146, true, false, true, true, bkYes, bkNo},
      {TRestartScanUse::StartScan, "Start Scan ?", 250, true, true, false, true, bkYes, bkNo},
  };
  TRestartScanDlgState dlg;
  EXPECT_EQ(dlg.VisiblePanelsHeight(), 282);  // design: every panel shown
  for (const Case& c : cases) {  // one dialog for the run: each use resets what the last one set
    SCOPED_TRACE(c.Caption);
    dlg.PrepareFor(c.Use);
    EXPECT_EQ(dlg.Caption, QString::fromUtf8(c.Caption));
    EXPECT_EQ(dlg.VisiblePanelsHeight(), c.Height);
    EXPECT_EQ(dlg.ClientWidth, 216);
    EXPECT_EQ(dlg.PanelQuestion.Visible, c.Question);
    EXPECT_EQ(dlg.PanelRadioGroup.Visible, c.RadioGroup);
    EXPECT_EQ(dlg.PanelSaveSettings.Visible, c.SaveSettings);
    EXPECT_EQ(dlg.PanelSaveProfile.Visible, c.SaveProfile);
    EXPECT_TRUE(dlg.PanelButtons.Visible);
    EXPECT_EQ(dlg.BitBtn1.Kind, c.Button1);
    EXPECT_EQ(dlg.BitBtn2.Kind, c.Button2);
  }
  // The button's kind decides the dialog's result, so a use that shows OK instead of Yes ends with
  // mrOk, and callers must test for the matching value.
  EXPECT_EQ(BitBtnModalResult(bkYes), mrYes);
  EXPECT_EQ(BitBtnModalResult(bkOK), mrOk);
}

TEST(RestartScanDlgStateTest, SaveProfileButtonRunsTheHandlerWhenSet) {
  TRestartScanDlgState dlg;
  dlg.ButtonSaveProfileClick();  // unset: nothing happens
  int calls = 0;
  // Counts through a reference, so the click made before the handler was set cannot contribute to
  // the expected 1.
  dlg.FOnSaveProfile = [&calls](TObject*) { ++calls; };
  dlg.ButtonSaveProfileClick();
  EXPECT_EQ(calls, 1);
}

}  // namespace
