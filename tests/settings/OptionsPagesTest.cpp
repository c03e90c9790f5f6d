// The options dialog's checks without widgets: program command lines, days texts, and whether a
// change of the directory filters can only hide directories.

#include "settings/OptionsPages.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A program's path may hold blanks without being quoted, so a longer leading part can be the
// program: "my tool -x" passes because "my tool" is one. A program name further back does not
// help, as "no-such-program-anywhere sh" shows.
TEST(OptionsPages, ACommandLineIsValidWhenALeadingPartNamesAProgram) {
  QTemporaryDir dir;
  const QString program = dir.filePath("my tool");
  QFile file(program);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // The execute right is what makes this empty file a program.
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const std::pair<QString, bool> cases[] = {
      {"sh", true},
      {"sh /some file with blanks.txt", true},
      {"\"" + program + "\" /P -x", true},
      {program + " -x", true},
      {"no-such-program-anywhere", false},
      {"no-such-program-anywhere sh", false},
      {"", false},
      {dir.path(), false},  // a folder is no program
  };
  for (const auto& [line, valid] : cases) EXPECT_EQ(CommandLineProgramExists(line), valid) << line.toStdString();
}

// Two separate questions: may the text stand while it is being typed, and is it taken as the
// value. "0" and "-3" may stand but are not taken; "abc" may not even stand.
TEST(OptionsPages, DaysAreTakenOnlyAsAPositiveNumberOrUnchanged) {
  struct TCase {
    const char* Text;
    bool Typing, Taken;
    int Days;
  };
  const TCase cases[] = {{"", true, false, 10}, {"7", true, true, 7}, {"10", true, true, 10}, {"0", true, false, 10},
                         {"-3", true, false, 10}, {"abc", false, false, 10}};
  for (const TCase& c : cases) {
    // Starts at the present value, so a text that is not taken must leave 10 here.
    int days = 10;
    EXPECT_EQ(DaysTextAcceptable(c.Text), c.Typing) << c.Text;
    EXPECT_EQ(DaysTextTaken(c.Text, 10, days), c.Taken) << c.Text;
    EXPECT_EQ(days, c.Days) << c.Text;
  }
}

// True when the new filter-out list covers the old masks and the new filter-in list adds none,
// whatever their order or case. Going from an empty filter-out list to "temp" does not count as
// narrowing.
TEST(OptionsPages, NarrowingComparesMasksNotTexts) {
  struct TCase {
    const char* OldOut;
    const char* NewOut;
    const char* OldIn;
    const char* NewIn;
    bool Narrowed;
  };
  const TCase cases[] = {
      {"temp", "temp;obj", "*", "*", true},
      {"temp", "temporary", "*", "*", false},  // directories named temp come back
      {"temp;obj", "OBJ;Temp", "*", "*", true},
      {"temp", "temp", "a*;b*", "a*", true},
      {"temp", "temp", "a*", "a*;b*", false},
      {"", "temp", "*", "*", false},
      {"temp", "temp", "*", "", false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DirectoriesOnlyNarrowed(c.OldOut, c.NewOut, c.OldIn, c.NewIn), c.Narrowed) << c.OldOut << " -> " << c.NewOut;
}

}  // namespace
