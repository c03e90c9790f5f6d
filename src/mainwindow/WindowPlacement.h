#pragma once
// Every window reopens where the user left it: its restored (normal) bounds and window state are
// stored, once the user has moved or sized it, under its objectName in the settings file (format and section: foundation/WindowPositions.h,
// program name from ProgramFileBaseName). Bounds are the widget's geometry (frame excluded), in
// the desktop's coordinates. GUI thread only.

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// The settings file of the run ("Forvik.ini" in the settings folder), where the positions live.
QString WindowPositionsFile();

// Writes Form's entry into the settings file FileName at once, when the user has moved or sized
// it: a window whose bounds and state are still those NotePlacement last recorded keeps its
// stored entry as it is (true, nothing written). False (nothing written) for a null Form, an
// objectName that cannot be stored, or a file that cannot be read or written.
bool SaveWindowPos(QWidget* Form, const QString& FileName);

// Records Form's normal bounds and state as the place the program gave it (RestoreWindowPos,
// the fit into the screen, the window manager's framing), which SaveWindowPos does not store.
void NotePlacement(QWidget* Form);

// Applies Form's stored entry before the caller shows it: the stored bounds (a window of fixed
// size, its minimum size equal to its maximum, keeps its size and only moves), moved onto a
// screen when no part of them would be on one, then the stored state (1 minimized, 2 maximized with the stored bounds as its normal bounds,
// anything else normal). False when nothing is stored. A stored width or height of 0 or less
// leaves the window as it is; the result is then still true. Either way the place the window
// then has is recorded (NotePlacement).
bool RestoreWindowPos(QWidget* Form, const QString& FileName);

// Bounds inside Area: moved in, and shrunk when larger (Frame is what the window's frame adds
// around the bounds), never below Minimum.
QRect FitIntoArea(const QRect& Bounds, const QRect& Area, const QSize& Frame, const QSize& Minimum);

// Bounds when they meet one of WorkAreas (or there are none); else moved into the nearest work
// area, and when Resizable shrunk to fit it. Bounds must not be empty.
QRect KeepOnScreens(const QRect& Bounds, const QList<QRect>& WorkAreas, bool Resizable);
