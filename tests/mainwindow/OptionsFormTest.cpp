// The options dialog through its controls: the lock of an invalid entry, the days checks, the
// questions after OK and the refresh they lead to.

#include "ScriptedDialogs.h"
#include "WindowFixture.h"

#include "compare/OptionTable.h"
#include "foundation/MessageBoxes.h"
#include "foundation/Registry.h"
#include "mainwindow/ForvikApplication.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/OptionsForm.h"
#include "settings/SettingsKeys.h"
#include "support/QStringPrint.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

namespace {

// The steps for a dialog are queued before the action that opens it, so the checks written in a
// step run while that dialog is up, and the checks after Open see what the form made of its
// closing. Both folders hold the same two files with the same time, so a comparison of them gives
// a tree whose only subfolder is "temp".
class OptionsFormTest : public TWindowTest {
 protected:
  // Folder takes a path below Dir and its result ends in a separator, which chopped(1) removes.
  // The mid() call turns such a result back into the relative form: for L it yields "left", so the
  // subfolder is made as "left/temp".
  OptionsFormTest() : L(Folder("left").chopped(1)), R(Folder("right").chopped(1)) {
    for (const QString& side : {L, R}) {
      Folder(side.mid(Dir.path().size() + 1) + "/temp");
      WriteFile(side + "/temp/t.txt", "t", 1600000000);
      WriteFile(side + "/a.txt", "a", 1600000000);
    }
  }
  // Opens "&Preferences" and runs Step in it; Then is the step of the dialog that follows OK.
  void Open(TForvikForm& Form, const std::function<void(TOptionsForm&)>& Step, TScriptedDialogs::TStep Then = {}) {
    // Queued before the trigger, since the dialog has to find its step waiting. The lambda holds
    // Step by reference, so it may run only until Open returns.
    dialogs.Expect([&](QDialog* Dialog) { Step(*static_cast<TOptionsForm*>(Dialog)); });
    // Dialogs are answered in the order of their Expect calls, so the follow-up step has to be
    // queued second.
    if (Then) dialogs.Expect(Then);
    Form.findChild<QAction*>("FilePreferences1")->trigger();
  }
  // Hands the edit a focus-out event directly, without depending on the window system moving the
  // focus. sendEvent is synchronous: the edit's reaction, a message box included, is over when
  // this returns.
  static void Leave(QWidget* Edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Edit, &out);
  }
  // Collects the names of the line edits, combo boxes and buttons that can be used at this moment,
  // on both pages together. Helper widgets that Qt puts inside other controls are left out, so a
  // test can compare the set with an exact list. isEnabled() is also false for a control whose
  // parent is disabled, so locking a whole page shows up here.
  static QSet<QString> EnabledControls(TOptionsForm& F) {
    QSet<QString> names;
    for (QWidget* w : F.findChildren<QWidget*>())
      if (!w->objectName().isEmpty() && w->isEnabled() &&
          (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w)) &&
          !qobject_cast<QLineEdit*>(w->parentWidget()) && !w->objectName().startsWith("qt_") &&
          !w->objectName().startsWith("Scroll"))  // the tab bar's own arrows
        names << w->objectName();
    return names;
  }
  // Sets the typed and the effective root of both sides before starting, since no text passes
  // through the folder edits here. The tests read the tree straight after this call, without
  // waiting.
  void Compare(TForvikForm& Form) {
    Form.Side(true).Root = Form.Side(true).TypedRoot = L;
    Form.Side(false).Root = Form.Side(false).TypedRoot = R;
    Form.ScanStart.StartComparison(false);
    Form.ShowEngineControls();
  }

  TScriptedDialogs dialogs;
  // Neither path ends in a slash; callers add "/..." themselves.
  const QString L;
  const QString R;
};

