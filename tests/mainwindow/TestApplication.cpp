#include "TestApplication.h"

#include "mainwindow/ForvikApplication.h"

QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "forvik_mainwindow_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing the platform down among the other exit handlers (after key events
  // have made input devices) crashes; the process's end frees everything anyway.
  static TForvikApplication* app = new TForvikApplication(argc, argv);
  return *app;
}
