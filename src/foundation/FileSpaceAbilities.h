#pragma once
// What a file space can do, declared by the space itself (TFileSpace::Abilities) and asked by
// whoever depends on it: the engine's kind rules, the fetch threads' partner rule and the test
// suite. Nobody tells kinds apart by their Name texts, which are for status texts and logs.

#include <cstdint>

enum class TFileSpaceKind : std::uint8_t { Generic, Local, Memory, Ftp, Sftp, Dav, Zip, Rar };

// How a listing gives last-write times (TruncateFtpTime's styles): exact; as a "UNIX" listing
// does (the minute, the day for times older than half a year); or in the style of the server's
// listings (TFileSpace::ServerListingStyle, asked at the start of a scan).
enum class TListedTimes : std::uint8_t { Exact, UnixListing, ServerListing };

struct TFileSpaceAbilities {
  TFileSpaceKind Kind = TFileSpaceKind::Generic;
  // FILETIME ticks the stored and listed times are exact to: 1 = 100 ns, 10'000'000 = 1 s.
  std::uint64_t TimePrecision = 1;
  TListedTimes ListedTimes = TListedTimes::Exact;
  bool ListsLocalClock = false;     // listed times are local clock readings: a day begins at local midnight
  // Its listings gain nothing from more than one fetch thread: an archive reads its whole table at
  // once.
  bool OneFetchThread = false;
  bool Writable = true;             // creates folders, stores, renames and deletes
  bool SetsFileTimes = true;        // a stored file keeps the last-write time it is given
  bool SetsDirectoryTimes = true;   // DirectorySetTimeStampAndAttributes sets the last-write time
  bool SetsAttributes = true;       // a stored file keeps the read-only attribute it is given
  bool ByteExactNames = true;       // names that are not valid UTF-8 are kept byte for byte
  bool CaseSensitive = true;        // "a" and "A" are two names
  bool BackslashInNames = true;     // a name may hold "\" (in some locations it separates folders)
  // A "\" in a path typed for the space (a rename's new name) separates folders; else it is part
  // of a name, as on a local file system and in a URL.
  bool TypedBackslashSeparates = true;
  bool LineBreaksInNames = true;    // a name may hold a line feed or a carriage return
  // Names pair with the other side's in the form SanitizeFileName gives them: a server's "a:b"
  // is a local "a_b".
  bool MatchesSanitizedNames = false;
  bool RenamesAcrossFolders = true; // RenameFileOrDir may move an entry into another folder
  bool MakesMissingFolders = false; // CreateEmptyDirectory makes every missing level, not the last only
  bool RenameNeedsListing = false;  // RenameFileOrDir finds its source only in the object's last listing
  // What the other end refuses (a missing path, an existing target) raises an Exception carrying
  // the refusal, where other spaces give false or -1.
  bool RefusalsRaise = false;
  bool DotEntriesFirst = true;      // a folder's listing begins with "." and ".." (the local shape)
  // Each fetch thread needs an object of its own (a connection, a handle table); false: one
  // object may serve every thread of a side at once.
  bool OneObjectPerThread = true;
  // Any object of the kind reaches every location of the kind, so fetch threads of the other
  // side may take over its folders; a remote space reaches only the server it is connected to.
  bool ReachesEveryRoot = false;
  // Reports its own transfer progress; the engine adds no gauge units for its fetches.
  bool ReportsOwnProgress = false;
  // Storing over an existing file replaces it only once the new file is whole (a temporary name
  // then a rename, an archive's rewrite), so nobody ever removes the old file first.
  bool ReplacesFilesWhole = false;
  // A directory watcher sees changes to its folders, so F5 may trust it instead of listing again.
  bool Watchable = false;
  // Its listings give each file's size on disk (the zero-size-on-disk filter's measure).
  bool SizeOnDiskKnown = false;
  // The digest pool and its read-ahead read its files by path.
  bool DigestsByPath = false;
  // A backup may be a hard link to the file it keeps.
  bool HardLinks = false;
  // Its files are copied, moved, replaced whole and given times by this machine's file routines
  // by path, with no work copy between source and target; copies between two such sides may run
  // ahead of the loop, and a copy from it counts its bytes once in the progress.
  bool LocalCopyRoute = false;
  // Other programs (a file manager, a drop target, a diff tool) open its paths; they lie on a
  // mounted drive.
  bool ProgramsOpenPaths = false;
  // Typed paths are this file system's paths: absolute from "/", normalized as the file system
  // does, names compared exactly.
  bool FileSystemPaths = false;
  // A read-only attribute protects a file; forcing a change clears it first.
  bool ReadOnlyProtection = false;
  // Its folders may be symbolic links, through which nothing is written.
  bool SymbolicLinks = false;
  // An upload measures the server clock's offset (ServerTimeZoneOffset).
  bool ClockOffsetFromUploads = false;
};
