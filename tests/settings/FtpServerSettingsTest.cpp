/*
 * Checks that a server's time zone text is looked up by host name under its own key of the
 * settings file, with a temporary folder set as the settings folder.
 */
#include "foundation/Registry.h"
#include "foundation/SettingsFolder.h"
#include "settings/FtpServerSettings.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FtpServerSettingsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString ini = dir.filePath(QStringLiteral("Forvik.ini"));
  // ReadFtpServerTimeZone takes no path, so the folder must be set before it is called; ini names
  // the file inside it.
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
    // A stored empty text and a missing value read the same.
    reg.WriteString(QStringLiteral("blank.example.com"), QString());
    reg.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\Passive"), true);
    reg.WriteBool(QStringLiteral("other.example.com"), true);
    // Writes the file, which the reader then opens for itself.
    reg.UpdateFile();
  }
  EXPECT_EQ(ReadFtpServerTimeZone(QStringLiteral("ftp.example.com")), "-2");
  EXPECT_EQ(ReadFtpServerTimeZone(QStringLiteral("blank.example.com")), "");
  EXPECT_EQ(ReadFtpServerTimeZone(QStringLiteral("other.example.com")), "");  // a value of another key
}

}  // namespace
