/*
 * Reads the file list's names through its model and brings a main window to the state the tests
 * start from: active and with its start-up finished.
 */
#include "WindowFixture.h"

#include "compare/ResultListTexts.h"
#include "mainwindow/KesSortListView.h"
#include "support/WaitUntil.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QWindow>

// Defined inside the Qt GUI library; this declaration makes it callable without including QTest.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

QStringList ListedNames(const TForvikForm& Form) {
  QStringList names;
  const QAbstractItemModel* model = Form.Ui.ListView1->model();
  // The position of the name column depends on whether the model has all ListColumnCount columns.
  const int name = VisualListColumn(lcName, model->columnCount() == ListColumnCount);
  for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, name).data().toString();
  return names;
}

void ShowStarted(TForvikForm& Form) {
  ShowActive(&Form);
  ServeEventsUntil([&Form] { return Form.StartupFinished(); });
  // The wait can run out, so the result is checked again.
  ASSERT_TRUE(Form.StartupFinished());
  // No modifier key stays held from an earlier test (it would turn a selection into an addition).
  for (const int key : {Qt::Key_Control, Qt::Key_Shift})
    qt_handleKeyEvent(Form.windowHandle(), QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::processEvents();
}
