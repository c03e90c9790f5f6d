#pragma once
// Deletion into the freedesktop trash (GIO's g_file_trash), the Linux recycle bin: the trash of
// the home folder for files on its file system, else the trash folder of the file's mount.
// A file is never deleted for good: when no trash can take it, the delete fails. Shows nothing;
// callable from any thread.

#include <QString>

// Moves FileName (a file, or a symbolic link itself) into the trash. True when it was moved or
// when it no longer exists afterwards; False for an empty name or when it stays where it was.
bool DeleteToRecycleBin(const QString& FileName);
