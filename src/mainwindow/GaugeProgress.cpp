#include "mainwindow/GaugeProgress.h"

#include <QLabel>
#include <QPoint>
#include <QProgressBar>
#include <QTimer>
#include <QVariant>
#include <algorithm>

namespace {

// Shown at once at most this often (on the clock of ProgressText.h); in between the latest value
// waits for a timer that shows it with the next events.
constexpr TDateTime ShowInterval = 0.1 / 86'400.0;
constexpr int ShowIntervalMs = 100;
// The gauge's own record: when it was last shown and at which range, the value waiting, and
// whether its timer runs.
constexpr char ShownAt[] = "forvikGaugeShownAt";
constexpr char ShownRange[] = "forvikGaugeShownRange";
constexpr char Waiting[] = "forvikGaugeWaiting";
constexpr char TimerRuns[] = "forvikGaugeTimerRuns";

QPoint RangeOf(const QProgressBar* Gauge) { return {Gauge->minimum(), Gauge->maximum()}; }

// The value and its text in the gauge and its labels, painted now.
void Show(QProgressBar* Gauge, int Value) {
  Gauge->setValue(Value);
  const QString text = GaugeProgressText(Gauge->minimum(), Gauge->maximum(), Gauge->value());
  if (QWidget* parent = Gauge->parentWidget())
    for (QLabel* label : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) label->setText(text);
  Gauge->repaint();
  Gauge->setProperty(ShownAt, ProgressClockNow());
  Gauge->setProperty(ShownRange, RangeOf(Gauge));
}

// A value at either end of the range, a new range, or the first value after a pause is shown at once.
bool DueNow(const QProgressBar* Gauge, int Value) {
  const QVariant at = Gauge->property(ShownAt);
  if (!at.isValid() || Value == Gauge->minimum() || Value == Gauge->maximum()) return true;
  if (Gauge->property(ShownRange).toPoint() != RangeOf(Gauge)) return true;
  const TDateTime since = ProgressClockNow() - at.toDouble();
  return since < 0 || since >= ShowInterval;  // a clock set back shows at once
}

}  // namespace

void SetGaugeProgress(QProgressBar* Gauge, int Value) {
  if (!Gauge) return;
  if (Value == 0) RestartProgressEstimate();
  const int value = std::clamp(Value, Gauge->minimum(), Gauge->maximum());
  Gauge->setProperty(Waiting, value);
  if (DueNow(Gauge, value)) {
    Show(Gauge, value);
    return;
  }
  if (Gauge->property(TimerRuns).toBool()) return;
  Gauge->setProperty(TimerRuns, true);
  QTimer::singleShot(ShowIntervalMs, Gauge, [Gauge] {
    Gauge->setProperty(TimerRuns, false);
    const int waiting = Gauge->property(Waiting).toInt();
    if (waiting != Gauge->value()) Show(Gauge, std::clamp(waiting, Gauge->minimum(), Gauge->maximum()));
  });
}

QString GaugeRemainingText(const QProgressBar* Gauge) {
  if (!Gauge) return gRemainingText;
  return GaugeRemainingText(Gauge->minimum(), Gauge->maximum(), Gauge->value());
}
