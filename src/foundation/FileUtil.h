#pragma once
// Plain routines around local files. None keeps state; all take POSIX paths ("/" separated) and
// may run on any thread. Linux has no drive letters: an absolute path ("/...") stands where the
// Windows forms had a drive part, and "//server/share" is the share root of a network location.

#include <QString>
#include <QStringList>

// Drive := "//server/share" when Path begins with one (the text before the second "/" after the
// leading "//"), else empty; Dir := Path up to and including its last "/" (drive included);
// of the file name after that, Name := the text before its first ".", Ext := the rest from that
// "." on (a.b.c gives a and .b.c; no "." gives an empty Ext). Only "/" separates: "\" and ":"
// are ordinary characters of Linux names.
void SplitPath(const QString& Path, QString& Drive, QString& Dir, QString& Name, QString& Ext);

// Appends Line and the platform's line end, a line feed, to FileName in the per-user temporary
// folder: UTF-8, with names in Line keeping their bytes (FileNameCodec.h). Creates the file (mode
// 0600) when missing; opens and closes it on every call and returns its full path. FileName may
// name sub-folders of the temporary folder, which must exist. Nothing is written and the result
// is empty when FileName is absolute or has a ".." part (it would leave the temporary folder).
// A symbolic link at the name is not followed. Raises EInOutError when the file cannot be opened,
// written or closed. Not serialised: callers hold the log-file mutex.
QString AppendLineToTempFile(const QString& FileName, const QString& Line);

// Looks for the first existing regular file among Names, for each name in order: with
// bSearchPath, its file part (the text after its last "/" or "\\") in the folders of $PATH; then
// the name with every "\\" turned into "/" under each of Roots in turn (a root's path followed
// by the name, which begins with "/"), as given and, when it ends ".exe", without that ending.
// The drive range stands for the one Linux tree: letters a to z are taken in upper case and a
// range with FromDrive after ToDrive searches nothing. True with Found set to the file's path;
// False with Found untouched.
bool FindFileOnDrives(const QStringList& Names, QString& Found, bool bSearchPath, QChar FromDrive,
                      QChar ToDrive, const QStringList& Roots);

// Removes every subfolder tree below Dir that holds no file, deepest first. Never deletes a file,
// never removes Dir itself, never descends into or removes a symbolic link (Dir itself may be
// one). True when Dir has no subfolder, else whether the last subfolder handled was removed;
// callers do not rely on it.
bool RemoveEmptySubdirs(const QString& Dir);

// The number of code units of S equal to Ch.
int CountChar(const QString& S, QChar Ch);

// The Windows long-path form, kept as a pure string routine: Path when shorter than 248 units;
// else "\\?\UNC\" + Path without its first two units when it begins with "\\"; else "\\?\" + Path.
QString LongPath(const QString& Path);
