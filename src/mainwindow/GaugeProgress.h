#pragma once
// The progress gauge and its labels: the percentage and remaining-time text of
// foundation/ProgressText.h shown in every label beside the gauge. GUI thread only.

#include "foundation/ProgressText.h"

#include <QString>

class QProgressBar;

// Sets Gauge to Value (held within its range); Value 0 starts a new estimate. Every QLabel that
// is a direct child of the gauge's parent then shows GaugeProgressText, so the gauge and its
// labels need a parent of their own. Shown at once at most ten times a second (on the clock of
// ProgressText.h), and always at either end of the range, for a new range, or after a pause; a
// value in between is shown by a timer with the next events, so the last one is always shown.
// Nothing happens for a null Gauge.
void SetGaugeProgress(QProgressBar* Gauge, int Value);

// The remaining-time part of the gauge's text (GaugeRemainingText of its range and value);
// gRemainingText for a null Gauge.
QString GaugeRemainingText(const QProgressBar* Gauge);
