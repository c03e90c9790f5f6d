/*
 * Installs a handler through SetModalDriver for the lifetime of a TScriptedDialogs and answers
 * dialogs from a first-in, first-out queue that Expect fills. Failures are recorded without
 * stopping the test. The free functions send key events straight to a widget, and Retype builds on
 * the other two.
 */
#include "WindowTest.h"

#include "ScriptedDialogs.h"

#include "mainwindow/ModalDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

TScriptedDialogs::TScriptedDialogs() {
  SetModalDriver([this](QDialog* Dialog) {
    ++Shown;
    if (FSteps.empty()) {
      ADD_FAILURE() << "unexpected dialog: " << Dialog->objectName().toStdString();
    } else {
      // The step leaves the queue before it runs because it may open another dialog: the nested
      // call of this handler must then find the next step at the front.
      const TStep step = FSteps.front();
      FSteps.pop_front();
      step(Dialog);
    }
    if (Dialog->isVisible()) {
      ADD_FAILURE() << "dialog left open by its step: " << Dialog->objectName().toStdString();
      Dialog->reject();
    }
  });
}

TScriptedDialogs::~TScriptedDialogs() {
  // The handler captured this, so it has to go before the object does.
  SetModalDriver({});
  if (!FSteps.empty()) ADD_FAILURE() << FSteps.size() << " expected dialog(s) never shown";
}

void TScriptedDialogs::Expect(TStep Step) { FSteps.push_back(std::move(Step)); }

void SendKey(QWidget* Widget, int Key) {
  QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
  QApplication::sendEvent(Widget, &press);
  QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier);
  QApplication::sendEvent(Widget, &release);
}

void TypeText(QWidget* Widget, const QString& Text) {
  Widget->setFocus();
  for (const QChar c : Text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(Widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(Widget, &release);
  }
}

void Retype(QWidget* Widget, const QString& Text) {
  auto* combo = qobject_cast<QComboBox*>(Widget);
  QLineEdit* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(Widget);
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  SendKey(edit, Qt::Key_Delete);
  TypeText(edit, Text);
}
