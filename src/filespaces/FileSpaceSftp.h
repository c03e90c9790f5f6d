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
// is -1, never an empty folder. A listing or a transfer whose connection broke or stalled runs
// once more on a fresh connection first.
//
// Transfers never leave part of a file under a real name: "get" writes a hidden file beside the
// local target and "put" a hidden file beside the remote one, each renamed once it is whole.
//
// A stop (InterruptCurrentAction, or a stop signal: StopSignal.h) reaches every wait within a
// round: the command under way is abandoned and its client stopped, and no command starts after
// it but those that clean up. An abandoned "get" removes its local file; an abandoned "put" has
// its hidden remote file removed after the Stop button, and leaves it after a stop signal, which
// ends the run. The renames that give a replaced file's name back run to their end. The waits
// on the GUI thread process its events, so that the Stop button reaches them.

#include "filespaces/PsftpClient.h"
#include "foundation/DirectoryListingSpace.h"

#include <QHash>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class TFileSpaceSftp : public TDirectoryListingSpace {
 public:
  TFileSpaceSftp();
  // Abandons a login under way (within a wait round) and waits for it.
  ~TFileSpaceSftp() override;

  // Listings give whole minutes, but whole days for files older than half a year, read as local
  // clock readings; psftp sets no time or attribute; names travel as UTF-8 text in lines.
  TFileSpaceAbilities Abilities() const override {
    return {.Kind = TFileSpaceKind::Sftp,
            .TimePrecision = FileTimeTicksPerDay,
            .ListedTimes = TListedTimes::UnixListing,
            .ListsLocalClock = true,
            .SetsFileTimes = false,
            .SetsDirectoryTimes = false,
            .SetsAttributes = false,
            .ByteExactNames = false,
            .LineBreaksInNames = false,
            .ReplacesFilesWhole = true};
  }

  const QString& UserName() const { return FUserName; }
  void SetUserName(const QString& Value) { FUserName = Value; }
  const QString& Password() const { return FPassword; }
  void SetPassword(const QString& Value) { FPassword = Value; }
  Word Port() const { return FPort; }
  void SetPort(Word Value) { FPort = Value; }
  // The client's transcript (TPsftpClient::Transcript); empty before the first use.
  QStringList Transcript() const { return FClient ? FClient->Transcript() : QStringList(); }

  // Starts the client and logs it in on a thread of its own; the next use waits for it and
  // reports its failure.
  void BeginLogin(const QString& Location) override;

  bool DirectoryExists(const QString& FullPathName, const QString& RootDir) override;
  bool CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) override;
  bool DirectorySetTimeStampAndAttributes(const QString& FullPathName, const QString& RootDir,
                                          const TEntryMetadata& Entry) override;
  bool PrepareCopyOfFile(const QString& FullPathName, const QString& RootDir, const TEntryMetadata& Entry) override;
  bool GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, TEntryMetadata& Entry,
                          QString& LocalName, QString& LocalRoot, bool bFailIfExists) override;
  bool AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot, const QString& RemoteName,
                               const QString& RemoteRoot, TEntryMetadata& Entry, bool bFailIfExists) override;
  bool RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir, const QString& lpNewFileName,
                       const TEntryMetadata& Entry) override;
  bool DeleteFile(const QString& lpExistingFileName, const QString& RootDir) override;
  bool DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) override;

 protected:
  bool ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool bUseCache, TWholeListing& Listing) override;
  bool ReadOneEntry(const QString& Path, const QString& RootDir, bool bUseCache, WIN32_FIND_DATAW& Entry,
                    QString& MD5) override;

 private:
  // The client for Location's host (made on first use), and Location's path below the login
  // folder. Waits for a login begun by BeginLogin first.
  TPsftpClient& Client(const QString& Location, QString& Path);
  enum class TRetry { Once, Never };
  // What a stop does to a command: abandons it, or lets it finish (a step that must not be left
  // half done).
  enum class TOnStop { Abandon, Finish };
  // A stop: the Stop button's or a signal's.
  bool Stopped() const;
  // Runs one command; nullopt when the client failed (logged) or the command was stopped. With
  // Retry Once, a command whose connection broke or stalled runs once more on a fresh one (a
  // status line says so); only commands that may run twice ask for it. EachRound runs once per
  // round of the wait; Moved as for TPsftpClient.
  std::optional<QStringList> Run(const QString& Location, const QString& Command, TRetry Retry = TRetry::Never,
                                 TOnStop OnStop = TOnStop::Abandon, const std::function<void()>& EachRound = {},
                                 const TPsftpClient::TMoved& Moved = {});
  // Runs a transfer command that stops with the space: nullopt when it failed or was stopped.
  // Moved tells the bytes moved so far, for the gauge and for the client's wait; the gauge ends
  // at Whole when the transfer succeeded (at what Moved tells when Whole is -1).
  std::optional<QStringList> Transfer(const QString& Location, const QString& Command,
                                      const TPsftpClient::TMoved& Moved, std::int64_t Whole);
  // Puts the local file under the hidden name Temp beside Path and renames it to Path, replacing
  // what is there unless bFailIfExists; false (Temp removed) when any step fails or is stopped.
  bool PutWhole(const QString& Location, const QString& LocalName, const QString& Path, std::int64_t FileSize,
                bool bFailIfExists);
  // The entries of the folder Path (without "." and ".."); nullopt when it cannot be listed.
  // The entries of the folder Path; FListedModes notes the modes their lines show.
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
  // A login begun by BeginLogin: its failure text (empty when it logged in), kept for the next
  // command to report.
  std::future<QString> FLogin;
  QString FLoginFailure;
  QHash<QString, DWORD> FListedModes;  // folder + "/" + name -> the mode its listing line shows
  std::atomic<bool> FAbandonLogin{false};
};

// Reply checks of psftp's one-entry commands.
bool PsftpReplySaysOk(const QStringList& Reply);       // mkdir, rmdir, del: "...: OK"
bool PsftpRenameSucceeded(const QStringList& Reply);   // ren: "/a -> /b", not "mv ...: error"
