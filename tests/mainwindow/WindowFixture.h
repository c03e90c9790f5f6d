#pragma once
// Test helpers for the main window: a fixture with its own settings folder and temporary folder
// (so nothing reaches the user's or the build's files), boxes answered from a script, and real
// key presses through the window system's path (shortcut matching included).

#include "TestApplication.h"
#include "foundation/ScopedEnv.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "mainwindow/ForvikForm.h"

class QWidget;

// The main window as a run with a display has it: once its command-line work is done it stays
// open for the user.
class TInteractiveForm : public TForvikForm {
 public:
  using TForvikForm::TForvikForm;
  bool EndsWhenCommandLineWorkIsDone() const override { return false; }
};

// A main window whose one-line prompts take their answers from Answers (Cancel once it is empty);
// the prompts' captions are kept in Prompts.
class TPromptedForm : public TInteractiveForm {
 public:
  using TInteractiveForm::TInteractiveForm;
  QStringList Answers;
  QStringList Prompts;

 protected:
  bool InputQuery(const QString& Caption, const QString&, QString& Value) override {
    Prompts << Caption;
    if (Answers.isEmpty()) return false;
    Value = Answers.takeFirst();
    return true;
  }
};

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

// The names the file list shows, in row order.
QStringList ListedNames(const TForvikForm& Form);
// Presses Key with Modifiers in the window of Widget, as the window system delivers it.
void PressKey(QWidget* Widget, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
// Types Text key by key in the window of Widget, as the window system delivers it: to the open
// pop-up or else the focused control.
void TypeKeys(QWidget* Widget, const QString& Text);
// Shows Form, makes it the active window and waits until it is.
void ShowActive(QWidget* Form);
// Shows Form active and lets its start-up run.
void ShowStarted(TForvikForm& Form);
// Every visible control of Window whole inside its parent, and as large as its text needs.
void ExpectNothingClipped(QWidget* Window);

// Runs Action on the next modal window once it shows (within a generous bound).
void OnModal(std::function<void(QWidget*)> Action);
