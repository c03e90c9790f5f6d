// "forvik -SNAPSHOT [-MD5] folder root file -NOGUI" run as a user runs it, without a display: a
// copy of the built program in a folder of its own (its settings folder), HOME, TMPDIR and
// XDG_DATA_HOME in the test's folder. The snapshot writes both files and the program ends by
// itself with status 0; a folder that cannot be listed writes nothing and ends non-zero.

#include "support/WaitUntil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

class SnapshotCommandLine : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    for (const char* folder : {"bin", "home", "tmp", "xdg", "tree/e"})
      ASSERT_TRUE(QDir().mkpath(Dir.filePath(QLatin1String(folder))));
    Program = Dir.filePath(QStringLiteral("bin/forvik"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FORVIK_BINARY), Program)) << FORVIK_BINARY;
    QFile file(Dir.filePath(QStringLiteral("tree/a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2020, 6, 15), QTime(12, 0, 1), QTimeZone::utc()),
                                 QFileDevice::FileModificationTime));
  }

  // The program's exit status; -1 when it crashed or did not end within a minute.
  int RunForvik(const QStringList& Args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), Dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("TMPDIR"), Dir.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Dir.filePath(QStringLiteral("xdg")));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Dir.path());
    process.start(Program, Args);
    if (!process.waitForFinished(int(GenerousWait.count()))) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "forvik did not end";
      return -1;
    }
    Err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  QByteArray Read(const QString& Relative) const {
    QFile file(Dir.filePath(Relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir Dir;
  QString Program;
  QString Err;
};

TEST_F(SnapshotCommandLine, WritesCatalogueAndSqlScriptAndEnds) {
  ASSERT_EQ(RunForvik({QStringLiteral("-SNAPSHOT"), QStringLiteral("-MD5"), Dir.filePath(QStringLiteral("tree")),
                       QStringLiteral("root"), Dir.filePath(QStringLiteral("out/snap.kvb")), QStringLiteral("-NOGUI")}),
            0)
      << Err.toStdString();
  // e/ and a.txt (3 bytes, 12:00:01 UTC as an MS-DOS time, "FK" digest of "abc").
  EXPECT_EQ(Read(QStringLiteral("out/snap.kvb")).toHex(),
            "504b03040a00000000000000000000000000000000000000000002000000652f504b03040a00000000000060cf5000000000000000"
            "000300000005000000612e747874504b0102160b0a00000000000000000000000000000000000000000002000000000000000100"
            "1000000000000000652f504b0102160b0a00000000000060cf50000000000000000003000000050017000000000001002000000000"
            "000000612e747874464b13004d4435900150983cd24fb0d6963f7d28e17f72504b050600000000020002007a0000004300000000"
            "00");
  const QByteArray sql = Read(QStringLiteral("out/snap.sql"));
  EXPECT_TRUE(sql.startsWith("create table test (")) << sql.toStdString();
  EXPECT_TRUE(sql.contains("values ('root','','a.txt','txt',")) << sql.toStdString();
  EXPECT_TRUE(sql.endsWith("','3','32','900150983cd24fb0d6963f7d28e17f72');\r\n")) << sql.toStdString();
}

TEST_F(SnapshotCommandLine, FolderThatCannotBeListedWritesNothing) {
  EXPECT_NE(RunForvik({QStringLiteral("-SNAPSHOT"), Dir.filePath(QStringLiteral("missing")), QStringLiteral("root"),
                       Dir.filePath(QStringLiteral("out/snap.kvb")), QStringLiteral("-NOGUI")}),
            0);
  EXPECT_TRUE(Err.contains(QStringLiteral("No snapshot written"))) << Err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("out"))));
}

}  // namespace
