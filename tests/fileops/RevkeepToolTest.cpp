// The Revkeep tool's answer: tabs, lines, and a tool read through a pipe within its bounds.

#include "fileops/RevkeepTool.h"
#include "foundation/Exceptions.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// A tab fills up to the next multiple of eight, and always by at least one blank: after seven
// characters it adds one, after eight it adds eight.
TEST(RevkeepTool, TabsStopEveryEightColumnsOfTheirOwnLine) {
  const struct {
    const char* In;
    const char* Out;
  } cases[] = {
      {"\tx", "        x"},
      {"1234567\tx", "1234567 x"},
      {"12345678\tx", "12345678        x"},
      {"a\tb\tc", "a       b       c"},
      {"123\n\tx", "123\n        x"},  // the column starts again on every line
      {"no tabs", "no tabs"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandTabs(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

// CRLF, LF and a lone CR each end a line. Tabs are expanded after the bytes are decoded, and blank
// or control characters at the end, with the empty lines they leave, are dropped. "r 1.2" has five
// characters, so its tab becomes three blanks.
TEST(RevkeepTool, AnAnswerIsUtf8LinesWithoutTrailingBlanks) {
  EXPECT_EQ(RevkeepAnswerLines("r 1.2\tjd\t\xc3\xa9t\xc3\xa9\r\nsecond\rthird\nlast \t\r\n\r\n\x01"),
            QStringList({QString::fromUtf8("r 1.2   jd      \xc3\xa9t\xc3\xa9"), "second", "third", "last"}));
  EXPECT_TRUE(RevkeepAnswerLines(" \r\n").isEmpty());
}

TEST(RevkeepTool, AToolThatWritesWithoutEndIsCutAtTheByteBoundAndKilled) {
  int pipe = -1;
  THandle child = 0;
  // "yes" repeats its argument without end, so only a bound of ReadToolAnswer can stop the
  // reading.
  LastRevkeepLineToPipe("yes", {"a note"}, "E", pipe, child);
  QElapsedTimer took;
  took.start();
  const QByteArray answer = ReadToolAnswer(pipe, child, 20000, 100000);
  // The time bound passed is 20000, so ending in less than half of that shows that the byte bound
  // made the cut.
  EXPECT_LT(took.elapsed(), 10000);
  EXPECT_EQ(answer.size(), 100000);
  EXPECT_TRUE(answer.startsWith("a note\na note\n"));
  int exitCode = 0;
  EXPECT_TRUE(ChildHasEnded(child, exitCode));  // reaped already: nothing left to wait for
}

TEST(RevkeepTool, AToolThatCannotStartRaisesWithTheCallersText) {
  int pipe = -1;
  THandle child = 0;
  try {
    LastRevkeepLineToPipe("/no/such/Revkeep", {"/d:last"}, "Unable to extract line of Revkeep", pipe, child);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // Only the beginning is compared: the caller's text, then the function's name.
    EXPECT_TRUE(e.Message.startsWith("Unable to extract line of Revkeep\r\n\r\n[function: LastRevkeepLineToPipe]\r\n\r\n"))
        << e.Message.toStdString();
  }
  // After a failed start the caller's pipe is untouched, so there is nothing to close.
  EXPECT_EQ(pipe, -1);
}

}  // namespace
