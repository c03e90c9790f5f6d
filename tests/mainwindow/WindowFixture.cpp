#include "WindowFixture.h"

#include "compare/ResultListTexts.h"
#include "mainwindow/KesSortListView.h"
#include "support/WaitUntil.h"

#include <QAbstractItemModel>

QStringList ListedNames(const TForvikForm& Form) {
  QStringList names;
  const QAbstractItemModel* model = Form.Ui.ListView1->model();
  const int name = VisualListColumn(lcName, model->columnCount() == ListColumnCount);
  for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, name).data().toString();
  return names;
}

void ShowStarted(TForvikForm& Form) {
  ShowActive(&Form);
  ServeEventsUntil([&Form] { return Form.StartupFinished(); });
  ASSERT_TRUE(Form.StartupFinished());
}
