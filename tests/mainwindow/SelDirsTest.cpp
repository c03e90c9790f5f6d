// The select-directories dialog through its controls: refusals and Cancel, local, network, FTP,
// WebDAV, SFTP and archive locations, recent pairs with smart select, drops, the Append button,
// New Folder, and what OK does to the main window (locations, profile mode, transcript window).

#include "ScriptedDialogs.h"
#include "filespacesuite/FtpTestServer.h"
#include "WindowFixture.h"

#include "foundation/Registry.h"
#include "foundation/Scramble.h"
#include "mainwindow/FtpDetailsDlg.h"
#include "mainwindow/MenuItem.h"
#include "mainwindow/SelDirs.h"
#include "mainwindow/SystemTreeView.h"
#include "settings/SettingsKeys.h"
#include "support/QStringPrint.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

namespace {

class SelDirsTest : public TWindowTest {
 protected:
  SelDirsTest() : L(NoSlash(Folder("left"))), R(NoSlash(Folder("right"))) {}
  // Cuts the last character without looking at it, so Path has to end with a slash: "/tmp/left/"
  // gives "/tmp/left", but a path without the slash would lose a letter.
  static QString NoSlash(const QString& Path) { return Path.left(Path.size() - 1); }

  // Opens the dialog with File > Select Directories and runs Step in it; "Start Scan ?" (when it
  // comes) is answered with No.
  void OpenDialog(TForvikForm& Form, const std::function<void(TSelDirs&)>& Step, bool ExpectQuestion = true) {
    // Step is captured by reference, which holds because trigger() below runs the dialog before it
    // returns. The cast relies on the select-directories dialog being the first one shown after
    // the trigger.
    dialogs.Expect([&](QDialog* Dialog) { Step(*static_cast<TSelDirs*>(Dialog)); });
    // Queued second because steps are taken in order. ExpectQuestion has to match what Step does:
    // a question without a step counts as an unexpected dialog, and a step without its question is
    // reported when the fixture is destroyed. Steps that cancel or scan at once therefore pass
    // false.
    if (ExpectQuestion) dialogs.Expect([](QDialog* Dialog) { Child<QPushButton>(Dialog, "BitBtn2")->click(); });
    Form.Ui.FileSelectDirectories1->Action()->trigger();
  }
  // Return makes the side take over the new text, as a user's Enter would. The keys go directly to
  // the line edit, so the dialog need not be the active window, unlike in the keyboard tests
  // further down.
  static void Enter(TSelDirs& D, int Side, const QString& Text) {
    Retype(D.Side[Side].ComboBox, Text);
    SendKey(D.Side[Side].ComboBox->lineEdit(), Qt::Key_Return);
  }

  // Destroyed with the fixture, after the test body, which is when steps left in the queue are
  // reported.
  TScriptedDialogs dialogs;
  const QString L;
  const QString R;
};

TEST_F(SelDirsTest, OkWithAnEmptyLeftSideIsRefusedAndCancelCloses) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  TScriptedBoxes boxes;
  boxes.Expect("Left directory \"\" not found");
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        EXPECT_EQ(D.windowTitle(), QStringLiteral("Select directories (Drag and drop is also supported)"));
        Enter(D, 1, R);
        D.OKBitBtn->click();
        // A failed ASSERT leaves just this step, not the test. The dialog is then still open, and
        // the driver rejects it so that the test can go on.
        ASSERT_TRUE(D.isVisible());
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_TRUE(boxes.Shown[0].Text.startsWith("Left directory \"\""));
        EXPECT_TRUE(boxes.Shown[0].Text.endsWith(" not found"));
        D.CancelBitBtn->click();
      },
      false);
  // Cancel discards the right side too, although its location was entered and valid.
  EXPECT_TRUE(form.Side(true).Root.isEmpty());
  EXPECT_TRUE(form.Side(false).Root.isEmpty());
}

TEST_F(SelDirsTest, AMissingLocalFolderIsRefusedWithTheTreesSelection) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  TScriptedBoxes boxes;
  boxes.Expect("Left directory \"" + L + "/gone\"");
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        Enter(D, 0, L + "/gone");
        Enter(D, 1, R);
        D.OKBitBtn->click();
        EXPECT_TRUE(D.isVisible());
        D.CancelBitBtn->click();
      },
      false);
}

TEST_F(SelDirsTest, LocalLocationsAreTakenAsTypedWithOneTrailingSlashCut) {
  struct TCase {
    QString Typed, Expected;
  };
  // A trailing slash goes, but "/" stays because cutting it would leave nothing, and the two
  // leading slashes of a network location are kept.
  const TCase cases[] = {{L + "/", L}, {"/", "/"}, {"//srv/share", "//srv/share"}};
  for (const TCase& c : cases) {
    TInteractiveForm form({}, true);
    ShowStarted(form);
    OpenDialog(form, [&](TSelDirs& D) {
      Enter(D, 0, c.Typed);
      // The button is enabled for the network location alone: true for "//srv/share", false for
      // "/" and for L.
      EXPECT_EQ(D.Side[0].ButtonSync->isEnabled(), c.Typed.startsWith("//"));
      Enter(D, 1, R);
      D.OKBitBtn->click();
    });
    EXPECT_EQ(form.Side(true).Root, c.Expected);
    EXPECT_EQ(form.Side(true).TypedRoot, c.Expected);
    EXPECT_EQ(form.Side(false).Root, R);
    // Local locations have no transfer to log, so neither memo of the transcript window is marked
    // visible.
    EXPECT_FALSE(form.StoredDialogs.FtpDetailsDlg.AnyMemoVisible());
  }
}

