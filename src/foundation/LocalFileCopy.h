#pragma once
// Copies and moves of local files that never leave a partial file under a real name.
// - A copy writes a hidden temporary file (ForvikTempFiles.h) beside the target and renames it
//   into place only once all of it is written with its time, owner and mode. A failed, stopped
//   or interrupted copy removes the temporary file, so a target keeps its old contents or gets
//   all of the new ones; a process killed outright can leave the temporary file behind, never a
//   truncated target, and the first copy of a command into a folder removes such leftovers (a
//   folder the command made itself has none).
//   A new target is written, where the file system offers it, to a file without a name that is
//   linked under the target's name once whole: a kill leaves nothing behind.
// - No flush per file: each copy notes its file system, which the command flushes once at its
//   end (WrittenFileSystems.h).
// - Large files are copied in the kernel (copy_file_range) where the file systems offer it.
// - Refused as on Windows: a source that is not a regular file, a target that is a directory, a
//   read-only target (owner write bit clear; also when running as root) and a target that is the
//   source itself under another name (same device and inode).
// - With fail-if-exists the last step is a rename that cannot replace (renameat2 NOREPLACE, else
//   a hard link), so even a target that appears during the copy is never replaced.
// - A target that is a symbolic link is replaced by the copied file; nothing is written through it.
// - A source that changed after it was listed and before the copy opened it is copied as it is
//   then (the size comes back as the bytes copied). One written to while it is read (its size,
//   modification or change time differ after the copy from when it was opened) fails the copy
//   (FailWith ChangedSinceComparison, FailureCause.h): the target keeps its old contents. The target takes the time it is given (the
//   source's listed time), so a copy never looks newer than the source it came from.
// - Given what the rows showed of the source and the target (RowPromise.h), the copy goes ahead
//   only while both are so, judged on the source's fstat and the target's stat that the copy
//   makes anyway (failing with ChangedSinceComparison otherwise, nothing written); the target then
//   takes the source's time as read, which the check makes the row's.
// - Both files are reached from their sides' roots (SideFolderAt.h): nothing is read or written
//   through a link put in a folder's place, nor in a folder that changed since the scan, nor in
//   one someone else moved or removed (FailWith MovedDuringRun).
// Paths are local bytes of any length (LocalPathAt.h). Runs on the thread that owns Space; without
// a Space, on any thread.

#include "foundation/RowPromise.h"
#include "foundation/WinTypes.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <sys/types.h>

class TFileSpace;

// The side roots the source and the target lie below (SideFolderAt.h); empty: the path's own
// folder as it names it.
struct TLocalRoots {
  QByteArray Source;
  QByteArray Target;
};

// Copies Source to Target in chunks of at most 262144 bytes. Size goes in as the listed size and
// comes back as the bytes copied. The target gets LastWriteTime (the access time is left alone;
// a creation time cannot be set on Linux). A replaced regular file hands on its permission bits
// and ACL and, where the process may set them, its owner and group; a new file is made with the source's
// permission bits and nothing set afterwards, so the umask or the folder's default ACL narrows
// them as for cp. Either way Attributes 0x1 takes every write bit away; without it the owner
// write bit is added. Space, when given, supplies
// the status panel (transfer speed), the progress sink, pause and stop; without it the copy
// reports nothing, and stops (failing, the target as it was) only once Stopped, when given, is
// set. Any copy stops so after a block once a stop signal came (StopSignal.h). A read that keeps failing is retried after each round
// (the user's stop ends it); in a run without a display the copy gives up after 10 failed reads
// in a row. False on any failure, with the target as it was.
bool CopyLocalFile(TFileSpace* Space, const QByteArray& Source, const QByteArray& Target, bool bFailIfExists,
                   const FILETIME& LastWriteTime, std::int64_t& Size, DWORD Attributes,
                   const std::atomic<bool>* Stopped = nullptr, const TLocalRoots& Roots = {},
                   const TListedPair& Listed = {});

// Renames From to To (both below Root, SideFolderAt.h), never replacing an existing To. A file on
// another file system is copied (keeping its time, mode and, where the process may set them,
// owner and group) and then deleted; when the source cannot be deleted the copy is removed again
// and the result is false. A directory across file systems fails (errno EXDEV). A folder renamed
// keeps its listed identity (ListedFolders.h).
bool MoveLocalNoReplace(const QByteArray& From, const QByteArray& To, const QByteArray& Root = {});

// A copy of the file From under To that leaves From where it is, with From's contents, time,
// mode and, where the process may set them, owner and group. Without bReplace: a second name of
// the file (a hard link), or a copy through a temporary file where the two cannot share it
// (another file system, one without links) or From is read-only (overriding its protection to
// replace it must not reach the copy); an existing To is never replaced. With bReplace: always a
// copy, which replaces a file under To (never a directory or a read-only file) in one rename.
// A symbolic link From is kept as a link: a new link under To that leads where From leads, so
// nothing is read or written through it. Both lie below Root (SideFolderAt.h). From must be as
// Listed shows it (RowPromise.h; for a link, the file it leads to).
bool KeepLocalCopy(const QByteArray& From, const QByteArray& To, bool bReplace, const QByteArray& Root = {},
                   const TListedFile& Listed = {});

// A UTC FILETIME as the kernel's time (seconds and nanoseconds since 1970).
timespec FileTimeToTimespec(const FILETIME& Time);

// Test seams: the read the copy uses (nullptr: pread) and its millisecond clock (nullptr: the
// steady clock).
using TCopyReadFunc = ssize_t (*)(int Fd, void* Buffer, size_t Count, off_t Offset);
void SetCopyReadFuncForTests(TCopyReadFunc Func);
void SetCopyTickSourceForTests(std::uint64_t (*Ticks)());
