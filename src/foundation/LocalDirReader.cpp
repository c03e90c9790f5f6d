#include "foundation/LocalDirReader.h"

#include "foundation/FileNameCodec.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/LocalPathAt.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kStatMask = STATX_BASIC_STATS | STATX_BTIME;
constexpr DWORD kLinkToDirectory = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY |
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN;

std::function<void()> gDirReadHook;

enum class TExamined { Listed, LeftOut, Failed };

FILETIME ToFileTime(const statx_timestamp& t) { return UnixTimeToFileTime(t.tv_sec, t.tv_nsec); }

// Times, size and attributes of st; Name decides "hidden".
void Fill(const struct statx& st, const QByteArray& Name, WIN32_FIND_DATAW& Entry) {
  Entry = WIN32_FIND_DATAW{};
  Entry.ftLastWriteTime = ToFileTime(st.stx_mtime);
  Entry.ftCreationTime = (st.stx_mask & STATX_BTIME) ? ToFileTime(st.stx_btime) : Entry.ftLastWriteTime;
  Entry.ftLastAccessTime = ToFileTime(st.stx_atime);
  Entry.dwReserved1 = st.stx_blocks == 0 ? 0 : 1;
  if (S_ISDIR(st.stx_mode)) {
    Entry.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    Entry.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE | ((st.stx_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY);
    Entry.setFileSize(std::int64_t(st.stx_size));
  }
  if (Name.startsWith('.') && Name != "." && Name != "..") Entry.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
  Entry.cFileName = DecodeFileName(Name);
}

QString LinkLogLine(const QByteArray& Path) {
  return QStringLiteral("Link left out, its target cannot be reached (") + QString::fromLocal8Bit(std::strerror(errno)) +
         QStringLiteral("): ") + DecodeFileName(Path);
}

// The entry Name in Dir; PathForLog names it in log lines.
TExamined Examine(int Dir, const char* Name, const QByteArray& EntryName, const QByteArray& PathForLog,
                  const TDirLog& Log, WIN32_FIND_DATAW& Entry) {
  struct statx st{};
  if (statx(Dir, Name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatMask, &st) != 0)
    return errno == ENOENT ? TExamined::LeftOut : TExamined::Failed;
  if (S_ISLNK(st.stx_mode)) {
    struct statx target{};
    if (statx(Dir, Name, AT_NO_AUTOMOUNT, kStatMask, &target) != 0) {
      if (Log) Log(LinkLogLine(PathForLog));
      return TExamined::LeftOut;
    }
    if (S_ISDIR(target.stx_mode)) {
      Fill(st, EntryName, Entry);
      Entry.dwFileAttributes = kLinkToDirectory;
      Entry.setFileSize(0);
      return TExamined::Listed;
    }
    st = target;
  }
  if (!S_ISDIR(st.stx_mode) && !S_ISREG(st.stx_mode)) return TExamined::LeftOut;
  Fill(st, EntryName, Entry);
  return TExamined::Listed;
}

bool ReadNames(int Dir, std::vector<QByteArray>& Names) {
  thread_local std::vector<char> buffer(64 * 1024);  // one per thread, not per directory
  for (;;) {
    const ssize_t n = getdents64(Dir, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t offset = 0; offset < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buffer.data() + offset);
      offset += d->d_reclen;
      // Forvik's own temporary files are never part of a tree.
      if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0 && !IsForvikTempName(d->d_name))
        Names.emplace_back(d->d_name);
    }
  }
}

struct TFd {
  int Value;
  ~TFd() {
    if (Value >= 0) close(Value);
  }
};

}  // namespace

bool ReadLocalDirectory(const QByteArray& Dir, std::vector<WIN32_FIND_DATAW>& Entries, const TDirLog& Log) {
  const TFd dir{OpenLongPath(Dir, O_RDONLY | O_DIRECTORY)};
  if (dir.Value < 0) return false;
  std::vector<QByteArray> names;
  if (!ReadNames(dir.Value, names)) return false;
  if (gDirReadHook) gDirReadHook();

  Entries.clear();
  Entries.reserve(names.size() + 2);
  struct statx st{};
  if (statx(dir.Value, "", AT_EMPTY_PATH, kStatMask, &st) != 0) return false;
  Fill(st, ".", Entries.emplace_back());
  if (statx(dir.Value, "..", AT_NO_AUTOMOUNT, kStatMask, &st) != 0) return false;
  Fill(st, "..", Entries.emplace_back());

  const QByteArray prefix = Dir.endsWith('/') ? Dir : Dir + '/';
  WIN32_FIND_DATAW entry;
  for (const QByteArray& name : names) {
    switch (Examine(dir.Value, name.constData(), name, prefix + name, Log, entry)) {
      case TExamined::Listed:
        Entries.push_back(std::move(entry));
        break;
      case TExamined::LeftOut:
        break;
      case TExamined::Failed:
        return false;
    }
  }
  return true;
}

bool ReadLocalEntry(const QByteArray& Path, WIN32_FIND_DATAW& Entry, const TDirLog& Log) {
  TPathAt at;
  if (!at.Open(Path)) return false;
  QByteArray name = Path;
  while (name.size() > 1 && name.endsWith('/')) name.chop(1);
  name = name.mid(name.lastIndexOf('/') + 1);
  return Examine(at.Dir(), at.Name(), name, Path, Log, Entry) == TExamined::Listed;
}

void SetDirReadHookForTests(std::function<void()> Hook) { gDirReadHook = std::move(Hook); }