TEST_F(SelDirsTest, ScanImmediatelyComparesAtOnceAndTheDialogRemembersThePair) {
  // The file exists on the left side alone, so the comparison has exactly one entry to list. That
  // makes the count below proof that the scan ran.
  WriteFile(L + "/a.txt", "left", 1600000000);
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        Enter(D, 0, L);
        Enter(D, 1, R);
        D.ButtonScanImmediately->click();
      },
      false);
  EXPECT_EQ(form.Result.TreeView1.Items.Count(), 1);
  // Each side's recent list stores a location together with its partner on the other side, so one
  // pair appears mirrored: L with R on the left, R with L on the right.
  EXPECT_EQ(form.Settings.SelDirs.FItems1.front(), (TRecentName{L, R}));
  EXPECT_EQ(form.Settings.SelDirs.FItems2.front(), (TRecentName{R, L}));
  // The next opening starts from the locations in force.
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        EXPECT_EQ(D.ComboText(0), L);
        EXPECT_EQ(D.ComboText(1), R);
        EXPECT_EQ(D.Side[0].Tree->Selection(), L);
        D.CancelBitBtn->click();
      },
      false);
}

TEST_F(SelDirsTest, TheFtpTabComposesTheLocationAndOkTakesItsFields) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenDialog(form, [&](TSelDirs& D) {
    D.Side[0].PageControl->setCurrentWidget(D.Side[0].FtpTabSheet);
    // The fields are indexed 0 host, 1 user, 2 password, 3 directory and 4 port. They are filled
    // out of order here, and the composed location must not depend on that.
    TypeText(D.Side[0].Ftp[0], "h");
    TypeText(D.Side[0].Ftp[3], "pub");
    TypeText(D.Side[0].Ftp[1], "u");
    TypeText(D.Side[0].Ftp[2], "p");
    // The port field already holds 21, so typing alone would add to it; Retype empties it first.
    Retype(D.Side[0].Ftp[4], "2121");
    // The location carries the password in scrambled and percent-encoded form, here %7F for "p",
    // so the plain password does not show in the combo box.
    EXPECT_EQ(D.ComboText(0), "ftp://u:%7F@h:2121/pub");
    Enter(D, 1, R);
    D.OKBitBtn->click();
  });
  // OK takes the location apart again: the root keeps just host and directory, while user, plain
  // password and port go into their own fields.
  EXPECT_EQ(form.Side(true).Root, "ftp://h/pub");
  EXPECT_EQ(form.Side(true).UserName, "u");
  EXPECT_EQ(form.Side(true).Password, "p");
  EXPECT_EQ(form.Side(true).Port, 2121);
  // The transcript window: the host over a visible left memo with its state line.
  form.View.StatusPanelDblClick();
  TFtpDetailsDlg* details = form.FtpDetailsDlgWindow();
  ASSERT_TRUE(details->isVisible());
  EXPECT_EQ(details->LeftLabel->text(), "h");
  EXPECT_TRUE(details->LeftDisplayMemo->isVisible());
  EXPECT_TRUE(details->StateLabelLeft->isVisible());
  EXPECT_FALSE(details->RightDisplayMemo->isVisible());
  details->close();
  EXPECT_EQ(form.StatusLine.StatusPanelHint, "Double click for details");
}

TEST_F(SelDirsTest, ADirectoryWithALeadingSlashKeepsIt) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        D.Side[0].PageControl->setCurrentWidget(D.Side[0].FtpTabSheet);
        TypeText(D.Side[0].Ftp[0], "h");
        TypeText(D.Side[0].Ftp[3], "/pub");
        EXPECT_EQ(D.ComboText(0), "ftp://h//pub");
        // Spread back from the combo box: the field shows /pub again.
        D.Side[0].Ftp[3]->clear();
        // The field was emptied just before, so the text found in it next can only have come from
        // the combo box.
        Enter(D, 0, "ftp://h//pub");
        EXPECT_EQ(D.Side[0].Ftp[3]->text(), "/pub");
        EXPECT_EQ(D.Side[0].PageControl->currentWidget(), D.Side[0].FtpTabSheet);
        D.CancelBitBtn->click();
      },
      false);
}

TEST_F(SelDirsTest, PortsThatAreNoNumberGiveEachKindsDefault) {
  // PATH names just an empty folder, so looking for psftp there fails on every machine and the
  // SFTP case gets its message box.
  const QString noPsftp = Folder("emptypath");
  ScopedEnv path("PATH", noPsftp.toUtf8());
  struct TCase {
    int Tab;
    const char* Prefix;
    int Port;
    bool Memo, StateLine;
  };
  // Besides its default port, each kind differs in the transcript it gets: FTP has a memo and a
  // state line, WebDAV a memo without a state line, and SFTP neither.
  const TCase cases[] = {{1, "ftp://", 21, true, true}, {2, "dav://", 80, true, false}, {3, "sftp://", 22, false, false}};
  for (const TCase& c : cases) {
    TInteractiveForm form({}, true);
    ShowStarted(form);
    TScriptedBoxes boxes;
    if (c.Tab == 3) boxes.Expect("This option needs \"psftp\" (package putty-tools). Please install it or make it available on PATH or in ");
    OpenDialog(form, [&](TSelDirs& D) {
      D.Side[1].PageControl->setCurrentIndex(c.Tab);
      QWidget* tab = D.Side[1].PageControl->currentWidget();
      // The edits come in the order in which they were added to the page. The test relies on the
      // host being the first and the port the fifth, so a new edit placed before them would shift
      // the indexes.
      auto edits = tab->findChildren<QLineEdit*>();
      TypeText(edits[0], "host.example");
      // "x" cannot be read as a number. The port must then fall back to the default of the
      // location's kind, for example 22 for SFTP, and not to 0.
      Retype(edits[4], "x");
      EXPECT_TRUE(D.ComboText(1).startsWith(QLatin1String(c.Prefix))) << D.ComboText(1).toStdString();
      Enter(D, 0, L);
      D.OKBitBtn->click();
    });
    EXPECT_EQ(form.Side(false).Port, c.Port) << c.Prefix;
    EXPECT_EQ(form.Side(false).Root, QLatin1String(c.Prefix) + "host.example");
    EXPECT_EQ(form.StoredDialogs.FtpDetailsDlg.RightDisplayMemo.Visible, c.Memo) << c.Prefix;
    EXPECT_EQ(form.StoredDialogs.FtpDetailsDlg.StateLabelRight.Visible, c.StateLine) << c.Prefix;
  }
}

