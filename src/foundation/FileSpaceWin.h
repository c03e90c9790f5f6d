#pragma once
// TFileSpaceWin: the file space of local folders and mounted network shares, kind name
// "Windows File Space". Paths are complete; RootDir (LocalRoot, RemoteRoot) only tells whether a
// path lies below a network root "//server/share" (LocalPathAt.h). On Linux:
// - Listings (LocalDirReader.h, through TDirectoryListingSpace): a folder is read whole when the
//   listing opens, "." and ".." first, so an existing empty folder still gives a handle (a file
//   literally named "*" or "*.*" is listed with its folder but cannot be looked up alone);
//   bUseCache is ignored. An entry whose name comes back empty is listed as "??? NO NAME ???".
//   The links a listing leaves to no walk are kept by path (LinksLeftOut).
// - Copies (GetLocalCopyOfFile with a LocalName, AddLocalFileToFileSpace) go through a temporary
//   file and a rename (LocalFileCopy.h) and report the transfer speed on the status panel and
//   bytes / ProgressBarScaling + 1 per file to the progress sink.
// - A rename never replaces an existing target; across file systems a file is copied and then
//   deleted, a directory fails. It reports (FileSize + 1) / ProgressBarScaling, also on failure.
// - DeleteFile refuses a directory and, as Windows does, a read-only file (owner write bit clear);
//   with FSendDeletedFilesToRecycleBin the file goes to the freedesktop trash instead and the
//   delete fails when no trash takes it.
// - Creation times cannot be set on Linux: they are ignored and the operation still succeeds.
//   Directory attributes are not applied: hidden is a matter of the name, and a directory never
//   loses its write bit (that would stop every later change inside it).
// - Every change is made relative to its folder opened from the side's root (RootDir) name by
//   name (SideFolderAt.h): nothing is changed through a link put in a folder's place, nor in a
//   folder that changed since the scan; such a refusal is logged with its reason.
// - Once interrupted, RenameFileOrDir, DeleteFile, DeleteEmptyDir and copies return false.
// Listing calls touch nothing but the object's own handles and may run on a fetch thread; copies,
// renames and deletes process messages and belong to the GUI thread.

#include "foundation/DirectoryListingSpace.h"

#include <mutex>

class TSideFolderAt;
struct TLocalPlace;

// What the local kind declares (TFileSpaceWin::Abilities).
TFileSpaceAbilities LocalSpaceAbilities();

class TFileSpaceWin : public TDirectoryListingSpace {
 public:
  TFileSpaceWin();

  // DeleteFile moves files to the trash; set through SetSendsDeletesToTrash.
  bool FSendDeletedFilesToRecycleBin = false;

  // Local kind: 100 ns times, creation times and directory attributes not set, byte-exact and
  // case-sensitive names, "." and ".." first, reaches every local root.
  TFileSpaceAbilities Abilities() const override;
  bool DirectoryExists(const QString& FullPathName, const QString& RootDir) override;
  // Raises EInOutError("Unable to create directory", 3) for an empty path.
  bool CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) override;
  // CreateEmptyDirectory for a copy of a folder with the permission bits Mode, as `cp -r` makes
  // it (FolderModes.h).
  bool CreateDirectoryLike(const QString& FullPathName, const QString& RootDir, unsigned Mode);
  // The permission bits (set-id and sticky bits included) of the folder FullPathName; none
  // when it is no folder or cannot be reached.
  std::optional<unsigned> FolderPermissionBits(const QString& FullPathName, const QString& RootDir);
  bool DirectorySetTimeStampAndAttributes(const QString& FullPathName, const QString& RootDir,
                                          const TEntryMetadata& Entry) override;
  bool PrepareCopyOfFile(const QString& FullPathName, const QString& RootDir, const TEntryMetadata& Entry) override;
  // LocalName empty: LocalName := FullPathName (the file itself). LocalName equal to FullPathName:
  // false. Otherwise a copy, as AddLocalFileToFileSpace.
  bool GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, TEntryMetadata& Entry,
                          QString& LocalName, QString& LocalRoot, bool bFailIfExists) override;
  bool AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot, const QString& RemoteName,
                               const QString& RemoteRoot, TEntryMetadata& Entry, bool bFailIfExists) override;
  // Never replaces an existing target (a file or an empty directory); a directory does not move
  // to another file system. A failure leaves its errno.
  bool RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir, const QString& lpNewFileName,
                       const TEntryMetadata& Entry) override;
  bool DeleteFile(const QString& lpExistingFileName, const QString& RootDir) override;
  // Removes the empty directory. A directory's own mode never stops its removal on Linux, so
  // there are no attributes to clear and no second try.
  bool DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) override;

  // The type of the file system that holds sPath ("ext4", "cifs", ...), "Unknown" when the path
  // cannot be resolved.
  QString GetFileSystem(const QString& sPath);
  std::optional<QString> FileSystemOf(const QString& Path) override { return GetFileSystem(Path); }
  void SetSendsDeletesToTrash(bool ToTrash) override { FSendDeletedFilesToRecycleBin = ToTrash; }
  QSet<QString> LinksLeftOut() const override;

 protected:
  bool ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool bUseCache, TWholeListing& Listing) override;
  bool ReadOneEntry(const QString& Path, const QString& RootDir, bool bUseCache, WIN32_FIND_DATAW& Entry,
                    QString& MD5) override;

 private:
  // Opens the folder of Path; a refusal is logged.
  bool OpenFolderOf(TSideFolderAt& At, const TLocalPlace& Place, const QString& Path) const;
  // Logs the reason of a refusal to reach Path's folder (errno), when there is one.
  void LogRefusal(const QString& Path) const;
  bool Copy(const QString& Source, const QString& SourceRoot, const QString& Target, const QString& TargetRoot,
            bool bFailIfExists, TEntryMetadata& Entry);

  mutable std::mutex FLinksLeftOutGuard;
  QSet<QString> FLinksLeftOut;
};
