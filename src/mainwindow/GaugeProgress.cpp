#include "mainwindow/GaugeProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>

void SetGaugeProgress(QProgressBar* Gauge, int Value) {
  if (!Gauge) return;
  Gauge->setValue(std::clamp(Value, Gauge->minimum(), Gauge->maximum()));
  if (Value == 0) RestartProgressEstimate();
  const QString text = GaugeProgressText(Gauge->minimum(), Gauge->maximum(), Gauge->value());
  if (QWidget* parent = Gauge->parentWidget())
    for (QLabel* label : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) label->setText(text);
  Gauge->repaint();
}

QString GaugeRemainingText(const QProgressBar* Gauge) {
  if (!Gauge) return gRemainingText;
  return GaugeRemainingText(Gauge->minimum(), Gauge->maximum(), Gauge->value());
}
