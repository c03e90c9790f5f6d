#pragma once
// Deletion into the freedesktop trash, the Linux recycle bin: the trash of the home folder
// ($XDG_DATA_HOME/Trash) for files on its file system, else the trash folder at the top of the
// file's mount (".Trash/<uid>" when ".Trash" is a sticky folder, else ".Trash-<uid>").
// - The entry is moved by a rename relative to its folder's open handle, so it is the entry of
//   that folder that goes, whatever became of the folder's name meanwhile; the top of the mount
//   is found by going up from that handle.
// - A file is never deleted for good: when no trash can take it, the delete fails and the file
//   stays. A trash info file names its original path and the deletion time; a name already in
//   the trash gets ".2", ".3" and so on.
// Shows nothing; callable from any thread.

#include <QByteArray>

// Moves the entry Name of the open folder Dir (a file, or a symbolic link itself) into the
// trash; Path is the entry's full path for the trash info. True when it was moved or when there
// is no such entry; False with errno set when it stays (a folder: EISDIR).
bool TrashAt(int Dir, const char* Name, const QByteArray& Path);
