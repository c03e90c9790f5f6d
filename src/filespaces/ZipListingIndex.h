#pragma once
// The folders of one archive state and the children of each, built once from its flat member
// list, so that a scan lists every folder without walking all members again.
//
// What holds (children are collected by exact name, the one case rule of the program):
// - A file directly in a folder is listed with its member's data and digest.
// - A folder is listed with the data of its own directory member when it has one, else with no
//   time, and its attributes are exactly 0x10. A folder known only from deeper members keeps the
//   spelling of the first member that names it.
// - Of members that give one name twice (duplicates, or a file and a folder of one name), the
//   first in archive order is listed.
// - The root always exists, also in an empty archive.
// - Children are listed in name order (ignoring case, ties by exact name).

#include "filespaces/ZipArchive.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

struct TZipChild {
  QString Name;
  bool IsDirectory = false;
  std::int64_t Size = 0;
  FILETIME LastWrite;
  DWORD Attributes = 0;
  std::uint32_t Mode = 0;  // the member's permission bits; 0: none stored
  QByteArray Digest;  // only files directly in the folder carry one
  std::int64_t Member = -1;  // the member's index in the archive; -1 for a folder without its own member
};

class TZipListingIndex {
 public:
  explicit TZipListingIndex(const std::vector<TZipMember>& Members);

  // The children of Folder ("" is the root, no leading or trailing "/"); null when no such folder.
  const std::vector<TZipChild>* Children(const QString& Folder) const;
  // The child Name of Folder; null when there is none.
  const TZipChild* Find(const QString& Folder, const QString& Name) const;
  bool FolderExists(const QString& Folder) const { return FFolders.contains(Folder); }

 private:
  TZipChild& Child(const QString& Folder, const QString& Name, bool& Added);

  QHash<QString, std::vector<TZipChild>> FFolders;
  QHash<QString, QHash<QString, std::size_t>> FPositions;  // name -> position, per folder, while building
};
