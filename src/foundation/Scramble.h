#pragma once
// Keyless scrambling of stored passwords, on UTF-16 code units with 16-bit arithmetic; the
// output has the input's length. UnscramblePassword(ScramblePassword(S)) == S holds when every
// code unit of S is below 128. A unit of 128 or more does not come back: scrambling folds sums
// of 128 and more down by 128, which unscrambling cannot tell from a small sum. The stored form
// of existing settings depends on this transform, so it must not change.

#include <QString>

QString ScramblePassword(const QString& S);
QString UnscramblePassword(const QString& S);
