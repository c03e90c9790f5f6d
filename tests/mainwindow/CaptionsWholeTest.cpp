// At the desktop's font and at one half larger, the dialogs show every caption whole at their
// design sizes: the select-directories dialog's tabs, the list headers of the profile editor and
// of the converters dialog; the options dialog gives its width to the edits, not to the labels.
// The about box holds its texts whole, apart from the icon bouncing above them, within 1024x768.

#include "ScriptedDialogs.h"
#include "WindowFixture.h"

#include "foundation/Registry.h"
#include "mainwindow/AboutBox.h"
#include "mainwindow/BinaryToAsciiConvertersFrm.h"
#include "mainwindow/EditProfilesForm.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/OptionsForm.h"
#include "mainwindow/SelDirs.h"
#include "settings/SettingsKeys.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Each section's present size is compared with the hint that Qt works out from its caption and
// font, so a header squeezed below its text fails by name. A header without sections passes, as
// there is nothing to compare.
void ExpectHeadersWhole(QHeaderView* Header, const char* Where) {
  for (int i = 0; i < Header->count(); ++i)
    EXPECT_GE(Header->sectionSize(i), Header->sectionSizeHint(i))
        << Where << ": header \"" << Header->model()->headerData(i, Qt::Horizontal).toString().toStdString() << "\" cut";
}

class CaptionsWholeTest : public TWindowTest {
 protected:
  TScriptedDialogs dialogs;
};

TEST_F(CaptionsWholeTest, TabsHeadersAndEditsAtTheDefaultAndALargerFont) {
  {
    // The profile has to be in the settings before a form is created, because the menu action that
    // opens the editor is disabled while no profile exists.
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(ProfileKeyOf("A profile"), true);
    reg.WriteString("NameLeft", "/");
    reg.UpdateFile();
  }
  // The application font is shared by the whole process, so it is kept here and put back at the
  // end. Both rounds scale this kept font, not the current one: 10 points give 10, then 15.
  const QFont defaultFont = QApplication::font();
  for (const double grown : {1.0, 1.5}) {
    SCOPED_TRACE(std::to_string(grown) + " times the font");
    QFont font = defaultFont;
    font.setPointSizeF(defaultFont.pointSizeF() * grown);
    QApplication::setFont(font);
    // Created after setFont and anew in each round, so that the form and its dialogs are laid out
    // with the font under test.
    TInteractiveForm form({}, true);
    ShowStarted(form);

    // The handler is registered before the trigger because the dialog runs inside the trigger
    // call. It has to close the dialog itself, or the test would not get on to the next one.
    dialogs.Expect([](QDialog* Dialog) {
      auto& d = *static_cast<TSelDirs*>(Dialog);
      for (const TSelDirsSide& side : d.Side) {
        // The page control's origin is mapped into the dialog's coordinates first, since its own
        // position is relative to its parent.
        EXPECT_TRUE(d.rect().contains(QRect(side.PageControl->mapTo(&d, QPoint(0, 0)), side.PageControl->size())))
            << "page control outside the dialog";
        QTabBar* tabs = side.PageControl->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
          EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << "tab " << tabs->tabText(i).toStdString() << " cut";
      }
      d.CancelBitBtn->click();
    });
    form.Ui.FileSelectDirectories1->Action()->trigger();

    dialogs.Expect([](QDialog* Dialog) {
      auto& e = *static_cast<TEditProfilesForm*>(Dialog);
      ExpectHeadersWhole(e.FListView->header(), "profile editor");
      e.BitBtnCancel->click();
    });
    form.Ui.FileProfilesEditProfiles1->Action()->trigger();

    dialogs.Expect([&](QDialog* Dialog) {
      auto& o = *static_cast<TOptionsForm*>(Dialog);
      const QLineEdit* editor = o.Page[0].Control<QLineEdit>("Edit1");
      int labels = 0;
      // The widest label that starts left of the edit sets the bar: with labels 80 and 120 wide,
      // the edit must be wider than 120. Labels hidden within the dialog don't count.
      for (const QLabel* label : o.Page[0].TabSheet->findChildren<QLabel*>())
        if (label->isVisibleTo(&o) && label->x() < editor->x()) labels = std::max(labels, label->width());
      EXPECT_GT(editor->width(), labels) << "the edits take the width";
      // Registered from inside the options handler, as btnAdvanced opens the converters dialog
      // while the options dialog is still open.
      dialogs.Expect([](QDialog* Converters) {
        auto& c = *static_cast<TBinaryToAsciiConvertersFrm*>(Converters);
        ExpectHeadersWhole(c.ListView1->header(), "converters");
        c.CancelBtn->click();
      });
      o.btnAdvanced->click();
      o.BitBtn2->click();
    });
    form.findChild<QAction*>("FilePreferences1")->trigger();
  }
  QApplication::setFont(defaultFont);
}

TEST_F(CaptionsWholeTest, TheAboutBoxShowsItsTextsWholeAndTheIconBouncesClearOfThem) {
  const QFont defaultFont = QApplication::font();
  for (const double grown : {1.0, 1.5}) {
    SCOPED_TRACE(std::to_string(grown) + " times the font");
    QFont font = defaultFont;
    font.setPointSizeF(defaultFont.pointSizeF() * grown);
    QApplication::setFont(font);
    TInteractiveForm form({}, true);
    ShowStarted(form);
    dialogs.Expect([](QDialog* Dialog) {
      auto& box = *static_cast<TAboutBox*>(Dialog);
      EXPECT_GE(box.width(), 294);
      EXPECT_GE(box.height(), 436);
      EXPECT_LE(box.width(), 1024);
      EXPECT_LE(box.height(), 768 - 40) << "room for a title bar on a screen of 768";
      // The list is a copy, so adding the three other labels leaves the box's own list as it is.
      QList<QLabel*> texts = box.Labels;
      texts << box.ProductName << box.lblVersion << box.Comments2;
      for (QLabel* text : texts) {
        EXPECT_FALSE(text->text().isEmpty());
        // Wrapping can break a text at its spaces but not inside a word, so the widest word sets
        // the least width a label needs.
        for (const QString& word : text->text().split(u' '))
          EXPECT_GE(text->contentsRect().width(), text->fontMetrics().horizontalAdvance(word))
              << text->objectName().toStdString() << ": \"" << word.toStdString() << "\" wider than the label";
      }
      ExpectNothingClipped(&box);
      // The icon's whole round trip: up and down, left and right, and never over a text.
      const auto onScreen = [&box](const QWidget* W) { return QRect(W->mapTo(&box, QPoint(0, 0)), W->size()); };
      // Starts as a null rectangle; uniting it with each icon position makes it the bounding box
      // of the whole path.
      QRect travelled;
      for (int tick = 0; tick < 400; ++tick) {
        // The timer's handler is called directly, so 400 steps run without waiting for real time.
        box.Timer1Timer();
        const QRect icon = onScreen(box.ProgramIcon);
        travelled |= icon;
        for (QLabel* text : texts)
          ASSERT_FALSE(icon.intersects(onScreen(text))) << "icon over " << text->objectName().toStdString();
      }
      // The path has to come within 20 pixels of the panel's width and be taller than two icons:
      // an icon 32 high must cover more than 64.
      EXPECT_GT(travelled.width(), box.Panel1->width() - 20);
      EXPECT_GT(travelled.height(), 2 * box.ProgramIcon->height());
      box.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    form.findChild<QAction*>("HelpAbout1")->trigger();
  }
  QApplication::setFont(defaultFont);
}

}  // namespace
