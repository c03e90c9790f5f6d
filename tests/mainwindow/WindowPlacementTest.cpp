/*
 * Checks how window positions travel between a widget and a settings file, and how bounds are
 * corrected to suit the screens. The fixture's tests write an entry with Store or SaveWindowPos,
 * then compare what RestoreWindowPos does to a widget or what ReadWindowPos finds in the file. An
 * entry reads "left,top,width,height,state" and is filed under the widget's object name. The last
 * two tests give plain rectangles to KeepOnScreens and FitIntoArea, so their numbers do not depend
 * on the real screen.
 */
#include "TestApplication.h"

#include "foundation/IniFile.h"
#include "foundation/WindowPositions.h"
#include "mainwindow/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class WindowPlacementTest : public ::testing::Test {
 protected:
  // A QWidget cannot be created before the application object exists.
  void SetUp() override { TestApplication(); }

  QTemporaryDir dir;
  // Members are initialised in the order of declaration, so dir must stay above ini. No file
  // exists at this path until a test stores something.
  QString ini = dir.filePath(QStringLiteral("Forvik.ini"));
  QString section = WindowPosSection(QStringLiteral("forvik_mainwindow_tests"));

  // Name and value are both written inside double quotes, the form in which the restore tests find
  // them.
  void Store(const QString& name, const QString& value) {
    TMemIniFile file(ini);
    file.WriteString(section, u'"' + name + u'"', u'"' + value + u'"');
    file.UpdateFile();
  }

  // The real screen without its panels; expectations built on it hold for whatever display runs
  // the tests.
  static QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(WindowPlacementTest, SavesNormalBoundsAndStateUnderTheObjectName) {
  QWidget form;
  form.setObjectName(QStringLiteral("ForvikForm"));
  form.setGeometry(10, 20, 987, 950);
  ASSERT_TRUE(SaveWindowPos(&form, ini));
  TWindowPos pos;
  ASSERT_TRUE(ReadWindowPos(ini, section, QStringLiteral("ForvikForm"), pos));
  EXPECT_EQ(FormatWindowPos(pos), QStringLiteral("10,20,987,950,0"));

  // Maximizing changes only the last number, 0 to 2; the four bounds stay those of the normal
  // window, so that it can return to them.
  form.setWindowState(Qt::WindowMaximized);
  ASSERT_TRUE(SaveWindowPos(&form, ini));
  ASSERT_TRUE(ReadWindowPos(ini, section, QStringLiteral("ForvikForm"), pos));
  EXPECT_EQ(FormatWindowPos(pos), QStringLiteral("10,20,987,950,2"));

  // Without a widget or an object name there is no key to store under, and saving reports false.
  EXPECT_FALSE(SaveWindowPos(nullptr, ini));
  QWidget unnamed;
  EXPECT_FALSE(SaveWindowPos(&unnamed, ini));
}

TEST_F(WindowPlacementTest, RestoresStoredBoundsAndState) {
  const QRect area = WorkArea();
  const QRect designed(100, 100, 200, 150);
  // A window partly on the screen stays where it is, as at -100,-30. One wholly outside moves just
  // far enough to lie inside: right() is the last pixel in the area, so right() + 1 - 300 puts a
  // 300-pixel window against the edge. An unknown state such as 7 counts as normal. A size of zero
  // or less, or unreadable text, leaves bounds and state as designed, yet the result is true
  // because an entry was found.
  const struct {
    const char* value;
    bool result;
    QRect expected;
    Qt::WindowStates state;
  } cases[] = {
      {"10,20,300,200,0", true, {10, 20, 300, 200}, Qt::WindowNoState},
      {"10,20,987,950,0", true, {10, 20, 987, 950}, Qt::WindowNoState},  // larger than the screen, but on it
      {"-100,-30,300,200,0", true, {-100, -30, 300, 200}, Qt::WindowNoState},
      {"10,20,300,200,1", true, {10, 20, 300, 200}, Qt::WindowMinimized},
      {"10,20,300,200,7", true, {10, 20, 300, 200}, Qt::WindowNoState},
      {"5000,4000,300,200,0", true, {area.right() + 1 - 300, area.bottom() + 1 - 200, 300, 200}, Qt::WindowNoState},
      {"-5000,20,300,200,0", true, {area.left(), 20, 300, 200}, Qt::WindowNoState},
      {"10,20,0,200,0", true, designed, Qt::WindowNoState},
      {"10,20,300,-5,2", true, designed, Qt::WindowNoState},
      {"junk", true, designed, Qt::WindowNoState},
  };
  for (const auto& c : cases) {
    // Every round overwrites the same entry and starts with a new widget at the designed bounds,
    // so no case sees the one before it.
    Store(QStringLiteral("Dlg"), QString::fromLatin1(c.value));
    QWidget form;
    form.setObjectName(QStringLiteral("Dlg"));
    form.setGeometry(designed);
    EXPECT_EQ(RestoreWindowPos(&form, ini), c.result) << c.value;
    EXPECT_EQ(form.geometry(), c.expected) << c.value;
    EXPECT_EQ(form.windowState(), c.state) << c.value;
  }
}

