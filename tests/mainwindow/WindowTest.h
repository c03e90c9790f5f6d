#pragma once
// Test helpers for windows: a fixture with its own settings folder and temporary folder (so
// nothing reaches the user's or the build's files), boxes answered from a script, and real key
// presses through the window system's path (shortcut matching included).

#include "TestApplication.h"
#include "foundation/ScopedEnv.h"

#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

class QWidget;

// Installs itself as the process's message box for its lifetime: each box must contain the
// next expected text part and gets its answer; an unexpected box fails the test, as does an
// expected one that never came.
class TScriptedBoxes {
 public:
  struct TBox {
    QString Text;
    std::uint32_t Flags;
  };
  TScriptedBoxes();
  ~TScriptedBoxes();
  void Expect(const QString& TextPart, int Answer = 1);
  std::vector<TBox> Shown;

 private:
  struct TExpected {
    QString TextPart;
    int Answer;
  };
  std::deque<TExpected> FExpected;
};

class TWindowTest : public ::testing::Test {
 protected:
  TWindowTest();
  ~TWindowTest() override;

  // A folder below the test's folder, made when missing; ends in "/".
  QString Folder(const QString& Name) const;
  // Writes a file with Text and sets its modification time (seconds after the epoch).
  static void WriteFile(const QString& Path, const QByteArray& Text, std::int64_t ModifiedSeconds);

  QTemporaryDir Dir;
  ScopedEnv TmpDir;
};

// Presses Key with Modifiers in the window of Widget, as the window system delivers it.
void PressKey(QWidget* Widget, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
// Types Text key by key in the window of Widget, as the window system delivers it: to the open
// pop-up or else the focused control.
void TypeKeys(QWidget* Widget, const QString& Text);
// A left click at Pos of Widget (its middle when null) as the window system delivers it: through
// the window of Widget, to the open pop-up first.
void ClickThroughWindow(QWidget* Widget, QPoint Pos = QPoint());
// Shows Form, makes it the active window and waits until it is.
void ShowActive(QWidget* Form);
// Every visible control of Window whole inside its parent, and as large as its text needs.
void ExpectNothingClipped(QWidget* Window);

// Runs Action on the next modal window once it shows (within a generous bound).
void OnModal(std::function<void(QWidget*)> Action);
