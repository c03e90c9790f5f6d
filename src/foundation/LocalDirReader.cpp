/*
 * Turns a directory, or one path, into Windows-style find data by way of statx. A directory read
 * runs in two passes over one open descriptor: ReadNames collects the names, then Examine judges
 * each of them relative to that descriptor and Fill writes the accepted ones. ReadLocalDirectory
 * and ReadLocalDirectoryAhead share this path and differ in its side effects, while ReadLocalEntry
 * goes straight to Examine. The name buffers are per thread, and the test hook is the one global
 * shared between threads.
 */
#include "foundation/LocalDirReader.h"

#include "foundation/DirectoryListingSpace.h"
#include "foundation/FileNameCodec.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/ListedFolders.h"
#include "foundation/LocalPathAt.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kStatMask = STATX_BASIC_STATS | STATX_BTIME;
constexpr DWORD kLinkToDirectory = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY |
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN;

// Read without a lock by each listing, so it must be set while no other thread is listing.
std::function<void()> gDirReadHook;

// Only Failed ends a whole directory read; LeftOut is skipped silently, and DanglingLink is
// skipped but reported.
enum class TExamined { Listed, LeftOut, DanglingLink, Failed };

FILETIME ToFileTime(const statx_timestamp& t) { return UnixTimeToFileTime(t.tv_sec, t.tv_nsec); }

bool IsDotOrDotDot(const char* Name, qsizetype Length) {
  return (Length == 1 || Length == 2) && Name[0] == '.' && Name[Length - 1] == '.';
}

// Times, size and attributes of st; Name (Length bytes) decides "hidden".
void Fill(const struct statx& st, const char* Name, qsizetype Length, WIN32_FIND_DATAW& Entry) {
  // Clears what an earlier entry left in the reused struct; a directory keeps the size 0 it gets
  // here.
  Entry = WIN32_FIND_DATAW{};
  Entry.ftLastWriteTime = ToFileTime(st.stx_mtime);
  // The file system may not supply a birth time even though it was asked for; stx_mask tells
  // whether it did.
  Entry.ftCreationTime = (st.stx_mask & STATX_BTIME) ? ToFileTime(st.stx_btime) : Entry.ftLastWriteTime;
  Entry.ftLastAccessTime = ToFileTime(st.stx_atime);
  Entry.dwReserved1 = st.stx_blocks == 0 ? 0 : 1;
  if (S_ISDIR(st.stx_mode)) {
    Entry.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  } else {
    Entry.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE | ((st.stx_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY);
    Entry.setFileSize(std::int64_t(st.stx_size));
  }
  // ".bashrc" becomes hidden; "." and ".." do not. The length test comes first because the name
  // can be empty, as for the path "/".
  if (Length > 0 && Name[0] == '.' && !IsDotOrDotDot(Name, Length)) Entry.dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
  Entry.cFileName = DecodeFileName(Name, Length);
}

// Where a log line says an entry is: Folder + "/" + Name (Folder empty: Name alone), joined only
// for a log line or a link left out.
struct TLogPath {
  // Both views borrow their bytes, so a TLogPath must not outlive the folder and name it was made
  // from.
  QByteArrayView Folder;
  QByteArrayView Name;
  QByteArray Joined() const {
    QByteArray path = Folder.toByteArray();
    // Folder "/" with name "etc" gives "/etc", not "//etc".
    if (!path.isEmpty() && !path.endsWith('/')) path += '/';
    return path + Name.toByteArray();
  }
};

// Takes the reason from errno, so it must be called right after the failed statx.
QString LinkLogLine(const TLogPath& Path) {
  return QStringLiteral("Link left out, its target cannot be reached (") + QString::fromLocal8Bit(std::strerror(errno)) +
         QStringLiteral("): ") + DecodeFileName(Path.Joined());
}

// The entry At names relative to Dir, listed under the name EntryName; PathForLog names it in log
// lines.
TExamined Examine(int Dir, const char* At, QByteArrayView EntryName, const TLogPath& PathForLog, const TDirLog& Log,
                  WIN32_FIND_DATAW& Entry) {
  struct statx st{};
  if (statx(Dir, At, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatMask, &st) != 0)
    return errno == ENOENT ? TExamined::LeftOut : TExamined::Failed;
  if (S_ISLNK(st.stx_mode)) {
    struct statx target{};
    // Without AT_SYMLINK_NOFOLLOW this call follows the link; whatever error it gives counts as an
    // unreachable target.
    if (statx(Dir, At, AT_NO_AUTOMOUNT, kStatMask, &target) != 0) {
      if (Log) Log(LinkLogLine(PathForLog));
      return TExamined::DanglingLink;
    }
    if (S_ISDIR(target.stx_mode)) {
      Fill(st, EntryName.data(), EntryName.size(), Entry);
      // Replaces the attributes Fill chose: st describes the link itself, which Fill treats as a
      // plain file, with the link's own length as its size.
      Entry.dwFileAttributes = kLinkToDirectory;
      Entry.setFileSize(0);
      return TExamined::Listed;
    }
    // From here a link to a file is judged by its target, so the type check below also drops links
    // to devices, FIFOs and sockets.
    st = target;
  }
  if (!S_ISDIR(st.stx_mode) && !S_ISREG(st.stx_mode)) return TExamined::LeftOut;
  Fill(st, EntryName.data(), EntryName.size(), Entry);
  return TExamined::Listed;
}

// The names of the directory, packed one after another, each with its terminating NUL; Count
// of them.
bool ReadNames(int Dir, std::string& Names, std::size_t& Count) {
  thread_local std::vector<char> buffer(64 * 1024);  // one per thread, not per directory
  for (;;) {
    const ssize_t n = getdents64(Dir, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t offset = 0; offset < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buffer.data() + offset);
      // Records vary in length, so d_reclen leads to the next one; it is added before the name is
      // tested, so that skipped names advance too.
      offset += d->d_reclen;
      const std::size_t length = std::strlen(d->d_name);
      // Forvik's own temporary files are never part of a tree.
      if (!IsDotOrDotDot(d->d_name, qsizetype(length)) && !IsForvikTempName(d->d_name)) {
        Names.append(d->d_name, length + 1);
        ++Count;
      }
    }
  }
}

