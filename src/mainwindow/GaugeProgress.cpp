#include "mainwindow/GaugeProgress.h"

#include <QLabel>
#include <QPoint>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

// Shown at once at most this often (on the clock of ProgressText.h); in between the latest value
// waits for a timer that shows it with the next events.
constexpr TDateTime ShowInterval = 0.1 / 86'400.0;
constexpr int ShowIntervalMs = 100;

// A gauge's own record: when it was last shown and at which range, the value waiting, and
// whether its timer runs.
struct TGaugeRecord {
  std::optional<TDateTime> ShownAt;
  QPoint ShownRange;
  int Waiting = 0;
  bool TimerRuns = false;
};

// The records of the gauges shown so far, each dropped with its gauge.
std::unordered_map<const QProgressBar*, TGaugeRecord>& Records() {
  static std::unordered_map<const QProgressBar*, TGaugeRecord> records;
  return records;
}

TGaugeRecord& RecordOf(QProgressBar* Gauge) {
  const auto [record, added] = Records().try_emplace(Gauge);
  if (added) QObject::connect(Gauge, &QObject::destroyed, [Gauge] { Records().erase(Gauge); });
  return record->second;
}

QPoint RangeOf(const QProgressBar* Gauge) { return {Gauge->minimum(), Gauge->maximum()}; }

// The value and its text in the gauge and its labels, painted now.
void Show(QProgressBar* Gauge, TGaugeRecord& Record, int Value) {
  Gauge->setValue(Value);
  const QString text = GaugeProgressText(Gauge->minimum(), Gauge->maximum(), Gauge->value());
  if (QWidget* parent = Gauge->parentWidget())
    for (QLabel* label : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) label->setText(text);
  Gauge->repaint();
  Record.ShownAt = ProgressClockNow();
  Record.ShownRange = RangeOf(Gauge);
}

// A value at either end of the range, a new range, or the first value after a pause is shown at once.
bool DueNow(const QProgressBar* Gauge, const TGaugeRecord& Record, int Value) {
  if (!Record.ShownAt || Value == Gauge->minimum() || Value == Gauge->maximum()) return true;
  if (Record.ShownRange != RangeOf(Gauge)) return true;
  const TDateTime since = ProgressClockNow() - *Record.ShownAt;
  return since < 0 || since >= ShowInterval;  // a clock set back shows at once
}

}  // namespace

void SetGaugeProgress(QProgressBar* Gauge, int Value) {
  if (!Gauge) return;
  if (Value == 0) RestartProgressEstimate();
  TGaugeRecord& record = RecordOf(Gauge);
  const int value = std::clamp(Value, Gauge->minimum(), Gauge->maximum());
  record.Waiting = value;
  if (DueNow(Gauge, record, value)) {
    Show(Gauge, record, value);
    return;
  }
  if (record.TimerRuns) return;
  record.TimerRuns = true;
  QTimer::singleShot(ShowIntervalMs, Gauge, [Gauge] {
    TGaugeRecord& shown = RecordOf(Gauge);
    shown.TimerRuns = false;
    if (shown.Waiting != Gauge->value())
      Show(Gauge, shown, std::clamp(shown.Waiting, Gauge->minimum(), Gauge->maximum()));
  });
}

QString GaugeRemainingText(const QProgressBar* Gauge) {
  if (!Gauge) return gRemainingText;
  return GaugeRemainingText(Gauge->minimum(), Gauge->maximum(), Gauge->value());
}
