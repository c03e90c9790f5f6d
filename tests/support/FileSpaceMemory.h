#pragma once
// TMemoryTree and TFileSpaceMemory: a file space held in memory, for tests and benchmarks, kind
// name "Memory File Space". A test scripts a tree (entries with their times, attributes, size on
// disk and digests; directories that cannot be listed; files that cannot be read) or generates a
// large one, and the engine works on it through the TFileSpace interface without touching the
// disk except where the interface itself means a local file (GetLocalCopyOfFile,
// AddLocalFileToFileSpace).
//
// What holds:
// - The tree is named by its root, any text ("mem://left"); a full path is the root followed by
//   "/" and the path inside ("mem://left/a/b"). A path that does not begin so, or has a "." or
//   ".." part, names nothing. RootDir (LocalRoot, RemoteRoot) is not used. Names are compared
//   exactly (case-sensitive); only "/" separates.
// - A file's contents are either bytes given to it or generated on demand from a seed
//   (GenerateMemoryContents), so a generated file of any size costs no memory for its contents.
// - Listings ("dir/*.*" or "dir/*") give "." and ".." first, then the entries in the order they
//   were made: not sorted by name, as on many real file systems. An empty folder still gives a
//   handle; a folder marked by SetListingFails, or holding an entry marked by SetEntryUnreadable,
//   gives -1 although DirectoryExists is true. Any other path is looked up as one entry. MD5 is the scripted digest of a file entry, else empty.
//   Handles and the whole-listing rule come from TDirectoryListingSpace.
// - A rename never replaces an existing entry; a store with bFailIfExists never replaces one; a
//   stored file enters the tree only whole. A fetch into a local file writes a temporary file
//   beside it and renames it into place, so a failed or stopped fetch leaves nothing under the
//   name. The root itself can be neither renamed nor removed.
// - Once interrupted, fetches, stores, renames and deletes return false. Fetches and stores
//   report bytes / ProgressBarScaling + 1 per file; a rename reports FileSize + 1, also when it
//   fails. Read-only attributes are kept but do not stop a delete or an overwrite.
// - A rename, removal or addition in a folder costs about the same whatever the
//   folder's size, so commands over many files of one folder stay linear.
// Threads: several spaces may share one tree (the items of a side); the tree guards itself with a
// reader-writer lock, so listings on fetch threads run side by side while the GUI thread or a
// test changes the tree. Each space object serves one thread at a time, as every space does.

#include "foundation/DirectoryListingSpace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <vector>

// Bytes [Offset, Offset + Count) of the contents generated from Seed. Any range can be made on
// its own and always gives the same bytes, whatever ranges were made before.
void GenerateMemoryContents(std::uint64_t Seed, std::int64_t Offset, char* Out, std::int64_t Count);
// The whole generated contents of a file of Size bytes.
QByteArray GeneratedMemoryContents(std::uint64_t Seed, std::int64_t Size);

// How a scripted file is listed.
struct TMemoryFileInfo {
  FILETIME LastWriteTime{};
  FILETIME CreationTime{};  // all zero: the last-write time
  DWORD Attributes = FILE_ATTRIBUTE_ARCHIVE;
  std::optional<DWORD> SizeOnDisk;  // dwReserved1; unset: 0 for an empty file, else 1
  QString MD5;                      // delivered with the listing, as a snapshot catalogue does
};

struct TMemoryNode;

// The shared tree. Builder paths are relative to the root, "/"-separated ("a/b"; "" is the root
// itself); missing parent directories are made with zero times. Every builder call returns false,
// changing nothing, when a path has a "." or ".." part or runs through a file.
class TMemoryTree {
 public:
  explicit TMemoryTree(QString Root);
  ~TMemoryTree();
  TMemoryTree(const TMemoryTree&) = delete;
  TMemoryTree& operator=(const TMemoryTree&) = delete;

  const QString& Root() const { return FRoot; }

  // Makes the directory (and its parents) or updates it: creation and last-write time := LastWriteTime,
  // attributes := Attributes with 0x10. False when a file has the name.
  bool AddDirectory(const QString& Path, const FILETIME& LastWriteTime = {},
                    DWORD Attributes = FILE_ATTRIBUTE_DIRECTORY);
  // Adds a file with the given contents, or replaces the file of that name in place (same listing
  // position). False when a directory has the name or Path is the root.
  bool AddFile(const QString& Path, const QByteArray& Contents, const TMemoryFileInfo& Info = {});
  // As AddFile, with Size bytes generated from Seed.
  bool AddGeneratedFile(const QString& Path, std::int64_t Size, std::uint64_t Seed, const TMemoryFileInfo& Info = {});
  // The existing directory exists but cannot be listed (FileNameFindFirst of it gives -1).
  bool SetListingFails(const QString& DirPath, bool Fails = true);
  // The existing file is listed as usual but cannot be fetched (GetLocalCopyOfFile fails).
  bool SetReadFails(const QString& FilePath, bool Fails = true);
  // The existing file is an entry that cannot be read: the listing of its folder fails as a
  // whole (-1, never a list without it), and so does looking it up.
  bool SetEntryUnreadable(const QString& FilePath, bool Unreadable = true);
  // Fills the directory Path, which must be missing or empty, with Directories directories at
  // varying depths and Files files spread evenly over Path and those directories: generated
  // contents of 0 to 4096 bytes, whole-second times in 2020 to 2022, attributes 0x20, unsorted
  // names that mix cases and hold a few non-ASCII letters. The same arguments always give the
  // same tree; a million files take well under 300 bytes each.
  bool GenerateTree(const QString& Path, std::int64_t Directories, std::int64_t Files, std::uint64_t Seed);

