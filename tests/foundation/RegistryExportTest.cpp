/*
 * Tests the export of a registry key and its sub-keys as UTF-16 text in the format of .reg files.
 * A fake registry, a map from full paths to keys, feeds the exporter, and the output lands in a
 * memory buffer that is compared byte by byte or as text. Which streams already have the header is
 * remembered outside the stream object, so repeated exports append below a single header. A
 * failing export must cut the stream back to where that call began. The last test writes a real
 * file and reads it back through the registry store.
 */
#include "foundation/RegistryExport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

// Type numbers as Windows defines them. They show up in the output in hex, so type 11 is written
// as hex(B).
constexpr DWORD REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_QWORD = 11;

struct FakeValue {
  QString Name;
  DWORD Type;
  QByteArray Data;
  int Error = 0;  // returned by EnumValue at this index instead of the value
};

struct FakeKey {
  std::vector<FakeValue> Values;
  QStringList SubKeys;
  int EnumKeyError = 0;  // returned after the listed sub-keys instead of "no more items"
};

// A registry held in a map from full path ("HKEY_CURRENT_USER\A\B") to its key. A handle is
// the index of the open key's path in Opened (+1).
class FakeRegistry : public TRegKeySource {
 public:
  std::map<QString, FakeKey> Keys;
  // Paths that exist in Keys but refuse to open, which gives another error than a missing path.
  QStringList Unopenable;
  std::vector<QString> Opened;
  // Goes up with each open and down with each close, so zero after an export means that no handle
  // was left open, even after a failure.
  int OpenCount = 0;

  int OpenKey(HKEY Parent, const QString& SubKey, HKEY& Key) override {
    QString path;
    // The predefined roots have large values, while handles given out here count up from 1, so the
    // size of the number tells them apart.
    if (Parent >= HKEY_CLASSES_ROOT) path = RootKeyName(Parent);
    else if (Parent != 0 && Parent <= Opened.size()) path = Opened[Parent - 1];
    else return 6;
    if (!SubKey.isEmpty()) path += u'\\' + SubKey;
    if (!Keys.count(path)) return 2;
    if (Unopenable.contains(path)) return 5;
    // Reached only when the open succeeds. The handle is the size after the push, so the first one
    // is 1 and 0 stays invalid. Closing removes nothing, so handles are not used twice.
    Opened.push_back(path);
    ++OpenCount;
    Key = Opened.size();
    return 0;
  }
  void CloseKey(HKEY) override { --OpenCount; }
  int QueryInfoKey(HKEY) override { return 0; }
  int EnumValue(HKEY Key, DWORD Index, QString& Name, DWORD& Type, QByteArray& Data) override {
    const FakeKey& k = Keys.at(Opened[Key - 1]);
    if (Index >= k.Values.size()) return ErrorNoMoreItems;
    const FakeValue& v = k.Values[Index];
    // On an error the outputs keep whatever the caller had in them.
    if (v.Error) return v.Error;
    Name = v.Name;
    Type = v.Type;
    Data = v.Data;
    return 0;
  }
  int EnumKey(HKEY Key, DWORD Index, QString& Name) override {
    const FakeKey& k = Keys.at(Opened[Key - 1]);
    if (Index < DWORD(k.SubKeys.size())) {
      Name = k.SubKeys[Index];
      return 0;
    }
    return k.EnumKeyError ? k.EnumKeyError : ErrorNoMoreItems;
  }
};

QByteArray Utf16(const QString& text) {
  QByteArray bytes;
  // Low byte first and without a terminating zero; "A" becomes 41 00.
  for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  return bytes;
}

QByteArray Le32(std::uint32_t v) {
  QByteArray b;
  // Lowest byte first: 30 becomes 1E 00 00 00.
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
  return b;
}

const QString Key = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik");
// The byte order mark is added as two raw bytes, since passing it through Utf16 would turn it into
// four.
const QByteArray Header = QByteArray("\xFF\xFE", 2) + Utf16("Windows Registry Editor Version 5.00\r\n");

