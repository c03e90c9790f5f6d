/*
 * Runs TRegistry against real files in a temporary folder and checks the values it returns as well
 * as the exact bytes it leaves on disk. Most tests take the same path: seed the file or start
 * without one, construct a TRegistry, which loads it, open a key, read or change values, call
 * UpdateFile and compare the bytes. Changes stay in the object until UpdateFile, so a check of the
 * disk has to come after that call. Where a test must show that the file alone carries the data,
 * it builds a second TRegistry on the same path.
 */
#include "foundation/FileNameCodec.h"
#include "foundation/Registry.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These paths start with a backslash and leave out the root. A section's name in the file is the
// root's name followed by the path, so the sections spelled out in the tests have to change
// together with these two constants.
const QString ForvikKey = QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik");
const QString WorkKey = QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\Work");

// Puts the low byte of each UTF-16 unit first by hand, so the result is the same on a host of
// either byte order: "A" (U+0041) becomes 41 00. A character beyond U+FFFF goes out as its two
// surrogates.
QByteArray Utf16LE(const QString& text, bool mark = true) {
  QByteArray bytes = mark ? QByteArray("\xFF\xFE", 2) : QByteArray();
  for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  return bytes;
}

// Skips two bytes for the mark without looking at them, so the input needs at least that many.
// With the mark gone, fromUtf16 assumes the host's byte order, which has to be little-endian here.
QString Utf16Text(const QByteArray& bytes) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// An unreadable file gives a marker text rather than an empty array, so that a missing file cannot
// pass for an empty one in a comparison.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The ASSERT macros need a void function and leave only this helper, so the calling test runs on
// after a failure here. The bytes are in the file on return, because the QFile closes at the end
// of the scope.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

class RegistryTest : public ::testing::Test {
 protected:
  // dir has to stay above ini, whose initializer already calls it. Each test gets its own fixture
  // object and with it an empty folder.
  QTemporaryDir dir;
  QString ini = dir.filePath(QStringLiteral("Forvik.ini"));

  // Writes the lines (joined with CR LF) as a UTF-16LE file with a byte-order mark.
  void WriteIni(const QStringList& lines) { WriteBytes(ini, Utf16LE(lines.join(QStringLiteral("\r\n")) + "\r\n")); }

  // The entry "stale" shows that GetKeyNames replaces the list instead of adding to it. OpenKey's
  // result is ignored because a key without a section of its own can still have sub-keys to list.
  // The key stays open afterwards, so callers open their own before they read values.
  QStringList KeyNames(TRegistry& reg, const QString& key) {
    reg.OpenKey(key, false);
    QStringList names{"stale"};
    reg.GetKeyNames(names);
    return names;
  }
};

TEST_F(RegistryTest, WorkedExampleWritesTheExactBytesAndReadsThemBack) {
  const QString editor = QStringLiteral("C:\\Tools\\ed.exe \"new\"");
  {
    // No file exists yet, so the store starts out empty.
    TRegistry reg(ini);
    reg.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_TRUE(reg.OpenKey(ForvikKey, true));
    reg.WriteBool("WriteLogFile", true);
    reg.WriteString("Editor", editor);
    reg.OpenKey(WorkKey, true);
    reg.WriteString("NameLeft", "C:/Data");
    reg.WriteInteger("OldFilesAge", 30);
    reg.UpdateFile();
    reg.CloseKey();
  }
  // Two layers of escaping meet here: four backslashes in the source are two in the file, which
  // stand for one in the value. Numbers are written as eight lower-case hex digits, so 30 becomes
  // 0000001e. Sections come in the order they were created, each closed by a blank line.
  const QString expected = QStringLiteral(
      "[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik]\r\n"
      "\"WriteLogFile\"=dword:00000001\r\n"
      "\"Editor\"=\"C:\\\\Tools\\\\ed.exe \\\"new\\\"\"\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\Work]\r\n"
      "\"NameLeft\"=\"C:/Data\"\r\n"
      "\"OldFilesAge\"=dword:0000001e\r\n"
      "\r\n");
  EXPECT_EQ(ReadBytes(ini), Utf16LE(expected));

  TRegistry reg(ini);
  reg.OpenKey(ForvikKey, false);
  EXPECT_TRUE(reg.ReadBool("WriteLogFile"));
  EXPECT_EQ(reg.ReadString("Editor"), editor);
  reg.OpenKey(WorkKey, false);
  EXPECT_EQ(reg.ReadInteger("OldFilesAge"), 30);
  // EXPECT_THROW would not show the message, and its text with the value's name is part of what is
  // checked.
  try {
    reg.ReadInteger("NameLeft");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, QStringLiteral("Invalid data type for 'NameLeft'"));
  }
  // A sub-key is listed only if it has its own section exactly one level down. The section
  // Forvik\Profiles\Work therefore gives "Work" under Profiles, but does not make Profiles appear
  // under Forvik.
  EXPECT_EQ(KeyNames(reg, "\\SOFTWARE\\Zendrel\\Forvik\\Profiles"), QStringList{"Work"});
  EXPECT_EQ(KeyNames(reg, "\\SOFTWARE\\Zendrel"), QStringList{"Forvik"});
  EXPECT_EQ(KeyNames(reg, ForvikKey), QStringList());  // Profiles owns no section
}

