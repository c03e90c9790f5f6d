/*
 * Gives the window tests their surroundings and their input. TScriptedBoxes answers message boxes
 * from a queue, and TWindowTest gives each test its own temporary and settings folders. The free
 * functions send keys and clicks through the top-level window, which must be shown first, and
 * serve events before they return. OnModal is set up before a call that blocks in a modal window,
 * and acts from inside that window's event loop.
 */
#include "WindowTest.h"

#include "foundation/MessageBoxes.h"
#include "mainwindow/MessageBoxView.h"
#include "foundation/SettingsFolder.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>  // also the window system's key path, qt_handleKeyEvent
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <sys/time.h>

TScriptedBoxes::TScriptedBoxes() {
  SetMessageBoxFunc([this](const QString& Text, const QString&, std::uint32_t Flags) {
    Shown.push_back({Text, Flags});
    // An unplanned box fails the test but is still answered with Cancel, so the code under test
    // can carry on.
    if (FExpected.empty()) {
      ADD_FAILURE() << "unexpected box: " << Text.toStdString();
      return IDCANCEL;
    }
    const TExpected box = FExpected.front();
    FExpected.pop_front();
    // A wrong text is reported, yet the entry is used up and its answer given, which keeps later
    // boxes in step with the queue.
    EXPECT_TRUE(Text.contains(box.TextPart)) << "box: " << Text.toStdString() << "\nexpected: " << box.TextPart.toStdString();
    return box.Answer;
  });
}

TScriptedBoxes::~TScriptedBoxes() {
  // The installed function holds a pointer to this object, so it must be replaced before the
  // object is gone.
  InstallMessageBoxLayer();
  for (const TExpected& box : FExpected) ADD_FAILURE() << "expected box never shown: " << box.TextPart.toStdString();
}

void TScriptedBoxes::Expect(const QString& TextPart, int Answer) { FExpected.push_back({TextPart, Answer}); }

// The initialiser reads Dir, so Dir must be declared before TmpDir in the class. The tmp folder
// itself is created in the body.
TWindowTest::TWindowTest() : TmpDir("TMPDIR", (Dir.path() + QStringLiteral("/tmp")).toUtf8()) {
  TestApplication();
  QDir().mkpath(Dir.path() + QStringLiteral("/tmp"));
  SetSettingsDirForTests(Folder(QStringLiteral("settings")));
  ForgetErrorBoxes();
}

TWindowTest::~TWindowTest() {
  SetSettingsDirForTests(QString());
  ForgetErrorBoxes();
}

// Creates the folder if needed and returns its path with a trailing slash.
QString TWindowTest::Folder(const QString& Name) const {
  const QString path = Dir.path() + u'/' + Name + u'/';
  QDir().mkpath(path);
  return path;
}

void TWindowTest::WriteFile(const QString& Path, const QByteArray& Text, std::int64_t ModifiedSeconds) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Text);
  file.close();
  // Set after closing, since writing would renew the modification time. The two entries are access
  // and modification time.
  const timeval times[2] = {{time_t(ModifiedSeconds), 0}, {time_t(ModifiedSeconds), 0}};
  ASSERT_EQ(utimes(QFile::encodeName(Path).constData(), times), 0);
}

void PressKey(QWidget* Widget, int Key, Qt::KeyboardModifiers Modifiers) {
  QWindow* window = Widget->window()->windowHandle();
  ASSERT_NE(window, nullptr) << "the widget's window is not shown";
  qt_handleKeyEvent(window, QEvent::KeyPress, Key, Modifiers);
  qt_handleKeyEvent(window, QEvent::KeyRelease, Key, Modifiers);
  QApplication::processEvents();
}

void TypeKeys(QWidget* Widget, const QString& Text) {
  QWindow* window = Widget->window()->windowHandle();
  ASSERT_NE(window, nullptr) << "the widget's window is not shown";
  for (const QChar c : Text) {
    // Printable ASCII keys carry their upper-case code; other characters come as text alone.
    const int key = c.unicode() > 32 && c.unicode() < 127 ? c.toUpper().unicode() : c == u' ' ? int(Qt::Key_Space) : 0;
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
  }
  QApplication::processEvents();
}

void ClickThroughWindow(QWidget* Widget, QPoint Pos) {
  QWidget* window = Widget->window();
  ASSERT_NE(window->windowHandle(), nullptr) << "the widget's window is not shown";
  // A null point stands for the centre, so position 0,0 itself cannot be clicked.
  if (Pos.isNull()) Pos = Widget->rect().center();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, Widget->mapTo(window, Pos));
  QApplication::processEvents();
}

void ShowActive(QWidget* Form) {
  Form->show();
  Form->activateWindow();
  QApplication::setActiveWindow(Form);
  // The window system may activate a window later than asked, so events are served until it has.
  ServeEventsUntil([Form] { return QApplication::activeWindow() == Form; });
  ASSERT_EQ(QApplication::activeWindow(), Form);
}

void ExpectNothingClipped(QWidget* Window) {
  for (QWidget* w : Window->findChildren<QWidget*>()) {
    // isVisibleTo also works while Window itself is not shown. Hidden widgets and separate windows
    // have no place in the layout to check.
    if (!w->isVisibleTo(Window) || w->isWindow()) continue;
    const std::string name = w->objectName().toStdString() + " (" + w->metaObject()->className() + ")";
    EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << name << " outside its parent";
    // A wrapped label can be narrow as long as it is tall enough for its width; other labels and
    // buttons need their minimum size hint.
    if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
    } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) {
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
      EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
    }
  }
}

void OnModal(std::function<void(QWidget*)> Action) {
  const QDeadlineTimer deadline(GenerousWait);
  // Shared, because the timers call the function after OnModal has returned.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [Action, deadline, poll] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      Action(modal);
      return;
    }
    // Looks again every 10 milliseconds. Once the deadline has passed polling ends without a
    // failure and Action never runs, so the caller has to notice that itself.
    if (!deadline.hasExpired()) QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}