class RegistryExportTest : public ::testing::Test {
 protected:
  FakeRegistry source;
  // Declared before the stream, which is built on it.
  QBuffer buffer;
  TDeviceByteStream stream{buffer};

  void SetUp() override { ASSERT_TRUE(buffer.open(QIODevice::ReadWrite)); }

  int Export() { return ExportRegKey(&stream, HKEY_CURRENT_USER, "SOFTWARE\\Zendrel\\Forvik", source); }
  // What follows the header, as text.
  QString Body() {
    const QByteArray& all = buffer.data();
    EXPECT_TRUE(all.startsWith(Header));
    const QByteArray body = all.mid(Header.size());
    // Two bytes make one character, hence half the size.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
  }
};

TEST_F(RegistryExportTest, OneStringValue) {
  // The stored value ends with a zero character, which must not appear in the output.
  source.Keys[Key].Values = {{"Editor", REG_SZ, Utf16(QStringLiteral("notepad.exe")) + QByteArray(2, '\0')}};
  EXPECT_EQ(Export(), 0);
  EXPECT_EQ(buffer.data(), Header + Utf16("\r\n[" + Key + "]\r\n\"Editor\"=\"notepad.exe\"\r\n"));
  EXPECT_EQ(source.OpenCount, 0);
}

TEST_F(RegistryExportTest, ValueForms) {
  // Text ends at its first zero character. The odd-length value 61 62 43 is read as U+6261
  // followed by the lone byte 43, a "C". The value whose read fails with 87 becomes an empty
  // default value and the export goes on, whereas other errors end it.
  source.Keys[Key].Values = {
      {"back\\slash \"q\"", REG_SZ, Utf16("C:\\a \"b\"")},
      {"Age", REG_DWORD, Le32(30)},
      {"Minus", REG_DWORD, Le32(0xFFFFFFFE)},
      {"Empty", REG_SZ, {}},
      {"After", REG_SZ, Utf16("x") + QByteArray(2, '\0') + Utf16("ignored")},
      {"Odd", REG_SZ, QByteArray("ab\x43", 3)},
      {"", REG_SZ, Utf16("default")},
      {"Q", REG_QWORD, QByteArray("\x01\x02\x03\x04\x05\x06\x07\xAB", 8)},
      {"Path", REG_EXPAND_SZ, QByteArray("%\0", 2)},
      {"None", REG_BINARY, {}},
      {"Bad", REG_SZ, {}, 87},
      {"Odd type", 0x1F, QByteArray(1, '\xFF')},
  };
  EXPECT_EQ(Export(), 0);
  EXPECT_EQ(Body(), "\r\n[" + Key + "]\r\n" +
                        "\"back\\\\slash \\\"q\\\"\"=\"C:\\\\a \\\"b\\\"\"\r\n"
                        "\"Age\"=dword:0000001E\r\n"
                        "\"Minus\"=dword:FFFFFFFE\r\n"
                        "\"Empty\"=\"\"\r\n"
                        "\"After\"=\"x\"\r\n"
                        "\"Odd\"=\"\u6261C\"\r\n"
                        "@=\"default\"\r\n"
                        "\"Q\"=hex(B):01,02,03,04,05,06,07,AB\r\n"
                        "\"Path\"=hex(2):25,00\r\n"
                        "\"None\"=hex:\r\n"
                        "@=\"\"\r\n"
                        "\"Odd type\"=hex(1F):FF\r\n");
}

