#pragma once
// Reads local directories and single entries into find data shaped as the Windows find functions
// give it:
// - times as UTC FILETIME: last write = mtime, creation = btime when the file system knows it,
//   else mtime, last access = atime;
// - attributes: 0x10 directory, 0x20 regular file, 0x1 a file whose owner write bit is clear,
//   0x2 a name that begins with ".";
// - a link to a file is listed as that file (its size, times and write bit) under the link's
//   name; a link to a directory as 0x416 (directory, hidden, system, reparse point) with the
//   link's own times, so that no walk ever follows it; a link whose target cannot be reached
//   (dangling, a loop, no permission) is left out with a log line;
// - FIFOs, sockets and devices, and links to them, are left out, and so are Forvik's own
//   temporary files (ForvikTempFiles.h);
// - dwReserved1 is 0 when the entry occupies no blocks on disk, else 1; directories have size 0;
// - names are the bytes on disk, decoded reversibly (FileNameCodec.h).
// A directory is read whole, "." and ".." first (bare directory entries, DirectoryEntry, as every
// walk of a listing skips them) and then the entries in the file system's order;
// the read fails as a whole (false, errno set) when the directory cannot be opened or read or an
// entry cannot be examined. A folder below its side's root is never read through a link in its
// place: one swapped for a link after its parent was listed fails to read (ELOOP); a root may be
// a link. A folder read notes its identity (ListedFolders.h). Entries that vanish meanwhile are
// simply not listed. Paths of any length (LocalPathAt.h). Any thread.

#include "foundation/WinTypes.h"

#include <QByteArray>
#include <functional>
#include <vector>

using TDirLog = std::function<void(const QString& Line)>;
// Told the path of each link a listing leaves to no walk: a link to a directory (listed with
// 0x416) and one whose target cannot be reached (left out).
using TLinkLeftOut = std::function<void(const QByteArray& Path)>;

enum class TFolderPlace : bool { Root, BelowRoot };

bool ReadLocalDirectory(const QByteArray& Dir, TFolderPlace Place, std::vector<WIN32_FIND_DATAW>& Entries,
                        const TDirLog& Log, const TLinkLeftOut& LinkLeftOut = {});
// The same entries for a look ahead that leaves no trace: no identity noted, no log line, no hook.
bool ReadLocalDirectoryAhead(const QByteArray& Dir, std::vector<WIN32_FIND_DATAW>& Entries);
// The entry that Path names (its last name as cFileName); false when there is none to list.
bool ReadLocalEntry(const QByteArray& Path, WIN32_FIND_DATAW& Entry, const TDirLog& Log);

// Test seam: runs after a directory's names are read and before they are examined.
void SetDirReadHookForTests(std::function<void()> Hook);
