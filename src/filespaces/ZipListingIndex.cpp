/*
 * Turns the flat member list into a table from folder path to sorted children, all in the
 * constructor; lookups then read it without changing it. Each member's path is walked from the
 * root, adding folders not yet known, and its last part becomes a child unless the name is already
 * taken.
 */
#include "filespaces/ZipListingIndex.h"

#include <algorithm>

namespace {

bool ChildBefore(const TZipChild& A, const TZipChild& B) {
  const int folded = A.Name.compare(B.Name, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : A.Name < B.Name;
}

}  // namespace

TZipListingIndex::TZipListingIndex(const std::vector<TZipMember>& Members) {
  FFolders[QString()];
  for (const TZipMember& member : Members) {
    const QStringList parts = member.Path.split(u'/');
    QString folder;
    bool added = false;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
      TZipChild& dir = Child(folder, parts[i], added);
      if (added) {
        dir.IsDirectory = true;
        dir.Attributes = FILE_ATTRIBUTE_DIRECTORY;
      }
      folder = folder.isEmpty() ? parts[i] : folder + u'/' + parts[i];
      if (!dir.IsDirectory) break;  // a file took the name first: its deeper members stay unlisted
      FFolders[folder];
    }
    // The break above leaves folder at the file's path, which is no key: with a file "a" listed,
    // "a/b" stops at "a" and is skipped here.
    if (!FFolders.contains(folder)) continue;
    TZipChild& child = Child(folder, parts.last(), added);
    if (member.IsDirectory) {
      // For "a/b.txt" followed by "a/", the folder exists already with Member -1 and now takes
      // time and index from its own member.
      const bool ownMemberMissing = child.IsDirectory && child.Member < 0;
      if (added || ownMemberMissing) {
        child.IsDirectory = true;
        child.Attributes = FILE_ATTRIBUTE_DIRECTORY;
        child.LastWrite = member.LastWrite;
        child.Member = std::int64_t(member.Index);
      }
      if (child.IsDirectory) FFolders[member.Path];
    } else if (added) {
      child.Size = member.Size;
      child.LastWrite = member.LastWrite;
      child.Attributes = member.Attributes;
      child.Mode = member.Mode;
      child.Digest = member.Digest;
      child.Member = std::int64_t(member.Index);
    }
  }
  // Sorting moves the children, so the positions end here and Child must not be used afterwards.
  FPositions.clear();
  for (auto& children : FFolders) std::sort(children.begin(), children.end(), ChildBefore);
}

TZipChild& TZipListingIndex::Child(const QString& Folder, const QString& Name, bool& Added) {
  std::vector<TZipChild>& children = FFolders[Folder];
  auto& positions = FPositions[Folder];
  const auto found = positions.constFind(Name);
  Added = found == positions.cend();
  if (!Added) return children[*found];
  // The returned reference lasts until the next child is added to the same folder, as the vector
  // may then move its elements.
  positions.insert(Name, children.size());
  children.push_back(TZipChild{Name});
  return children.back();
}

const std::vector<TZipChild>* TZipListingIndex::Children(const QString& Folder) const {
  const auto found = FFolders.constFind(Folder);
  return found == FFolders.cend() ? nullptr : &*found;
}

const TZipChild* TZipListingIndex::Find(const QString& Folder, const QString& Name) const {
  const std::vector<TZipChild>* children = Children(Folder);
  if (!children) return nullptr;
  TZipChild key{Name};
  // Works because the lists were sorted with this same order, which looks at names alone.
  const auto at = std::lower_bound(children->begin(), children->end(), key, ChildBefore);
  return at != children->end() && at->Name == Name ? &*at : nullptr;
}