// While the program in Edit1 cannot be found, that edit, its browse button, a few independent
// controls and Cancel (BitBtn2) stay usable, but not OK (BitBtn1). The message belongs to leaving
// the edit, not to typing or to Return.
TEST_F(OptionsFormTest, AnInvalidProgramLocksEverythingElseUntilItIsFixed) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  TScriptedBoxes boxes;
  // Scripted ahead of the dialog because the box comes up in the middle of the step, inside Leave.
  boxes.Expect("Not found: no-such-program-anywhere");
  Open(form, [&](TOptionsForm& F) {
    Retype(F.Page[0].Control<QLineEdit>("Edit1"), "no-such-program-anywhere");
    // The exact set matters in both directions: a control missing from it must be locked, and one
    // listed must not be. Names with "prof" belong to the profile page.
    const QSet<QString> expected = {"Edit1", "Button1", "cbZeroSizeOnDisk", "profcbZeroSizeOnDisk",
                                    "cbShowNetworkDriveBackground", "profcbShowNetworkDriveBackground",
                                    "ComboBoxColorScheme", "profComboBoxColorScheme", "EditInitials", "BitBtn2"};
    EXPECT_EQ(EnabledControls(F), expected);
    SendKey(F.Page[0].Control<QLineEdit>("Edit1"), Qt::Key_Return);  // locks, no message
    EXPECT_TRUE(boxes.Shown.empty());
    // Edit2 is locked at this point, and Qt gives no focus to a disabled widget, so the event that
    // brings the message is the one Leave sends.
    F.Page[0].Control<QLineEdit>("Edit2")->setFocus();
    Leave(F.Page[0].Control<QLineEdit>("Edit1"));
    // Exactly one message for the whole sequence of typing, Return and leaving.
    EXPECT_EQ(boxes.Shown.size(), 1u);
    EXPECT_FALSE(F.BitBtn1->isEnabled());
    // A program that can be found lifts the lock while it is being typed; the edit need not be
    // left first. The lock goes from the other page as well.
    Retype(F.Page[0].Control<QLineEdit>("Edit1"), "sh");
    EXPECT_TRUE(F.BitBtn1->isEnabled());
    EXPECT_TRUE(F.Page[1].Control<QCheckBox>("cbMetricPrefix")->isEnabled());
    F.BitBtn2->click();
  });
}

// The lock works from the profile page too, and reaches over to the global page: the bad entry
// stays editable while the edit of the same name on page 0 is disabled.
TEST_F(OptionsFormTest, DaysThatAreNoNumberLockTheProfilePageToo) {
  {
    // The profile has to be in the settings before the form is made, because the form reads them
    // as it starts. UpdateFile writes the values out within this block.
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey("\\SOFTWARE\\Zendrel\\Forvik", true);
    reg.WriteString("Profile", "P");
    reg.OpenKey(ProfileKeyOf("P"), true);
    reg.WriteString("NameLeft", L);
    reg.UpdateFile();
  }
  TInteractiveForm form({}, true);
  ShowStarted(form);
  TScriptedBoxes boxes;
  boxes.Expect("Invalid number of days: abc");
  Open(form, [&](TOptionsForm& F) {
    // With a profile in use the dialog opens on the profile's page, so no tab has to be chosen
    // first.
    EXPECT_EQ(F.PageControl1->currentWidget(), F.Page[1].TabSheet);
    EXPECT_EQ(F.PageControl1->tabText(1), "Options for Profile \"P\"");
    Retype(F.Page[1].Control<QLineEdit>("Edit5"), "abc");
    EXPECT_TRUE(F.Page[1].Control<QLineEdit>("Edit5")->isEnabled());
    EXPECT_FALSE(F.BitBtn1->isEnabled());
    EXPECT_FALSE(F.Page[0].Control<QLineEdit>("Edit5")->isEnabled());
    F.Page[1].Control<QLineEdit>("Edit4")->setFocus();
    Leave(F.Page[1].Control<QLineEdit>("Edit5"));
    // OK is disabled by the bad entry, so the dialog is left through Cancel.
    F.BitBtn2->click();
  });
}

// "0" and "-3" are valid numbers, so they do not lock the dialog as "abc" does. They are turned
// down only after OK, with a message that names the value being kept.
TEST_F(OptionsFormTest, ZeroOrNegativeDaysKeepTheStoredValue) {
  for (const char* days : {"0", "-3"}) {
    TInteractiveForm form({}, true);
    ShowStarted(form);
    // Taken from the running form, so the expected message and the check at the end follow
    // whatever the stored age is.
    const int before = form.Options.GlobalOptionsRecord.OldFilesAge;
    TScriptedBoxes boxes;
    boxes.Expect("It is not allowed to specify that all files are \"old\": keeping value of " + QString::number(before));
    Open(form, [&](TOptionsForm& F) {
      Retype(F.Page[0].Control<QLineEdit>("Edit5"), QLatin1String(days));
      F.BitBtn1->click();
    });
    EXPECT_EQ(form.Options.GlobalOptionsRecord.OldFilesAge, before) << days;
  }
}

