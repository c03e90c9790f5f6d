#pragma once
// TFileSpaceSftp: an SFTP server as one side, through PuTTY's `psftp` (PsftpClient.h). Locations
// are "sftp://" + host + "/" + path, the path relative to the login folder. Each object starts
// its own client, lazily, on the thread that uses it.
//
// Listings are whole-folder "dir" listings: a folder's own entries "." and ".." are dropped by
// name (psftp sorts "#x" or "-x" before "."), and one entry is looked up by its exact name in
// its parent's listing, since psftp takes "[", "]", "*" and "?" as wildcards. The commands that
// name one entry get its escaped path, so they touch that entry alone, and report the client's
// verdict: a refused "mkdir", "ren", "del" or "rmdir" gives false.
//
// A client failure (psftp missing, refused, gone, silent for the answer time-out) is logged
// with the client's transcript and gives the operation's failure value: a listing that fails
// is -1, never an empty folder.

#include "filespaces/ListingHandles.h"
#include "filespaces/PsftpClient.h"
#include "foundation/FileSpace.h"

#include <memory>
#include <optional>
#include <vector>

class TFileSpaceSftp : public TFileSpace {
 public:
  TFileSpaceSftp();

  // Listings give whole minutes (whole days for old files); psftp sets no time or attribute.
  TFileSpaceAbilities Abilities() const override {
    return {.Kind = TFileSpaceKind::Sftp,
            .TimePrecision = 60 * FileTimeTicksPerSecond,
            .SetsFileTimes = false,
            .SetsDirectoryTimes = false,
            .SetsAttributes = false};
  }

  const QString& UserName() const { return FUserName; }
  void SetUserName(const QString& Value) { FUserName = Value; }
  const QString& Password() const { return FPassword; }
  void SetPassword(const QString& Value) { FPassword = Value; }
  Word Port() const { return FPort; }
  void SetPort(Word Value) { FPort = Value; }

  TFindHandle FileNameFindFirst(const QString& lpFileName, const QString& RootDir, WIN32_FIND_DATAW& lpFindFileData,
                                QString& MD5, bool bUseCache) override;
  bool FileNameFindNext(TFindHandle hFindFile, WIN32_FIND_DATAW& lpFindFileData, QString& MD5) override;
  bool FileNameFindClose(TFindHandle hFindFile) override;
  bool DirectoryExists(const QString& FullPathName, const QString& RootDir) override;
  bool CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) override;
  bool DirectorySetTimeStampAndAttributes(const QString& FullPathName, const QString& RootDir,
                                          const FILETIME& CreationTime, const FILETIME& FileTime,
                                          DWORD Attributes) override;
  bool PrepareCopyOfFile(const QString& FullPathName, const QString& RootDir, std::int64_t FileSize,
                         const FILETIME& FileTime, DWORD Attributes) override;
  bool GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, std::int64_t& FileSize,
                          FILETIME& CreationTime, FILETIME& FileTime, DWORD& Attributes, QString& LocalName,
                          QString& LocalRoot, bool bFailIfExists) override;
  bool AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot, const QString& RemoteName,
                               const QString& RemoteRoot, std::int64_t& FileSize, FILETIME& CreationTime,
                               FILETIME& FileTime, DWORD& Attributes, bool bFailIfExists) override;
  bool RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir, const QString& lpNewFileName,
                       std::int64_t& FileSize, const FILETIME& CreationTime, const FILETIME& FileTime,
                       DWORD& Attributes) override;
  bool DeleteFile(const QString& lpExistingFileName, const QString& RootDir) override;
  bool DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) override;

 private:
  // The client for Location's host (made on first use), and Location's path below the login folder.
  TPsftpClient& Client(const QString& Location, QString& Path);
  // Runs one command; nullopt when the client failed (logged).
  std::optional<QStringList> Run(const QString& Location, const QString& Command);
  // The entries of the folder Path (without "." and ".."); nullopt when it cannot be listed.
  std::optional<std::vector<WIN32_FIND_DATAW>> ReadFolder(const QString& Location, const QString& Path);
  // The entry Path names, looked up in its parent's listing.
  std::optional<WIN32_FIND_DATAW> Lookup(const QString& Location, const QString& Path);
  // Logs a client failure with the end of the transcript and shows it in the status line.
  void ReportFailure(const QString& Cause);

  QString FUserName;
  QString FPassword;
  Word FPort = 22;
  QString FHost;
  std::unique_ptr<TPsftpClient> FClient;
  TListingHandles FHandles;
};

// Reply checks of psftp's one-entry commands.
bool PsftpReplySaysOk(const QStringList& Reply);       // mkdir, rmdir, del: "...: OK"
bool PsftpRenameSucceeded(const QStringList& Reply);   // ren: "/a -> /b", not "mv ...: error"