 private:
  friend class TFileSpaceMemory;
  bool AddFileNode(const QString& Path, TMemoryNode&& Node);

  const QString FRoot;
  mutable std::shared_mutex FMutex;
  std::unique_ptr<TMemoryNode> FTop;
};

class TFileSpaceMemory : public TDirectoryListingSpace {
 public:
  explicit TFileSpaceMemory(std::shared_ptr<TMemoryTree> Tree);
  ~TFileSpaceMemory() override;

  const std::shared_ptr<TMemoryTree>& Tree() const { return FTree; }

  // The memory kind: every ability, 100 ns times, not reachable from the other side's threads.
  TFileSpaceAbilities Abilities() const override { return FAbilities; }
  // Lets an engine test treat this space as another kind (an FTP side, an archive) by what it
  // declares; the space itself behaves as before.
  void DeclareAbilities(const TFileSpaceAbilities& Abilities) { FAbilities = Abilities; }
  bool DirectoryExists(const QString& FullPathName, const QString& RootDir) override;
  // The new directory gets the current time; false for the root, an existing name or a
  // missing parent.
  bool CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) override;
  // Keeps both times and the attributes (0x10 always kept).
  bool DirectorySetTimeStampAndAttributes(const QString& FullPathName, const QString& RootDir,
                                          const TEntryMetadata& Entry) override;
  bool PrepareCopyOfFile(const QString& FullPathName, const QString& RootDir, const TEntryMetadata& Entry) override;
  // Writes the contents to LocalName, or, with LocalName empty, to a new registered temporary file
  // (CreateTempFile) whose name comes back in LocalName. The local file gets the stored last-write
  // time and, for a read-only file, no write bits. Size, times and attributes come back as stored.
  bool GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, TEntryMetadata& Entry,
                          QString& LocalName, QString& LocalRoot, bool bFailIfExists) override;
  // Reads the local file whole into the tree with the given times and attributes (without 0x10);
  // replaces a file of that name unless bFailIfExists, never a directory. FileSize comes back as
  // the bytes read.
  bool AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot, const QString& RemoteName,
                               const QString& RemoteRoot, TEntryMetadata& Entry, bool bFailIfExists) override;
  // Moves a file or a directory with everything below it; false when the target exists, its
  // parent is missing, or a directory would move below itself.
  bool RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir, const QString& lpNewFileName,
                       const TEntryMetadata& Entry) override;
  bool DeleteFile(const QString& lpExistingFileName, const QString& RootDir) override;
  bool DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) override;

 protected:
  bool ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool bUseCache, TWholeListing& Listing) override;
  bool ReadOneEntry(const QString& Path, const QString& RootDir, bool bUseCache, WIN32_FIND_DATAW& Entry,
                    QString& MD5) override;

 private:
  struct TFileContents;

  // The parts of a full path below the tree's root; nullopt when it names nothing there.
  std::optional<QStringList> PathParts(const QString& FullPathName) const;
  // A copy of what a fetch needs of the file; nullopt for a directory, a missing file or one
  // that is scripted to fail.
  std::optional<TFileContents> ReadableFile(const QString& FullPathName) const;
  // Writes the contents chunk by chunk, with progress, pause and stop between chunks.
  bool WriteContents(int Fd, const TFileContents& Contents);
  // WriteContents, then the file's time and mode; closes Fd in every case.
  bool WriteAndClose(int Fd, const TFileContents& Contents);
  bool FetchToTempFile(const TFileContents& Contents, QString& LocalName);
  bool FetchTo(const TFileContents& Contents, const QString& LocalName, bool bFailIfExists);
  // The whole local file (a regular file only); nullopt on failure or when stopped.
  std::optional<QByteArray> ReadLocalFile(const QString& LocalName);
  bool Move(const QString& From, const QString& To);
  // Removes a file, or an empty directory with Directory set.
  bool Remove(const QString& Path, bool Directory);

  std::shared_ptr<TMemoryTree> FTree;
  TFileSpaceAbilities FAbilities{.Kind = TFileSpaceKind::Memory};
};
