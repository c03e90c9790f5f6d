#pragma once
// Test helper: the one QApplication of the GUI test program, made on first use (the platform
// comes from QT_QPA_PLATFORM, "offscreen" under CTest).

class QApplication;

QApplication& TestApplication();
