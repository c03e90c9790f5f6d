#pragma once
// Owner, group and mode of a file that replaces another, and the mode of a new one. Any thread.

#include <sys/stat.h>
#include <sys/types.h>

// Mode with the process's umask applied, as open(2) and cp apply it to a new file.
mode_t NewFileMode(mode_t Mode);

// Gives the open file Fd the owner and group of Replaced where the process may set them (root
// sets both; another user keeps the owner and sets the group when it belongs to it), then the
// permission bits Mode. False with errno set only when the mode cannot be set.
bool TakeOwnerAndMode(int Fd, const struct stat& Replaced, mode_t Mode);