TEST_F(RegistryTest, NamesAndTextsSurviveWriteAndRead) {
  // Each text could be mistaken for file syntax or lost in escaping: backslashes and quotes at the
  // ends, line breaks, a section header, a dword, a comment, outer blanks. The last one is a null
  // string, which has to read back as empty.
  const QStringList texts = {
      "plain", "back\\slash", "trailing\\", "\\", "quote\"inside", "\\\"", "a\\\\\"b", "\"quoted\"", "\"",
      QString::fromUtf8("non-ASCII \xc3\xa9\xe2\x82\xac \xf0\x9f\x98\x80"), "line\r\nbreak", "\n", "\\r and \\n",
      "dword:0000001e", "[section]", "a=b", " blanks ", ";comment", "@", QString()};
  {
    TRegistry reg(ini);
    reg.OpenKey(ForvikKey, true);
    for (int i = 0; i < texts.size(); ++i) {
      reg.WriteString(QStringLiteral("v%1").arg(i), texts[i]);
      // Each text also serves as a value name, holding its own index. "a=b" is left out because a
      // name with an equals sign cannot be looked up again, and the null string because it gives
      // no name.
      if (!texts[i].contains(u'=') && !texts[i].isEmpty()) reg.WriteString(texts[i], QString::number(i));
      EXPECT_EQ(reg.ReadString(QStringLiteral("v%1").arg(i)), texts[i]) << "before saving: " << i;
    }
    reg.UpdateFile();
  }
  TRegistry reg(ini);
  reg.OpenKey(ForvikKey, false);
  for (int i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(reg.ReadString(QStringLiteral("v%1").arg(i)), texts[i]) << "value " << i;
    if (!texts[i].contains(u'=') && !texts[i].isEmpty()) {
      EXPECT_EQ(reg.ReadString(texts[i]), QString::number(i)) << i;
    }
  }
  const QStringList keys = {"stale"};
  QStringList names = keys;
  reg.GetKeyNames(names);
  EXPECT_TRUE(names.isEmpty());  // the line breaks did not make sections
}

TEST_F(RegistryTest, ReadIntegerConvertsOrRaises) {
  // A dword is the 32-bit pattern of a signed int, so ffffffff is -1 and 80000000 is INT_MIN; nine
  // digits are refused. The digits may be upper case, the word dword may not. Quoted text converts
  // as decimal or as hex after $ or 0x, so "$1e" is 16 + 14 = 30. A leading blank is accepted, a
  // trailing one is not, and 2147483648 is one past INT_MAX. In the last row "v" is missing, which
  // raises as well.
  const struct {
    const char* line;
    bool ok;
    int value;
  } cases[] = {
      {"\"v\"=dword:0000001e", true, 30},          {"\"v\"=dword:0000001E", true, 30},
      {"\"v\"=DWORD:0000001E", false, 0},          {"\"v\"=dword:ffffffff", true, -1},
      {"\"v\"=dword:80000000", true, INT_MIN},     {"\"v\"=dword:100000000", false, 0},
      {"\"v\"=\"30\"", true, 30},                  {"\"v\"=\"-2147483648\"", true, INT_MIN},
      {"\"v\"=\"2147483648\"", false, 0},          {"\"v\"=\"$1e\"", true, 30},
      {"\"v\"=\"0x1E\"", true, 30},                {"\"v\"=\" 7\"", true, 7},
      {"\"v\"=\"7 \"", false, 0},                  {"\"v\"=\"\"", false, 0},
      {"\"v\"=\"abc\"", false, 0},                 {"\"v\"=\"-\"", false, 0},
      {"\"v\"=\"99999999999999999999999\"", false, 0}, {"\"other\"=dword:00000001", false, 0},
  };
  // The file is loaded by the constructor, so each row needs a new file and a new TRegistry.
  for (const auto& c : cases) {
    WriteIni({"[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik]", QString::fromLatin1(c.line)});
    TRegistry reg(ini);
    reg.OpenKey(ForvikKey, false);
    if (c.ok) {
      EXPECT_EQ(reg.ReadInteger("v"), c.value) << c.line;
      // ReadBool follows the same conversion: a non-zero number is true, -1 included, and whatever
      // ReadInteger refuses raises here too.
      EXPECT_EQ(reg.ReadBool("v"), c.value != 0) << c.line;
    } else {
      EXPECT_THROW(reg.ReadInteger("v"), ERegistryException) << c.line;
      EXPECT_THROW(reg.ReadBool("v"), ERegistryException) << c.line;
    }
  }
}

