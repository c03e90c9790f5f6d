#include "mainwindow/WindowPlacement.h"

#include "foundation/SettingsFolder.h"
#include "foundation/WindowPositions.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cstdint>

namespace {

// Far beyond any desktop, and small enough that a rectangle's edges never overflow an int.
constexpr int CoordinateLimit = 1 << 24;

int Bounded(int V) { return std::clamp(V, -CoordinateLimit, CoordinateLimit); }

QString WindowPosFileSection() { return WindowPosSection(ProgramFileBaseName()); }

// A window of fixed size keeps its designed size and only moves.
bool IsSizeable(const QWidget* Form) {
  return Form->minimumSize() != Form->maximumSize() && !Form->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

int StateOrdinal(Qt::WindowStates States) {
  if (States & Qt::WindowMinimized) return 1;
  if (States & (Qt::WindowMaximized | Qt::WindowFullScreen)) return 2;
  return 0;
}

Qt::WindowStates StatesOf(int Ordinal) {
  switch (Ordinal) {
    case 1: return Qt::WindowMinimized;
    case 2: return Qt::WindowMaximized;
    default: return Qt::WindowNoState;
  }
}

QList<QRect> WorkAreas() {
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
  return areas;
}

// Squared distance between two rectangles; 0 when they touch or overlap.
std::int64_t Distance2(const QRect& A, const QRect& B) {
  const std::int64_t dx = std::max({std::int64_t(0), std::int64_t(B.left()) - A.right(), std::int64_t(A.left()) - B.right()});
  const std::int64_t dy = std::max({std::int64_t(0), std::int64_t(B.top()) - A.bottom(), std::int64_t(A.top()) - B.bottom()});
  return dx * dx + dy * dy;
}

// The property that holds the place the program last gave a window, as FormatWindowPos writes it.
constexpr char PlacedAt[] = "forvikPlacedAt";

// Form's normal bounds and window state, as stored.
TWindowPos PlaceOf(const QWidget* Form) {
  QRect bounds = Form->normalGeometry();
  if (!bounds.isValid()) bounds = Form->geometry();
  return {bounds.left(), bounds.top(), bounds.width(), bounds.height(), StateOrdinal(Form->windowState())};
}

}  // namespace

QRect KeepOnScreens(const QRect& Bounds, const QList<QRect>& WorkAreas, bool Resizable) {
  if (WorkAreas.isEmpty()) return Bounds;
  for (const QRect& area : WorkAreas)
    if (area.intersects(Bounds)) return Bounds;
  const QRect area = *std::min_element(WorkAreas.begin(), WorkAreas.end(), [&](const QRect& A, const QRect& B) {
    return Distance2(A, Bounds) < Distance2(B, Bounds);
  });
  const QSize size = Resizable ? Bounds.size().boundedTo(area.size()) : Bounds.size();
  // A window larger than the area starts at its top-left corner.
  const int left = std::max(area.left(), std::min(Bounds.left(), area.left() + area.width() - size.width()));
  const int top = std::max(area.top(), std::min(Bounds.top(), area.top() + area.height() - size.height()));
  return QRect(QPoint(left, top), size);
}

QRect FitIntoArea(const QRect& Bounds, const QRect& Area, const QSize& Frame, const QSize& Minimum) {
  const QSize size = Bounds.size().boundedTo(Area.size() - Frame).expandedTo(Minimum);
  const int left = std::max(Area.left(), std::min(Bounds.left(), Area.right() + 1 - Frame.width() - size.width()));
  const int top = std::max(Area.top(), std::min(Bounds.top(), Area.bottom() + 1 - Frame.height() - size.height()));
  return QRect(QPoint(left, top), size);
}

QString WindowPositionsFile() { return GetSettingsDir() + QStringLiteral("Forvik.ini"); }

void NotePlacement(QWidget* Form) {
  if (Form) Form->setProperty(PlacedAt, FormatWindowPos(PlaceOf(Form)));
}

bool SaveWindowPos(QWidget* Form, const QString& FileName) {
  if (!Form) return false;
  const TWindowPos pos = PlaceOf(Form);
  if (Form->property(PlacedAt).toString() == FormatWindowPos(pos)) return !Form->objectName().isEmpty();
  return WriteWindowPos(FileName, WindowPosFileSection(), Form->objectName(), pos);
}

// RestoreWindowPos without the note of the place.
static bool ApplyStoredPos(QWidget* Form, const QString& FileName) {
  TWindowPos pos;
  if (!ReadWindowPos(FileName, WindowPosFileSection(), Form->objectName(), pos)) return false;
  const bool sizeable = IsSizeable(Form);
  const int width = sizeable ? pos.Width : Form->width();
  const int height = sizeable ? pos.Height : Form->height();
  if (width <= 0 || height <= 0) return true;  // nothing usable stored: the window stays
  const QRect stored(Bounded(pos.Left), Bounded(pos.Top), std::min(width, CoordinateLimit),
                     std::min(height, CoordinateLimit));
  // The bounds given are the normal bounds, so a maximized or minimized window returns to
  // normal first.
  Form->setWindowState(Form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  Form->setGeometry(KeepOnScreens(stored, WorkAreas(), sizeable));
  Form->setWindowState(StatesOf(pos.State));
  return true;
}

bool RestoreWindowPos(QWidget* Form, const QString& FileName) {
  if (!Form) return false;
  const bool stored = ApplyStoredPos(Form, FileName);
  NotePlacement(Form);
  return stored;
}
