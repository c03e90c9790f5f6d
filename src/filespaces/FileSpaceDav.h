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
// - A rename works only on a name that this object listed last (its folder's listing, or the
//   lookup of the name itself).
// - Only the last level of a folder is made.
// - Files list with attributes 0, folders with 0x10; the first entry of every listing is the
//   folder itself as "..". A path that is not a folder has no listing.
// - A file is stored under a temporary name in its folder and then moved onto its real name, so
//   a broken upload never leaves part of a file under the real name; the temporary one is
//   deleted when the store fails.
// - The location's port is not used: requests go to the https default port.
// - Names that hold "\" cannot be carried ("\" is a separator in these locations).
// Paths in locations are literal: "%" in a name is a "%", never an escape.
// One object serves one thread at a time; transcript lines reach the memo through its own
// (queued) delivery, so fetch threads never wait on the GUI thread.

#include "filespaces/webdav/DavClient.h"
#include "foundation/DirectoryListingSpace.h"

#include <QString>

class TKesRemoteResourceManager : public TIEDWebDav {
 public:
  bool GetHistory(QStringList& History) override {
    History.clear();
    return true;
  }
  void SetResponseCode(int Value) { FResponseCode = Value; }
};

class TFileSpaceDav : public TDirectoryListingSpace {
 public:
  TFileSpaceDav();
  ~TFileSpaceDav() override;

  const QString& UserName() const { return FUserName; }
  void SetUserName(const QString& Value) { FUserName = Value; }
  const QString& Password() const { return FPassword; }
  void SetPassword(const QString& Value) { FPassword = Value; }
  Word Port() const { return FPort; }
  void SetPort(Word Value) { FPort = Value; }
  const QString& ServerName() const { return FServerName; }
  void SetServerName(const QString& Value) { FServerName = Value; }
  TKesRemoteResourceManager& RemoteManager() { return FRemoteManager; }
  // Whole seconds, no times or attributes set, names as UTF-8 without "\", ".." alone before the
  // members, refusals raised, renames after a listing, one connection per object and thread,
  // reaching only its own server.
  TFileSpaceAbilities Abilities() const override;

  // Adds StatusText to the transcript memo when there is one.
  void UpdateStatusInfo(TEventStatus Status, const QString& StatusText);

  bool DirectoryExists(const QString& FullPathName, const QString& RootDir) override;
  bool CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) override;
  bool DirectorySetTimeStampAndAttributes(const QString&, const QString&, const TEntryMetadata&) override {
    return true;
  }
  bool PrepareCopyOfFile(const QString&, const QString&, const TEntryMetadata&) override { return true; }
  bool GetLocalCopyOfFile(const QString& FullPathName, const QString& RootDir, TEntryMetadata& Entry,
                          QString& LocalName, QString& LocalRoot, bool bFailIfExists) override;
  bool AddLocalFileToFileSpace(const QString& LocalName, const QString& LocalRoot, const QString& RemoteName,
                               const QString& RemoteRoot, TEntryMetadata& Entry, bool bFailIfExists) override;
  bool RenameFileOrDir(const QString& lpExistingFileName, const QString& RootDir, const QString& lpNewFileName,
                       const TEntryMetadata& Entry) override;
  // DELETE of the path, accepted with 200 or 204, after a listing shows a file (DeleteFile) or an
  // empty folder (DeleteEmptyDir) there; anything else, an error status included, false.
  bool DeleteFile(const QString& lpExistingFileName, const QString& RootDir) override;
  bool DeleteEmptyDir(const QString& lpDirName, const QString& RootDir) override;

  // GET of Source into Dest: 0 downloaded, 2 source name too short, 3 the GET was not accepted,
  // 7 Dest exists and Flags asks neither to delete (bit 0) nor to overwrite (bit 1) it. The file
  // arrives under a temporary name beside Dest and replaces Dest only when complete.
  int DownloadDavFile(const QString& Source, const QString& Dest, int Flags);

 protected:
  // PROPFIND of the folder: ".." (the folder itself) first, then its members in the order of the
  // reply, other hosts' resources left out (with a transcript and log line).
  bool ReadWholeDirectory(const QString& Dir, const QString& RootDir, bool bUseCache, TWholeListing& Listing) override;
  // PROPFIND of the path itself: its own entry under the path's last name.
  bool ReadOneEntry(const QString& Path, const QString& RootDir, bool bUseCache, WIN32_FIND_DATAW& Entry,
                    QString& MD5) override;

 private:
  // PROPFIND of Path (literal) for Location into the manager's resources; false (with "Nothing
  // found for " + Location in the debug output) when there are none.
  bool LoadResources(const QString& Path, const QString& Location);
  // DELETE of a temporary upload, even while the space is being stopped; a failure is logged.
  void RemoveTemporaryUpload(const QString& Path);
  // Host of the location and its path ("/" + path, backslashes turned into "/"); credentials
  // handed to the manager.
  QString PrepareRequest(const QString& Location);
  bool DeletePath(const QString& Location, bool Directory);
  void LogFailure(const QString& What, const QString& Message);

  TKesRemoteResourceManager FRemoteManager;
  QString FUserName;
  QString FPassword;
  Word FPort = 0;
  QString FServerName;
};

// Host and literal path of a dav:// location: user information and port are dropped, the path
// keeps every character ("%" included) and starts with "/" (empty location path: "/").
void SplitDavLocation(const QString& Location, QString& Host, QString& Path);
