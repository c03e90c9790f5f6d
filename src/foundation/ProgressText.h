#pragma once
// The text shown beside a progress gauge: the percentage and, for a gauge that runs over a count
// (any range but 0 to 100), an estimate of the remaining time, for example "42% (12:30 remaining)".
// The estimate is recomputed at most every half second; in between the last one is returned.
// The state is process-wide and used from the GUI thread only. Its times are days on the UTC
// clock (FileTimeToDateTime(CurrentFileTimeUtc())), so a change of the local clocks does not
// disturb an estimate; tests set that clock with SetClockOverrideForTests.

#include "foundation/WinTypes.h"

#include <QString>

extern TDateTime gProgressStartTime;  // when the current run started (a gauge set to 0)
extern TDateTime gRemainingTextTime;  // when gRemainingText was last computed
extern QString gRemainingText;        // the last remaining-time text

// Now on the clock the estimates use (days, UTC).
TDateTime ProgressClockNow();

// Starts a new run: empties gRemainingText and sets gProgressStartTime to now.
void RestartProgressEstimate();

// The estimate for Remaining days, ending in a blank: "3 days ", "2 day " (more than 1 and at
// most 2 days), "5 h " (whole hours), "12:30 " (minutes and seconds), "45 s ", "0 s ".
// A negative time reads as none left.
QString RemainingTimeEstimate(TDateTime Remaining);

// " (" + estimate + "remaining)" for a gauge of range Min..Max at Progress, from the time since
// gProgressStartTime; gRemainingText unchanged when Progress is 0 or less or when less than half
// a second has passed since gRemainingTextTime.
QString GaugeRemainingText(int Min, int Max, int Progress);

// The gauge's text: empty when Progress is 0 or less or Min equals Max; else the rounded
// percentage (halves to even) + "%", and GaugeRemainingText unless the range is 0 to 100.
QString GaugeProgressText(int Min, int Max, int Progress);
