#include "foundation/FileNameCodec.h"
#include "foundation/FtpServerFlags.h"
#include "foundation/Registry.h"
#include "foundation/SettingsFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// Sets an environment variable for the scope of a test and restores it afterwards.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~EnvGuard() { FOld ? setenv(FName, FOld->c_str(), 1) : unsetenv(FName); }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

void WriteIniLocation(const QString& folder, const QString& location) {
  TRegistry reg(folder + "/Forvik.ini");
  reg.OpenKey("\\SOFTWARE\\Zendrel\\Forvik\\", true);
  reg.WriteString("IniLocation", location);
  reg.UpdateFile();
}

class SettingsFolderTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  QString program = root.filePath("program");
  QString appData = root.filePath("data");
  QString other = root.filePath("other");

  void SetUp() override {
    for (const QString& d : {program, appData, other}) ASSERT_TRUE(QDir().mkpath(d));
  }
};

TEST_F(SettingsFolderTest, TheWritableProbeCannotBeFooledByOtherFilesOrProbes) {
  EXPECT_TRUE(IsDirectoryWritable(program));
  EXPECT_TRUE(IsDirectoryWritable(program + "/"));
  EXPECT_TRUE(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      << "the probe is removed again";
  EXPECT_FALSE(IsDirectoryWritable(root.filePath("missing")));
  QFile(program + "/chk.tmp").open(QIODevice::WriteOnly);  // left by a killed run of an older kind
  QFile(program + "/.~forvik-probe.tmp").open(QIODevice::WriteOnly);
  EXPECT_TRUE(IsDirectoryWritable(program));
  EXPECT_TRUE(QFile::exists(program + "/chk.tmp"));  // not ours to delete
  EXPECT_FALSE(IsDirectoryWritable(program + "/chk.tmp"));  // a file is no folder
  EXPECT_EQ(ComputeSettingsDir(program, appData), program + "/");

  // Instances starting together each find the folder writable.
  std::atomic<int> refused{0};
  std::vector<std::thread> instances;
  for (int i = 0; i < 3; ++i)
    instances.emplace_back([&] {
      for (int round = 0; round < 100; ++round)
        if (!IsDirectoryWritable(program)) ++refused;
    });
  for (std::thread& t : instances) t.join();
  EXPECT_EQ(refused, 0);
}

TEST_F(SettingsFolderTest, ProgramFolderFirstThenApplicationData) {
  const QString fallback = appData + "/Zendrel/Forvik/";
  EXPECT_EQ(ComputeSettingsDir(program, appData), program + "/");
  EXPECT_EQ(ComputeSettingsDir(program + "/", appData), program + "/");
  EXPECT_FALSE(QDir(fallback).exists());

  EXPECT_EQ(ComputeSettingsDir(root.filePath("missing"), appData), fallback);
  EXPECT_TRUE(QDir(fallback).exists());  // made so that settings can be saved
  EXPECT_EQ(ComputeSettingsDir(QString(), appData + "/"), fallback);
  EXPECT_EQ(ComputeSettingsDir(QStringLiteral("/proc"), appData), fallback);  // not writable, even for root
}

TEST_F(SettingsFolderTest, IniLocationMovesTheSettingsToAWritableFolder) {
  const struct {
    QString location;
    QString expected;
  } cases[] = {
      {other, other + "/"},
      {other + "/", other + "/"},
      {root.filePath("missing"), program + "/"},
      {program + "/Forvik.ini", program + "/"},  // a file, not a folder
      {QString(), program + "/"},
  };
  for (const auto& c : cases) {
    WriteIniLocation(program, c.location);
    EXPECT_EQ(ReadIniLocation(program), c.location);
    EXPECT_EQ(ComputeSettingsDir(program, appData), c.expected) << c.location.toStdString();
  }
  // The redirection of the application-data candidate counts too.
  QDir().mkpath(appData + "/Zendrel/Forvik");
  WriteIniLocation(appData + "/Zendrel/Forvik", other);
  EXPECT_EQ(ComputeSettingsDir(QStringLiteral("/proc"), appData), other + "/");
}

TEST_F(SettingsFolderTest, UnreadableSettingsGiveNoIniLocation) {
  EXPECT_EQ(ReadIniLocation(program), QString());  // no file
  ASSERT_TRUE(QDir(other).mkdir("Forvik.ini"));
  EXPECT_EQ(ReadIniLocation(other), QString());
  EXPECT_EQ(ComputeSettingsDir(other, appData), other + "/");
}

TEST(SettingsFolder, ApplicationDataFolderFollowsXdg) {
  {
    EnvGuard xdg("XDG_DATA_HOME", "/xdg/data");
    EXPECT_EQ(ApplicationDataFolder(), "/xdg/data/");
  }
  EnvGuard home("HOME", "/home/someone");
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    EnvGuard xdg("XDG_DATA_HOME", value);
    EXPECT_EQ(ApplicationDataFolder(), "/home/someone/.local/share/") << (value ? value : "unset");
  }
}

TEST(SettingsFolder, ProgramFolderIsTheExecutablesFolder) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
  ASSERT_GT(n, 0);
  const QString path = DecodeFileName(exe, n);
  EXPECT_EQ(ProgramFolder(), path.left(path.lastIndexOf('/') + 1));
}

class FtpServerFlagsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  void SetUp() override { SetSettingsDirForTests(dir.path()); }
  void TearDown() override { SetSettingsDirForTests(QString()); }
};

TEST_F(FtpServerFlagsTest, FlagsReadFromTheSettingsFile) {
  EXPECT_EQ(GetSettingsDir(), dir.path() + "/");
  EXPECT_FALSE(IsFtpServerPassive("ftp.example.com"));  // no settings file yet
  {
    TRegistry reg(dir.filePath("Forvik.ini"));
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\Passive", true);
    reg.WriteBool("ftp.example.com", true);
    reg.WriteBool("off.example.com", false);
    reg.WriteString("text.example.com", "yes");
    reg.WriteString("number.example.com", "2");
    reg.OpenKey("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\ForceUTF8", true);
    reg.WriteBool("utf.example.com", true);
    reg.UpdateFile();
  }
  EXPECT_TRUE(IsFtpServerPassive("ftp.example.com"));
  EXPECT_TRUE(IsFtpServerPassive("FTP.Example.com"));  // value names ignore case
  EXPECT_FALSE(IsFtpServerPassive("off.example.com"));
  EXPECT_FALSE(IsFtpServerPassive("text.example.com"));
  EXPECT_TRUE(IsFtpServerPassive("number.example.com"));
  EXPECT_FALSE(IsFtpServerPassive("unknown.example.com"));
  EXPECT_FALSE(IsFtpServerForceUtf8("ftp.example.com"));
  EXPECT_TRUE(IsFtpServerForceUtf8("utf.example.com"));
  EXPECT_FALSE(IsFtpServerPassive("utf.example.com"));
  EXPECT_TRUE(ReadFtpServerFlag("utf.example.com", "ForceUTF8"));
}

TEST_F(FtpServerFlagsTest, UnreadableSettingsFileRaises) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("Forvik.ini"));
  EXPECT_THROW(IsFtpServerPassive("ftp.example.com"), EInOutError);
}

}  // namespace