TEST_F(SelDirsTest, ANonAsciiPasswordIsRefusedAndTheDialogStaysOpen) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  TScriptedBoxes boxes;
  boxes.Expect("The password of the left side");
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        D.Side[0].PageControl->setCurrentWidget(D.Side[0].FtpTabSheet);
        TypeText(D.Side[0].Ftp[0], "h");
        // The two bytes are the UTF-8 form of one letter outside ASCII, so the password has two
        // characters and the second one is refused.
        TypeText(D.Side[0].Ftp[2], QString::fromUtf8("p\xc3\xa4"));
        Enter(D, 1, R);
        D.OKBitBtn->click();
        EXPECT_TRUE(D.isVisible());
        D.CancelBitBtn->click();
      },
      false);
  EXPECT_TRUE(form.Side(true).Root.isEmpty());
}

TEST_F(SelDirsTest, CancelPutsTheFtpFieldsBackButKeepsSftpEdits) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        // Neither page is brought to the front first: TypeText sends its keys straight to the
        // fields, which works on a page that is not showing.
        TypeText(D.Side[0].Ftp[0], "typed.example");
        TypeText(D.Side[0].Sftp[1], "sftpuser");
        D.CancelBitBtn->click();
      },
      false);
  // The form keeps the dialog after it closes, so its fields can be read here without opening it
  // again.
  TSelDirs* dialog = form.SelDirsWindow();
  EXPECT_EQ(dialog->Side[0].Ftp[0]->text(), "");
  // The port returns to its default, not to an empty field.
  EXPECT_EQ(dialog->Side[0].Ftp[4]->text(), "21");
  EXPECT_EQ(dialog->Side[0].Sftp[1]->text(), "sftpuser");
}

TEST_F(SelDirsTest, TheArchiveTabComposesWhileTyping) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        D.Side[0].PageControl->setCurrentWidget(D.Side[0].ZipTabSheet);
        TypeText(D.Side[0].ZipFileNameEdit, L + "/x.rar");
        EXPECT_EQ(D.ComboText(0), "rar://" + L + "/x.rar");
        Retype(D.Side[0].ZipFileNameEdit, L + "/x.kvb");
        EXPECT_EQ(D.ComboText(0), "zip://" + L + "/x.zip");
        D.CancelBitBtn->click();
      },
      false);
}

TEST_F(SelDirsTest, ARecentChoiceSelectsItsPartnerOnlyWithSmartSelect) {
  const QString other = NoSlash(Folder("other"));
  {
    // The entry is written before a form exists, because the forms below take their recent names
    // from these settings. The inner scope closes the registry object before the first of them is
    // made.
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\Recent Names"), true);
    // One entry holds the location and its partner, separated by a tab.
    reg.WriteString("NameLeft1", L + "\t" + R);
    reg.UpdateFile();
  }
  for (const bool smart : {true, false}) {
    TInteractiveForm form({}, true);
    ShowStarted(form);
    OpenDialog(
        form,
        [&](TSelDirs& D) {
          // The box is clicked just when it differs from the wanted state, so the test does not
          // depend on its default or on what the previous round left behind.
          if (D.CheckBox1->isChecked() != smart) D.CheckBox1->click();
          // A third folder on the right tells the outcomes apart: with smart select it gives way
          // to R, without it stays.
          Enter(D, 1, other);
          D.Side[0].ComboBox->showPopup();
          D.Side[0].ComboBox->hidePopup();
          const int row = D.Side[0].ComboBox->findText(L);
          ASSERT_GE(row, 0);
          D.Side[0].ComboBox->setCurrentIndex(row);
          // QComboBox emits activated for a choice by the user but not for setCurrentIndex, so the
          // signal is sent by hand to stand for the click on the row.
          Q_EMIT D.Side[0].ComboBox->activated(row);
          EXPECT_EQ(D.ComboText(0), L);
          EXPECT_EQ(D.ComboText(1), smart ? R : other) << smart;
          if (smart) {
            // The partner was not merely shown: it also moved to the front of the right side's
            // recent list.
            EXPECT_EQ(form.Settings.SelDirs.FItems2.front().Location, R);
          }
          D.CancelBitBtn->click();
        },
        false);
  }
}

// Sends the drag-enter event itself and returns the drop for the caller to send and delete. The
// centre of the side's page control serves as the drop point, which decides the side that receives
// the location.
QDropEvent* DropOn(TSelDirs& D, const QStringList& Paths, int Side) {
  // The events keep just a pointer to the data, so it has to outlive this function together with
  // the returned drop; a local object would be gone too early.
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& path : Paths) urls << QUrl::fromLocalFile(path);
  // A web address goes last in each drop. The dialog has to pass over it and still find the last
  // local path before it.
  urls << QUrl(QStringLiteral("https://example.com/not-a-file"));
  data->setUrls(urls);
  const QRect page = D.Side[Side].PageControl->geometry();
  QDragEnterEvent enter(page.center(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&D, &enter);
  return new QDropEvent(QPointF(page.center()), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
}

TEST_F(SelDirsTest, DropsTakeTheLastFolderOrAFilesFolderOnTheSideOfTheDropPoint) {
  const QString a = NoSlash(Folder("a")), b = NoSlash(Folder("b")), c = NoSlash(Folder("c"));
  WriteFile(b + "/f.txt", "x", 1600000000);
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        // Of the three folders the last one, c, is taken. The second drop holds a file, which
        // stands for its folder b, and lands on the right side without touching the left.
        std::unique_ptr<QDropEvent> drop(DropOn(D, {a, b, c}, 0));
        QApplication::sendEvent(&D, drop.get());
        EXPECT_EQ(D.ComboText(0), c);
        drop.reset(DropOn(D, {b + "/f.txt"}, 1));
        QApplication::sendEvent(&D, drop.get());
        EXPECT_EQ(D.ComboText(1), b);
        EXPECT_EQ(D.ComboText(0), c);
        D.CancelBitBtn->click();
      },
      false);
}

