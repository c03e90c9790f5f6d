// The converters dialog through its controls, opened as a person opens it: "&Preferences", then
// "Advanced...". Its list is the converter table itself: what the buttons did stays after Cancel,
// the table is loaded at start-up and written at exit.

#include "ScriptedDialogs.h"
#include "WindowFixture.h"

#include "foundation/MessageBoxes.h"
#include "foundation/Registry.h"
#include "mainwindow/BinaryToAsciiConvertersFrm.h"
#include "settings/SettingsKeys.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Expected whenever the arguments lack a source or a target. "%p %q" and "%pp.txt" pass; "%p x",
// "%q" and "%p %pp" don't, the last because no dot follows "%pp".
const QString TemplateMessage = QStringLiteral(
    "Specify with %p the file to convert and\r\nwith %q the name of the target file.\r\n"
    "The target can also be specified using %pp.ext,\r\nwith %pp the basename of %p");

using TStep = std::function<void(TBinaryToAsciiConvertersFrm&)>;

// "&Preferences", "Advanced...", then Step in the converters dialog; the options dialog is left
// with Cancel afterwards.
void OpenConvertersOf(TForvikForm& Form, const TStep& Step) {
  // The two handlers nest. The first clicks "Advanced...", the converters dialog opens inside that
  // click and takes the second handler, and the options dialog is rejected once the click returns.
  // So Step has to close the converters dialog itself, as each Step in these tests does with
  // Cancel or OK.
  TScriptedDialogs dialogs;
  dialogs.Expect([](QDialog* Options) {
    Child<QPushButton>(Options, "btnAdvanced")->click();
    Options->reject();
  });
  dialogs.Expect([&](QDialog* Dialog) { Step(*static_cast<TBinaryToAsciiConvertersFrm*>(Dialog)); });
  Form.findChild<QAction*>(QStringLiteral("FilePreferences1"))->trigger();
}

// Fills the edits and no more. The table changes when btnAdd takes them over, or when the question
// asked by OK is answered with No.
void Type(TBinaryToAsciiConvertersFrm& D, const QString& Extension, const QString& Program, const QString& Args) {
  Retype(D.Edit1, Extension);
  Retype(D.Edit2, Program);
  Retype(D.Edit3, Args);
}

// Sends a real press and release, so that the list reacts as it does to a person's click and the
// row's values reach the edits. The item's rectangle is in viewport coordinates, hence the
// viewport as the receiver. Row has to exist, as its item is used unchecked.
void ClickRow(TBinaryToAsciiConvertersFrm& D, int Row) {
  QTreeWidget* list = D.ListView1;
  const QPoint at = list->visualItemRect(list->topLevelItem(Row)).center();
  // The second value of each pair is the set of buttons held after the event: the left one on the
  // press, none on the release.
  for (auto [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton}, std::pair{QEvent::MouseButtonRelease, Qt::NoButton}}) {
    QMouseEvent event(type, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(list->viewport(), &event);
  }
}

// The rows the dialog shows, "extension|program|arguments".
QStringList Shown(const TBinaryToAsciiConvertersFrm& D) {
  QStringList rows;
  for (int i = 0; i < D.ListView1->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = D.ListView1->topLevelItem(i);
    rows << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
  }
  return rows;
}

class ConvertersDialogTest : public TWindowTest {
 protected:
  ConvertersDialogTest() {
    // The form is started before the table is filled, since starting loads the table from the
    // settings and would replace these rows.
    ShowStarted(Form);
    Form.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1 = {
        {QStringLiteral(".dfm"), QStringLiteral("conv"), QStringLiteral("%p %pp.txt")},
        {QStringLiteral(".doc"), QStringLiteral("antiword"), QStringLiteral("%p -o%q")}};
  }
  void OpenConverters(const TStep& Step) { OpenConvertersOf(Form, Step); }
  // The engine's table, as Shown gives rows.
  QStringList Table() const {
    QStringList rows;
    for (const TConverterItem& row : Form.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1)
      rows << row.Caption + u'|' + row.Converter + u'|' + row.ConvArgs;
    return rows;
  }

