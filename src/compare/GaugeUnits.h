#pragma once
// The gauge units of an amount of bytes.

#include "foundation/WinTypes.h"

// Round(Amount / Scaling); 0 while the scaling is not above 0 (no command set a range).
inline int GaugeUnits(double Amount, double Scaling) { return Scaling > 0.0 ? int(Round(Amount / Scaling)) : 0; }
