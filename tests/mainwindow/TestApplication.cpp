#include "TestApplication.h"

#include <QApplication>

QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "forvik_mainwindow_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}