TEST_F(RegistryTest, ValuesAndKeysAreFoundDeletedAndListed) {
  // The sections probe the matching: one differs in letter case and holds no values, one lies a
  // level too deep, and the last contains the wanted path behind "Other", so a match has to begin
  // right after the root.
  WriteIni({"[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\Work]", "\"Empty\"=\"\"", "\"Full\"=\"x\"",
            "[hkey_current_user\\software\\zendrel\\forvik\\profiles\\Home]",
            "[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\Work\\Sub]", "\"S\"=\"1\"",
            "[HKEY_CURRENT_USER\\Other\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\Elsewhere]"});
  TRegistry reg(ini);
  // The closing backslash must make no difference, and names come back in file order with the
  // spelling of the file.
  EXPECT_EQ(KeyNames(reg, "\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\"), (QStringList{"Work", "Home"}));

  reg.OpenKey("\\software\\ZENDREL\\Forvik\\Profiles\\WORK", false);  // look-ups ignore case
  // A value that is present but empty counts as not existing, the same answer as for a missing
  // one.
  EXPECT_FALSE(reg.ValueExists("Empty"));
  EXPECT_TRUE(reg.ValueExists("full"));
  EXPECT_FALSE(reg.ValueExists("Missing"));
  EXPECT_EQ(reg.ReadString("Missing"), QString());
  EXPECT_TRUE(reg.DeleteValue("Full"));
  // Deleting a value that is not there still reports success.
  EXPECT_TRUE(reg.DeleteValue("Missing"));
  EXPECT_EQ(reg.ReadString("Full"), QString());

  EXPECT_TRUE(reg.DeleteKey(WorkKey));
  EXPECT_EQ(KeyNames(reg, "\\SOFTWARE\\Zendrel\\Forvik\\Profiles"), QStringList{"Home"});
  reg.OpenKey(WorkKey + "\\Sub", false);
  EXPECT_EQ(reg.ReadString("S"), "1");  // the sub-key's section stayed
  reg.CloseKey();
  reg.WriteString("AtRoot", "r");  // no open key: the root's own section
  reg.UpdateFile();

  const QString text = Utf16Text(ReadBytes(ini));
  // The closing bracket matters: without it the text would also match the section Work\Sub, which
  // has to stay.
  EXPECT_FALSE(text.contains("Profiles\\Work]"));
  EXPECT_TRUE(text.contains("Profiles\\Work\\Sub]"));
  // A section made by a write goes to the end of the file.
  EXPECT_TRUE(text.endsWith("[HKEY_CURRENT_USER]\r\n\"AtRoot\"=\"r\"\r\n\r\n"));
}

TEST_F(RegistryTest, ValueNameWithEqualsSignIsNotFoundAgain) {
  TRegistry reg(ini);
  reg.OpenKey(ForvikKey, true);
  reg.WriteString("a=b", "v");
  // The look-up already fails in the same object, before anything is saved or parsed again.
  EXPECT_EQ(reg.ReadString("a=b"), QString());
}

TEST_F(RegistryTest, RootKeyChoosesTheSectionPrefix) {
  TRegistry reg(ini);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // If the unknown handle were taken over, the section below would lose its HKEY_LOCAL_MACHINE
  // prefix.
  reg.SetRootKey(HKEY(12345));  // not a predefined key: ignored
  reg.OpenKey(ForvikKey, true);
  reg.WriteInteger("Minus", -1);
  reg.UpdateFile();
  EXPECT_EQ(ReadBytes(ini), Utf16LE("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zendrel\\Forvik]\r\n\"Minus\"=dword:ffffffff\r\n\r\n"));
  EXPECT_EQ(RootKeyName(HKEY_DYN_DATA), "HKEY_DYN_DATA");
  EXPECT_EQ(RootKeyName(HKEY_CLASSES_ROOT), "HKEY_CLASSES_ROOT");
  EXPECT_EQ(RootKeyName(0), QString());
}

TEST_F(RegistryTest, MoveKeyCopiesOneSection) {
  // "b" exists in both keys with different contents, and "bin" runs over two lines, so the move
  // has to settle a clash and carry a continuation line along.
  WriteIni({"[HKEY_CURRENT_USER\\P\\Old]", "\"a\"=\"1\"", "\"bin\"=hex:01,02,\\", "  03,04", "\"b\"=dword:00000002",
            "[HKEY_CURRENT_USER\\P\\Old\\Sub]", "\"s\"=\"x\"", "[HKEY_CURRENT_USER\\P\\New]", "\"b\"=\"old\"",
            "\"keep\"=\"k\""});
  {
    TRegistry reg(ini);
    reg.MoveKey("\\P\\Old", "\\P\\New", false);
    reg.OpenKey("\\P\\Old", false);
    EXPECT_EQ(reg.ReadString("a"), "1");  // without Delete the old values stay
  }
  // The first object never called UpdateFile, so this one starts from the seeded file again.
  TRegistry reg(ini);
  reg.MoveKey("\\P\\Old", "\\P\\New", true);
  reg.MoveKey("\\P\\New", "\\p\\new\\", true);  // onto itself: nothing is lost
  reg.UpdateFile();
  // The target is merged, not replaced: "b" takes the moved value but keeps its place, "keep"
  // stays, and "a" and "bin" follow in their old order. The sub-key does not move. The
  // continuation line loses its leading blanks.
  const QString expected = QStringLiteral(
      "[HKEY_CURRENT_USER\\P\\Old\\Sub]\r\n\"s\"=\"x\"\r\n\r\n"
      "[HKEY_CURRENT_USER\\P\\New]\r\n\"b\"=dword:00000002\r\n\"keep\"=\"k\"\r\n\"a\"=\"1\"\r\n"
      "\"bin\"=hex:01,02,\\\r\n03,04\r\n\r\n");
  EXPECT_EQ(ReadBytes(ini), Utf16LE(expected));
}

TEST_F(RegistryTest, LoadingSkipsWhatItShouldAndKeepsSeededForms) {
  // A seeded file: header, LF line ends, blank and comment lines, a repeated section, a hex list
  // with continuation lines, the default value "@".
  const QString text = QStringLiteral(
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik]\n"
      "@=\"default\"\n"
      "; a comment\n"
      "  \"Age\"  =  dword:0000001E  \n"
      "\"Bin\"=hex:00,11,\\\n"
      "  22,33\n"
      "\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik]\n"
      "\"Age\"=dword:00000063\n"
      "[ HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\Work ]\r"
      "\"x\"=\"1\"");
  WriteBytes(ini, Utf16LE(text));
  TRegistry reg(ini);
  reg.OpenKey(ForvikKey, false);
  // The first section of a name wins: the repeated one holds 63 hex, which is 99, and is ignored.
  EXPECT_EQ(reg.ReadInteger("Age"), 30);
  EXPECT_EQ(reg.ReadString(QString()), QString());  // "@" is not the empty name
  // Only the first line of the list is returned, without the backslash that marks the
  // continuation.
  EXPECT_EQ(reg.ReadString("Bin"), "hex:00,11,");
  reg.OpenKey(WorkKey, false);
  EXPECT_EQ(reg.ReadString("x"), "1");
  reg.UpdateFile();
  // Saving writes CR LF throughout and drops the header, the comment, the repeated section and the
  // blanks around names and values. The value text itself stays as it was, so the E in 0000001E is
  // still upper case.
  const QString expected = QStringLiteral(
      "[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik]\r\n@=\"default\"\r\n\"Age\"=dword:0000001E\r\n"
      "\"Bin\"=hex:00,11,\\\r\n22,33\r\n\r\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\Work]\r\n\"x\"=\"1\"\r\n\r\n");
  EXPECT_EQ(ReadBytes(ini), Utf16LE(expected));
}

TEST_F(RegistryTest, TheEncodingFoundIsKept) {
  // The text already has the layout UpdateFile produces, down to the final blank line, so an
  // unchanged encoding means identical bytes.
  const QString body = QString::fromUtf8("[HKEY_CURRENT_USER\\K]\r\n\"n\"=\"\xc3\xa9\"\r\n\r\n");
  QByteArray utf16be("\xFE\xFF", 2);
  for (QChar c : body) utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  const struct {
    const char* what;
    QByteArray bytes;
    QByteArray written;  // empty: written back unchanged
  } cases[] = {
      {"UTF-16LE", Utf16LE(body), {}},
      {"UTF-16BE", utf16be, {}},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + body.toUtf8(), {}},
      {"UTF-8 without mark", body.toUtf8(), {}},
      {"UTF-16LE without mark", Utf16LE(body, false), Utf16LE(body)},
      {"UTF-16LE with an odd last byte", Utf16LE(body) + "\x41", Utf16LE(body)},
  };
  // Two rows come back changed: UTF-16LE without a mark gains one, and an odd last byte, being
  // half a unit, is dropped.
  for (const auto& c : cases) {
    WriteBytes(ini, c.bytes);
    TRegistry reg(ini);
    reg.OpenKey("\\K", false);
    EXPECT_EQ(reg.ReadString("n"), QString::fromUtf8("\xc3\xa9")) << c.what;
    reg.UpdateFile();
    EXPECT_EQ(ReadBytes(ini), c.written.isEmpty() ? c.bytes : c.written) << c.what;
  }
}

