#pragma once
// Local paths as the kernel takes them.
// - A side root that begins "//server/share" is a network location: the paths below it are
//   reached through the share's cifs/smb3 mount or gvfs folder (MountTable.h), looked up on every
//   call so that a share unmounted meanwhile reads as missing, never as an empty folder; without
//   a mount they do not exist. Only the root as given decides, never a joined path: the root "/"
//   joined with "/a" gives "//a", which is the local folder /a.
// - Paths of any length: a path of PATH_MAX bytes or more is opened in pieces shorter than
//   PATH_MAX, each opened relative to the one before; a single name is still at most NAME_MAX.
// Names are bytes (FileNameCodec.h). Any thread.

#include <QByteArray>
#include <QString>
#include <fcntl.h>
#include <optional>
#include <sys/types.h>

// The bytes of Path for the kernel, Root being the side root Path lies below; nullopt when Root
// is a network share that is not mounted.
std::optional<QByteArray> LocalPathBytes(const QString& Path, const QString& Root);

// open(2) for paths of any length; O_CLOEXEC is always added.
int OpenLongPath(const QByteArray& Path, int Flags, mode_t Mode = 0);

// A path as a directory descriptor and a name in it, for the *at() calls: a short path keeps
// AT_FDCWD and the path itself, a long one opens its parent folder. Trailing "/" are ignored.
class TPathAt {
 public:
  TPathAt() = default;
  TPathAt(const TPathAt&) = delete;
  TPathAt& operator=(const TPathAt&) = delete;
  ~TPathAt();

  // False (errno set) when the parent folder of a long path cannot be opened.
  bool Open(const QByteArray& Path);
  int Dir() const { return FDir; }
  const char* Name() const { return FName.constData(); }
  // The name, relative to Dir(), of Leaf in the same folder.
  QByteArray Sibling(const QByteArray& Leaf) const { return FFolderPrefix + Leaf; }

 private:
  int FDir = AT_FDCWD;
  QByteArray FName;
  QByteArray FFolderPrefix;  // the path's folder with "/" while FDir is AT_FDCWD
};
