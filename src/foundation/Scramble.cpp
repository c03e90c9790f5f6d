/*
 * Adds to each UTF-16 unit the clear unit on its right, with a constant for the last one, and
 * undoes this from the end backwards.
 */
#include "foundation/Scramble.h"

#include <cstdint>

namespace {

constexpr std::uint16_t LastUnitShift = 15;

std::uint16_t FoldDown(std::uint16_t v) { return v >= 128 ? std::uint16_t(v - 128) : v; }
// A negative difference wraps to a high 16-bit value, and adding 128 wraps it back. "AB" (65, 66)
// scrambles to 3, 81; then 81 - 15 = 66, and 3 - 66 = 65473 becomes 65.
std::uint16_t FoldUp(std::uint16_t v) { return v >= 128 ? std::uint16_t(v + 128) : v; }

}  // namespace

QString ScramblePassword(const QString& S) {
  const qsizetype n = S.size();
  QString e(n, Qt::Uninitialized);
  for (qsizetype i = 0; i + 1 < n; ++i)
    e[i] = QChar(FoldDown(std::uint16_t(S[i].unicode() + S[i + 1].unicode())));
  if (n > 0) e[n - 1] = QChar(FoldDown(std::uint16_t(S[n - 1].unicode() + LastUnitShift)));
  return e;
}

// Each scrambled unit depends on the clear unit to its right, so this runs from the end.
QString UnscramblePassword(const QString& S) {
  const qsizetype n = S.size();
  QString d(n, Qt::Uninitialized);
  if (n == 0) return d;
  d[n - 1] = QChar(FoldUp(std::uint16_t(S[n - 1].unicode() - LastUnitShift)));
  for (qsizetype i = n - 2; i >= 0; --i)
    d[i] = QChar(FoldUp(std::uint16_t(S[i].unicode() - d[i + 1].unicode())));
  return d;
}