TEST_F(RegistryExportTest, LongByteListsWrapAfterColumn76) {
  QByteArray data;
  // The bytes A0 to DB all contain a letter, so the upper-case form is tested too.
  for (int i = 0; i < 60; ++i) data.append(char(i + 0xA0));
  source.Keys[Key].Values = {{"x", REG_BINARY, data}};
  ASSERT_EQ(Export(), 0);
  QStringList lines = Body().split("\r\n");
  ASSERT_EQ(lines.size(), 6);  // "", bracket line, three value lines, "" after the last CR LF
  const auto bytes = [&](int from, int count) {
    QStringList hex;
    for (int i = from; i < from + count; ++i) hex << QStringLiteral("%1").arg(i + 0xA0, 2, 16).toUpper();
    return hex.join(',');
  };
  // The start of the line takes 8 characters and each byte with its comma 3. After 22 bytes the
  // line is at 74 and goes on; after 23 it is at 77, past column 76, and wraps. Following lines
  // start with two spaces: 2 + 25 * 3 is 77 again, and 12 of the 60 bytes remain.
  EXPECT_EQ(lines[2], "\"x\"=hex:" + bytes(0, 23) + ",\\");
  EXPECT_EQ(lines[2].size(), 78);  // 77 characters before the backslash
  EXPECT_EQ(lines[3], "  " + bytes(23, 25) + ",\\");
  EXPECT_EQ(lines[4], "  " + bytes(48, 12));
}

TEST_F(RegistryExportTest, SubKeysFollowDepthFirstWithLiteralPaths) {
  // Names starting with "n" and "t" would show a path whose backslash was taken for an escape.
  // Bracket lines keep single backslashes, unlike value names and texts. "new" stays ahead of "b"
  // because the listed order is kept.
  source.Keys[Key].SubKeys = {"new", "b"};
  source.Keys[Key + "\\new"].SubKeys = {"tab"};
  source.Keys[Key + "\\new\\tab"].Values = {{"v", REG_DWORD, Le32(1)}};
  source.Keys[Key + "\\b"] = {};
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(Body(), "\r\n[" + Key + "]\r\n\r\n[" + Key + "\\new]\r\n\r\n[" + Key + "\\new\\tab]\r\n\"v\"=dword:00000001\r\n" +
                        "\r\n[" + Key + "\\b]\r\n");
  EXPECT_EQ(source.OpenCount, 0);
}

TEST_F(RegistryExportTest, UnopenableSubKeysAreSkippedWhereverTheyStand) {
  source.Keys[Key].SubKeys = {"first", "mid", "last"};
  for (const char* name : {"first", "mid", "last"}) source.Keys[Key + "\\" + name] = {};
  // The first and the last sub-key refuse to open, yet the result is still 0 and the one between
  // them is written.
  source.Unopenable = {Key + "\\first", Key + "\\last"};
  ASSERT_EQ(Export(), 0);
  EXPECT_EQ(Body(), "\r\n[" + Key + "]\r\n\r\n[" + Key + "\\mid]\r\n");
}

TEST_F(RegistryExportTest, AFailureCutsTheStreamBack) {
  source.Keys[Key].Values = {{"a", REG_SZ, Utf16("1")}};
  ASSERT_EQ(Export(), 0);
  const QByteArray first = buffer.data();

  source.Keys[Key].SubKeys = {"sub"};
  // The failure comes after the key, the sub-key and value "b" have been read, so the cut has to
  // undo more than the last piece. The earlier export in the same stream stays.
  source.Keys[Key + "\\sub"].Values = {{"b", REG_SZ, Utf16("2")}, {"c", REG_SZ, {}, 1234}};
  EXPECT_EQ(Export(), 1234);
  EXPECT_EQ(buffer.data(), first);

  // Without the failing value the export gets through "sub" and meets the error at the end of the
  // sub-key list.
  source.Keys[Key + "\\sub"].Values.pop_back();
  source.Keys[Key].EnumKeyError = 999;
  EXPECT_EQ(Export(), 999);
  EXPECT_EQ(buffer.data(), first);

  EXPECT_EQ(ExportRegKey(&stream, HKEY(7), "SOFTWARE", source), 6);  // a root without a name
  EXPECT_EQ(buffer.data(), first);
  EXPECT_EQ(source.OpenCount, 0);
}