  // One form serves a whole test, so a later opening of the dialog meets what an earlier one left
  // behind. As a member it is built before the constructor's body uses it.
  TInteractiveForm Form{{}, true};
};

TEST_F(ConvertersDialogTest, AddModifyRefusesBadRowsAndChangesAnExistingExtensionInItsNewCase) {
  OpenConverters([&](TBinaryToAsciiConvertersFrm& D) {
    EXPECT_EQ(D.windowTitle(), QStringLiteral("Binary to Ascii Converters"));
    EXPECT_EQ(Shown(D), QStringList({".dfm|conv|%p %pp.txt", ".doc|antiword|%p -o%q"}));
    struct TRefused {
      const char* Extension;
      const char* Args;
      QString Message;
    };
    // Each row is wrong in one way: an extension without a dot but with good arguments, then
    // arguments without a target, without a source, and with a basename that no extension follows.
    const TRefused refused[] = {{"dfm", "%p %pp.txt", QStringLiteral("Extension should start with a dot.")},
                                {".x", "%p x", TemplateMessage},
                                {".x", "%q", TemplateMessage},
                                {".x", "%p %pp", TemplateMessage}};
    for (const TRefused& r : refused) {
      TScriptedBoxes boxes;
      boxes.Expect(r.Message);
      Type(D, QLatin1String(r.Extension), QStringLiteral("p"), QLatin1String(r.Args));
      D.btnAdd->click();
      EXPECT_EQ(Shown(D).size(), 2) << r.Extension << ' ' << r.Args;
    }
    // A dot anywhere will do; "%pp." holds the "%p" the template needs.
    Type(D, QStringLiteral("a.b"), QStringLiteral("tool"), QStringLiteral("%pp.txt"));
    D.btnAdd->click();
    // The row of an extension typed in another case takes the new case and the new values.
    Type(D, QStringLiteral(".DFM"), QStringLiteral("conv2"), QStringLiteral("-s %p %pp.asc"));
    D.btnAdd->click();
    // ".DFM" has taken the place of ".dfm" at the top instead of becoming a fourth row, while the
    // new "a.b" went to the end.
    EXPECT_EQ(Shown(D), QStringList({".DFM|conv2|-s %p %pp.asc", ".doc|antiword|%p -o%q", "a.b|tool|%pp.txt"}));
    D.CancelBtn->click();
  });
  // Read after Cancel: the rows were changed by the button at once, not on leaving the dialog.
  EXPECT_EQ(Table(), QStringList({".DFM|conv2|-s %p %pp.asc", ".doc|antiword|%p -o%q", "a.b|tool|%pp.txt"}));
}

TEST_F(ConvertersDialogTest, OkAsksBeforeLeavingATypedConverterThatWasNotAdded) {
  struct TCase {
    const char* Args;
    int Answer;
    bool Refused;  // the add that No asks for is refused (its message, then the dialog closes)
    bool Added;
  };
  // Yes leaves with two rows. No adds the converter, which makes three. No with "%p" alone gets
  // the refusal after the question, and the dialog closes with two rows all the same.
  const TCase cases[] = {{"%p %q", IDYES, false, false}, {"%p %q", IDNO, false, true}, {"%p", IDNO, true, false}};
  for (const TCase& c : cases) {
    // Takes away the row that the round answered with No has added, so that each round starts from
    // the two rows of the fixture.
    Form.FileCommandDialogs.BinaryToAsciiConvertersFrm.ListView1.resize(2);
    OpenConverters([&](TBinaryToAsciiConvertersFrm& D) {
      Type(D, QStringLiteral(".pdf"), QStringLiteral("pdftotext"), QLatin1String(c.Args));
      TScriptedBoxes boxes;
      boxes.Expect(QStringLiteral("Exit without adding new converter?"), c.Answer);
      // The order counts: the question comes first, and the refusal follows from answering it with
      // No.
      if (c.Refused) boxes.Expect(TemplateMessage);
      D.OKBtn->click();
      EXPECT_FALSE(D.isVisible()) << c.Args << ' ' << c.Answer;
    });
    EXPECT_EQ(Table().size(), c.Added ? 3 : 2) << c.Args << ' ' << c.Answer;
    if (c.Added) {
      EXPECT_EQ(Table().last(), QStringLiteral(".pdf|pdftotext|%p %q"));
    }
  }
}

