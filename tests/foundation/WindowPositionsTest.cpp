/*
 * Checks how a window position travels between a TWindowPos and one quoted line of the settings
 * file. The format tests work on strings alone. The fixture tests give each case its own
 * Forvik.ini in a temporary folder, fill it through WriteWindowPos, TRegistry or StoreRaw, and
 * look at the result through ReadWindowPos or as raw bytes. Because the settings store and the
 * position functions use the same file, several tests check that neither loses the other's lines.
 */
#include "foundation/Registry.h"
#include "foundation/WindowPositions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Found by GoogleTest next to TWindowPos.
static void PrintTo(const TWindowPos& p, std::ostream* os) { *os << FormatWindowPos(p).toStdString(); }

namespace {

const QString Section = WindowPosSection(QStringLiteral("forvik"));

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Skips the two-byte mark and halves the remaining byte count to get UTF-16 units. The bytes must
// begin with that mark, so check for it before calling; with fewer than two bytes the pointer
// would already be past the data.
QString Utf16Text(const QByteArray& bytes) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

class WindowPositionsTest : public ::testing::Test {
 protected:
  // Must stay declared before ini, whose initializer asks it for the path. The folder and its
  // contents go away with the fixture, so no test sees another's file.
  QTemporaryDir dir;
  QString ini = dir.filePath(QStringLiteral("Forvik.ini"));

