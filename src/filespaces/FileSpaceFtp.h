#pragma once
// TFileSpaceFtp: the side whose location is "ftp://" + host + "/" + path, kind name "FTP File
// Space", on libcurl. Paths are relative to the login folder.
//
// What holds beyond TFileSpace's promises:
// - Three sessions, each its own control connection: list (listings, folder tests, the listing
//   style probe), read (downloads) and write (uploads, folders, renames, deletes).
// - Every search lists the whole folder with LIST and matches names itself; a listing that did
//   not complete (refused, dropped, timed out) or holds a line that cannot be read gives -1,
//   never a part. A folder whose listing completed empty lists as one entry "." carrying its
//   own time from its parent's listing (zeroed at the login folder); a name is found exactly
//   first, else ignoring case. Entries carry the server's clock reading with TimeZoneOffset and
//   the year repair applied (AdjustFtpListingTime). Listings asked for with bUseCache may come from this object's cache,
//   which every write through the object drops.
// - Names travel as bytes (undecodable bytes kept reversibly); ForceUTF8 decodes strictly and
//   logs each mapping.
// - Files matching AsciiTransfer go in ASCII mode: CR LF on the wire, LF on disk. A transfer in
//   ASCII mode that meets a NUL byte stops and runs again in binary mode, before the file
//   replaces anything, so a binary-looking file arrives byte for byte.
// - A download is complete only when the server's success reply ends it and, in binary mode,
//   all bytes of a known size came; it goes into a temporary file beside LocalName that only a
//   complete download renames into place, whose last-write time is then FileTime taken as local
//   time. An empty LocalName gives a file of the remote file's own name in a private folder of
//   the work folder.
// - An upload goes to a temporary name beside the target and is renamed onto it once complete;
//   it stops at the first failed write, and a failed upload deletes what arrived. The first successful upload measures the server's clock
//   (Latency, and TimeZoneOffset when it is an hour or more off). Then, where the server's FEAT
//   lists MFMT, the file gets the FileTime it was given; elsewhere it keeps the server's time.
// - A connection that fails shows the connection box once for this object and host, until a
//   connection succeeds again. Status lines and the box reach the GUI thread by queued calls when
//   the object serves a fetch thread. Every command (the password masked) and every reply goes
//   to the memo (the FTP details window's transcript) and the log; a transfer shows its rate
//   after its status caption.

#include "filespaces/FtpSession.h"
#include "foundation/DirectoryListingSpace.h"

#include <QElapsedTimer>
#include <QHash>
#include <functional>
#include <vector>

class TFileSpaceFtp : public TDirectoryListingSpace {
 public:
  TFileSpaceFtp();
  ~TFileSpaceFtp() override;

  // Listings to the minute, and to the day for files older than half a year in the UNIX style;
  // an upload carries the server's time unless the server sets times (MFMT); a line break would
  // end a command or a listing line (libcurl refuses every control character in a path); folders
  // are made level by level; listings hold no "." and "..".
  TFileSpaceAbilities Abilities() const override {
    return {.Kind = TFileSpaceKind::Ftp,
            .TimePrecision = FileTimeTicksPerDay,
            .ListedTimes = TListedTimes::ServerListing,
            .SetsFileTimes = false,
            .SetsDirectoryTimes = false,
            .SetsAttributes = false,
            .TypedBackslashSeparates = false,
            .LineBreaksInNames = false,
            .MatchesSanitizedNames = true,
            .MakesMissingFolders = true,
            .DotEntriesFirst = false,
            .ReplacesFilesWhole = true,
            .ClockOffsetFromUploads = true};
  }

  void Assign(const TFileSpace& Source) override;
  // A name that matches AsciiTransfer.
  bool TransfersAsText(const QString& FileName) const override;

  bool DirectoryExists(const QString& FullPathName, const QString& RootDir) override;
  // Creates every missing level; false for the login folder or a folder that exists.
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

  // "UNIX" or "MS-DOS", from the first lines of the login folder's listing on sFtpServer (a host).
  QString GetServerDirectoryListingStyle(const QString& sFtpServer);
  // The style of the server that Root ("ftp://" host [path]) names.
  QString ServerListingStyle(const QString& Root) override;
  std::optional<int> ServerTimeZoneOffset() const override { return TimeZoneOffset; }