TEST_F(ConvertersDialogTest, OkAsksBeforeLeavingAModifiedRow) {
  OpenConverters([&](TBinaryToAsciiConvertersFrm& D) {
    ClickRow(D, 1);
    EXPECT_EQ(D.Edit1->text(), QStringLiteral(".doc"));
    EXPECT_EQ(D.Edit2->text(), QStringLiteral("antiword"));
    EXPECT_EQ(D.Edit3->text(), QStringLiteral("%p -o%q"));
    // Only the program differs from the selected row now, which is enough for OK to ask.
    Retype(D.Edit2, QStringLiteral("catdoc"));
    TScriptedBoxes boxes;
    boxes.Expect(QStringLiteral("Exit without modifying converter?"), IDYES);
    D.OKBtn->click();
    EXPECT_FALSE(D.isVisible());
  });
  // Yes drops the change from the table, though the edit keeps it for the next opening.
  // QList::value gives an empty item for a missing row, so that a lost row fails the comparison
  // instead of stopping the run.
  EXPECT_EQ(Table().value(1), QStringLiteral(".doc|antiword|%p -o%q"));

  // The edits and the selection stay from one opening to the next; No applies the change.
  OpenConverters([&](TBinaryToAsciiConvertersFrm& D) {
    EXPECT_EQ(D.Edit2->text(), QStringLiteral("catdoc"));
    EXPECT_EQ(D.ListView1->currentItem(), D.ListView1->topLevelItem(1));
    TScriptedBoxes boxes;
    boxes.Expect(QStringLiteral("Exit without modifying converter?"), IDNO);
    D.OKBtn->click();
    EXPECT_FALSE(D.isVisible());
  });
  EXPECT_EQ(Table().value(1), QStringLiteral(".doc|catdoc|%p -o%q"));

  // A change that the add refuses keeps the dialog open.
  OpenConverters([&](TBinaryToAsciiConvertersFrm& D) {
    // Without a target the row is refused. Where a refused new converter lets the dialog close, a
    // refused modification keeps it open, so this step needs Cancel at its end.
    Retype(D.Edit3, QStringLiteral("%p"));
    {
      TScriptedBoxes boxes;
      boxes.Expect(QStringLiteral("Exit without modifying converter?"), IDNO);
      boxes.Expect(TemplateMessage);
      D.OKBtn->click();
    }
    EXPECT_TRUE(D.isVisible());
    D.CancelBtn->click();
  });
  EXPECT_EQ(Table().value(1), QStringLiteral(".doc|catdoc|%p -o%q"));
}

TEST_F(ConvertersDialogTest, ARemovedRowStaysRemovedAfterCancel) {
  OpenConverters([&](TBinaryToAsciiConvertersFrm& D) {
    ClickRow(D, 0);
    {
      TScriptedBoxes boxes;
      boxes.Expect(QStringLiteral("No longer convert files with extension \".dfm\" to ASCII ?"), IDNO);
      D.btnRemove->click();
    }
    // After No the row is still there and still selected, so the second click on btnRemove asks
    // about ".dfm" again without a new click on the row.
    EXPECT_EQ(Shown(D).size(), 2);
    {
      TScriptedBoxes boxes;
      boxes.Expect(QStringLiteral("No longer convert files with extension \".dfm\" to ASCII ?"), IDYES);
      D.btnRemove->click();
    }
    EXPECT_EQ(Shown(D), QStringList({".doc|antiword|%p -o%q"}));
    EXPECT_TRUE(D.Edit1->text().isEmpty());
    D.CancelBtn->click();
  });
  EXPECT_EQ(Table(), QStringList({".doc|antiword|%p -o%q"}));
  // Opened a second time to show that the row is gone from the list as it is filled anew, not just
  // from the first view.
  OpenConverters([&](TBinaryToAsciiConvertersFrm& D) {
    EXPECT_EQ(Shown(D), QStringList({".doc|antiword|%p -o%q"}));
    D.CancelBtn->click();
  });
}

