#pragma once
// Forvik's own temporary files: hidden names ".~forvik-" + 8 lower-case letters and digits +
// ".tmp", made beside the file they are to replace and renamed over it once whole. One routine
// makes every such name (NewForvikTempName), and every local one is made with its lock
// (CreateForvikTempFile).
// - The writer holds an exclusive flock(2) on its temporary file from its creation until the
//   name is gone, so that a file nobody holds locked is a leftover of a writer that was killed.
// - Only that exact pattern is Forvik's (IsForvikTempName): local listings leave such names out,
//   so a leftover is never taken for a file of the tree, and a later copy into its folder
//   removes it. Any other name, ".~forvik-notes.tmp" too, is a user's file.
// Names are bytes; any thread.

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// True for exactly the names NewForvikTempName makes.
bool IsForvikTempName(const char* Name);
bool IsForvikTempName(const QString& Name);

// A new temporary name (no folder), for a file to be written under it; on a remote side, where
// no lock can be taken, its randomness alone keeps writers apart.
QByteArray NewForvikTempName();

// Creates a new temporary file (write only, close-on-exec, never through a link) in the folder
// that FolderPrefix ("" or a path ending in "/") names relative to Dir, takes its lock and returns
// its descriptor, with Name set to FolderPrefix + the temporary name. -1 with errno set when no
// file can be made. Mode, here and for a file without a name, is what the file is made with: the
// kernel narrows it by the umask, or by the folder's default ACL where it has one.
int CreateForvikTempFile(int Dir, const QByteArray& FolderPrefix, QByteArray& Name, mode_t Mode = 0600);

// A new file without a name (made with Mode, write only, close-on-exec) in the folder open as
// Dir: it goes with its last descriptor unless it is linked under a name. -1 (errno set) where the
// file system or the system offers none.
int CreateUnnamedFile(int Dir, mode_t Mode = 0600);
// Gives the unnamed file Fd the name Name in the folder open as Dir, never replacing one (errno
// EEXIST).
bool LinkUnnamedFile(int Fd, int Dir, const char* Name);
// Gives the unnamed file Fd a new temporary name in the folder open as Dir, with its lock, as
// CreateForvikTempFile would have made it; Name is set to it.
bool NameUnnamedFile(int Fd, int Dir, QByteArray& Name);

// Removes the temporary files in Folder (or in the folder open as Dir, which stays open) that no
// running writer holds. Nothing else is touched; a folder that cannot be read is left alone.
void RemoveLeftoverTempFiles(const QByteArray& Folder);
void RemoveLeftoverTempFilesAt(int Dir);

// A temporary file beside Target for a writer that fills it by its name (another program or a
// library), with its lock held until the object goes, after the rename or the removal.
class TLockedTempFile {
 public:
  TLockedTempFile() = default;
  TLockedTempFile(const TLockedTempFile&) = delete;
  TLockedTempFile& operator=(const TLockedTempFile&) = delete;
  ~TLockedTempFile();

  // Made with the permission bits Mode as they are (the umask aside). False with errno set when
  // no file can be made.
  bool Create(const QByteArray& Target, mode_t Mode);
  const QByteArray& Path() const { return FPath; }

 private:
  int FFd = -1;
  QByteArray FPath;
};