TEST_F(RegistryTest, BytesThatAreNotUtf8SurviveARoundTrip) {
  const QByteArray bytes("[HKEY_CURRENT_USER\\K]\r\n\"n\"=\"\xff\xfe\x80 latin \xe9\"\r\n\r\n");
  WriteBytes(ini, bytes);
  TRegistry reg(ini);
  reg.OpenKey("\\K", false);
  // Each byte that is not UTF-8 reads as one character: three, then seven for " latin " with its
  // blanks, then one more make 11.
  EXPECT_EQ(reg.ReadString("n").size(), 11);
  reg.UpdateFile();
  EXPECT_EQ(ReadBytes(ini), bytes);
}

TEST_F(RegistryTest, MalformedFilesLoadWithoutHarm) {
  QByteArray noise;
  // The noise is computed, so a failure repeats. As 7919 is odd, each run of 256 steps yields
  // every byte value once; the first two are 13 and 252.
  for (int i = 0; i < 4096; ++i) noise.append(char((i * 7919 + 13) % 256));
  const QByteArray cases[] = {
      noise,
      "\xFF\xFE" + noise,
      Utf16LE("[HKEY_CURRENT_USER\\K]\r\n\"n\"=\"cut off"),
      Utf16LE("[\r\n]\r\n[]\r\n=\r\n\"\"=\r\n[HKEY_CURRENT_USER\\K]\r\n\"n\"=\"\\\r\n\"m\"=\\\\\\\r\n"),
      QByteArray("\xFF"),
      QByteArray("\xFE\xFF\x00", 3),
  };
  for (const QByteArray& bytes : cases) {
    WriteBytes(ini, bytes);
    TRegistry reg(ini);
    reg.OpenKey("\\K", false);
    reg.ReadString("n");
    // In each case "n" is either missing or no number, so the conversion has to raise rather than
    // return 0.
    EXPECT_THROW(reg.ReadInteger("n"), ERegistryException);
    // OpenKey was told not to create the key, yet the write must work even where the broken file
    // gave no such section.
    reg.WriteString("n", "fixed");
    reg.UpdateFile();
    TRegistry again(ini);
    again.OpenKey("\\K", false);
    EXPECT_EQ(again.ReadString("n"), "fixed");
  }
}

