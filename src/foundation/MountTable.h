#pragma once
// The mounted file systems as /proc/self/mountinfo lists them, and the two questions the local
// file space asks of them: where a network share "//server/share" is mounted (cifs/smb3, or a
// gvfs folder), and which file-system type holds a path. Pure functions over the parsed table
// (tests feed text); ReadMountTable reads the live one. Any thread.

#include <QByteArray>
#include <QString>
#include <vector>

struct TMountEntry {
  QByteArray MountPoint;  // escapes (\040 ...) decoded
  QByteArray FsType;
  QByteArray Source;
};

std::vector<TMountEntry> ParseMountInfo(const QByteArray& Text);
std::vector<TMountEntry> ReadMountTable();  // empty when /proc cannot be read

// The folder in which the share Server/Share (names compared ignoring ASCII case) can be reached:
// the mount point of a cifs or smb3 mount of "//Server/Share", else the gvfs folder
// "smb-share:...server=Server,share=Share..." in GvfsDir; empty when neither exists.
QByteArray FindShareMount(const std::vector<TMountEntry>& Mounts, const QByteArray& GvfsDir,
                          const QString& Server, const QString& Share);

// The gvfs folder of this user: $XDG_RUNTIME_DIR/gvfs, else /run/user/<uid>/gvfs.
QByteArray UserGvfsDir();

// The type of the mount whose mount point is the longest leading part of CanonicalPath (an
// absolute path without links, "." or ".."); empty when none.
QByteArray FileSystemTypeOf(const std::vector<TMountEntry>& Mounts, const QByteArray& CanonicalPath);