// With a tree on show, a changed filter leads to a question in a dialog of its own, not a message
// box, hence the second step given to Open. Yes applies the filter to the existing tree: the count
// below the root goes from 1 to 0 because "temp" is the only subfolder.
TEST_F(OptionsFormTest, AFilterChangeAsksStartScanWithATreeAndRefiltersItOnYes) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  Compare(form);
  ASSERT_EQ(form.Result.TreeView1.Items.GetFirstNode()->Count(), 1);  // temp
  Open(
      form,
      [&](TOptionsForm& F) {
        Retype(F.Page[0].Control<QComboBox>("ComboBox2"), "temp");
        F.BitBtn1->click();
      },
      [&](QDialog* Dialog) {
        EXPECT_EQ(Dialog->windowTitle(), "Start Scan ?");
        EXPECT_GE(Dialog->height(), 146);
        Child<QPushButton>(Dialog, "BitBtn1")->click();  // Yes
      });
  EXPECT_EQ(FilterText(form.Options.GlobalOptionsRecord.DirectoryFilters.Filter), "temp");
  EXPECT_EQ(form.Result.TreeView1.Items.GetFirstNode()->Count(), 0);
  // The typed filter also becomes the first entry of the global page's history for directory
  // filters.
  EXPECT_EQ(form.Settings.OptionsForm.FilterHistories[0]["DirectoryFilters"].Items.value(0), "temp");
}

// Changes that leave no tree to refresh, either because none was scanned or because the option
// does not touch it, lead to a single message box. Each case pairs a change made through the
// controls with a check of the record, and the check is used twice: on the form that took the
// change and on a new one that read it back.
TEST_F(OptionsFormTest, WithoutATreeOrForOtherOptionsOnlySaveSettingsIsAsked) {
  struct TCase {
    const char* Name;
    std::function<void(TOptionsForm&)> Change;
    std::function<bool(const TOptionsRecord&)> Took;
  };
  // A change must differ from the value at the start, or its check would prove nothing: the date
  // format is on at first, so a click turns it off.
  const TCase cases[] = {
      {"filter", [](TOptionsForm& F) { Retype(F.Page[0].Control<QComboBox>("ComboBox1"), "*.bak"); },
       [](const TOptionsRecord& O) { return FilterText(O.FileFilters.Filter) == "*.bak"; }},
      {"date format", [](TOptionsForm& F) { F.Page[0].Control<QCheckBox>("cbDateFormat")->click(); },
       [](const TOptionsRecord& O) { return !O.DateFormatYYYYMMDD; }},
      {"colour scheme", [](TOptionsForm& F) { F.Page[0].Control<QComboBox>("ComboBoxColorScheme")->setCurrentIndex(3); },
       [](const TOptionsRecord& O) { return O.ColorScheme == 3; }},
  };
  for (const TCase& c : cases) {
    // The settings saved by one case are still there for the next, so each case has to change an
    // option of its own.
    TInteractiveForm form({}, true);
    ShowStarted(form);
    TScriptedBoxes boxes;
    boxes.Expect("Save settings?", IDYES);
    Open(form, [&](TOptionsForm& F) {
      c.Change(F);
      F.BitBtn1->click();
    });
    EXPECT_TRUE(c.Took(form.Options.GlobalOptionsRecord)) << c.Name;
    // Saved: a new run reads the change back.
    TInteractiveForm next({}, true);
    ShowStarted(next);
    EXPECT_TRUE(c.Took(next.Options.GlobalOptionsRecord)) << c.Name;
  }
}

// The setting is stored at once but acts at the next start only, which ApplyStoredWidgetStyle
// stands for here.
TEST_F(OptionsFormTest, AllowThemesIsStoredReadBackAndChoosesTheStyleAtTheNextStart) {
  const QString defaultStyle = QApplication::style()->name();
  // The order counts. The box is off at first, so the first round turns it on, and the second
  // finds it on and turns it off again; the other way round, the check before the click would
  // fail.
  for (const bool allow : {true, false}) {
    SCOPED_TRACE(allow ? "allowed" : "not allowed");
    {
      TInteractiveForm form({}, true);
      ShowStarted(form);
      TScriptedBoxes boxes;
      boxes.Expect("Save settings?", IDYES);
      Open(form, [&](TOptionsForm& F) {
        EXPECT_EQ(F.cbAllowThemes->text(), "Allow Themes (requires restart)");
        EXPECT_NE(F.cbAllowThemes->isChecked(), allow);
        F.cbAllowThemes->click();
        F.BitBtn1->click();
      });
      EXPECT_EQ(QApplication::style()->name(), defaultStyle) << "the style changes at the next start only";
    }
    // The next start: the style chosen before the windows are made, the box as it was left.
    ApplyStoredWidgetStyle();
    // When themes are allowed the default style is left in place; otherwise it is replaced by
    // "fusion".
    EXPECT_EQ(QApplication::style()->name(), allow ? defaultStyle : QStringLiteral("fusion"));
    // The style belongs to the whole application, so it is put back before later windows and tests
    // see it.
    QApplication::setStyle(defaultStyle);
    TInteractiveForm next({}, true);
    ShowStarted(next);
    Open(next, [&](TOptionsForm& F) {
      EXPECT_EQ(F.cbAllowThemes->isChecked(), allow);
      F.BitBtn2->click();
    });
  }
}

