#include "foundation/RecycleBin.h"
#include "support/FreshHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString MakeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(data);
  return path;
}

}  // namespace

TEST(RecycleBin, MovesTheFileIntoTheTrashWithItsInfo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(InFreshHome([](const QString& home, TChecks& check) {
                const QString path = MakeFile(home + "/doomed file.txt", "contents");
                check(DeleteToRecycleBin(path), "trashed");
                check(!QFile::exists(path), "gone from its folder");
                check(ReadAll(home + "/data/Trash/files/doomed file.txt") == "contents", "contents in the trash");
                const QByteArray info = ReadAll(home + "/data/Trash/info/doomed file.txt.trashinfo");
                check(info.startsWith("[Trash Info]") && info.contains("Path="), "trash info written");
              }),
              testing::ExitedWithCode(0), "");
}

TEST(RecycleBin, FailsWithoutDeletingWhenNoTrashTakesTheFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(InFreshHome([](const QString& home, TChecks& check) {
                // The trash folder is a plain file: the move cannot happen.
                QDir().mkpath(home + "/data");
                MakeFile(home + "/data/Trash", "in the way");
                const QString path = MakeFile(home + "/precious.txt", "keep me");
                check(!DeleteToRecycleBin(path), "refused");
                check(ReadAll(path) == "keep me", "file kept");
              }),
              testing::ExitedWithCode(0), "");
}

TEST(RecycleBin, EmptyAndMissingNames) {
  QTemporaryDir dir;
  EXPECT_FALSE(DeleteToRecycleBin(""));
  EXPECT_TRUE(DeleteToRecycleBin(dir.path() + "/never-existed.txt"));  // gone is what was asked
}
