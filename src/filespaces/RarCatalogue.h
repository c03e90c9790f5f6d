#pragma once
// The members of a RAR archive and the children of each of its folders, read once per state of
// the archive file (path, size, modification time, inode) and shared by every RAR space of the
// process: both sides and a fetch thread may use RAR archives at once, so reads and the cache
// are under one lock. A changed archive file is read again on its next use.
//
// Members whose paths would leave the extraction folder (ArchiveMemberPath.h), symbolic links
// and hard links are left out, each with a line in Refused. Names are kept exactly as stored:
// a folder known only from deeper members is named as the first member that names it spells it.

#include "foundation/WinTypes.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TRarMember {
  QString Path;  // "/"-separated, no trailing "/"
  bool Directory = false;
  bool Encrypted = false;
  std::int64_t Size = 0;
  FILETIME LastWrite;  // UTC; zero when the member has none
  DWORD Attributes = 0;
};

// One folder of the archive: its own member (or -1) and its children by name, sorted; a child's
// index is its member, -1 for a folder known only from deeper members.
struct TRarFolder {
  int Self = -1;
  std::vector<std::pair<QString, int>> Children;
};

struct TRarCatalogue {
  QStringList Volumes;  // the files read: the archive, or the volumes of its set
  std::vector<TRarMember> Members;
  QHash<QString, TRarFolder> Folders;  // "" is the archive's top
  QString Error;                       // not empty: the headers could not all be read
  QStringList Refused;                 // members left out, one log line each

  const TRarFolder* Folder(const QString& Path) const;
  // The member or implied folder at Path (never the top): member index, -1 for an implied
  // folder; false when nothing is there.
  bool Find(const QString& Path, int& Member) const;
};

// Called for every member read, with its path and the number read before it.
using TRarEntryRead = std::function<void(const QString& Path, int Count)>;

// The catalogue of the archive file ArchivePath (a local path), from the cache while its files
// are unchanged; a multi-volume set is read whole from its first volume (RarVolumeSet.h). A file
// that cannot be opened or read whole (RarHeaderCheck.h), a set that cannot, or a reader that
// ends before the last member the headers begin gives a catalogue with Error set, naming the
// file.
std::shared_ptr<const TRarCatalogue> RarCatalogueOf(const QString& ArchivePath, const TRarEntryRead& OnEntry = {});
// Drops the cached catalogue of ArchivePath, so that the next use reads it again.
void ForgetRarCatalogue(const QString& ArchivePath);
// How many times archive headers were read since the program started.
std::uint64_t RarCatalogueReads();