TEST_F(RegistryTest, HugeValueRoundTrips) {
  // Each backslash is doubled in the file, so the value takes 6,000,000 characters or 12 MB in
  // UTF-16. TMemIniFile::MaxFileSize has to stay above that.
  const QString huge(3'000'000, u'\\');
  {
    TRegistry reg(ini);
    reg.OpenKey("\\K", true);
    reg.WriteString("big", huge);
    reg.UpdateFile();
  }
  TRegistry reg(ini);
  reg.OpenKey("\\K", false);
  EXPECT_EQ(reg.ReadString("big"), huge);
}

TEST_F(RegistryTest, NothingReachesTheDiskWithoutUpdateFile) {
  WriteIni({"[HKEY_CURRENT_USER\\K]", "\"n\"=\"1\""});
  const QByteArray before = ReadBytes(ini);
  {
    TRegistry reg(ini);
    reg.OpenKey("\\K", false);
    reg.WriteString("n", "2");
    // The destructor must not save, neither the changed value nor the deleted key.
    reg.DeleteKey("\\K");
  }
  EXPECT_EQ(ReadBytes(ini), before);

  // The folder "new" does not exist either, and loading from there must neither raise nor create
  // anything.
  const QString missing = dir.filePath("new/Forvik.ini");
  { TRegistry reg(missing); }
  EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(RegistryTest, NewFileIsUtf16WithMarkAndPrivate) {
  TRegistry reg(ini);
  reg.OpenKey("\\K", true);
  reg.WriteString("n", "v");
  reg.UpdateFile();
  // The bracket directly after the mark shows the byte order, since its low byte comes first.
  EXPECT_TRUE(ReadBytes(ini).startsWith("\xFF\xFE["));
  struct stat st{};
  ASSERT_EQ(stat(EncodeFileName(ini).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, SaveKeepsPermissionsAndFollowsALink) {
  const QString target = dir.filePath("real.ini");
  WriteBytes(target, Utf16LE("[HKEY_CURRENT_USER\\K]\r\n"));
  // Set explicitly, because the mode of a newly written file depends on the umask.
  ASSERT_EQ(chmod(EncodeFileName(target).constData(), 0640), 0);
  ASSERT_TRUE(QFile::link(target, ini));
  TRegistry reg(ini);
  reg.OpenKey("\\K", false);
  reg.WriteString("n", "v");
  reg.UpdateFile();
  // A save that replaced the name itself would leave a regular file here and the target untouched.
  EXPECT_TRUE(QFileInfo(ini).isSymLink());
  EXPECT_EQ(ReadBytes(target), Utf16LE("[HKEY_CURRENT_USER\\K]\r\n\"n\"=\"v\"\r\n\r\n"));
  struct stat st{};
  ASSERT_EQ(stat(EncodeFileName(target).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(RegistryTest, FailedSaveRaisesAndLeavesTheOldFile) {
  WriteIni({"[HKEY_CURRENT_USER\\K]", "\"n\"=\"old\""});
  const QByteArray before = ReadBytes(ini);
  TRegistry reg(ini);
  reg.OpenKey("\\K", false);
  // In UTF-16 this takes 400,000 bytes, well past the limit of 65,536 set below.
  reg.WriteString("n", QString(200'000, u'x'));

  // A file-size limit makes the write fail part-way, as a full disk would, even for root.
  {
    const TFileSizeLimit limit(64 * 1024);
    EXPECT_THROW(reg.UpdateFile(), EInOutError);
  }

  EXPECT_EQ(ReadBytes(ini), before);
  // Temporary names begin with a dot, so without QDir::Hidden a leftover would not show up.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Forvik.ini"});  // no temporary left
}

TEST_F(RegistryTest, SaveIntoAFolderThatIsAFileRaises) {
  WriteBytes(dir.filePath("plain"), "x");
  const QString inside = dir.filePath("plain/Forvik.ini");
  // The constructor does not report the impossible path; the error first appears when UpdateFile
  // tries to write.
  TRegistry reg(inside);  // loads as an empty store
  reg.OpenKey("\\K", true);
  reg.WriteString("n", "v");
  EXPECT_THROW(reg.UpdateFile(), EInOutError);
  EXPECT_EQ(ReadBytes(dir.filePath("plain")), "x");
}

TEST_F(RegistryTest, UnreadableFileRaisesOnLoad) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("Forvik.ini"));  // a folder under the file's name
  EXPECT_THROW(TRegistry reg(ini), EInOutError);
  const QString fifo = dir.filePath("fifo.ini");
  ASSERT_EQ(mkfifo(EncodeFileName(fifo).constData(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, so a load that did not refuse
  // it would hang the test.
  EXPECT_THROW(TRegistry reg(fifo), EInOutError);  // refused, not waited on
  const QString huge = dir.filePath("huge.ini");
  ASSERT_EQ(truncate(EncodeFileName(huge).constData(), 0), -1);  // does not exist yet
  // truncate does not create files, so this write has to come before the size can be raised past
  // the limit.
  WriteBytes(huge, "\xFF\xFE");
  ASSERT_EQ(truncate(EncodeFileName(huge).constData(), TMemIniFile::MaxFileSize + 2), 0);  // sparse
  EXPECT_THROW(TRegistry reg(huge), EInOutError);
}

}  // namespace
