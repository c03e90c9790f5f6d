/*
 * Makes, reads and removes files and folders on the local disk for tests, working on raw byte
 * paths. Most helpers open a path through TPathAt and then act on a name relative to a folder
 * descriptor, so the whole path isn't handed to the system call. TTestDir creates its folder on
 * construction and hands it to RemoveTree on destruction, which recurses through RemoveBelow.
 */
#include "support/LocalTreeFixture.h"

#include "foundation/FileNameCodec.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/LocalPathAt.h"
#include "foundation/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

void RemoveBelow(int Parent, const char* Name) {
  struct stat st{};
  if (fstatat(Parent, Name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A folder without read, write and search permission could not be listed or emptied by an
    // ordinary user, so this must come before openat.
    fchmodat(Parent, Name, 0700, 0);
    const int fd = openat(Parent, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      DIR* dir = fdopendir(fd);
      // Names are gathered before anything is deleted, since removing entries during readdir may
      // disturb the listing. Each level keeps its descriptor open until its children are gone.
      std::vector<QByteArray> names;
      while (const dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
      for (const QByteArray& n : names) RemoveBelow(dirfd(dir), n.constData());
      closedir(dir);
    }
    unlinkat(Parent, Name, AT_REMOVEDIR);
  } else {
    unlinkat(Parent, Name, 0);
  }
}

}  // namespace

TTestDir::TTestDir() {
  QByteArray pattern = EncodeFileName(GetUserTempFolder()) + "fstest-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a test folder";
  FPath = pattern;
}

TTestDir::~TTestDir() { RemoveTree(FPath); }

QString TTestDir::Location() const { return DecodeFileName(FPath); }

void RemoveTree(const QByteArray& Path) {
  TPathAt at;
  if (at.Open(Path)) RemoveBelow(at.Dir(), at.Name());
}

bool WriteBytes(const QByteArray& Path, const QByteArray& Data) {
  MakeDirs(Path.left(Path.lastIndexOf('/')));
  const int fd = OpenLongPath(Path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = write(fd, Data.constData(), size_t(Data.size())) == Data.size();
  // close comes first in the condition so that it runs even after a failed write.
  return close(fd) == 0 && ok;
}

QByteArray ReadBytes(const QByteArray& Path, bool* Ok) {
  QByteArray data;
  const int fd = OpenLongPath(Path, O_RDONLY);
  // Lets a caller tell an empty file from one that could not be opened.
  if (Ok) *Ok = fd >= 0;
  if (fd < 0) return data;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, n);
  close(fd);
  return data;
}

bool Exists(const QByteArray& Path) {
  TPathAt at;
  struct stat st{};
  return at.Open(Path) && fstatat(at.Dir(), at.Name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

void MakeDirs(const QByteArray& Path) {
  // For "/a/b/c" the loop makes "/a" and "/a/b", and the code after it makes the last folder.
  // Failures are ignored, so existing folders do no harm.
  for (qsizetype slash = Path.indexOf('/', 1); slash > 0; slash = Path.indexOf('/', slash + 1)) {
    TPathAt at;
    if (at.Open(Path.left(slash))) mkdirat(at.Dir(), at.Name(), 0755);
  }
  TPathAt at;
  if (at.Open(Path)) mkdirat(at.Dir(), at.Name(), 0755);
}

void SetLastWrite(const QByteArray& Path, const FILETIME& Time) {
  // The first entry is the access time, which stays as it is.
  const timespec times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(Time)};
  TPathAt at;
  ASSERT_TRUE(at.Open(Path) && utimensat(at.Dir(), at.Name(), times, AT_SYMLINK_NOFOLLOW) == 0) << Path.constData();
}

FILETIME LastWrite(const QByteArray& Path) {
  TPathAt at;
  struct stat st{};
  if (!at.Open(Path) || fstatat(at.Dir(), at.Name(), &st, 0) != 0) return {};
  return UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

std::vector<QByteArray> NamesIn(const QByteArray& Dir) {
  std::vector<QByteArray> names;
  const int fd = OpenLongPath(Dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return names;
  DIR* dir = fdopendir(fd);
  while (const dirent* e = readdir(dir))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  // Also closes fd, which fdopendir took over.
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

QByteArray Pattern(std::int64_t Size, int Seed) {
  QByteArray data(qsizetype(Size), Qt::Uninitialized);
  // Xorshift state must not be zero, or every byte would be zero. Seed 1 starts at 2463542161.
  std::uint32_t x = 2463534242u + std::uint32_t(Seed) * 7919u;
  for (char& c : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  return data;
}

FILETIME SampleTime(int N) {
  // 2021-03-04 05:06:07.1234567 UTC + N seconds.
  return UnixTimeToFileTime(1614834367 + N, 123456700);
}
