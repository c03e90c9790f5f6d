#pragma once
// Test helpers for the main window: the window as a run with a display has it, one whose prompts
// answer from a script, and the helpers of WindowTest.h.

#include "WindowTest.h"

#include <QString>
#include <QStringList>

#include "mainwindow/ForvikForm.h"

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

// The names the file list shows, in row order.
QStringList ListedNames(const TForvikForm& Form);
// Shows Form active and lets its start-up run, with no modifier key held.
void ShowStarted(TForvikForm& Form);
