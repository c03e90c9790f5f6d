/*
 * Checks what a message box call does when nobody is there to click. Without an installed function
 * it answers at once and writes the text to stderr and to a log sink; an installed function gets
 * the call instead. Sink and function outlast a test, so each test puts the empty one back.
 */
#include "foundation/MessageBoxes.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MessageBoxes, DefaultNeverWaitsAndChangesNothing) {
  // The expected answer is the cautious one: cancel where the set has it, otherwise no or abort,
  // and OK when it stands alone.
  const struct { std::uint32_t flags; int answer; } cases[] = {
      {MB_OK | MB_ICONINFORMATION, IDOK}, {MB_OKCANCEL, IDCANCEL},       {MB_YESNO | MB_ICONQUESTION, IDNO},
      {MB_YESNOCANCEL, IDCANCEL},         {MB_RETRYCANCEL, IDCANCEL},    {MB_ABORTRETRYIGNORE, IDABORT},
  };
  std::vector<QString> logged;
  SetMessageBoxLogSink([&](const QString& line) { logged.push_back(line); });
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox("Line one\r\nline two", "Forvik", c.flags), c.answer) << c.flags;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Forvik: Line one\nline two\n");
  }
  // The sink refers to the local vector, so it must go before the test returns.
  SetMessageBoxLogSink({});
  ASSERT_EQ(logged.size(), std::size(cases));
  EXPECT_EQ(logged[0], "Forvik: Line one\nline two");
}

TEST(MessageBoxes, InstalledFunctionTakesOverUntilRemoved) {
  std::vector<QString> shown;
  const TMessageBoxFunc before = SetMessageBoxFunc([&](const QString& text, const QString&, std::uint32_t) {
    shown.push_back(text);
    return IDYES;
  });
  EXPECT_FALSE(before);  // the default was in force
  EXPECT_EQ(ShowMessageBox("Overwrite?", "Forvik", MB_YESNO), IDYES);
  EXPECT_EQ(shown, std::vector<QString>{"Overwrite?"});

  EXPECT_TRUE(SetMessageBoxFunc({}));  // hands back the installed function
  testing::internal::CaptureStderr();
  // An empty caption also drops the colon before the text.
  EXPECT_EQ(ShowMessageBox("Overwrite?", "", MB_YESNO), IDNO);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Overwrite?\n");
  EXPECT_EQ(shown.size(), 1u);
}