TEST_F(WindowPlacementTest, MaximizedWindowKeepsStoredBoundsAsNormalBounds) {
  Store(QStringLiteral("ForvikForm"), QStringLiteral("10,20,987,950,2"));
  QWidget form;
  form.setObjectName(QStringLiteral("ForvikForm"));
  ASSERT_TRUE(RestoreWindowPos(&form, ini));
  EXPECT_TRUE(form.isMaximized());
  // The stored bounds must survive as the normal ones, or leaving the maximized state would lose
  // the user's size.
  EXPECT_EQ(form.normalGeometry(), QRect(10, 20, 987, 950));

  // Saved again without being shown, the entry is unchanged.
  ASSERT_TRUE(SaveWindowPos(&form, ini));
  TWindowPos pos;
  ASSERT_TRUE(ReadWindowPos(ini, section, QStringLiteral("ForvikForm"), pos));
  EXPECT_EQ(FormatWindowPos(pos), QStringLiteral("10,20,987,950,2"));
}

// Where the program put a window (restored, then fitted into the screen) is not stored over the
// user's place; where the user then moves it is.
TEST_F(WindowPlacementTest, OnlyAPlaceTheUserGaveIsStored) {
  Store(QStringLiteral("Dlg"), QStringLiteral("10,20,300,200,0"));
  QWidget form;
  form.setObjectName(QStringLiteral("Dlg"));
  ASSERT_TRUE(RestoreWindowPos(&form, ini));
  // Reads the file anew at each call, so it shows what the latest save really left there.
  const auto stored = [this] {
    TWindowPos pos;
    return ReadWindowPos(ini, section, QStringLiteral("Dlg"), pos) ? FormatWindowPos(pos) : QString();
  };
  ASSERT_TRUE(SaveWindowPos(&form, ini));
  EXPECT_EQ(stored(), QStringLiteral("10,20,300,200,0"));
  form.setGeometry(0, 20, 280, 200);
  // Marks the present bounds as the program's own choice. The save that follows therefore keeps
  // 10,20,300,200 although the window is now at 0,20 with a width of 280.
  NotePlacement(&form);
  ASSERT_TRUE(SaveWindowPos(&form, ini));
  EXPECT_EQ(stored(), QStringLiteral("10,20,300,200,0"));
  // Moving away from the noted place counts as the user's doing. The whole present geometry is
  // then stored, including the fitted width of 280 in place of the old 300.
  form.move(50, 60);
  ASSERT_TRUE(SaveWindowPos(&form, ini));
  EXPECT_EQ(stored(), QStringLiteral("50,60,280,200,0"));
}

TEST_F(WindowPlacementTest, FixedSizeDialogOnlyMoves) {
  Store(QStringLiteral("NewDirForm"), QStringLiteral("30,40,999,999,0"));
  QDialog dialog;
  dialog.setObjectName(QStringLiteral("NewDirForm"));
  // The stored 999 by 999 must not stretch a fixed dialog; only the position 30,40 is taken over.
  dialog.setFixedSize(200, 100);
  ASSERT_TRUE(RestoreWindowPos(&dialog, ini));
  EXPECT_EQ(dialog.geometry(), QRect(30, 40, 200, 100));
}

