#pragma once
// Forvik's own temporary files: hidden names ".~forvik-" + 8 letters and digits + ".tmp", made
// beside the file they are to replace and renamed over it once whole.
// - The writer holds an exclusive flock(2) on its temporary file from its creation until the
//   rename, so that a file nobody holds locked is a leftover of a writer that was killed.
// - Listings of every side leave such names out (IsForvikTempName), so a leftover is never
//   taken for a file of the tree, and a later copy into its folder removes it.
// Names are bytes; any thread.

#include <QByteArray>
#include <QString>

// True for every name of the form ".~forvik-" ... ".tmp".
bool IsForvikTempName(const char* Name);
bool IsForvikTempName(const QString& Name);

// Creates a new temporary file (mode 0600, write only, close-on-exec) in the folder that
// FolderPrefix ("" or a path ending in "/") names relative to Dir, takes its lock and returns
// its descriptor, with Name set to FolderPrefix + the temporary name. -1 with errno set when no
// file can be made.
int CreateForvikTempFile(int Dir, const QByteArray& FolderPrefix, QByteArray& Name);

// Removes the temporary files in Folder that no running writer holds. Nothing else is touched;
// a folder that cannot be read is left alone.
void RemoveLeftoverTempFiles(const QByteArray& Folder);
