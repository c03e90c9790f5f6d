#pragma once
// TFileSpaceDav: a folder on a WebDAV server over HTTPS as one side of a comparison. Locations:
// dav://[user[:password]@]host[:port]/path. Every operation goes through the object's own
// resource manager (one connection, kept alive); each request adds "Cmd: " + verb + " Data: " +
// path to the side's transcript, each accepted answer an empty line.
//
// What differs from a local space:
// - A request the server answers with an HTTP error status raises ELoginCredentialError with the
//   status line; a connection, TLS or transfer failure raises EDavClientError. DirectoryExists
//   alone turns them into false (writing the text to the transcript and the log). A reply
//   outside a request's accepted codes is an ordinary failure (false, -1).
// - Times cannot be set: a stored file gets the server's clock, folders keep theirs.
// - A rename works only on a name that this object listed last (its folder's listing).
// - Only the last level of a folder is made.
// - Files list with attributes 0, folders with 0x10; the first entry of every listing is the
//   folder itself as "..".
// - The location's port is not used: requests go to the https default port.
// - Names that hold "\" cannot be carried ("\" is a separator in these locations).
// Paths in locations are literal: "%" in a name is a "%", never an escape.
// One object serves one thread at a time; transcript lines reach the memo through its own
// (queued) delivery, so fetch threads never wait on the GUI thread.

#include "filespaces/ListingHandles.h"
#include "filespaces/webdav/DavClient.h"
#include "foundation/FileSpace.h"

#include <QString>

class TKesRemoteResourceManager : public TIEDWebDav {
 public:
  bool GetHistory(QStringList& History) override {
    History.clear();
    return true;
  }
  void SetResponseCode(int Value) { FResponseCode = Value; }
};

class TFileSpaceDav : public TFileSpace {
 public:
  TFileSpaceDav();
  ~TFileSpaceDav() override;

  const QString& UserName() const { return FUserName; }
  void SetUserName(const QString& Value) { FUserName = Value; }
  const QString& Password() const { return FPassword; }
  void SetPassword(const QString& Value) { FPassword = Value; }
  Word Port() const { return FPort; }
  void SetPort(Word Value) { FPort = Value; }
  const QString& Proxy() const { return FProxy; }
  void SetProxy(const QString& Value) { FProxy = Value; }
  const QString& ServerName() const { return FServerName; }
  void SetServerName(const QString& Value) { FServerName = Value; }
  TKesRemoteResourceManager& RemoteManager() { return FRemoteManager; }
  // Whole seconds, no times or attributes set, names as UTF-8, ".." alone before the members, one
  // connection per object and thread, reaching only its own server.
  TFileSpaceAbilities Abilities() const override;

  // Adds StatusText to the transcript memo when there is one.
  void UpdateStatusInfo(TEventStatus Status, const QString& StatusText);

  TFindHandle FileNameFindFirst(const QString& lpFileName, const QString& RootDir, WIN32_FIND_DATAW& lpFindFileData,
                                QString& MD5, bool bUseCache) override;
  bool FileNameFindNext(TFindHandle hFindFile, WIN32_FIND_DATAW& lpFindFileData, QString& MD5) override;
  bool FileNameFindClose(TFindHandle hFindFile) override;
  bool DirectoryExists(const QString& FullPathName, const QString& RootDir) override;
  bool CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) override;
  bool DirectorySetTimeStampAndAttributes(const QString&, const QString&, const FILETIME&, const FILETIME&,
                                          DWORD) override {
    return true;
  }
  bool PrepareCopyOfFile(const QString&, const QString&, std::int64_t, const FILETIME&, DWORD) override { return true; }
  bool GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, std::int64_t& FileSize,
                          FILETIME& CreationTime, FILETIME& FileTime, DWORD& Attributes, QString& LocalName,
                          QString& LocalRoot, bool bFailIfExists) override;
  bool AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot, const QString& RemoteName,
                               const QString& RemoteRoot, std::int64_t& FileSize, FILETIME& CreationTime,
                               FILETIME& FileTime, DWORD& Attributes, bool bFailIfExists) override;
  bool RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir, const QString& lpNewFileName,
                       std::int64_t& FileSize, const FILETIME& CreationTime, const FILETIME& FileTime,
                       DWORD& Attributes) override;
  // DELETE of the path, accepted with 200 or 204, after a listing shows a file (DeleteFile) or an
  // empty folder (DeleteEmptyDir) there; anything else, an error status included, false.
  bool DeleteFile(const QString& lpExistingFileName, const QString& RootDir) override;
  bool DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) override;

  // GET of Source into Dest: 0 downloaded, 2 source name too short, 3 the GET was not accepted,
  // 7 Dest exists and Flags asks neither to delete (bit 0) nor to overwrite (bit 1) it. The file
  // arrives under a temporary name beside Dest and replaces Dest only when complete.
  int DownloadDavFile(const QString& Source, const QString& Dest, int Flags);

 private:
  TFindHandle OpenDavListing(const QString& Url, WIN32_FIND_DATAW& FindData);
  // Host of the location and its path ("/" + path, backslashes turned into "/"); credentials
  // handed to the manager.
  QString PrepareRequest(const QString& Location);
  bool DeletePath(const QString& Location, bool Directory);
  void LogFailure(const QString& What, const QString& Message);

  TKesRemoteResourceManager FRemoteManager;
  QString FUserName;
  QString FPassword;
  Word FPort = 0;
  QString FProxy;
  QString FServerName;
  TListingHandles FListings;
};

// Host and literal path of a dav:// location: user information and port are dropped, the path
// keeps every character ("%" included) and starts with "/" (empty location path: "/").
void SplitDavLocation(const QString& Location, QString& Host, QString& Path);
