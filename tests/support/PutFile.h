#pragma once
// Test helper: writes Data to Path (making its folders) with the last-write time
// 2020-06-15 12:00:00 UTC plus Seconds.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

inline void PutFile(const QString& Path, const QByteArray& Data, int Seconds = 0) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(Path).path()));
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Data);
  ASSERT_TRUE(file.flush());
  const QDateTime time = QDateTime(QDate(2020, 6, 15), QTime(12, 0), QTimeZone::utc()).addSecs(Seconds);
  ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}