TEST_F(WindowPlacementTest, NothingStoredLeavesTheWindowAlone) {
  QWidget form;
  form.setObjectName(QStringLiteral("AboutBox"));
  form.setGeometry(1, 2, 30, 40);
  EXPECT_FALSE(RestoreWindowPos(&form, ini));  // no file
  Store(QStringLiteral("Other"), QStringLiteral("10,20,300,200,0"));
  EXPECT_FALSE(RestoreWindowPos(&form, ini));  // no entry
  Store(QStringLiteral("AboutBox"), QString());
  EXPECT_FALSE(RestoreWindowPos(&form, ini));  // empty entry
  EXPECT_EQ(form.geometry(), QRect(1, 2, 30, 40));
  EXPECT_FALSE(RestoreWindowPos(nullptr, ini));

  // Values at the limits of a 32-bit int: adding left and width would overflow. The entry still
  // counts as found, and the normal bounds must end up touching the work area.
  Store(QStringLiteral("AboutBox"), QStringLiteral("2147483647,-2147483648,2147483647,2147483647,2"));
  EXPECT_TRUE(RestoreWindowPos(&form, ini));
  EXPECT_TRUE(WorkArea().intersects(form.normalGeometry()));
}

// With one screen, 800 by 600 at 5000,5000 moves to 1920 - 800 = 1120 and 1080 - 600 = 480. A
// window larger than the screen is shrunk to it if resizable, and otherwise keeps its size at the
// top left corner. Without any screen areas the bounds come back unchanged.
TEST(KeepOnScreens, MovesOnlyWindowsThatNoScreenShows) {
  const QRect primary(0, 0, 1920, 1080), left(-1280, 0, 1280, 1024);
  const QList<QRect> both{primary, left}, one{primary};
  const struct {
    QRect bounds;
    QList<QRect> areas;
    bool resizable;
    QRect expected;
  } cases[] = {
      {{-1000, 100, 800, 600}, both, true, {-1000, 100, 800, 600}},  // on the monitor left of the primary
      {{-1000, 100, 800, 600}, one, true, {0, 100, 800, 600}},       // that monitor is gone
      {{1800, 1000, 400, 300}, one, true, {1800, 1000, 400, 300}},   // partly visible
      {{5000, 5000, 800, 600}, one, true, {1120, 480, 800, 600}},
      {{5000, 5000, 2500, 1500}, one, true, {0, 0, 1920, 1080}},
      {{5000, 5000, 2500, 1500}, one, false, {0, 0, 2500, 1500}},
      {{-3000, 200, 400, 300}, both, true, {-1280, 200, 400, 300}},  // nearest is the left monitor
      {{5000, 5000, 800, 600}, {}, true, {5000, 5000, 800, 600}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeepOnScreens(c.bounds, c.areas, c.resizable), c.expected)
        << c.bounds.x() << "," << c.bounds.y() << " " << c.bounds.width() << "x" << c.bounds.height();
  }
}

TEST(FitIntoArea, ShrinksAndMovesAWindowIntoTheScreensWorkArea) {
  const QRect laptop(0, 0, 1280, 768);  // below a 32-pixel panel: y 32 to 799
  const QRect work(0, 32, 1280, 768);
  // The frame adds 30 pixels of height that the bounds' size leaves out, so a full-height window
  // gets 768 - 30 = 738. In the third case the left edge becomes 1280 - 800 = 480 and the top 32 +
  // 768 - 530 = 270. The minimum wins over the area: 400 by 150 still gives 565 by 200.
  const QSize frame(0, 30);
  const QSize minimum(565, 200);
  const struct {
    QRect bounds;
    QRect area;
    QRect expected;
  } cases[] = {
      {{0, 0, 987, 915}, work, {0, 32, 987, 738}},        // the design size on a 800-pixel screen
      {{200, 100, 800, 500}, work, {200, 100, 800, 500}},  // fits: stays
      {{900, 600, 800, 500}, work, {480, 270, 800, 500}},  // pushed back inside
      {{0, 0, 2000, 1500}, laptop, {0, 0, 1280, 738}},
      {{0, 0, 987, 915}, QRect(0, 0, 400, 150), {0, 0, 565, 200}},  // never below the minimum
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitIntoArea(c.bounds, c.area, frame, minimum), c.expected) << c.bounds.x() << "," << c.bounds.y();
}

}  // namespace
