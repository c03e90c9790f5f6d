#include "foundation/ProgressText.h"

#include <cmath>
#include <cstdint>

TDateTime gProgressStartTime = 0;
TDateTime gRemainingTextTime = 0;
QString gRemainingText;

namespace {

constexpr double MSecsPerDay = 86'400'000.0;
constexpr TDateTime HalfSecond = 0.5 / 86'400.0;
constexpr std::int64_t MSecsPerHour = 3'600'000;

// "nn:ss " with its "00:" dropped, and seconds alone written "45 s ".
QString MinutesAndSeconds(std::int64_t MSecs) {
  QString text = QString::asprintf("%02d:%02d ", int(MSecs / 60'000), int(MSecs / 1000 % 60));
  const qsizetype hours = text.indexOf(QStringLiteral("00:"));
  if (hours >= 0) text.remove(hours, 3);
  if (text.size() == 3) {
    if (text.startsWith(u'0')) text.remove(0, 1);
    text += QStringLiteral("s ");
  }
  return text;
}

}  // namespace

TDateTime ProgressClockNow() { return FileTimeToDateTime(CurrentFileTimeUtc()); }

void RestartProgressEstimate() {
  gRemainingText.clear();
  gProgressStartTime = ProgressClockNow();
}

QString RemainingTimeEstimate(TDateTime Remaining) {
  if (!(Remaining > 0)) Remaining = 0;  // also NaN
  if (Remaining > 1) {
    const double days = std::floor(std::fmin(Remaining, 1e15));
    return QString::number(std::int64_t(days)) + (Remaining > 2 ? QStringLiteral(" days ") : QStringLiteral(" day "));
  }
  // Whole milliseconds as the time-of-day fields are taken; at most one day here, so exactly one
  // day reads "24 h" rather than the "0 h" of its time of day.
  const std::int64_t msecs = std::llround(Remaining * MSecsPerDay);
  if (msecs >= MSecsPerHour) return QString::number(msecs / MSecsPerHour) + QStringLiteral(" h ");
  return MinutesAndSeconds(msecs);
}

QString GaugeRemainingText(int Min, int Max, int Progress) {
  const TDateTime now = ProgressClockNow();
  const TDateTime sinceLast = now - gRemainingTextTime;
  const std::int64_t done = std::int64_t(Progress) - Min;
  // A clock set back is not "less than half a second": the text is recomputed.
  if (Progress <= 0 || done <= 0 || (sinceLast >= 0 && sinceLast < HalfSecond)) return gRemainingText;
  const double remaining = double(std::int64_t(Max) - Progress) / double(done) * (now - gProgressStartTime);
  gRemainingTextTime = now;
  gRemainingText = QStringLiteral(" (") + RemainingTimeEstimate(remaining) + QStringLiteral("remaining)");
  return gRemainingText;
}

QString GaugeProgressText(int Min, int Max, int Progress) {
  if (Progress <= 0 || Max == Min) return QString();
  // Scaled before the division, so that a half (125 of 1000) stays exact and rounds to even.
  const double percent = double(std::int64_t(Progress) - Min) * 100 / double(std::int64_t(Max) - Min);
  QString text = QString::number(Round(percent)) + u'%';
  if (Min != 0 || Max != 100) text += GaugeRemainingText(Min, Max, Progress);
  return text;
}
