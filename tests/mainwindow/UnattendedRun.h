#pragma once
// Test fixture: the built program run as a user runs it, without a display, in a fresh settings
// folder, HOME and TMPDIR, under TZ=Europe/Berlin so that a time read in the wrong zone shows.
// Each test starts with a folder L of three files dated in January, July and March.

#include "support/WaitUntil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

class TUnattendedRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    for (const char* folder : {"bin", "home", "tmp", "xdg"}) ASSERT_TRUE(QDir().mkpath(Path(folder)));
    Program = Path("bin/forvik");
    ASSERT_TRUE(QFile::copy(QStringLiteral(FORVIK_BINARY), Program)) << FORVIK_BINARY;
    // January and July: each side of a daylight-saving change.
    Put("L/a.txt", "alpha", QDateTime(QDate(2021, 1, 10), QTime(11, 0, 4), QTimeZone::utc()));
    Put("L/sub/b.txt", "bravo!", QDateTime(QDate(2021, 7, 10), QTime(10, 30, 8), QTimeZone::utc()));
    Put("L/sub/deeper/c.txt", "", QDateTime(QDate(2019, 3, 31), QTime(0, 30), QTimeZone::utc()));
  }

  QString Path(const char* Relative) const { return Dir.filePath(QLatin1String(Relative)); }

  void Put(const char* Relative, const QByteArray& Data, const QDateTime& Time) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Path(Relative)).path()));
    QFile file(Path(Relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Data);
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(Time, QFileDevice::FileModificationTime));
  }

  // The program's exit status; -1 when it crashed or did not end within a minute. Prefix, when
  // given, is a command line the program is run by (such as a shell that sets the umask).
  int RunForvik(const QStringList& Args, const QStringList& Prefix = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), Path("home"));
    env.insert(QStringLiteral("TMPDIR"), Path("tmp"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path("xdg"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Dir.path());
    if (Prefix.isEmpty()) process.start(Program, Args);
    else process.start(Prefix.first(), Prefix.mid(1) + QStringList{Program} + Args);
    if (!process.waitForFinished(int(GenerousWait.count()))) {
      process.kill();
      process.waitForFinished();
      ADD_FAILURE() << "forvik did not end";
      return -1;
    }
    Err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  // The summary's lines for files, without its header (which names the locations).
  QStringList SummaryLines(const char* Relative) const {
    QFile file(Path(Relative));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\n"));
    lines.removeFirst();
    for (QString& line : lines) line = line.trimmed();
    return lines;
  }

  static QString StatusOf(const QStringList& Lines, const char* Name) {
    const QString prefix = QStringLiteral("\"/") + QLatin1String(Name) + QStringLiteral("\",");
    for (const QString& line : Lines)
      if (line.startsWith(prefix)) return line.mid(prefix.size());
    return QStringLiteral("(missing)");
  }

  QTemporaryDir Dir;
  QString Program;
  QString Err;
};
