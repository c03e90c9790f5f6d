// The start-scan dialog as a window: its height per use, "&Content" against "&Multi-threaded",
// "Sav&e Profile", and "More &Options" of the compare menu driving it.

#include "ScriptedDialogs.h"
#include "WindowFixture.h"

#include "foundation/Registry.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/RestartScanDlg.h"
#include "settings/SettingsKeys.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

namespace {

// Opens the start-scan dialog, by itself and from the compare menu, and checks both what it shows
// and what it leaves behind. The work happens in steps queued before the dialog opens; they run
// while it is open and end by pressing one of its buttons, which lets the modal call return. The
// outcome is then read from the return value, the form's stored dialog state and options, or the
// saved profile.
class RestartScanDlgTest : public TWindowTest {};

TEST_F(RestartScanDlgTest, EachUseShowsItsPanelsWithEveryTextWholeAtTheDefaultAndALargerFont) {
  struct TCase {
    TRestartScanUse Use;
    const char* Caption;
    int DesignHeight;
    const char* Yes;
  };
  const TCase cases[] = {{TRestartScanUse::SpecifyScanMode, "Specify the Scan Mode", 177, "OK"},
                         {TRestartScanUse::AfterOptionsDialog, "Start Scan ?", 146, "&Yes"},
                         {TRestartScanUse::StartScan, "Start Scan ?", 250, "&Yes"}};
  const QFont defaultFont = QApplication::font();
  for (const double grown : {1.0, 1.5}) {
    QFont font = defaultFont;
    font.setPointSizeF(defaultFont.pointSizeF() * grown);
    // Set before the dialog is built, so that its layout is made with the larger font.
    QApplication::setFont(font);
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Caption) + " at " + std::to_string(grown) + " times the font");
      TRestartScanDlgState state;
      state.PrepareFor(c.Use);
      TRestartScanDlg dialog(nullptr, state);
      TScriptedDialogs dialogs;
      dialogs.Expect([&](QDialog* Dialog) {
        EXPECT_EQ(Dialog->windowTitle(), QLatin1String(c.Caption));
        EXPECT_GE(Dialog->height(), c.DesignHeight);
        EXPECT_GE(Dialog->width(), 216);
        // The height must equal the sum of the visible panels, so a hidden panel may leave no gap.
        // The design height is only a lower bound, as a larger font makes panels grow.
        int panels = 0;
        for (QWidget* panel : {dialog.PanelQuestion, dialog.PanelRadioGroup, dialog.PanelSaveSettings,
                               dialog.PanelSaveProfile, dialog.PanelButtons})
          if (panel->isVisible()) panels += panel->height();
        EXPECT_EQ(Dialog->height(), panels) << "as high as its visible panels";
        ExpectNothingClipped(Dialog);
        EXPECT_EQ(dialog.BitBtn1->text(), QLatin1String(c.Yes));
        dialog.BitBtn1->click();
      });
      // The first button returns mrOk where it reads "OK" and mrYes where it reads "&Yes".
      EXPECT_EQ(dialog.ShowModalOfState(), c.Use == TRestartScanUse::SpecifyScanMode ? mrOk : mrYes);
    }
  }
  // The font belongs to the whole application and would otherwise carry over into later tests.
  QApplication::setFont(defaultFont);
}

TEST_F(RestartScanDlgTest, MoreOptionsTakesTheBoxesAndContentSwitchesMultiThreadingOff) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  TScriptedDialogs dialogs;
  dialogs.Expect([&](QDialog* Dialog) {
    auto* content = Child<QCheckBox>(Dialog, "CheckBoxContent");
    auto* multi = Child<QCheckBox>(Dialog, "CheckBoxMultiThreaded");
    EXPECT_TRUE(multi->isChecked());
    content->click();
    EXPECT_FALSE(multi->isEnabled());
    EXPECT_TRUE(multi->isChecked());
    // The stored state follows the click at once, while the dialog is still open.
    EXPECT_TRUE(form.StoredDialogs.RestartScanDlg.CheckBoxContent.Checked);
    Child<QPushButton>(Dialog, "BitBtn2")->click();  // No: no scan
  });
  form.Ui.CompareTreesMoreOptions1->Action()->trigger();
  EXPECT_EQ(dialogs.Shown, 1);
  // The choice counts although the dialog was left with No: the menu text and the compare mode
  // both take it over.
  EXPECT_EQ(form.Ui.CompareTreesDefault1->Action()->text(), QStringLiteral("By Time Stamp, Size and Content"));
  EXPECT_FALSE(form.StoredDialogs.RestartScanDlg.CheckBoxMultiThreaded.Checked);  // checked but disabled ends unchecked
  EXPECT_EQ(form.Options.gCompareMode, coTimeStamp | coSize | coContent);
}

TEST_F(RestartScanDlgTest, SaveProfileStoresTheSettingsAsANewProfileWithTheBoxesAsTheyStand) {
  TPromptedForm form({}, true);
  form.Answers = {QStringLiteral("Fast")};
  ShowStarted(form);
  TScriptedDialogs dialogs;
  dialogs.Expect([&](QDialog* Dialog) {
    // Takes the time stamp out, so the profile must be stored with size alone, as the last check
    // reads it.
    Child<QCheckBox>(Dialog, "CheckBoxTimeStamp")->click();  // size only
    // The new profile's options come first, on the profile page.
    dialogs.Expect([](QDialog* Options) {
      EXPECT_EQ(Options->objectName(), "OptionsForm");
      Child<QPushButton>(Options, "BitBtn1")->click();
    });
    // The click runs the whole save, with the name prompt and the options window, before it
    // returns, so the step for that window had to be queued first.
    Child<QPushButton>(Dialog, "ButtonSaveProfile")->click();
    EXPECT_TRUE(Dialog->isVisible());
    Child<QPushButton>(Dialog, "BitBtn2")->click();
  });
  form.Ui.CompareTreesMoreOptions1->Action()->trigger();
  EXPECT_EQ(form.Prompts, QStringList{QStringLiteral("Please enter a name for the profile")});
  EXPECT_EQ(form.Settings.GlobalProfileName, QStringLiteral("Fast"));
  TRegistry reg(SettingsFileName());
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(ProfileKeyOf(QStringLiteral("Fast")), false));
  EXPECT_EQ(reg.ReadString(QStringLiteral("ScanMode")), QStringLiteral("Size(MultiThreaded)"));
}

}  // namespace
