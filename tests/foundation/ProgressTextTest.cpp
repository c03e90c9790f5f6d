#include "foundation/ProgressText.h"

#include <gtest/gtest.h>

namespace {

constexpr double Second = 1.0 / 86'400;
constexpr std::int64_t T0 = 1'700'000'000;  // a whole second on the UTC clock

// Runs the progress helpers on a clock the test moves in whole seconds.
class ProgressTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRemainingTextTime = 0;
    At(0);
    RestartProgressEstimate();
  }
  void TearDown() override { SetClockOverrideForTests(std::int64_t(0)); }
  static void At(std::int64_t seconds) { SetClockOverrideForTests(T0 + seconds); }
};

TEST(RemainingTimeEstimate, WritesDaysHoursMinutesOrSeconds) {
  const struct {
    double remaining;  // days
    const char* expected;
  } cases[] = {
      {3.5, "3 days "},
      {2.5, "2 days "},
      {2.0, "2 day "},  // "days" only above two
      {1.5, "1 day "},
      {1.0, "24 h "},
      {5.5 * 3600 * Second, "5 h "},
      {3600 * Second, "1 h "},
      {3599 * Second, "59:59 "},
      {750 * Second, "12:30 "},
      {600 * Second, "10:00 "},
      {65 * Second, "01:05 "},
      {45.7 * Second, "45 s "},
      {5 * Second, "5 s "},
      {0.4 * Second, "0 s "},
      {0, "0 s "},
      {-2, "0 s "},
  };
  for (const auto& c : cases) EXPECT_EQ(RemainingTimeEstimate(c.remaining), QString::fromLatin1(c.expected)) << c.remaining;
}

TEST_F(ProgressTextTest, GaugeTextShowsPercentageAndEstimate) {
  const struct {
    int min, max, progress;
    std::int64_t elapsed;  // seconds since the gauge was set to 0
    const char* expected;
  } cases[] = {
      {0, 1000, 417, 537, "42% (12:30 remaining)"},
      {0, 1000, 250, 86'400, "25% (3 days remaining)"},
      {0, 1000, 400, 86'400, "40% (1 day remaining)"},
      {0, 1000, 500, 5 * 3600 + 600, "50% (5 h remaining)"},
      {0, 1000, 500, 45, "50% (45 s remaining)"},
      {0, 1000, 500, 5, "50% (5 s remaining)"},
      {0, 1000, 1000, 5, "100% (0 s remaining)"},
      {0, 1000, 125, 0, "12% (0 s remaining)"},  // halves round to even
      {0, 1000, 135, 0, "14% (0 s remaining)"},
      {0, 100, 42, 537, "42%"},  // a plain percentage gauge
      {0, 1000, 0, 10, ""},
      {-10, 10, -5, 10, ""},
      {7, 7, 7, 10, ""},
      {100, 200, 150, 60, "50% (01:00 remaining)"},  // the estimate counts from the minimum
      {0, 2147483647, 2147483647, 1, "100% (0 s remaining)"},
  };
  for (const auto& c : cases) {
    SetUp();
    At(c.elapsed);
    EXPECT_EQ(GaugeProgressText(c.min, c.max, c.progress), QString::fromLatin1(c.expected))
        << c.min << ".." << c.max << " at " << c.progress;
  }
}

TEST_F(ProgressTextTest, EstimateIsKeptForHalfASecond) {
  At(10);
  EXPECT_EQ(GaugeProgressText(0, 1000, 500), QStringLiteral("50% (10 s remaining)"));
  EXPECT_EQ(GaugeProgressText(0, 1000, 900), QStringLiteral("90% (10 s remaining)"));  // same instant
  At(11);
  EXPECT_EQ(GaugeRemainingText(0, 1000, 900), QStringLiteral(" (1 s remaining)"));
  At(40);
  EXPECT_EQ(GaugeRemainingText(0, 1000, 0), QStringLiteral(" (1 s remaining)"));  // no progress: the last text

  RestartProgressEstimate();
  EXPECT_EQ(gRemainingText, QString());
  At(41);
  EXPECT_EQ(GaugeProgressText(0, 1000, 100), QStringLiteral("10% (9 s remaining)"));
}

TEST_F(ProgressTextTest, ClockSetBackRecomputesTheEstimate) {
  At(100);
  EXPECT_EQ(GaugeRemainingText(0, 1000, 500), QStringLiteral(" (01:40 remaining)"));
  At(50);
  EXPECT_EQ(GaugeRemainingText(0, 1000, 500), QStringLiteral(" (50 s remaining)"));
  At(20);
  RestartProgressEstimate();
  At(-10);  // before the start: nothing is left rather than a negative time
  EXPECT_EQ(GaugeRemainingText(0, 1000, 500), QStringLiteral(" (0 s remaining)"));
}

}  // namespace
