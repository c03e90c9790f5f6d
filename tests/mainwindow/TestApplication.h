#pragma once
// Test helper: the one application object of the GUI test program, the program's own
// TForvikApplication (message layer, exception handling, no quitting on the last window), made on
// first use; the platform comes from QT_QPA_PLATFORM, "offscreen" under CTest.

class QApplication;

QApplication& TestApplication();
