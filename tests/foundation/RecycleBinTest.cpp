#include "foundation/RecycleBin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Failed checks of a body run in a fresh process; they reach the test's output through stderr.
struct Checks {
  bool ok = true;
  void operator()(bool condition, const char* what) {
    if (condition) return;
    ok = false;
    std::fprintf(stderr, "check failed: %s\n", what);
  }
};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString MakeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(data);
  return path;
}

// GLib reads $HOME and $XDG_DATA_HOME once per process and keeps them, so a trash test runs its
// body in a fresh copy of this program (the "threadsafe" death-test style re-executes it), with a
// throw-away home that holds both the trash and the files to delete (one file system, so the home
// trash takes them). Exits 0 when every check passed.
template <class Body>
[[noreturn]] void InFreshHome(Body body) {
  QTemporaryDir home;
  setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
  setenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data").constData(), 1);
  Checks check;
  body(home.path(), check);
  home.remove();
  std::fflush(stderr);
  std::_Exit(check.ok ? 0 : 1);
}

}  // namespace

TEST(RecycleBin, MovesTheFileIntoTheTrashWithItsInfo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(InFreshHome([](const QString& home, Checks& check) {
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
  EXPECT_EXIT(InFreshHome([](const QString& home, Checks& check) {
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
