#pragma once
// The one way Forvik writes a whole file of its own (the file summary, snapshot catalogues and
// their SQL scripts, the settings file, window positions), by what the name holds:
// - nothing, or a regular file: the data goes to a temporary file beside it (ForvikTempFiles.h),
//   is flushed and renamed over the name, so the name holds the old file or the whole new one.
//   A replaced file keeps its permission bits and ACL and, where the process may set them, its owner
//   and group; a new file is made with ModeIfNew, which the umask or the folder's default ACL
//   narrows;
// - a symbolic link (also a chain of them, or one to a missing file): the file it leads to is
//   written that way, its temporary file beside that file; the link stays;
// - a FIFO or a character device (/dev/stdout in a pipe, /dev/null): opened and written in
//   place, never replaced; a FIFO nobody reads fails at once instead of waiting;
// - a read-only regular file (owner write bit clear), a directory, a block device, a socket, a
//   link loop: nothing is written, an error is raised.
// A write that fails (full disk, a file-size limit with SIGXFSZ ignored) removes its temporary
// file and leaves the name as it was. Any thread.

#include <QByteArray>
#include <QString>

// Raises EInOutError "Cannot write file "<FileName>": <reason>" (errno as its code) when the
// file cannot be written.
void ReplaceFileWith(const QString& FileName, const QByteArray& Data, unsigned ModeIfNew = 0666);

// Makes a write past a file-size limit fail with EFBIG instead of killing the process, as a
// full disk fails; the program calls it once at start.
void IgnoreFileSizeSignal();
