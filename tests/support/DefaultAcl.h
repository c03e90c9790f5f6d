#pragma once
// A folder's default ACL, as `setfacl -d -m u::<Owner>,g::<Group>,m::<Group>,o::<Other>` sets it:
// files made in the folder then get at most these bits, whatever the umask. Written as the kernel
// keeps it (the extended attribute system.posix_acl_default), so no ACL package is needed.

#include <QByteArray>

// Each of Owner, Group and Other is a mask of r (4), w (2) and x (1). False, with errno set
// (EOPNOTSUPP where the file system has no ACLs), when the folder refuses it.
bool SetDefaultAcl(const QByteArray& Folder, unsigned Owner, unsigned Group, unsigned Other);

// Gives the file File, besides its mode's entries, the entry of the user User with Perm (as
// `setfacl -m u:<User>:<Perm>` does: the mask widens to hold it). False, with errno set, when
// the file refuses it.
bool AddUserAclEntry(const QByteArray& File, unsigned User, unsigned Perm);
// The permissions of the entry of the user User in the access ACL of File; -1 when it has none.
int UserAclEntry(const QByteArray& File, unsigned User);
