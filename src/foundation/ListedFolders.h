#pragma once
// The identity (device and inode) of each local folder as it was last listed, so that a change
// made below it later can tell the folder it opens from one put in its place since.
// - A folder is known by its path's names (TFolderKey): "/a//b/" and "/a/b" are one folder.
// - Listing a folder notes its identity; a folder Forvik makes or renames takes its new one, and
//   one it removes is forgotten. A folder never listed has no identity to check.
// Process-wide; any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>
#include <sys/types.h>

struct TFolderIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const TFolderIdentity&) const = default;
};

// A folder path's names, built name by name.
class TFolderKey {
 public:
  static TFolderKey Of(QByteArrayView Path);
  void Append(QByteArrayView Name);
  std::uint64_t Value() const { return FHash; }

 private:
  std::uint64_t FHash = 14695981039346656037ull;
};

void NoteListedFolder(TFolderKey Key, const TFolderIdentity& Identity);
void ForgetListedFolder(TFolderKey Key);
std::optional<TFolderIdentity> ListedFolderIdentity(TFolderKey Key);
// How many times a folder was forgotten (removed or renamed) so far.
std::uint64_t ListedFoldersForgotten();
// How many times a folder's identity was noted anew or forgotten so far: while it stays, every
// identity looked up stays as it was.
std::uint64_t ListedFolderChanges();
