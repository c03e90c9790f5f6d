// A settings file the store cannot read is kept aside under a name of its own instead of being
// written over with defaults; a readable one, a missing one and things that are no file stay.

#include "foundation/Registry.h"
#include "foundation/SettingsFileCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray Utf16(const QString& Text) {
  return QByteArray("\xFF\xFE") +
         QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * qsizetype(sizeof(char16_t)));
}

QByteArray RandomBytes(int Size) {
  QByteArray bytes(Size, '\0');
  QRandomGenerator generator(11);
  for (char& c : bytes) c = char(generator.bounded(256));
  return bytes;
}

class SettingsFileCheck : public testing::Test {
 protected:
  void Put(const QByteArray& Data) {
    QFile file(Ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Data);
  }
  QStringList Names() const { return QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

  QTemporaryDir Dir;
  const QString Ini = Dir.filePath(QStringLiteral("Forvik.ini"));
};

TEST_F(SettingsFileCheck, ReadableFilesStay) {
  QString problem;
  EXPECT_EQ(KeepUnreadableSettingsFileAside(Ini, problem), QString()) << "missing";
  EXPECT_TRUE(problem.isEmpty());
  const QByteArray readable[] = {
      QByteArray(),
      Utf16(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n")),
      Utf16(QStringLiteral("[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik]\r\n\"Editor\"=\"vi\"\r\n\r\n")),
      QByteArray("REGEDIT4\n; a comment\n[HKEY_CURRENT_USER\\K]\n\"n\"=hex:01,02,\\\n  03\n"),
      // Stray lines above the first section are skipped; the sections are read.
      Utf16(QStringLiteral("junk=before\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Zendrel\\Forvik\\Profiles\\Work]\r\n"
                           "\"NameLeft\"=\"/l\"\r\n")),
      QByteArray("hello\r\nREGEDIT4\r\n[HKEY_CURRENT_USER\\K]\r\n"),
  };
  for (const QByteArray& bytes : readable) {
    SCOPED_TRACE(bytes.toStdString());
    Put(bytes);
    EXPECT_EQ(KeepUnreadableSettingsFileAside(Ini, problem), QString());
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
  }
  EXPECT_EQ(Names(), QStringList{"Forvik.ini"});
  QFile::remove(Ini);
  ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("Forvik.ini")));  // a folder is not moved
  EXPECT_EQ(KeepUnreadableSettingsFileAside(Ini, problem), QString());
}

TEST_F(SettingsFileCheck, UnreadableFilesAreKeptAsideWithTheTimeInTheirName) {
  const struct {
    const char* What;
    QByteArray Bytes;
  } cases[] = {
      {"4 KB of random bytes", RandomBytes(4096)},
      {"text without any section", "hello\r\nname=value\r\n"},
      {"a settings file with a NUL inside", Utf16(QStringLiteral("[HKEY_CURRENT_USER\\K]\r\n\"n\"=\"a")) +
                                                QByteArray("\0\0", 2)},
  };
  const QRegularExpression asideName(QStringLiteral("^Forvik\\.ini\\.unreadable-\\d{8}-\\d{6}(-\\d+)?$"));
  QStringList kept;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Put(c.Bytes);
    QString problem;
    const QString aside = KeepUnreadableSettingsFileAside(Ini, problem);
    ASSERT_FALSE(aside.isEmpty()) << problem.toStdString();
    EXPECT_FALSE(problem.isEmpty());
    const QString name = aside.mid(aside.lastIndexOf(u'/') + 1);
    EXPECT_TRUE(asideName.match(name).hasMatch()) << name.toStdString();
    EXPECT_FALSE(QFile::exists(Ini));
    QFile file(aside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.Bytes) << "kept as it was";
    kept.append(name);
  }
  EXPECT_EQ(kept.size(), 3);
  EXPECT_EQ(Names().size(), 3) << "none replaced another, also within one second";
}

TEST_F(SettingsFileCheck, AFileOf50MegabytesIsReadOrKeptAsideButNeverLost) {
  Put(QByteArray());
  ASSERT_EQ(truncate(QFile::encodeName(Ini).constData(), 50 << 20), 0);  // 50 MB of NULs, sparse
  QString problem;
  const QString aside = KeepUnreadableSettingsFileAside(Ini, problem);
  ASSERT_FALSE(aside.isEmpty());
  EXPECT_EQ(QFileInfo(aside).size(), 50 << 20);

  // 50 MB of real settings are read as they are.
  QString lines = QStringLiteral("[HKEY_CURRENT_USER\\K]\r\n");
  const QString line = QStringLiteral("\"name%1\"=\"") + QString(80, u'v') + QStringLiteral("\"\r\n");
  for (int i = 0; lines.size() < (25 << 20); ++i) lines += line.arg(i);
  Put(Utf16(lines));
  EXPECT_EQ(KeepUnreadableSettingsFileAside(Ini, problem), QString());
  EXPECT_TRUE(problem.isEmpty());
  TRegistry registry(Ini);
  registry.OpenKey(QStringLiteral("\\K"), false);
  EXPECT_EQ(registry.ReadString(QStringLiteral("name7")), QString(80, u'v'));
}

}  // namespace