TEST_F(SelDirsTest, AFileNamedLikeAnArchiveThatIsNoneStandsForNothing) {
  const QString b = NoSlash(Folder("b"));
  // An empty file and one with plain text both have archive names but no archive contents. The
  // upper-case .ZIP shows that the extension is recognised whatever its case.
  WriteFile(b + "/work.rar", "", 1600000000);
  WriteFile(b + "/x.ZIP", "plain text", 1600000000);
  TInteractiveForm form({}, true);
  ShowStarted(form);
  TScriptedBoxes boxes;
  // The messages are listed in the order they come up: the dropped file is refused at once, the
  // typed one when OK is pressed.
  boxes.Expect("Not a ZIP or RAR archive: " + b + "/x.ZIP");
  boxes.Expect("Left directory \"" + b + "/work.rar\"");
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        Enter(D, 1, R);
        std::unique_ptr<QDropEvent> drop(DropOn(D, {b + "/x.ZIP"}, 1));
        QApplication::sendEvent(&D, drop.get());
        // A refused drop leaves the side's earlier location in place.
        EXPECT_EQ(D.ComboText(1), R);
        Enter(D, 0, b + "/work.rar");
        D.OKBitBtn->click();
        EXPECT_TRUE(D.isVisible());
        D.CancelBitBtn->click();
      },
      false);
  EXPECT_EQ(boxes.Shown.size(), 2u);
  EXPECT_TRUE(form.Side(true).Root.isEmpty());
}

TEST_F(SelDirsTest, AppendFindsTheOtherSidesFolderNameBelowThisSide) {
  const QString work = NoSlash(Folder("home/work"));
  const QString found = NoSlash(Folder("home/work/projects/foo"));
  const QString other = NoSlash(Folder("srv/backup/projects/foo"));
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        Enter(D, 0, work);
        Enter(D, 1, other);
        // The right path ends in projects/foo, and the same two levels exist below the left folder
        // home/work, so both are appended. Taking just the last name would give home/work/foo,
        // which does not exist.
        D.Side[0].BitBtnAppend->click();
        EXPECT_EQ(D.ComboText(0), found);
        D.CancelBitBtn->click();
      },
      false);
}

TEST_F(SelDirsTest, NewFolderCreatesOneLevelAndReportsFailures) {
  TPromptedForm form({}, true);
  ShowStarted(form);
  // Each New Folder command takes the next answer. The first folder can be made, the second exists
  // by then, and the third has no parent folder, which shows that missing levels are not created
  // along the way.
  form.Answers = {L + "/made", L + "/made", L + "/no/such/parent"};
  TScriptedBoxes boxes;
  boxes.Expect("New folder was created successfully: \r\n" + L + "/made");
  boxes.Expect("Unable to create:\r\n" + L + "/made");
  boxes.Expect("Unable to create:\r\n" + L + "/no/such/parent");
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        Enter(D, 0, L);
        Enter(D, 1, R);
        D.NewFolderLeft1->trigger();
        EXPECT_TRUE(QDir(L + "/made").exists());
        // The new folder becomes the side's location right away.
        EXPECT_EQ(D.ComboText(0), L + "/made");
        D.NewFolderLeft1->trigger();
        D.NewFolderLeft1->trigger();
        D.CancelBitBtn->click();
      },
      false);
}

TEST_F(SelDirsTest, OkInProfileModeSavesTheProfileWithItsOldLocationsAndLeavesIt) {
  {
    TRegistry reg(SettingsFileName());
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik"), true);
    // This value makes the form start in profile mode. The profile's own locations go under its
    // separate key, and both must be written before the form is created.
    reg.WriteString("Profile", "Work");
    reg.OpenKey(ProfileKeyOf("Work"), true);
    reg.WriteString("NameLeft", L);
    reg.WriteString("NameRight", R);
    reg.UpdateFile();
  }
  const QString other = NoSlash(Folder("other"));
  TInteractiveForm form({}, true);
  ShowStarted(form);
  ASSERT_EQ(form.Settings.GlobalProfileName, "Work");
  OpenDialog(form, [&](TSelDirs& D) {
    // Just the left side changes. That is enough to leave the profile when OK is pressed, while
    // the right side keeps what the profile gave it.
    Enter(D, 0, other);
    D.OKBitBtn->click();
  });
  EXPECT_TRUE(form.Settings.GlobalProfileName.isEmpty());
  EXPECT_FALSE(form.windowTitle().contains("Work"));
  EXPECT_EQ(form.Side(true).Root, other);
  // A second registry object reads the settings after the dialog has closed. Opening with false
  // creates no key, so a missing profile fails the test instead of reading as empty.
  TRegistry reg(SettingsFileName());
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(ProfileKeyOf("Work"), false));
  // The profile still names L although the form now uses the other folder: the new choice belongs
  // to the form, not to the saved profile.
  EXPECT_EQ(reg.ReadString("NameLeft"), L);
}