// The number of days matters to the tree only while old files are hidden, so that switch is set
// before the dialog opens. Answering No skips the refresh but does not undo the option: the age is
// 3 afterwards, and the tree still has its one subfolder.
TEST_F(OptionsFormTest, DaysWithHiddenOldFilesAskStartScanWithATree) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  Compare(form);
  form.ViewSettings.CheckBoxHideOldFiles.Checked = true;
  Open(
      form,
      [&](TOptionsForm& F) {
        Retype(F.Page[0].Control<QLineEdit>("Edit5"), "3");
        F.BitBtn1->click();
      },
      [&](QDialog* Dialog) {
        EXPECT_EQ(Dialog->windowTitle(), "Start Scan ?");
        Child<QPushButton>(Dialog, "BitBtn2")->click();  // No: no refresh
      });
  EXPECT_EQ(form.Options.GlobalOptionsRecord.OldFilesAge, 3);
  EXPECT_EQ(form.Result.TreeView1.Items.GetFirstNode()->Count(), 1);
}

// Every control of both pages, each set off what it showed, reaches its option in the page's
// record on OK, is saved, and is read back at the next start.
TEST_F(OptionsFormTest, EveryControlOfBothPagesReachesItsOptionAndComesBackAtTheNextStart) {
  {
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(ForvikKey, true);
    reg.WriteString("Profile", "P");
    reg.OpenKey(ProfileKeyOf("P"), true);
    reg.WriteString("NameLeft", L);
    reg.UpdateFile();
  }
  // The loop below runs over the option table, so an option added there is covered without a
  // change here, provided its type has a case in the switch.
  const auto options = OptionTable();
  // Index 0 is the global page and 1 the profile page. The values stand in table order, the order
  // in which pageOf reads them back.
  std::vector<QVariant> expected[2];
  TInteractiveForm form({}, true);
  ShowStarted(form);
  TScriptedBoxes boxes;
  boxes.Expect("Save settings?", IDYES);
  Open(form, [&](TOptionsForm& F) {
    for (int page = 0; page < 2; ++page) {
      for (std::size_t i = 0; i < options.size(); ++i) {
        const TOptionDef& option = options[i];
        QWidget* control = F.Page[page].Control<QWidget>(option.Control);
        ASSERT_NE(control, nullptr) << option.Key;
        // Control finds the widget by its plain name on either page, whereas the object name
        // carries "prof" on the profile page.
        EXPECT_EQ(control->objectName(), (page == 0 ? "" : "prof") + QLatin1String(option.Control));
        // Page and index make each typed text unique, for example "*.1-4" for a filter at index 4
        // of the profile page. Two options or two pages swapped on the way to the record would
        // therefore show.
        const QString tag = QStringLiteral("%1-%2").arg(page).arg(i);
        QVariant value;
        switch (option.Type) {
          // Has to name a program that can be found, or the dialog would lock; arguments after the
          // name are accepted.
          case TOptionType::Program: value = page == 0 ? QStringLiteral("sh") : QStringLiteral("sh -x"); break;
          case TOptionType::Text: value = "text" + tag; break;
          case TOptionType::Folder: value = "/srv/" + tag + "/"; break;
          case TOptionType::Filter: value = "*." + tag; break;
          case TOptionType::Days: value = QString::number(3 + page); break;
          // The click further down toggles the box, so the expected value is the opposite of what
          // it shows now.
          case TOptionType::Switch: value = !qobject_cast<QCheckBox*>(control)->isChecked(); break;
          case TOptionType::Choice: value = 2 + page; break;
        }
        // An editable combo box is typed into, a plain one is set by index. A variable declared in
        // an if condition stays in scope in its else branches, which is why the last one can still
        // use combo.
        if (auto* edit = qobject_cast<QLineEdit*>(control)) Retype(edit, value.toString());
        else if (auto* box = qobject_cast<QCheckBox*>(control)) box->click();
        else if (auto* combo = qobject_cast<QComboBox*>(control); combo->isEditable()) Retype(combo, value.toString());
        else combo->setCurrentIndex(value.toInt());
        expected[page].push_back(value);
      }
    }
    F.BitBtn1->click();
  });
  const auto pageOf = [&](const TOptionsRecord& Options) {
    std::vector<QVariant> values;
    for (const TOptionDef& option : options) values.push_back(PageValueOf(option, Options));
    return values;
  };
  EXPECT_EQ(pageOf(form.Options.GlobalOptionsRecord), expected[0]);
  EXPECT_EQ(pageOf(form.Options.ProfileOptionsRecord), expected[1]);
  TInteractiveForm next({}, true);
  ShowStarted(next);
  EXPECT_EQ(pageOf(next.Options.GlobalOptionsRecord), expected[0]);
  EXPECT_EQ(pageOf(next.Options.ProfileOptionsRecord), expected[1]);
}

