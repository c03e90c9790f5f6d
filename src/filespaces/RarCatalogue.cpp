/*
 * Reads the headers of a RAR archive or volume set into a member list and a folder tree, and keeps
 * the result cached by archive path. A request first compares the recorded state of the files
 * behind the cached catalogue with the disk, and reads again only when one differs. While reading,
 * each accepted member is appended to the list and linked into its folders by index; the children
 * are sorted at the end, which the lookup by path relies on. Cache and reading share one lock, and
 * a finished catalogue is handed out as const, so callers can hold it after the cache has moved
 * on.
 */
#include "filespaces/RarCatalogue.h"

#include "filespaces/ArchiveMemberPath.h"
#include "filespaces/RarReader.h"
#include "filespaces/RarVolumeSet.h"
#include "foundation/FileNameCodec.h"

#include <archive_entry.h>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace {

// What identifies a file's content without reading it. The device and inode catch a file replaced
// by another of equal size and time; nanoseconds catch quick rewrites within one second.
struct TFileState {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  bool operator==(const TFileState& o) const {
    return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size && Modified.tv_sec == o.Modified.tv_sec &&
           Modified.tv_nsec == o.Modified.tv_nsec;
  }
};

// A catalogue and the state of every file its reading looked at (the volumes of a set, and a
// missing one); it holds while none of them changed.
struct TCached {
  std::vector<std::pair<QString, TFileState>> Files;
  std::shared_ptr<const TRarCatalogue> Catalogue;
};

std::mutex gCacheLock;
std::map<QString, TCached> gCache;
std::atomic<std::uint64_t> gReads{0};

