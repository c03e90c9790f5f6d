#pragma once
// The program's one message-box layer, installed as the process's box (foundation/MessageBoxes.h)
// so that the engine's boxes and those of the foundation meet the same rules:
// - with a display, a modal QMessageBox over the active window (from another thread the GUI
//   thread shows it while the caller waits);
// - without one (RunWithoutDisplay), no box waits: the text goes to standard error and, while
//   logging is on, to the log, and the answer is the one that changes nothing (OK, No, Cancel).
// Every box with the error icon is remembered: an unattended run that showed one ends non-zero.

#include <QString>
#include <cstdint>

// Installs WindowMessageBox as the process's box and the main log as the default box's log sink.
void InstallMessageBoxLayer();

// The layer's box: Flags and the answer are the MB_* and ID* values of MessageBoxes.h.
int WindowMessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags);

// True once a box with the error icon was shown in this run.
bool ErrorBoxShown();
void ForgetErrorBoxes();