// The names the file dialog lists in its folder, once the folder is read.
QStringList ListedFiles(QFileDialog* Dialog, const QString& Expected) {
  auto* list = Dialog->findChild<QListView*>(QStringLiteral("listView"));
  // Reads the root index anew at each call, since the rows below it change as the folder is read
  // and the filter switched.
  const auto names = [list] {
    QStringList shown;
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
      shown << list->model()->index(row, 0, list->rootIndex()).data().toString();
    shown.sort();
    return shown;
  };
  // The file dialog's model reads folders in the background, so the list may be empty or out of
  // date at first. Expected should be a name that shows only once the wanted state is reached; if
  // it does not appear, the names present are returned and the caller's comparison fails.
  ServeEventsUntil([&] { return names().contains(Expected); });
  return names();
}

// What counts as a program is the executable permission, not the extension: "run-me" and
// "script.sh" are offered first, while "fake.exe" appears only under "All Files". The subfolder is
// listed both times, so the user can still move through folders.
TEST_F(OptionsFormTest, EachBrowseButtonOffersProgramsFirstThenAllFiles) {
  const QString tools = Folder("tools").chopped(1);
  for (const char* name : {"run-me", "script.sh", "notes.txt", "fake.exe"}) WriteFile(tools + "/" + name, "x", 1600000000);
  for (const char* name : {"run-me", "script.sh"})
    QFile::setPermissions(tools + "/" + name, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  Folder("tools/sub");
  TInteractiveForm form({}, true);
  ShowStarted(form);
  for (const auto& [button, edit] : {std::pair{"Button1", "Edit1"}, {"Button2", "Edit2"}, {"Button3", "Edit3"}}) {
    SCOPED_TRACE(button);
    const auto chooseInFileDialog = [&](QDialog* Dialog) {
      auto* files = qobject_cast<QFileDialog*>(Dialog);
      ASSERT_NE(files, nullptr);
      EXPECT_EQ(files->directory().absolutePath(), tools) << "the folder of the edit's program";
      auto* types = Child<QComboBox>(files, "fileTypeCombo");
      ASSERT_EQ(types->count(), 2);
      EXPECT_EQ(types->itemText(0), "Program Files");
      EXPECT_EQ(types->itemText(1), "All Files");
      EXPECT_EQ(types->currentIndex(), 0);
      EXPECT_EQ(ListedFiles(files, "run-me"), (QStringList{"run-me", "script.sh", "sub"}));
      // A key press instead of setCurrentIndex, because QComboBox emits its activated signal only
      // for a choice made by the user.
      QTest::keyClick(types, Qt::Key_Down);
      EXPECT_EQ(types->currentIndex(), 1);
      // Waits for "notes.txt", which the first filter hides; "run-me" was listed already and would
      // end the wait too early.
      EXPECT_EQ(ListedFiles(files, "notes.txt"), (QStringList{"fake.exe", "notes.txt", "run-me", "script.sh", "sub"}));
      auto* fileName = Child<QLineEdit>(files, "fileNameEdit");
      fileName->setFocus();
      QTest::keyClicks(fileName, "script.sh");
      QTest::keyClick(fileName, Qt::Key_Return);
    };
    // The second step is used while the first is still running: the click on the browse button
    // opens the file dialog on top of the options dialog. The captures copy button and edit
    // because C++17 lambdas cannot capture structured bindings by name.
    Open(
        form,
        [&, button = button, edit = edit](TOptionsForm& F) {
          Retype(F.Page[0].Control<QLineEdit>(edit), tools + "/run-me");
          QTest::mouseClick(Child<QPushButton>(F.Page[0].TabSheet, button), Qt::LeftButton);
          // The click returns after the file dialog has closed, so the edit already holds the
          // chosen path.
          EXPECT_EQ(F.Page[0].Control<QLineEdit>(edit)->text(), tools + "/script.sh");
          F.BitBtn2->click();
        },
        chooseInFileDialog);
  }
}

}  // namespace