  QString Proxy;
  QString ServerName;
  QString UserName;
  QString Password;
  std::uint16_t Port = 21;
  bool PassiveMode = false;
  bool ForceUTF8 = false;
  int TimeZoneOffset = 0;
  TDateTime Latency = 10000.0;
  QString AsciiTransfer = QStringLiteral("*.txt");
  // Seconds before connecting, a reply or a transfer without progress counts as broken.
  long TimeoutSeconds = 60;

 protected:
  bool ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool bUseCache, TWholeListing& Listing) override;
  bool ReadOneEntry(const QString& Path, const QString& RootDir, bool bUseCache, WIN32_FIND_DATAW& Entry,
                    QString& MD5) override;

 private:
  enum TSessionKind { skList, skRead, skWrite };
  struct TWhere {
    QString Host;
    QString Path;  // below the login folder, no leading or trailing "/"
    std::uint16_t Port = 21;
  };

  TWhere Split(const QString& Location) const;
  TFtpServer ServerFor(const TWhere& Where) const;
  enum class TRetry { Once, Never };
  // Runs one session operation with the connection status and box around it; an operation whose
  // connection broke or stalled runs once more on a fresh connection (RetryStatus, or a line
  // naming the failure, shows it), unless Retry is Never. An operation starts from its beginning
  // each time it runs.
  TFtpResult Run(TSessionKind Kind, const TWhere& Where, const std::function<TFtpResult(TFtpSession&)>& Operation,
                 TRetry Retry = TRetry::Once, const QString& RetryStatus = {});
  TFtpResult RunOnce(TSessionKind Kind, const TWhere& Where, const std::function<TFtpResult(TFtpSession&)>& Operation);
  // The whole listing of Dir, names decoded; false when it did not complete.
  bool ReadFolder(const TWhere& Where, const QString& Dir, bool bUseCache, std::vector<WIN32_FIND_DATAW>& Entries);
  static bool MayBeTheFileItself(const QString& Dir, const std::vector<WIN32_FIND_DATAW>& Entries);
  bool IsFolder(const TWhere& Where, const QString& Dir);
  // The entry Name of Dir (exact name first, then ignoring case); false when none.
  bool FindIn(const TWhere& Where, const QString& Dir, const QString& Name, bool bUseCache, WIN32_FIND_DATAW& Entry);
  QString DecodeName(const QByteArray& Bytes) const;
  QByteArray EncodeName(const QString& Name) const;
  // The transfer rate shown after the status caption of the transfer, once a second at most.
  struct TRate {
    QString Caption;
    QElapsedTimer Clock = [] {
      QElapsedTimer clock;
      clock.start();
      return clock;
    }();
    std::int64_t Bytes = 0;
  };
  void AddTranscriptLine(const QString& Line);
  void ShowRate(TRate& Rate, std::int64_t Bytes);
  void ShowFtpStatus(const QString& Text, bool WithResponse, TSessionKind Kind = skList);
  void ConnectionFailed(const TWhere& Where, const QString& Error);
  void WroteThrough();
  void MeasureClock(const QString& RemoteName);
  // Whether the server of Where sets a file's time on request: its FEAT lists MFMT. Asked once per
  // host.
  bool SetsFileTimesOn(const TWhere& Where);
  // Gives the file Where the last-write time FileTime (UTC) where its server sets times.
  void SetRemoteFileTime(const TWhere& Where, const FILETIME& FileTime);
  // The copy gets the permission bits Mode (MemberMode, ExtractTarget.h).
  bool Download(const TWhere& Where, bool Binary, std::int64_t Size, const QString& LocalName, bool bFailIfExists,
                mode_t Mode);
  bool Upload(const TWhere& Where, bool Binary, const QString& LocalName);
  static QString TemporaryNameBeside(const QString& Path);
  QString PrivateCopyName(const QString& RemotePath);

  TFtpSession FSessions[3];
  QHash<QString, std::vector<WIN32_FIND_DATAW>> FCache;  // folder -> its entries
  QHash<QString, DWORD> FListedModes;  // folder + "/" + name -> the mode its listing line shows
  QHash<QString, bool> FSetsFileTimes;  // host -> whether its FEAT lists MFMT
  QString FBoxShownFor;  // the host whose connection box is showing until a connection succeeds
  QString FLogFile;
  QString FLastStatus;  // the caption the status panel was last given
};