// Closes the directory on every way out of ReadDirectory; a negative Value, from a failed open, is
// left alone. A copy would close the same descriptor twice.
struct TFd {
  int Value;
  ~TFd() {
    if (Value >= 0) close(Value);
  }
};

bool ReadDirectory(const QByteArray& Dir, TFolderPlace Place, std::vector<WIN32_FIND_DATAW>& Entries, const TDirLog& Log,
                   const TLinkLeftOut& LinkLeftOut, bool Listing) {
  const int noLink = Place == TFolderPlace::BelowRoot ? O_NOFOLLOW : 0;
  const TFd dir{OpenLongPath(Dir, O_RDONLY | O_DIRECTORY | noLink)};
  if (dir.Value < 0) return false;
  if (Listing) {
    struct stat st{};
    if (fstat(dir.Value, &st) != 0) return false;
    // The identity comes from the open descriptor, so it belongs to the folder whose names are
    // read next, even if the path is renamed meanwhile.
    NoteListedFolder(TFolderKey::Of(Dir), {st.st_dev, st.st_ino});
  }
  thread_local std::string names;  // one per thread: its room serves every folder
  // Keeps the capacity. The loop below points into this string, so a callback it runs must not
  // read another directory on the same thread.
  names.clear();
  std::size_t count = 0;
  if (!ReadNames(dir.Value, names, count)) return false;
  if (Listing && gDirReadHook) gDirReadHook();

  // Cleared only once the names are read: an earlier failure leaves the caller's entries as they
  // were, a later one leaves a partial list.
  Entries.clear();
  Entries.reserve(count + 2);
  // Every walk of a listing skips "." and "..": their times would cost two more calls per folder.
  Entries.push_back(DirectoryEntry(QStringLiteral(".")));
  Entries.push_back(DirectoryEntry(QStringLiteral("..")));

  WIN32_FIND_DATAW entry;
  // With "a" and "bc" packed into 5 bytes, the steps are 2 and 3, which lands exactly on the end.
  // The kept NUL lets each name go to statx without a copy.
  for (const char* name = names.data(); name < names.data() + names.size();) {
    const qsizetype length = qsizetype(std::strlen(name));
    const QByteArrayView entryName(name, length);
    const TLogPath path{Dir, entryName};
    switch (Examine(dir.Value, name, entryName, path, Log, entry)) {
      case TExamined::Listed:
        // Tested before the move below empties entry; Fill resets it for the next name.
        if (LinkLeftOut && entry.dwFileAttributes == kLinkToDirectory) LinkLeftOut(path.Joined());
        Entries.push_back(std::move(entry));
        break;
      case TExamined::DanglingLink:
        if (LinkLeftOut) LinkLeftOut(path.Joined());
        break;
      case TExamined::LeftOut:
        break;
      case TExamined::Failed:
        return false;
    }
    name += length + 1;
  }
  return true;
}

}  // namespace

bool ReadLocalDirectory(const QByteArray& Dir, TFolderPlace Place, std::vector<WIN32_FIND_DATAW>& Entries,
                        const TDirLog& Log, const TLinkLeftOut& LinkLeftOut) {
  return ReadDirectory(Dir, Place, Entries, Log, LinkLeftOut, true);
}

bool ReadLocalDirectoryAhead(const QByteArray& Dir, std::vector<WIN32_FIND_DATAW>& Entries) {
  return ReadDirectory(Dir, TFolderPlace::Root, Entries, [](const QString&) {}, {}, false);
}

bool ReadLocalEntry(const QByteArray& Path, WIN32_FIND_DATAW& Entry, const TDirLog& Log) {
  TPathAt at;
  if (!at.Open(Path)) return false;
  // Trailing slashes are dropped first: "/a/b//" becomes "/a/b" and then "b". A path without a
  // slash is kept whole, as lastIndexOf gives -1.
  QByteArray name = Path;
  while (name.size() > 1 && name.endsWith('/')) name.chop(1);
  name = name.mid(name.lastIndexOf('/') + 1);
  return Examine(at.Dir(), at.Name(), name, TLogPath{{}, Path}, Log, Entry) == TExamined::Listed;
}

void SetDirReadHookForTests(std::function<void()> Hook) { gDirReadHook = std::move(Hook); }
