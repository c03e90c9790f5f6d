#pragma once
// Owner, group and mode of a file that replaces another. Any thread.

#include <sys/stat.h>
#include <sys/types.h>

// Gives the open file Fd the owner and group of Replaced where the process may set them (root
// sets both; another user keeps the owner and sets the group when it belongs to it), then the
// permission bits Mode. False with errno set only when the mode cannot be set.
bool TakeOwnerAndMode(int Fd, const struct stat& Replaced, mode_t Mode);
