/*
 * Tests moving files to the trash folder below a fresh home directory. Each body runs in a child
 * process that must exit with code 0, so a changed environment does not reach the other tests. The
 * file to trash is given by an open folder handle and a name, and its full path is passed along as
 * well. The tests cover the trash info, equal names, a folder renamed meanwhile, and the cases
 * where nothing may be lost.
 */
#include "foundation/RecycleBin.h"
#include "support/FreshHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // The marker keeps a file that cannot be opened apart from an empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString MakeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  // A failed open is not reported here; the checks that follow would then find the file missing.
  if (f.open(QIODevice::WriteOnly)) f.write(data);
  return path;
}

// An open folder, for TrashAt.
struct TFolder {
  // O_DIRECTORY makes the open fail on anything but a folder, and Fd is then -1, which the
  // destructor leaves alone.
  explicit TFolder(const QString& Path) : Fd(open(QFile::encodeName(Path).constData(), O_RDONLY | O_DIRECTORY)) {}
  ~TFolder() {
    if (Fd >= 0) close(Fd);
  }
  int Fd;
};

// Trashes Path through its folder's handle, as the local space does.
bool Trash(const QString& Path) {
  // Stays open until TrashAt has returned, since the call works through this handle.
  const TFolder folder(QFileInfo(Path).path());
  return TrashAt(folder.Fd, QFile::encodeName(QFileInfo(Path).fileName()).constData(), QFile::encodeName(Path));
}

}  // namespace

TEST(RecycleBin, MovesTheFileIntoTheTrashWithItsInfo) {
  // In this style the child starts the test program anew instead of going on from a bare fork,
  // which matters once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(InFreshHome([](const QString& home, TChecks& check) {
                const QString path = MakeFile(home + "/doomed file.txt", "contents");
                check(Trash(path), "trashed");
                check(!QFile::exists(path), "gone from its folder");
                check(ReadAll(home + "/data/Trash/files/doomed file.txt") == "contents", "contents in the trash");
                const QByteArray info = ReadAll(home + "/data/Trash/info/doomed file.txt.trashinfo");
                // The space of the file name is written as %20 in the info, while the trashed file
                // keeps its plain name.
                check(info.startsWith("[Trash Info]\nPath=") && info.contains("/doomed%20file.txt\n") &&
                          info.contains("\nDeletionDate="),
                      "trash info written");
                // A second file of the same name keeps the first one in the trash.
                MakeFile(path, "second");
                check(Trash(path), "second trashed");
                check(ReadAll(home + "/data/Trash/files/doomed file.txt") == "contents", "first kept");
                // The number goes after the whole name, extension included, and the info file uses
                // the same numbered name, so the two stay a pair.
                check(ReadAll(home + "/data/Trash/files/doomed file.txt.2") == "second", "second beside it");
                check(QFile::exists(home + "/data/Trash/info/doomed file.txt.2.trashinfo"), "second info");
              }),
              testing::ExitedWithCode(0), "");
}

// The file that goes is the one in the folder the handle holds, even when that folder was renamed
// away and another put under its name.
TEST(RecycleBin, TakesTheFileOfTheOpenFolderWhateverItsNameNowNames) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(InFreshHome([](const QString& home, TChecks& check) {
                QDir().mkpath(home + "/a");
                MakeFile(home + "/a/f.txt", "the listed one");
                // Opened before the rename: the handle stays with the folder itself, whatever name
                // it has later.
                const TFolder folder(home + "/a");
                check(QDir().rename(home + "/a", home + "/moved"), "renamed away");
                QDir().mkpath(home + "/a");
                MakeFile(home + "/a/f.txt", "someone else's");
                // The path passed last now names the other file, so handle and name alone may
                // decide which file is moved.
                check(TrashAt(folder.Fd, "f.txt", QFile::encodeName(home + "/a/f.txt")), "trashed");
                check(ReadAll(home + "/a/f.txt") == "someone else's", "the new folder's file untouched");
                check(!QFile::exists(home + "/moved/f.txt"), "the listed file gone");
                check(ReadAll(home + "/data/Trash/files/f.txt") == "the listed one", "the listed file in the trash");
              }),
              testing::ExitedWithCode(0), "");
}

TEST(RecycleBin, FailsWithoutDeletingWhenNoTrashTakesTheFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(InFreshHome([](const QString& home, TChecks& check) {
                // The trash folder is a plain file: the move cannot happen.
                QDir().mkpath(home + "/data");
                // With a plain file of that name, the folders for files and infos cannot be made
                // below it.
                MakeFile(home + "/data/Trash", "in the way");
                const QString path = MakeFile(home + "/precious.txt", "keep me");
                check(!Trash(path), "refused");
                // A refusal must leave the source as it was, with no fallback to deleting it.
                check(ReadAll(path) == "keep me", "file kept");
              }),
              testing::ExitedWithCode(0), "");
}

TEST(RecycleBin, FoldersAreRefusedAndMissingNamesAreGone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(InFreshHome([](const QString& home, TChecks& check) {
                QDir().mkpath(home + "/folder");
                // A folder is told apart from other failures by EISDIR, so a caller can handle it
                // differently.
                check(!Trash(home + "/folder") && errno == EISDIR, "a folder refused");
                check(QDir(home + "/folder").exists(), "the folder kept");
                // The home folder exists and only the name is missing, which counts as success.
                check(Trash(home + "/never-existed.txt"), "gone is what was asked");
              }),
              testing::ExitedWithCode(0), "");
}