bool StateOf(const QString& Path, TFileState& State) {
  struct stat st {};
  // The reset comes before the check, so a missing path or one that is not a regular file leaves
  // the default state. Two such states compare equal, which lets a missing volume count as
  // unchanged until it appears.
  State = {};
  if (stat(EncodeFileName(Path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  State = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  return true;
}

bool Unchanged(const TCached& Cached) {
  TFileState now;
  for (const auto& [path, state] : Cached.Files) {
    // The result is ignored on purpose: a file that has vanished gives the default state, which
    // differs from a recorded existing one.
    StateOf(path, now);
    if (!(now == state)) return false;
  }
  return true;
}

DWORD AttributesOf(archive_entry* Entry, bool Directory) {
  DWORD attributes = Directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  const QString flags = QString::fromLatin1(archive_entry_fflags_text(Entry));
  const QStringList names = flags.split(u',', Qt::SkipEmptyParts);
  // A file without the owner's write bit counts as read-only; a directory does so only through the
  // "rdonly" flag, whatever its permission bits say.
  if (names.contains(u"rdonly") || (!Directory && !(archive_entry_perm(Entry) & S_IWUSR)))
    attributes |= FILE_ATTRIBUTE_READONLY;
  if (names.contains(u"hidden")) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (names.contains(u"system")) attributes |= FILE_ATTRIBUTE_SYSTEM;
  return attributes;
}

// Registers Member (index Index) under every folder on its path, first spelling first.
void AddToFolders(TRarCatalogue& C, QHash<QString, QHash<QString, int>>& Seen, const TRarMember& Member, int Index) {
  // Walks the path from the top, one component a round. For "a/b.txt" with index 0, the top gets
  // child "a" with -1 and folder "a" gets child "b.txt" with 0. If a directory member "a" with
  // index 1 follows, the -1 becomes 1 and the folder's Self is set to 1. Seen maps a name to its
  // position in Children, so duplicates are found without a search; for a repeated name the first
  // real index stays.
  qsizetype start = 0;
  QString parent;
  while (true) {
    const qsizetype slash = Member.Path.indexOf(u'/', start);
    const QString name = Member.Path.mid(start, slash < 0 ? -1 : slash - start);
    const bool last = slash < 0;
    // Both references are fetched anew each round, because inserting into a QHash may move its
    // values.
    QHash<QString, int>& seen = Seen[parent];
    TRarFolder& folder = C.Folders[parent];
    if (!seen.contains(name)) {
      seen.insert(name, int(folder.Children.size()));
      folder.Children.emplace_back(name, last ? Index : -1);
    } else if (last && Member.Directory && folder.Children[seen.value(name)].second < 0) {
      folder.Children[seen.value(name)].second = Index;  // the folder's own member came after deeper ones
    }
    if (last) {
      if (Member.Directory) {
        TRarFolder& self = C.Folders[Member.Path];
        if (self.Self < 0) self.Self = Index;
      }
      return;
    }
    parent = Member.Path.left(slash);
    C.Folders[parent];
    start = slash + 1;
  }
}

// Reads the catalogue of the set ArchivePath names; Looked receives the state of every file the
// set's reading looked at, taken before the members are read.
std::shared_ptr<TRarCatalogue> ReadCatalogue(const QString& ArchivePath, const TRarEntryRead& OnEntry,
                                             std::vector<std::pair<QString, TFileState>>& Looked) {
  ++gReads;
  auto catalogue = std::make_shared<TRarCatalogue>();
  // Creates the top folder up front, so that an empty archive or a failed reading still has one.
  catalogue->Folders[QString()];
  const TRarVolumeSet set = RarVolumeSetOf(ArchivePath);
  for (const QString& file : set.Looked) {
    TFileState state;
    // Taken before the headers are read: a file that changes during the reading then no longer
    // matches its recorded state, and the next use reads it again.
    StateOf(file, state);
    Looked.emplace_back(file, state);
  }
  catalogue->Volumes = set.Volumes();
  catalogue->Error = set.Error;
  if (!catalogue->Error.isEmpty()) return catalogue;
  QHash<QString, QHash<QString, int>> seen;
  TRarReader reader(set.Runs);
  archive_entry* entry = nullptr;
  int read = 0;
  while (reader.Next(entry)) {
    // Counted before a member can be refused, because the total is compared with the number of
    // members the headers announce. With three members, one a symbolic link, this reaches 3 while
    // Members holds 2.
    ++read;
    const QString stored = TRarReader::PathOf(entry);
    if (OnEntry) OnEntry(stored, int(catalogue->Members.size()));
    const mode_t type = archive_entry_filetype(entry);
    const std::optional<QString> path = SafeMemberPath(stored);
    QString refusal;
    if (!path)
      refusal = QStringLiteral("unsafe path");
    else if (type == AE_IFLNK)
      refusal = QStringLiteral("symbolic link");
    else if (archive_entry_hardlink(entry))
      refusal = QStringLiteral("link to another member");
    if (!refusal.isEmpty()) {
      catalogue->Refused.append(QStringLiteral("RAR member left out (") + refusal + QStringLiteral("): ") + stored);
      continue;
    }
    TRarMember member;
    member.Path = *path;
    member.Directory = type == AE_IFDIR;
    member.Encrypted = archive_entry_is_encrypted(entry) != 0;
    // Directories and members without a recorded size count as 0 bytes.
    member.Size = member.Directory || !archive_entry_size_is_set(entry) ? 0 : archive_entry_size(entry);
    if (archive_entry_mtime_is_set(entry))
      member.LastWrite = UnixTimeToFileTime(archive_entry_mtime(entry), archive_entry_mtime_nsec(entry));
    member.Attributes = AttributesOf(entry, member.Directory);
    const int index = int(catalogue->Members.size());
    catalogue->Members.push_back(member);
    AddToFolders(*catalogue, seen, catalogue->Members.back(), index);
  }
  if (!reader.Error().isEmpty()) catalogue->Error = ArchivePath + QStringLiteral(": ") + reader.Error();
  // A reader that ends early reports no error; the headers say how many members there are.
  if (catalogue->Error.isEmpty() && read != set.Members)
    catalogue->Error = ArchivePath + QStringLiteral(": %1 of its %2 members could be read").arg(read).arg(set.Members);
  // Must wait until the last member is in: sorting moves the children, and the positions kept in
  // seen would no longer fit. The order must match the comparison in Find, which searches by
  // halves.
  for (TRarFolder& folder : catalogue->Folders)
    std::sort(folder.Children.begin(), folder.Children.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
  return catalogue;
}

}  // namespace

const TRarFolder* TRarCatalogue::Folder(const QString& Path) const {
  const auto it = Folders.constFind(Path);
  return it == Folders.constEnd() ? nullptr : &*it;
}

// Looks up the parent folder first, then the last component among its sorted children: "a/b"
// searches folder "a" for "b". Member is left untouched when the result is false.
bool TRarCatalogue::Find(const QString& Path, int& Member) const {
  const qsizetype slash = Path.lastIndexOf(u'/');
  const TRarFolder* parent = Folder(slash < 0 ? QString() : Path.left(slash));
  if (!parent || Path.isEmpty()) return false;
  const QString name = Path.mid(slash + 1);
  const auto it = std::lower_bound(parent->Children.begin(), parent->Children.end(), name,
                                   [](const auto& child, const QString& n) { return child.first < n; });
  if (it == parent->Children.end() || it->first != name) return false;
  Member = it->second;
  return true;
}

std::shared_ptr<const TRarCatalogue> RarCatalogueOf(const QString& ArchivePath, const TRarEntryRead& OnEntry) {
  // Held through the whole reading, so a second caller waits and then finds the fresh entry
  // instead of reading the same headers. OnEntry runs under this lock too and must not call back
  // into RarCatalogueOf or ForgetRarCatalogue, as the mutex is not recursive.
  const std::lock_guard lock(gCacheLock);
  TFileState state;
  if (!StateOf(ArchivePath, state)) {
    // The failure itself is not cached, so each call looks at the disk again.
    gCache.erase(ArchivePath);
    auto missing = std::make_shared<TRarCatalogue>();
    missing->Error = QStringLiteral("cannot open ") + ArchivePath;
    return missing;
  }
  auto it = gCache.find(ArchivePath);
  if (it != gCache.end() && Unchanged(it->second)) return it->second.Catalogue;
  TCached cached;
  cached.Catalogue = ReadCatalogue(ArchivePath, OnEntry, cached.Files);
  // A catalogue with Error set is stored as well, and is returned until one of the files looked at
  // changes. A replaced catalogue lives on while a caller still holds it.
  gCache[ArchivePath] = cached;
  return cached.Catalogue;
}

void ForgetRarCatalogue(const QString& ArchivePath) {
  const std::lock_guard lock(gCacheLock);
  gCache.erase(ArchivePath);
}

// Takes no lock; the counter is atomic, so this does not wait for a reading in progress.
std::uint64_t RarCatalogueReads() { return gReads; }