// The keyboard as a user has it: the dialog active, keys through its window to the focused control.
class SelDirsKeyboardTest : public SelDirsTest {
 protected:
  static void Activate(TSelDirs& D) { ShowActive(&D); }
  // Focus into the side's box as a click gives it, everything in it selected and the text
  // pasted over it (typed text would open the folder completion list whenever the folder's
  // listing arrives).
  static void TypeInto(TSelDirs& D, int Side, const QString& Text) {
    D.Side[Side].ComboBox->setFocus(Qt::MouseFocusReason);
    // The keys below go to the window, which passes them to the focused control. Without this
    // check, pasted text could end up in another field.
    ASSERT_EQ(QApplication::focusWidget(), D.Side[Side].ComboBox);
    QGuiApplication::clipboard()->setText(Text);
    PressKey(&D, Qt::Key_A, Qt::ControlModifier);
    PressKey(&D, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(D.ComboText(Side), Text);
  }
  // Text typed into the side's box and applied with Enter.
  static void EnterTyped(TSelDirs& D, int Side, const QString& Text) {
    TypeInto(D, Side, Text);
    PressKey(&D, Qt::Key_Return);
  }
  static QWidget* Focused() { return QApplication::focusWidget(); }
  // Text typed key by key into the side's box, the folder completions open after each key (as
  // each folder's listing arrives, the list shows the folders that match); gives the list.
  static QWidget* TypeUntilCompletions(TSelDirs& D, int Side, const QString& Text) {
    TRecentComboBox* box = D.Side[Side].ComboBox;
    box->setFocus(Qt::MouseFocusReason);
    // The completer keeps one popup and reuses it, so the pointer taken before typing stays good
    // for the waits and for the caller.
    QWidget* completions = box->completer()->popup();
    for (const QChar c : Text) {
      TypeKeys(&D, QString(c));
      // The wait after each key lets the folder listing arrive before the next one. It also means
      // that every beginning of Text has to match some folder: for a path ending in "/sub", a
      // folder starting with "s" must exist.
      EXPECT_TRUE(ServeEventsUntil([&] { return completions->isVisible(); }))
          << "no completions for " << box->currentText().toStdString();
    }
    return completions;
  }
};

// How the user ends a typed location: Tab to the next control, Enter, or OK itself.
enum class TEnd { Tab, Enter, Ok };

TEST_F(SelDirsKeyboardTest, TypedLocationsAreAppliedAndCheckedWhicheverWayTheEditEnds) {
  // Blanks and letters outside ASCII must pass through the box, the tree and the form unchanged.
  const QString odd = NoSlash(Folder("with blanks ünï"));
  // A single name of 4000 characters is longer than common file systems allow, so this folder
  // cannot exist.
  const QString longMissing = L + QStringLiteral("/") + QString(4000, u'x');
  struct TCase {
    QString Typed;
    QString Shown;  // the box after the edit ended
    bool Accepted;
  };
  const TCase cases[] = {
      {L + "/", L, true},
      {odd, odd, true},
      {L + "/gone", L + "/gone", false},
      {"relative/dir", "relative/dir", false},
      {longMissing, longMissing, false},
  };
  // Three ways to end the edit and five texts give fifteen runs, each with a form of its own so
  // that no location carries over.
  for (const TEnd end : {TEnd::Tab, TEnd::Enter, TEnd::Ok}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Typed.left(60).toStdString() + " ended by " + std::to_string(int(end)));
      TInteractiveForm form({}, true);
      ShowStarted(form);
      TScriptedBoxes boxes;
      if (!c.Accepted) boxes.Expect("Left directory \"" + c.Shown + "\"");
      OpenDialog(
          form,
          [&](TSelDirs& D) {
            Activate(D);
            // The right side gets a valid folder first, so a refusal can concern the left side
            // alone.
            TypeInto(D, 1, R);
            PressKey(&D, Qt::Key_Tab);
            TypeInto(D, 0, c.Typed);
            if (end == TEnd::Tab) PressKey(&D, Qt::Key_Tab);
            if (end == TEnd::Enter) PressKey(&D, Qt::Key_Return);
            // In the third way no key ends the edit. click() does not move the focus either, so OK
            // itself has to take over the text still pending in the box.
            if (end != TEnd::Ok) {
              EXPECT_TRUE(D.isVisible()) << "the edit's end closed the dialog";
              EXPECT_EQ(D.ComboText(0), c.Shown);
              EXPECT_EQ(D.Side[0].PageControl->currentWidget(), D.Side[0].StandardTabSheet);
            }
            D.OKBitBtn->click();
            // An accepted dialog has closed by now, and the question about the scan follows, which
            // is why c.Accepted is also passed as ExpectQuestion. A refused one needs Cancel.
            if (c.Accepted) return;
            EXPECT_TRUE(D.isVisible());
            EXPECT_EQ(boxes.Shown.size(), 1u);
            EXPECT_EQ(Focused(), D.Side[0].ComboBox) << "the refused side's box takes the focus";
            D.CancelBitBtn->click();
          },
          c.Accepted);
      if (c.Accepted) {
        EXPECT_EQ(form.Side(true).Root, c.Shown);
        EXPECT_EQ(form.Side(false).Root, R);
        EXPECT_EQ(form.Ui.StatusPanel->toolTip(), QString()) << "no transcript, no hint";
      } else {
        EXPECT_NE(form.Side(true).Root, c.Shown);
      }
    }
  }
}

TEST_F(SelDirsKeyboardTest, EnterAppliesATypedLocationAndASecondEnterPressesOk) {
  TInteractiveForm form({}, true);
  ShowStarted(form);
  TScriptedBoxes boxes;
  boxes.Expect("Right directory \"" + R + "/gone\"");
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        Activate(D);
        EnterTyped(D, 0, L);
        // Enter applies the missing folder without complaint. The check belongs to OK, so no
        // message may have appeared before the next Return.
        EnterTyped(D, 1, R + "/gone");
        ASSERT_TRUE(D.isVisible());
        EXPECT_TRUE(boxes.Shown.empty());
        PressKey(&D, Qt::Key_Return);  // OK, refused
        ASSERT_TRUE(D.isVisible());
        EXPECT_EQ(boxes.Shown.size(), 1u);
        EnterTyped(D, 1, R);
        // The text was applied by the Return inside EnterTyped, so this one has nothing left to
        // apply and reaches OK, now with two valid sides.
        PressKey(&D, Qt::Key_Return);
      });
  EXPECT_EQ(form.Side(true).Root, L);
  EXPECT_EQ(form.Side(false).Root, R);
}

