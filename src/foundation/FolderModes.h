#pragma once
// A folder made as the copy of another, with the permission bits `cp -r` gives it (GNU
// coreutils): made with the source's bits less the group and other write bits, so that the
// kernel narrows them by the umask or, where the parent has one, by its default ACL; those write
// bits then come back as far as the umask lets them. The set-group-ID bit comes from the parent
// folder, as for any new folder; the sticky bit is the source's. Any thread.

#include <sys/types.h>

// Makes the folder Name in the folder open as Dir for a source folder with the bits Mode; false
// with errno set when it cannot be made (EEXIST when the name is taken).
bool MakeFolderLike(int Dir, const char* Name, mode_t Mode);

// The process's umask, read without changing it; 022 where the system does not tell it.
mode_t ProcessUmask();
