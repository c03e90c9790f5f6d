#pragma once
// Every window of the program, frame included, stays inside the work area of its screen (the
// screen without the desktop's panels) when it is shown and when the window manager frames it:
// a window that reaches out of the work area is moved in, and a resizable one larger than the
// work area is shrunk to it (never below its minimum size). Where the user moves or sizes it
// afterwards is the user's choice. Maximized and full-screen windows and pop-ups are left alone.
// GUI thread only.

#include <QRect>
#include <QSize>

class QWidget;

// Inner bounds for a window whose frame is Frame around the inner bounds Inner, so that the
// frame lies inside Area: moved in, and when Resizable shrunk to fit (never below Minimum).
QRect FitFrameIntoArea(const QRect& Frame, const QRect& Inner, const QRect& Area, const QSize& Minimum,
                       bool Resizable);

// Fits Window now (see above).
void FitWindowIntoWorkArea(QWidget* Window);

// Fits every window of the application from now on.
void InstallScreenFit();
