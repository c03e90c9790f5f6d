#include "mainwindow/ScreenFit.h"

#include "mainwindow/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

// The first coordinate at which a length fits between Low and High (inclusive), as near to At
// as can be.
int Clamped(int At, int Length, int Low, int High) { return std::max(Low, std::min(At, High + 1 - Length)); }

// The frame's margins a window was last fitted with.
constexpr char FittedMargins[] = "forvikFittedFrameMargins";

QRect MarginsOf(const QWidget* Window) {
  const QRect frame = Window->frameGeometry(), inner = Window->geometry();
  return QRect(inner.left() - frame.left(), inner.top() - frame.top(), frame.width() - inner.width(),
               frame.height() - inner.height());
}

// Fits a window when it is shown and when the window manager frames it (its frame's margins
// change); a window the user moves or sizes later is left where the user puts it.
class TScreenFitFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type type = Event->type();
    // The frame's extents arrive with no event of their own: a move, a resize or the window's
    // activation after the framing brings them along.
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize && type != QEvent::WindowActivate)
      return false;
    auto* window = qobject_cast<QWidget*>(Watched);
    if (!window || !window->isWindow()) return false;
    if (type == QEvent::Show) window->setProperty(FittedMargins, QVariant());
    // After the event: the window manager's frame and the new bounds are known then.
    QTimer::singleShot(0, window, [guarded = QPointer<QWidget>(window)] {
      if (!guarded) return;
      const QVariant fitted = guarded->property(FittedMargins);
      const QRect margins = MarginsOf(guarded);
      if (fitted.isValid() && fitted.toRect() == margins) return;
      guarded->setProperty(FittedMargins, margins);
      FitWindowIntoWorkArea(guarded);
      NotePlacement(guarded);
    });
    return false;
  }
};

}  // namespace

QRect FitFrameIntoArea(const QRect& Frame, const QRect& Inner, const QRect& Area, const QSize& Minimum,
                       bool Resizable) {
  const int left = Inner.left() - Frame.left(), top = Inner.top() - Frame.top();
  const QSize margins = Frame.size() - Inner.size();
  QSize size = Inner.size();
  if (Resizable) size = size.boundedTo(Area.size() - margins).expandedTo(Minimum);
  const QSize outer = size + margins;
  const int x = Clamped(Frame.left(), outer.width(), Area.left(), Area.right());
  const int y = Clamped(Frame.top(), outer.height(), Area.top(), Area.bottom());
  return QRect(QPoint(x + left, y + top), size);
}

void FitWindowIntoWorkArea(QWidget* Window) {
  if (!Window->isVisible() || Window->isMaximized() || Window->isFullScreen() || Window->isMinimized()) return;
  const Qt::WindowType kind = Window->windowType();
  if (kind == Qt::Popup || kind == Qt::ToolTip || kind == Qt::SplashScreen) return;
  const QScreen* screen = Window->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = Window->frameGeometry();
  if (area.contains(frame)) return;
  const bool resizable = Window->minimumSize() != Window->maximumSize();
  const QRect fitted = FitFrameIntoArea(frame, Window->geometry(), area, Window->minimumSize(), resizable);
  if (fitted != Window->geometry()) Window->setGeometry(fitted);
}

void InstallScreenFit() {
  static TScreenFitFilter* filter = nullptr;
  if (filter) return;
  filter = new TScreenFitFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}
