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
#include <QLabel>
#include <QPushButton>

namespace {

class RestartScanDlgTest : public TWindowTest {};


// Every visible control of Window whole inside its parent, and as large as its text needs.
void ExpectNothingClipped(QWidget* Window) {
  for (QWidget* w : Window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(Window) || w->isWindow()) continue;
    const std::string name = w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
    EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << name << " outside its parent";
    if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
    } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) {
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
      EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
    }
  }
}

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
        int panels = 0;
        for (QWidget* panel : {dialog.PanelQuestion, dialog.PanelRadioGroup, dialog.PanelSaveSettings,
                               dialog.PanelSaveProfile, dialog.PanelButtons})
          if (panel->isVisible()) panels += panel->height();
        EXPECT_EQ(Dialog->height(), panels) << "as high as its visible panels";
        ExpectNothingClipped(Dialog);
        EXPECT_EQ(dialog.BitBtn1->text(), QLatin1String(c.Yes));
        dialog.BitBtn1->click();
      });
      EXPECT_EQ(dialog.ShowModalOfState(), c.Use == TRestartScanUse::SpecifyScanMode ? mrOk : mrYes);
    }
  }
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
    EXPECT_TRUE(form.RestartScanDlg.CheckBoxContent.Checked);
    Child<QPushButton>(Dialog, "BitBtn2")->click();  // No: no scan
  });
  form.Ui.CompareTreesMoreOptions1->Action()->trigger();
  EXPECT_EQ(dialogs.Shown, 1);
  EXPECT_EQ(form.Ui.CompareTreesDefault1->Action()->text(), QStringLiteral("By Time Stamp, Size and Content"));
  EXPECT_FALSE(form.RestartScanDlg.CheckBoxMultiThreaded.Checked);  // checked but disabled ends unchecked
  EXPECT_EQ(form.gCompareMode, coTimeStamp | coSize | coContent);
}

TEST_F(RestartScanDlgTest, SaveProfileStoresTheSettingsAsANewProfileWithTheBoxesAsTheyStand) {
  TPromptedForm form({}, true);
  form.Answers = {QStringLiteral("Fast")};
  ShowStarted(form);
  TScriptedDialogs dialogs;
  dialogs.Expect([&](QDialog* Dialog) {
    Child<QCheckBox>(Dialog, "CheckBoxTimeStamp")->click();  // size only
    // The new profile's options come first, on the profile page.
    dialogs.Expect([](QDialog* Options) {
      EXPECT_EQ(Options->objectName(), "OptionsForm");
      Child<QPushButton>(Options, "BitBtn1")->click();
    });
    Child<QPushButton>(Dialog, "ButtonSaveProfile")->click();
    EXPECT_TRUE(Dialog->isVisible());
    Child<QPushButton>(Dialog, "BitBtn2")->click();
  });
  form.Ui.CompareTreesMoreOptions1->Action()->trigger();
  EXPECT_EQ(form.Prompts, QStringList{QStringLiteral("Please enter a name for the profile")});
  EXPECT_EQ(form.GlobalProfileName, QStringLiteral("Fast"));
  TRegistry reg(SettingsFileName());
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(ProfileKeyOf(QStringLiteral("Fast")), false));
  EXPECT_EQ(reg.ReadString(QStringLiteral("ScanMode")), QStringLiteral("Size(MultiThreaded)"));
}

}  // namespace