TEST_F(ConvertersDialogTest, TheGlyphsFollowTheColourScheme) {
  // The glyph is read from a property of the button, found below the main form without opening the
  // dialog. The mask drops the alpha byte that QImage::pixel returns on top: 0xFF0000FF becomes
  // 0x0000FF.
  const auto pixel = [&](const char* Button, int X, int Y) {
    return Form.findChild<QPushButton*>(QLatin1String(Button))->property("glyph").value<QImage>().pixel(X, Y) & 0xFFFFFF;
  };
  EXPECT_EQ(pixel("btnAdd", 7, 4), 0x0000FFu);
  EXPECT_EQ(pixel("btnRemove", 3, 3), 0xFF0000u);
  // The last character, the closing slash of the folder's path, is cut off.
  const QString left = Folder(QStringLiteral("L")).chopped(1);
  const QString right = Folder(QStringLiteral("R")).chopped(1);
  Form.Side(true).TypedRoot = left;
  Form.Side(false).TypedRoot = right;
  Form.ScanStart.UpdateNodeNames();
  // Scheme 0 comes second so that the way back is tested too: blue turns green and blue again, red
  // turns magenta and red again.
  for (auto [scheme, blue, red] : {std::tuple{3, 0x00FF00u, 0xFF00FFu}, std::tuple{0, 0x0000FFu, 0xFF0000u}}) {
    Form.Options.GlobalOptionsRecord.ColorScheme = scheme;
    Form.Ui.ButtonStartScan->click();
    // The scan goes on after the click returns, so events are served until the window is idle, and
    // the pixels are read after that.
    EXPECT_TRUE(ServeEventsUntil([&] { return Form.gBusyState == bsIdle; })) << "the window stays busy";
    EXPECT_EQ(pixel("btnAdd", 7, 4), blue) << scheme;
    EXPECT_EQ(pixel("btnRemove", 3, 3), red) << scheme;
  }
}

using ConvertersSettingsTest = TWindowTest;

// Uses the plain window fixture because ConvertersDialogTest starts its form before the test body
// runs, too late for the settings written here.
TEST_F(ConvertersSettingsTest, TheTableIsLoadedAtStartAndWrittenAtExit) {
  {
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(BinToAscKey, true);
    reg.WriteString(QStringLiteral("Extension0"), QStringLiteral(".ps"));
    reg.WriteString(QStringLiteral("Converter0"), QStringLiteral("ps2ascii"));
    reg.WriteString(QStringLiteral("ConvArgs0"), QStringLiteral("%p %q"));
    reg.UpdateFile();
  }
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenConvertersOf(form, [&](TBinaryToAsciiConvertersFrm& D) {
    EXPECT_EQ(Shown(D), QStringList({".ps|ps2ascii|%p %q"}));
    Type(D, QStringLiteral(".rtf"), QStringLiteral("unrtf"), QStringLiteral("%p %pp.txt"));
    // After the add nothing typed is left pending, so OK closes without a question and no box is
    // scripted.
    D.btnAdd->click();
    D.OKBtn->click();
  });
  // Called directly, as this is the step that writes the table. The registry object below is
  // created after it, so that it reads the file as written.
  form.FormDestroy();
  TRegistry reg(SettingsFileName());
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(BinToAscKey, false));
  // The suffix is the row's index: the loaded ".ps" keeps 0 and the added ".rtf" gets 1.
  EXPECT_EQ(reg.ReadString(QStringLiteral("Extension1")), QStringLiteral(".rtf"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("Converter1")), QStringLiteral("unrtf"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("ConvArgs1")), QStringLiteral("%p %pp.txt"));
}

}  // namespace
