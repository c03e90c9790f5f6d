#pragma once
// Owner, group, mode and access ACL of a file that replaces another. Any thread.

#include <QByteArray>
#include <sys/stat.h>
#include <sys/types.h>

// The access ACL (the extended attribute system.posix_acl_access) of the file open as Fd, or of
// the file Name in the folder open as Dir (a link itself, not followed). Acl is empty where the
// file has none beyond its mode or the file system keeps none. False, with errno set, when the
// file has one that cannot be read.
bool ReadAccessAcl(int Fd, QByteArray& Acl);
bool ReadAccessAclAt(int Dir, const char* Name, QByteArray& Acl);

// Gives the open file Fd the owner and group of Replaced where the process may set them (root
// sets both; another user keeps the owner and sets the group when it belongs to it), then the
// access ACL Acl (none when empty), then the permission bits Mode, which also set the ACL's mask.
// False with errno set when the ACL or the mode cannot be set; a file system without ACLs takes
// the mode alone.
bool TakeOwnerAndMode(int Fd, const struct stat& Replaced, const QByteArray& Acl, mode_t Mode);
