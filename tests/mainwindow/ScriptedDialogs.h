#pragma once
// Test helper: modal settings dialogs driven by a script. Each dialog shown takes the next step,
// which acts on its controls (clicks, typed text, keys) and must close it; a dialog still open
// after its step, or one shown with no step left, fails the test and is closed with Cancel, so a
// test never hangs. Steps that were never used fail the test too.

#include <QDialog>
#include <QString>
#include <deque>
#include <functional>

#include <gtest/gtest.h>

class TScriptedDialogs {
 public:
  using TStep = std::function<void(QDialog* Dialog)>;
  TScriptedDialogs();
  ~TScriptedDialogs();
  void Expect(TStep Step);
  int Shown = 0;

 private:
  std::deque<TStep> FSteps;
};

// Types Text into Widget key by key, as a keyboard would (the widget gets the focus first).
void TypeText(QWidget* Widget, const QString& Text);
// Clears a line edit (or an editable combo box's edit) and types Text into it.
void Retype(QWidget* Widget, const QString& Text);
// A key press and release sent to Widget.
void SendKey(QWidget* Widget, int Key);

// The child of Dialog with ObjectName and type T; fails the test (and gives null) when missing.
template <typename T>
T* Child(QObject* Parent, const char* ObjectName) {
  T* child = Parent->findChild<T*>(QLatin1String(ObjectName));
  EXPECT_NE(child, nullptr) << "no control " << ObjectName;
  return child;
}
