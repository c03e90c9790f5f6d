/*
 * Checks that FTP settings kept per host are read back from the ini file in the settings folder.
 * The fixture gives each test a temporary folder of its own, the test writes values through
 * TRegistry with the setting as key and the host as value name, and the FTP readers then look them
 * up. Writing ends with UpdateFile and the end of the inner block, before anything is read.
 */
#include "foundation/Registry.h"
#include "foundation/SettingsFolder.h"
#include "filespaces/FtpServerSettings.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tuple>

namespace {

class FtpServerSettingsTest : public ::testing::Test {
 protected:
  // Must stay above ini, whose initialiser calls dir.filePath: members are initialised in the
  // order they are declared.
  QTemporaryDir dir;
  QString ini = dir.filePath(QStringLiteral("Forvik.ini"));
  // The redirection is set before each test body and replaced in TearDown, while the temporary
  // folder still exists.
  void SetUp() override { SetSettingsDirForTests(dir.path()); }
  void TearDown() override { SetSettingsDirForTests(QString()); }
};

TEST_F(FtpServerSettingsTest, ReadsTheHostsTextAndEmptyWhenThereIsNone) {
  EXPECT_EQ(ReadFtpServerTimeZone(QStringLiteral("ftp.example.com")), "");
  EXPECT_FALSE(QFileInfo::exists(ini));  // reading never creates the file

  {
    TRegistry reg(ini);
    reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\TimeZoneInfo"), true);
    reg.WriteString(QStringLiteral("ftp.example.com"), QStringLiteral("-2"));
    reg.WriteString(QStringLiteral("blank.example.com"), QString());
    // Opening another key moves the writes that follow to it, so this host has a Passive value but
    // no time zone.
    reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\Passive"), true);
    reg.WriteBool(QStringLiteral("other.example.com"), true);
    reg.UpdateFile();
  }
  EXPECT_EQ(ReadFtpServerTimeZone(QStringLiteral("ftp.example.com")), "-2");
  EXPECT_EQ(ReadFtpServerTimeZone(QStringLiteral("blank.example.com")), "");
  EXPECT_EQ(ReadFtpServerTimeZone(QStringLiteral("other.example.com")), "");  // a value of another key
}

// What a space of the host is made with: a time-zone text that is no integer is no offset, and
// each flag is read under its own key.
TEST_F(FtpServerSettingsTest, ASpacesSettingsComeFromTheHostsValues) {
  {
    TRegistry reg(ini);
    reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\TimeZoneInfo"), true);
    reg.WriteString(QStringLiteral("east.example.com"), QStringLiteral("-3"));
    reg.WriteString(QStringLiteral("odd.example.com"), QStringLiteral("two"));
    reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\Passive"), true);
    reg.WriteBool(QStringLiteral("east.example.com"), true);
    reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\ForceUTF8"), true);
    reg.WriteBool(QStringLiteral("odd.example.com"), true);
    reg.UpdateFile();
  }
  // Packs the three settings into a tuple, so one comparison covers them in the order offset,
  // passive, UTF-8.
  const auto read = [](const char* Host) {
    const TFtpSpaceSettings s = ReadFtpServerSettings(QString::fromLatin1(Host));
    return std::tuple(s.TimeZoneOffset, s.PassiveMode, s.ForceUTF8);
  };
  EXPECT_EQ(read("east.example.com"), std::tuple(-3, true, false));
  // The text "two" gives offset 0 without disturbing the flag stored for the same host.
  EXPECT_EQ(read("odd.example.com"), std::tuple(0, false, true));
  EXPECT_EQ(read("none.example.com"), std::tuple(0, false, false));
}

}  // namespace