  // Writes raw lines into the WindowPos section through the settings store's own file class.
  void StoreRaw(const QString& name, const QString& value) {
    // Nothing is quoted or escaped here: callers pass the quotes around names and values
    // themselves, which is how half-quoted and bare values get into the file. UpdateFile is needed
    // because ReadWindowPos goes by the path, not by this object.
    TMemIniFile file(ini);
    file.WriteString(Section, name, value);
    file.UpdateFile();
  }
};

TEST(WindowPosFormat, FormatsFiveDecimalFields) {
  EXPECT_EQ(WindowPosSection(QStringLiteral("forvik")),
            QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\forvik\\WindowPos"));
  EXPECT_EQ(FormatWindowPos({10, 20, 987, 950, 0}), QStringLiteral("10,20,987,950,0"));
  EXPECT_EQ(FormatWindowPos({-1280, -4, 800, 600, 2}), QStringLiteral("-1280,-4,800,600,2"));
}

TEST(WindowPosFormat, ParsesEveryValueWithoutFailing) {
  // A field that is no whole 32-bit number turns into 0 without shifting its neighbours: "10,,x,7"
  // gives 10, 0, 0, 7 and a last field of 0 because it is absent. Fields after the fifth are
  // dropped, and both "$" and "0x" introduce hexadecimal, so "$10" is 16.
  const struct {
    const char* value;
    TWindowPos expected;
  } cases[] = {
      {"10,20,987,950,0", {10, 20, 987, 950, 0}},
      {"-1280,-4,800,600,2", {-1280, -4, 800, 600, 2}},
      {"1,2,3", {1, 2, 3, 0, 0}},
      {"1,2,3,4,5,6", {1, 2, 3, 4, 5}},
      {"10,,x,7", {10, 0, 0, 7, 0}},
      {"garbage", {}},
      {",,,,", {}},
      {"1.5,2e3,3,4,1", {0, 0, 3, 4, 1}},
      {"99999999999,1,2,3,0", {0, 1, 2, 3, 0}},  // beyond 32 bits
      {" 10,20 ,30,40,1", {10, 0, 30, 40, 1}},   // blanks may lead, not trail
      {"$10,0x20,5,5,0", {16, 32, 5, 5, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseWindowPos(QString::fromLatin1(c.value)), c.expected) << c.value;
}

TEST(WindowPosFormat, ProgramBaseNameIsTheRunningFileWithoutFolder) {
  // Tied to the name of the test executable; renaming that target means changing this string too.
  EXPECT_EQ(ProgramFileBaseName(), QStringLiteral("forvik_foundation_tests"));
}

TEST_F(WindowPositionsTest, WritesOneQuotedLineAndKeepsTheRestOfTheFile) {
  {
    // The block ends the registry object's life before the first position is written, so only one
    // writer has the file in hand at a time.
    TRegistry reg(ini);
    reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik"), true);
    reg.WriteString(QStringLiteral("Editor"), QStringLiteral("C:\\ed.exe"));
    reg.WriteInteger(QStringLiteral("OldFilesAge"), 30);
    reg.UpdateFile();
  }
  ASSERT_TRUE(WriteWindowPos(ini, Section, QStringLiteral("ForvikForm"), {10, 20, 987, 950, 0}));
  ASSERT_TRUE(WriteWindowPos(ini, Section, QStringLiteral("AboutBox"), {-300, 5, 294, 436, 0}));
  // The second write for ForvikForm replaces its value in place, so in the expected text it still
  // stands ahead of AboutBox, with 2 as the last field.
  ASSERT_TRUE(WriteWindowPos(ini, Section, QStringLiteral("ForvikForm"), {10, 20, 987, 950, 2}));  // replaces

  const QByteArray bytes = ReadBytes(ini);
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  // The whole file is compared, so section order, CRLF line ends and the blank line after each
  // section all count. The settings written first keep their form: 30 appears as the hexadecimal
  // dword 0000001e, and the backslash in the path is doubled.
  EXPECT_EQ(Utf16Text(bytes),
            QStringLiteral("[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik]\r\n"
                           "\"Editor\"=\"C:\\\\ed.exe\"\r\n"
                           "\"OldFilesAge\"=dword:0000001e\r\n"
                           "\r\n"
                           "[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\forvik\\WindowPos]\r\n"
                           "\"ForvikForm\"=\"10,20,987,950,2\"\r\n"
                           "\"AboutBox\"=\"-300,5,294,436,0\"\r\n"
                           "\r\n"));

  TWindowPos pos;
  ASSERT_TRUE(ReadWindowPos(ini, Section, QStringLiteral("AboutBox"), pos));
  EXPECT_EQ(pos, (TWindowPos{-300, 5, 294, 436, 0}));
  ASSERT_TRUE(ReadWindowPos(ini, Section, QStringLiteral("forvikform"), pos));  // names ignore case
  EXPECT_EQ(pos, (TWindowPos{10, 20, 987, 950, 2}));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

TEST_F(WindowPositionsTest, TheSettingsStoreReadsThePositionAndKeepsItWhenOpenedAfterTheWrite) {
  ASSERT_TRUE(WriteWindowPos(ini, Section, QStringLiteral("ForvikForm"), {10, 20, 987, 950, 0}));
  // The exit order: position first, then the settings store is opened and saved.
  TRegistry reg(ini);
  // Opened without creating: the key has to be there already from the position write, which shows
  // that both sides agree on the section's spelling.
  reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\forvik\\WindowPos"), false);
  EXPECT_EQ(reg.ReadString(QStringLiteral("ForvikForm")), QStringLiteral("10,20,987,950,0"));
  reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik"), true);
  reg.WriteString(QStringLiteral("NameLeft"), QStringLiteral("/home/me"));
  // Saving rewrites the file from what the store loaded, so the position survives only because the
  // store was opened after WriteWindowPos had finished.
  reg.UpdateFile();

  TWindowPos pos;
  ASSERT_TRUE(ReadWindowPos(ini, Section, QStringLiteral("ForvikForm"), pos));
  EXPECT_EQ(pos, (TWindowPos{10, 20, 987, 950, 0}));
}

TEST_F(WindowPositionsTest, ReadsStoredValuesAsTheProfileFunctionsGiveThem) {
  StoreRaw(QStringLiteral("\"Quoted\""), QStringLiteral("\"1,2,3,4,2\""));
  StoreRaw(QStringLiteral("\"Bare\""), QStringLiteral("5,6,7,8,0"));
  StoreRaw(QStringLiteral("\"HalfQuoted\""), QStringLiteral("\"9,6,7,8,0"));
  StoreRaw(QStringLiteral("\"Empty\""), QStringLiteral("\"\""));
  StoreRaw(QStringLiteral("\"Junk\""), QStringLiteral("\"left,top\""));

  // One surrounding pair of quotes is taken off. A lone leading quote stays in the text, so the
  // first field of HalfQuoted is "9 with its quote, which parses as 0 while the other four are
  // read normally. An empty value counts as not found, whereas junk counts as found and yields
  // zeros.
  const struct {
    const char* name;
    bool found;
    TWindowPos expected;
  } cases[] = {
      {"Quoted", true, {1, 2, 3, 4, 2}},  {"Bare", true, {5, 6, 7, 8, 0}}, {"HalfQuoted", true, {0, 6, 7, 8, 0}},
      {"Empty", false, {}},               {"Junk", true, {}},              {"Missing", false, {}},
  };
  for (const auto& c : cases) {
    // Starts from -1 in every field so that a zero in the result must have been written by
    // ReadWindowPos. After a failed read the contents are not checked.
    TWindowPos pos{-1, -1, -1, -1, -1};
    EXPECT_EQ(ReadWindowPos(ini, Section, QString::fromLatin1(c.name), pos), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(pos, c.expected) << c.name;
    }
  }
}

TEST_F(WindowPositionsTest, SectionFollowsTheProgramNameButNotItsCase) {
  ASSERT_TRUE(WriteWindowPos(ini, Section, QStringLiteral("ForvikForm"), {1, 2, 3, 4, 0}));
  TWindowPos pos;
  EXPECT_TRUE(ReadWindowPos(ini, WindowPosSection(QStringLiteral("Forvik")), QStringLiteral("ForvikForm"), pos));
  // A different program name leads to a different section, so a renamed program does not pick up
  // the old positions.
  EXPECT_FALSE(ReadWindowPos(ini, WindowPosSection(QStringLiteral("forvik2")), QStringLiteral("ForvikForm"), pos));
}

TEST_F(WindowPositionsTest, RefusesWhatItCannotStoreAndLeavesTheFileAlone) {
  ASSERT_TRUE(WriteWindowPos(ini, Section, QStringLiteral("ForvikForm"), {1, 2, 3, 4, 0}));
  const QByteArray before = ReadBytes(ini);
  // Each of these names would spoil a line of the form "name"="value": it is empty, closes the
  // quotes early, holds the separator or breaks the line. The byte comparison afterwards shows
  // that a refusal does not even rewrite the file.
  for (const char* name : {"", "a\"b", "a=b", "a\nb", "a\rb"})
    EXPECT_FALSE(WriteWindowPos(ini, Section, QString::fromLatin1(name), {1, 2, 3, 4, 0})) << name;
  EXPECT_EQ(ReadBytes(ini), before);

  // A folder standing at the settings path can be neither read nor replaced, so both calls have to
  // report failure.
  const QString folder = dir.filePath(QStringLiteral("folder.ini"));
  ASSERT_TRUE(QDir().mkdir(folder));
  TWindowPos pos;
  EXPECT_FALSE(WriteWindowPos(folder, Section, QStringLiteral("ForvikForm"), {1, 2, 3, 4, 0}));
  EXPECT_FALSE(ReadWindowPos(folder, Section, QStringLiteral("ForvikForm"), pos));

  const QString nowhere = dir.filePath(QStringLiteral("missing/Forvik.ini"));
  EXPECT_FALSE(WriteWindowPos(nowhere, Section, QStringLiteral("ForvikForm"), {1, 2, 3, 4, 0}));
  EXPECT_FALSE(ReadWindowPos(nowhere, Section, QStringLiteral("ForvikForm"), pos));
  // The failed write must not have created the absent parent folder either.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));
}

}  // namespace