// Escape while a list is open closes only that list, the next one undoes the edit, the last one
// cancels. The lists: the drop-down list of recent locations, opened after a location was applied,
// and the folder completions that come up while a folder's name is typed.
TEST_F(SelDirsKeyboardTest, EscapeClosesTheOpenListThenPutsTheTextBackThenCancels) {
  struct TCase {
    const char* List;
    std::function<QWidget*(TSelDirs&)> Open;  // opens the list in the left box and gives it
    QString AfterList;                         // the box when the list has closed
    QString TypedAfter;                        // typed at the end of the box then
    QString Before;                            // the box once the edit is undone
  };
  const TCase cases[] = {
      {"recent locations",
       [&](TSelDirs& D) -> QWidget* {
         // Applying L first sets the text that the later undo returns to. In the other case
         // nothing is applied before typing, so its undo ends at an empty box.
         EnterTyped(D, 0, L);
         D.Side[0].ComboBox->showPopup();
         return D.Side[0].ComboBox->view();
       },
       L, "/subf", L},
      {"folder completions",
       [&](TSelDirs& D) -> QWidget* {
         // The folder has to exist before the typing starts, or the last keys would find nothing
         // to complete. Nothing else in this folder begins with "sub", hence the count of one.
         NoSlash(Folder("left/subfolder"));
         QWidget* completions = TypeUntilCompletions(D, 0, L + "/sub");
         EXPECT_EQ(D.Side[0].ComboBox->completer()->completionCount(), 1);
         EXPECT_EQ(D.Side[0].ComboBox->completer()->currentCompletion(), L + "/subfolder");
         return completions;
       },
       L + "/sub", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.List);
    TInteractiveForm form({}, true);
    ShowStarted(form);
    OpenDialog(
        form,
        [&](TSelDirs& D) {
          Activate(D);
          QWidget* list = c.Open(D);
          ASSERT_TRUE(list->isVisible());
          PressKey(&D, Qt::Key_Escape);
          EXPECT_FALSE(list->isVisible());
          ASSERT_TRUE(D.isVisible());
          EXPECT_EQ(D.ComboText(0), c.AfterList);
          Activate(D);  // the offscreen platform gives no activation back when a pop-up closes
          EXPECT_EQ(Focused(), D.Side[0].ComboBox);
          // End drops a selection and puts the cursor behind the text; otherwise the typed part
          // could replace the location instead of extending it.
          PressKey(&D, Qt::Key_End);
          TypeKeys(&D, c.TypedAfter);
          EXPECT_EQ(D.ComboText(0), c.AfterList + c.TypedAfter);
          // For the recent locations this turns L followed by "/subf" back into L. For the
          // completions TypedAfter is empty, and the text typed before the list closed is what
          // gets undone.
          PressKey(&D, Qt::Key_Escape);  // the edit undone
          ASSERT_TRUE(D.isVisible());
          EXPECT_EQ(D.ComboText(0), c.Before);
          PressKey(&D, Qt::Key_Escape);  // Cancel
          EXPECT_FALSE(D.isVisible());
        },
        false);
    // Even the location applied with Enter in the first case is dropped by Cancel.
    EXPECT_TRUE(form.Side(true).Root.isEmpty());
  }
}

// A mouse button pressed and released at Point of the tree's viewport.
void ClickTree(TdfsSystemTreeView* Tree, QPoint Point) {
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // The release reports no button held, as a real one does; the pressed state belongs to the
    // first event alone.
    QMouseEvent event(type, Point, Tree->viewport()->mapToGlobal(Point), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &event);
  }
}

TEST_F(SelDirsKeyboardTest, OnlyAClickOnAFoldersNameChangesTheLocationNeverExpandingScrollingOrFocus) {
  const QString typed = NoSlash(Folder("left/data/Laptop"));
  const QString other = NoSlash(Folder("left/t/L"));
  // A subfolder gives the node of left/t/L something to expand, so its arrow reacts to the click.
  NoSlash(Folder("left/t/L/deeper"));
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenDialog(form, [&](TSelDirs& D) {
    Activate(D);
    TdfsSystemTreeView* tree = D.Side[0].Tree;
    TypeInto(D, 0, other);
    PressKey(&D, Qt::Key_Tab);
    // Applying the first location moves the tree there. The text typed next then differs from the
    // tree's selection, so a tree that wrote its selection back would be noticed.
    ASSERT_EQ(tree->Selection(), other);
    TypeInto(D, 0, typed);  // typed, not applied yet
    // The user expands and collapses the node of another folder by its arrow, scrolls, and moves
    // the focus through the tree.
    const QModelIndex node = tree->FileSystemModel()->index(other);
    tree->scrollTo(node);
    const QRect row = tree->visualRect(node);
    // The arrow sits in the indentation before the name. With a row starting at x 60 and an
    // indentation of 20, the click lands at x 50, outside the name.
    const QPoint arrow(row.left() - tree->indentation() / 2, row.center().y());
    const bool expanded = tree->isExpanded(node);
    ClickTree(tree, arrow);
    EXPECT_NE(tree->isExpanded(node), expanded) << "the arrow's click expands or collapses";
    // The second click brings the node back to its first state, so both directions are covered
    // whichever one it started from.
    ClickTree(tree, arrow);
    // A wheel delta of -120 is one notch downwards.
    QWheelEvent wheel(QPointF(5, 5), tree->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(tree->viewport(), &wheel);
    tree->setFocus(Qt::MouseFocusReason);
    D.Side[0].ComboBox->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(D.ComboText(0), typed);
    TypeInto(D, 1, R);
    // Finishing an edit on the right side must not make the left one fall back to its tree's
    // selection.
    PressKey(&D, Qt::Key_Tab);
    EXPECT_EQ(D.ComboText(0), typed);
    D.OKBitBtn->click();
  });
  EXPECT_EQ(form.Side(true).Root, typed);

  // A click on a folder's name picks it.
  OpenDialog(form, [&](TSelDirs& D) {
    Activate(D);
    TdfsSystemTreeView* tree = D.Side[0].Tree;
    const QModelIndex node = tree->FileSystemModel()->index(other);
    // The row has a usable rectangle just when its parent is expanded and it lies within the
    // visible part of the tree.
    tree->expand(node.parent());
    tree->scrollTo(node);
    ClickTree(tree, tree->visualRect(node).center());
    EXPECT_EQ(D.ComboText(0), other);
    D.OKBitBtn->click();
  });
  EXPECT_EQ(form.Side(true).Root, other);
}

TEST_F(SelDirsKeyboardTest, TheTreeUnderTheMemoOfALongPathTakesNoFocus) {
  QString missing = L;
  while (missing.size() < 300) missing += QStringLiteral("/a-long-folder-name");
  TInteractiveForm form({}, true);
  ShowStarted(form);
  TScriptedBoxes boxes;
  boxes.Expect("Left directory \"" + missing + "\"");
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        Activate(D);
        TypeInto(D, 0, missing);
        PressKey(&D, Qt::Key_Tab);
        // For a path this long the memo with the explanation lies over the tree. A covered tree
        // that took the focus would receive keys the user cannot see acting.
        ASSERT_TRUE(D.Side[0].Memo->isVisible());
        EXPECT_TRUE(D.Side[0].Memo->toPlainText().contains("\" does not exist."));
        // Round the dialog both ways by Tab and Shift+Tab.
        for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
          // Forty steps are meant to lead past every control in each direction; a dialog with more
          // stops than that would need a higher number.
          for (int i = 0; i < 40; ++i) {
            PressKey(&D, Qt::Key_Tab, modifiers);
            EXPECT_NE(Focused(), D.Side[0].Tree);
            // Walking through the other controls must not rewrite the refused text either.
            EXPECT_EQ(D.ComboText(0), missing);
          }
        }
        D.OKBitBtn->click();
        EXPECT_TRUE(D.isVisible());
        D.CancelBitBtn->click();
      },
      false);
}

