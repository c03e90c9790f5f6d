#include "TestApplication.h"

#include "mainwindow/GaugeProgress.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr std::int64_t T0 = 1'700'000'000;

// A gauge with two labels beside it in a container of their own, a label nested one level
// further down and a status label outside the container.
class GaugeProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRemainingTextTime = 0;
    At(0);
    gauge->setRange(0, 1000);
    nested->setText(QStringLiteral("nested"));
    status->setText(QStringLiteral("status"));
  }
  void TearDown() override { SetClockOverrideForTests(std::int64_t(0)); }
  static void At(std::int64_t seconds) { SetClockOverrideForTests(T0 + seconds); }

  QApplication& app = TestApplication();  // before the widgets
  QWidget window;
  QLabel* status = new QLabel(&window);
  QWidget* container = new QWidget(&window);
  QProgressBar* gauge = new QProgressBar(container);
  QLabel* label1 = new QLabel(container);
  QLabel* label2 = new QLabel(container);
  QLabel* nested = new QLabel(new QWidget(container));
};

TEST_F(GaugeProgressTest, WritesTheTextIntoEveryLabelBesideTheGauge) {
  SetGaugeProgress(gauge, 0);
  EXPECT_EQ(gauge->value(), 0);
  EXPECT_EQ(label1->text(), QString());
  At(45);
  SetGaugeProgress(gauge, 500);
  EXPECT_EQ(gauge->value(), 500);
  EXPECT_EQ(label1->text(), QStringLiteral("50% (45 s remaining)"));
  EXPECT_EQ(label2->text(), QStringLiteral("50% (45 s remaining)"));
  EXPECT_EQ(GaugeRemainingText(gauge), QStringLiteral(" (45 s remaining)"));
  EXPECT_EQ(nested->text(), QStringLiteral("nested"));
  EXPECT_EQ(status->text(), QStringLiteral("status"));

  At(50);
  SetGaugeProgress(gauge, 5000);  // held at the maximum
  EXPECT_EQ(gauge->value(), 1000);
  EXPECT_EQ(label1->text(), QStringLiteral("100% (0 s remaining)"));

  SetGaugeProgress(gauge, 0);  // a new run: nothing shown until there is progress
  EXPECT_EQ(label1->text(), QString());
  EXPECT_EQ(GaugeRemainingText(gauge), QString());
  At(60);
  SetGaugeProgress(gauge, 250);
  EXPECT_EQ(label1->text(), QStringLiteral("25% (30 s remaining)"));

  gauge->setRange(0, 100);
  SetGaugeProgress(gauge, 42);
  EXPECT_EQ(label1->text(), QStringLiteral("42%"));

  SetGaugeProgress(nullptr, 5);
  EXPECT_EQ(GaugeRemainingText(nullptr), gRemainingText);
}

// Values that come faster than ten a second are shown as they can be: the first at once, the
// ones after it within the interval together with the next events, the last always, and the end
// of the range at once.
TEST_F(GaugeProgressTest, ValuesInQuickSuccessionAreShownCoalescedAndTheLastAlways) {
  SetGaugeProgress(gauge, 0);
  At(1);
  SetGaugeProgress(gauge, 100);
  EXPECT_EQ(gauge->value(), 100);
  EXPECT_TRUE(label1->text().startsWith(QStringLiteral("10% ("))) << label1->text().toStdString();
  for (int value = 101; value <= 400; ++value) SetGaugeProgress(gauge, value);  // the clock stands still
  EXPECT_EQ(gauge->value(), 100);
  EXPECT_TRUE(label1->text().startsWith(QStringLiteral("10% ("))) << label1->text().toStdString();
  EXPECT_TRUE(ServeEventsUntil([&] { return gauge->value() == 400; }));
  EXPECT_TRUE(label1->text().startsWith(QStringLiteral("40% ("))) << label1->text().toStdString();
  EXPECT_EQ(label2->text(), label1->text());
  SetGaugeProgress(gauge, 1000);
  EXPECT_EQ(gauge->value(), 1000);
  EXPECT_TRUE(label1->text().startsWith(QStringLiteral("100% ("))) << label1->text().toStdString();
  At(2);  // a tenth of a second and more later: at once again
  SetGaugeProgress(gauge, 500);
  EXPECT_EQ(gauge->value(), 500);
}

}  // namespace