TEST_F(RegistryExportTest, MissingKeyLeavesTheHeaderAlone) {
  EXPECT_EQ(ExportRegKey(&stream, HKEY_CURRENT_USER, "SOFTWARE\\Zendrel\\Forvik"), 2);  // the system source
  // The header is written before the key is opened, so it is there even though the export failed.
  EXPECT_EQ(buffer.data(), Header);
  EXPECT_TRUE(StreamHasHeader(&stream));
  EXPECT_EQ(Export(), 2);  // a stream with a header gets no second one
  EXPECT_EQ(buffer.data(), Header);
}

TEST_F(RegistryExportTest, HeaderRecord) {
  EXPECT_EQ(ExportRegKey(nullptr, HKEY_CURRENT_USER, "x", source), 87);
  EXPECT_EQ(WriteRegFileHeader(nullptr), 87);

  buffer.write("old contents");
  // The answer comes from a record of streams and not from their contents, which is also why
  // forgetting the stream makes it false while the header is still in the buffer.
  EXPECT_FALSE(StreamHasHeader(&stream));
  EXPECT_EQ(WriteRegFileHeader(&stream), 0);
  EXPECT_EQ(buffer.data(), Header);  // emptied first
  EXPECT_TRUE(StreamHasHeader(&stream));
  ForgetStream(&stream);
  EXPECT_FALSE(StreamHasHeader(&stream));

  const TByteStream* address;
  {
    QBuffer other;
    other.open(QIODevice::ReadWrite);
    TDeviceByteStream gone(other);
    WriteRegFileHeader(&gone);
    address = &gone;
  }
  // The pointer has outlived its stream and can serve only as a lookup key. A stale record would
  // make a new stream at the same address go without its header.
  EXPECT_FALSE(StreamHasHeader(address));  // a destroyed stream is forgotten
}

TEST(RegistryExportFile, ExportToAFileReadsBackThroughTheStore) {
  FakeRegistry source;
  // Forty bytes need about 120 characters, so this value is spread over several lines in the file.
  QByteArray big(40, '\x11');
  source.Keys[Key].Values = {{"Age", REG_DWORD, Le32(30)}, {"", REG_SZ, Utf16("d")}, {"Big", REG_BINARY, big}};
  source.Keys[Key].SubKeys = {"Profiles"};
  source.Keys[Key + "\\Profiles"].Values = {{"Name", REG_SZ, Utf16("a\\b")}};
  QTemporaryDir dir;
  const QString ini = dir.filePath("Forvik.ini");
  {
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    TDeviceByteStream stream(file);
    // Written by hand first; the exports that follow must not add another.
    ASSERT_EQ(WriteRegFileHeader(&stream), 0);
    ASSERT_EQ(ExportRegKey(&stream, HKEY_CURRENT_USER, "SOFTWARE\\Zendrel\\Forvik", source), 0);
    // Makes the second export fail at its last value, after it has written the others once more.
    // If the cut failed, the file would hold the key twice.
    source.Keys[Key].Values.push_back({"fails", REG_SZ, {}, 5});
    ASSERT_EQ(ExportRegKey(&stream, HKEY_CURRENT_USER, "SOFTWARE\\Zendrel\\Forvik", source), 5);  // cut back
    ForgetStream(&stream);
  }
  // Opened after the block above has closed the file, so that the written data is complete on
  // disk.
  TRegistry reg(ini);
  reg.OpenKey("\\SOFTWARE\\Zendrel\\Forvik", false);
  EXPECT_EQ(reg.ReadInteger("Age"), 30);
  EXPECT_EQ(reg.ReadString(""), QString());  // "@" is not the empty name
  EXPECT_TRUE(reg.ReadString("Big").startsWith("hex:11,11,"));
  reg.OpenKey("\\SOFTWARE\\Zendrel\\Forvik\\Profiles", false);
  // The doubled backslash in the file comes back as a single one.
  EXPECT_EQ(reg.ReadString("Name"), "a\\b");
  QStringList names;
  reg.OpenKey("\\SOFTWARE\\Zendrel\\Forvik", false);
  reg.GetKeyNames(names);
  EXPECT_EQ(names, QStringList{"Profiles"});
}

}  // namespace