TEST_F(SelDirsKeyboardTest, ATypedFtpLocationIsTakenAsTypedAndScanned) {
  QString why;
  if (!TFtpTestServer::Available(&why)) GTEST_SKIP() << why.toStdString();
  TFtpTestServer server;
  ASSERT_TRUE(server.Running());
  const QString docs = QString::fromLocal8Bit(server.Root()) + QStringLiteral("/pub/docs");
  ASSERT_TRUE(QDir().mkpath(docs));
  // One file on each side under different names gives exactly two entries, and the one from the
  // server shows that the remote folder was really read.
  WriteFile(docs + "/on-server.txt", "remote", 1600000000);
  WriteFile(R + "/local-only.txt", "local", 1600000000);
  // The password typed in the scrambled form in which locations carry it.
  const QString typed = QStringLiteral("ftp://u:") +
                        QString::fromLatin1(QUrl::toPercentEncoding(ScramblePassword(QStringLiteral("p")))) +
                        QStringLiteral("@127.0.0.1:%1/pub/docs").arg(server.Port());
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        Activate(D);
        TypeInto(D, 0, typed);
        PressKey(&D, Qt::Key_Tab);
        EXPECT_EQ(D.Side[0].PageControl->currentWidget(), D.Side[0].FtpTabSheet);
        // In the order of the fields: host, user, password, directory, port. The password appears
        // in plain form here, unscrambled from the location.
        const QString fields[] = {"127.0.0.1", "u", "p", "pub/docs", QString::number(server.Port())};
        for (int i = 0; i < 5; ++i) EXPECT_EQ(D.Side[0].Ftp[std::size_t(i)]->text(), fields[i]);
        // Filling the fields composes the location anew, and the result has to equal what was
        // typed, including the encoded password.
        EXPECT_EQ(D.ComboText(0), typed);
        TypeInto(D, 1, R);
        // The right box still has its text pending; the scan button has to apply it before
        // comparing, as OK does.
        D.ButtonScanImmediately->click();
      },
      false);
  EXPECT_EQ(form.Side(true).Root, "ftp://127.0.0.1/pub/docs");
  EXPECT_EQ(form.Side(true).UserName, "u");
  EXPECT_EQ(form.Side(true).Password, "p");
  EXPECT_EQ(form.Side(true).Port, server.Port());
  // The remote listing arrives while events are served, so the test polls for both names and gives
  // up after a minute instead of hanging.
  QDeadlineTimer deadline(60000);
  while (ListedNames(form).size() < 2 && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(ListedNames(form), (QStringList{"on-server.txt", "local-only.txt"}));
  EXPECT_EQ(form.Ui.StatusPanel->toolTip(), "Double click for details");
}

}  // namespace

// Clicks with the mouse as the window system delivers them: the control under the pointer takes
// the focus by its own policy before the press reaches it.
class SelDirsMouseTest : public SelDirsKeyboardTest {
 protected:
  // The row of Path in the side's tree, shown and loaded.
  static QRect RowOf(TSelDirs& D, int Side, const QString& Path) {
    TdfsSystemTreeView* tree = D.Side[Side].Tree;
    const QModelIndex node = tree->FileSystemModel()->index(Path);
    tree->expand(node.parent());
    tree->scrollTo(node);
    // The index is looked up anew on each pass and again for the result. The model inserts rows
    // while folders load, so an index or a rectangle taken earlier may no longer fit.
    EXPECT_TRUE(ServeEventsUntil([&] { return tree->visualRect(tree->FileSystemModel()->index(Path)).isValid(); }))
        << "no row for " << Path.toStdString();
    return tree->visualRect(tree->FileSystemModel()->index(Path));
  }
  static void ClickRow(TSelDirs& D, int Side, const QString& Path) {
    // The click goes to the viewport because the rows' rectangles are given in its coordinates,
    // not in those of the tree with its frame.
    QTest::mouseClick(D.Side[Side].Tree->viewport(), Qt::LeftButton, {}, RowOf(D, Side, Path).center());
  }
  static void ClickTab(TSelDirs& D, int Side, int Tab) {
    QTabBar* bar = D.Side[Side].PageControl->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Tab).center());
  }
};

TEST_F(SelDirsMouseTest, AfterATreeClickEveryTabOfTheSideAnswersItsClick) {
  const QString sub = NoSlash(Folder("left/sub"));
  TInteractiveForm form({}, true);
  ShowStarted(form);
  OpenDialog(
      form,
      [&](TSelDirs& D) {
        Activate(D);
        EnterTyped(D, 0, L);
        ClickRow(D, 0, sub);
        ASSERT_EQ(D.ComboText(0), sub);
        // The starting point of the test: the click has moved the focus into the tree, which the
        // first tab change then hides.
        ASSERT_EQ(Focused(), D.Side[0].Tree);
        // Ftp, WebDav, SFTP, Zip/Rar/Kvb, then back to Standard, each clicked twice.
        for (const int tab : {1, 2, 3, 4, 0, 4, 3, 2, 1, 0}) {
          ClickTab(D, 0, tab);
          EXPECT_EQ(D.Side[0].PageControl->currentIndex(), tab) << "tab " << tab;
        }
        EXPECT_EQ(D.ComboText(0), sub) << "the Standard tab shows the clicked folder again";
        D.CancelBitBtn->click();
      },
      false);
}

// Text typed into the box and not applied, then a click on a folder of the tree: the clicked
// folder is the side's location, never the typed one's neighbour that the tree moved under the
// pointer.
TEST_F(SelDirsMouseTest, ATreeClickAfterTypedTextTakesTheClickedFolder) {
  const QString many = NoSlash(Folder("left/F"));
  // The numbers are padded to two digits, d00 to d99, so their order by name is their order by
  // number. A hundred rows make the tree scroll, which the test needs.
  for (int i = 0; i < 100; ++i) Folder(QStringLiteral("left/F/d%1").arg(i, 2, 10, QLatin1Char('0')));
  const QString clicked = many + "/d90";
  struct TCase {
    const char* What;
    QString Typed;
  };
  const TCase cases[] = {
      {"a folder far above the clicked one", many + "/d10"},
      {"part of a folder's name", many + "/d5"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TInteractiveForm form({}, true);
    ShowStarted(form);
    OpenDialog(form, [&](TSelDirs& D) {
      Activate(D);
      EnterTyped(D, 1, R);
      EnterTyped(D, 0, many);
      // The position is taken before the typing and used unchanged for the click. A tree that
      // scrolled to the typed folder in between would have another row there, and the checks below
      // would fail.
      const QRect row = RowOf(D, 0, clicked);
      QLineEdit* box = D.Side[0].ComboBox->lineEdit();
      QTest::mouseClick(box, Qt::LeftButton);
      ASSERT_EQ(Focused(), D.Side[0].ComboBox);
      QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
      // The text before is selected, so the first character replaces it.
      QTest::keyClicks(box, c.Typed);
      ASSERT_EQ(D.ComboText(0), c.Typed);
      QTest::mouseClick(D.Side[0].Tree->viewport(), Qt::LeftButton, {}, row.center());
      // Work queued by the click is served first, so that a late change of the selection or the
      // box is caught as well.
      QApplication::processEvents();
      EXPECT_EQ(D.Side[0].Tree->Selection(), clicked);
      EXPECT_EQ(D.ComboText(0), clicked);
      D.OKBitBtn->click();
    });
    EXPECT_EQ(form.Side(true).Root, clicked);
  }
}

// While the folder completions under a box are open, a click elsewhere closes them and acts
// where it landed: the clicked box takes the focus and the keys typed next, a clicked row is
// picked, OK is pressed.
TEST_F(SelDirsMouseTest, AClickOutsideTheOpenCompletionsActsWhereItLanded) {
  // Typing a side's "sub" lists it and its neighbour "subfolder".
  const QString typed[] = {NoSlash(Folder("left/sub")), NoSlash(Folder("right/sub"))};
  Folder("left/subfolder");
  Folder("right/subfolder");
  const QString picked = NoSlash(Folder("left/picked"));
  struct TCase {
    const char* Where;
    int ListSide;  // whose completions are open
    bool Accepted;
    std::function<void(TSelDirs&, QWidget* Completions)> ClickAndCheck;
  };
  const TCase cases[] = {
      {"the right box", 0, false,
       [&](TSelDirs& D, QWidget*) {
         ClickThroughWindow(D.Side[1].ComboBox->lineEdit());
         // Asks the dialog for its focus widget instead of the application, which has none while
         // no window is active after the popup has closed.
         EXPECT_EQ(D.focusWidget(), D.Side[1].ComboBox);
         PressKey(&D, Qt::Key_End);
         TypeKeys(&D, "/typed");
         // The keys reach the clicked box and extend its text, while the left box keeps what was
         // typed with its list open.
         EXPECT_EQ(D.ComboText(1), R + "/typed");
         EXPECT_EQ(D.ComboText(0), typed[0]);
       }},
      {"a row of the left tree", 0, false,
       [&](TSelDirs& D, QWidget*) {
         TdfsSystemTreeView* tree = D.Side[0].Tree;
         // The row where it stays once the folders above it are listed.
         QRect row;
         // Folders still being listed push the row down. The wait ends once the position found for
         // the folder really leads back to it, so that the click cannot hit a neighbour.
         EXPECT_TRUE(ServeEventsUntil([&] {
           row = RowOf(D, 0, picked);
           return tree->indexAt(row.center()) == tree->FileSystemModel()->index(picked);
         }));
         ClickThroughWindow(tree->viewport(), row.center());
         EXPECT_EQ(tree->Selection(), picked);
         EXPECT_EQ(D.ComboText(0), picked);
         EXPECT_EQ(D.focusWidget(), tree);
       }},
      // The left box's list would cover OK.
      {"OK", 1, true,
       [&](TSelDirs& D, QWidget* Completions) {
         // If the list overlapped the button, the click would land in the list and the case would
         // test something else.
         ASSERT_FALSE(Completions->geometry().intersects(QRect(D.OKBitBtn->mapToGlobal(QPoint()), D.OKBitBtn->size())));
         ClickThroughWindow(D.OKBitBtn);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Where);
    TInteractiveForm form({}, true);
    ShowStarted(form);
    OpenDialog(
        form,
        [&](TSelDirs& D) {
          Activate(D);
          // The sides are 0 and 1, so this is the opposite one: with the list on side 0 the right
          // box gets R, with it on side 1 the left box gets L. It is applied before the list
          // opens, as moving on afterwards would close the list.
          const int other = 1 - c.ListSide;
          EnterTyped(D, other, other == 0 ? L : R);
          QWidget* completions = TypeUntilCompletions(D, c.ListSide, typed[c.ListSide]);
          ASSERT_TRUE(completions->isVisible());
          c.ClickAndCheck(D, completions);
          // The list is still there to be asked after OK, because the form keeps the closed
          // dialog.
          EXPECT_FALSE(completions->isVisible());
          if (c.Accepted) return;
          EXPECT_TRUE(D.isVisible());
          D.CancelBitBtn->click();
        },
        c.Accepted);
    if (c.Accepted) {
      EXPECT_EQ(form.Side(true).Root, L);
      // The right text was never ended with Enter or Tab: the click on OK both closed the list and
      // took the text over, as "sub" and not as its neighbour "subfolder".
      EXPECT_EQ(form.Side(false).Root, typed[1]);
    }
  }
}
