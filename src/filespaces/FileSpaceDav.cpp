#include "filespaces/FileSpaceDav.h"

#include "filespaces/webdav/DavDates.h"
#include "filespaces/webdav/DavUrlCoding.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/UrlPaths.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {

constexpr DWORD ERROR_NO_MORE_FILES = 18;

// "Nothing found" and like texts go to the debug output, as the platform's debug string did.
void DebugOutput(const QString& Text) { qDebug().noquote() << Text; }

// Every character below 32 becomes a blank; ":", "|", "*", "?", "/" and a double quote "_".
QString SanitizeLocalName(QString Name) {
  for (QChar& c : Name) {
    if (c.unicode() < 32) c = u' ';
    else if (QStringView(u":|*?/\"").contains(c)) c = u'_';
  }
  return Name;
}

// A path without a trailing "/*.*".
QString WithoutMask(QString Path) {
  if (Path.endsWith(QLatin1String("/*.*"))) Path.chop(4);
  return Path;
}

// The entry of a listed resource: a folder (a collection, or a name that still holds "/", cut
// to its last part) has 0x10, a file 0; the time is the server's in UTC; an unknown length has
// every bit of the low word set.
WIN32_FIND_DATAW EntryOf(const TResource& Resource) {
  WIN32_FIND_DATAW entry;
  QString name = Resource.DisplayName().left(MAX_PATH - 1);
  const bool slash = name.contains(u'/');
  if (slash) name = name.mid(name.lastIndexOf(u'/') + 1);
  entry.cFileName = name;
  entry.dwFileAttributes = (slash || Resource.rspIsCollection == 1) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  if (Resource.rspLastModified > 0) entry.ftLastWriteTime = DavTimeToFileTime(Resource.rspLastModified);
  entry.setFileSize(Resource.rspContentLength < 0 ? std::int64_t(0xFFFFFFFFu) : Resource.rspContentLength);
  entry.dwReserved1 = entry.fileSize() != 0 ? 1 : 0;
  return entry;
}

}  // namespace

void SplitDavLocation(const QString& Location, QString& Host, QString& Path) {
  QString rest = Location;
  const qsizetype scheme = rest.indexOf(QLatin1String("://"));
  if (scheme >= 0) rest = rest.mid(scheme + 3);
  rest.replace(u'\\', u'/');
  const qsizetype slash = rest.indexOf(u'/');
  QString authority = slash < 0 ? rest : rest.left(slash);
  Path = slash < 0 ? QStringLiteral("/") : rest.mid(slash);
  const qsizetype at = authority.lastIndexOf(u'@');
  if (at >= 0) authority = authority.mid(at + 1);
  const qsizetype colon = authority.lastIndexOf(u':');
  Host = colon >= 0 ? authority.left(colon) : authority;
}

TFileSpaceDav::TFileSpaceDav() {
  SetName(QStringLiteral("DAV File Space"));
  FRemoteManager.OnStatus = [this](TEventStatus Status, const QString& Text) { UpdateStatusInfo(Status, Text); };
  FRemoteManager.AbortFlag = &FInterruptCurrentAction;
}

TFileSpaceDav::~TFileSpaceDav() = default;

TFileSpaceAbilities TFileSpaceDav::Abilities() const {
  TFileSpaceAbilities can;
  can.Kind = TFileSpaceKind::Dav;
  can.TimePrecision = FileTimeTicksPerSecond;
  can.SetsFileTimes = false;
  can.SetsDirectoryTimes = false;
  can.SetsAttributes = false;
  can.ByteExactNames = false;
  can.DotEntriesFirst = false;
  can.OneObjectPerThread = true;
  can.ReachesEveryRoot = false;
  return can;
}

void TFileSpaceDav::UpdateStatusInfo(TEventStatus, const QString& StatusText) {
  if (FMemo) FMemo->AddLine(StatusText);
}

void TFileSpaceDav::LogFailure(const QString& What, const QString& Message) {
  const QString line = What + QStringLiteral(": ") + Message;
  if (FMemo) FMemo->AddLine(line);
  Log(line);
}

QString TFileSpaceDav::PrepareRequest(const QString& Location) {
  QString host, path;
  SplitDavLocation(Location, host, path);
  FRemoteManager.HrefResMan().SetHost(host);
  FRemoteManager.HrefResMan().SetPort(QString::number(FPort));
  FRemoteManager.Authentication().User = FUserName;
  FRemoteManager.Authentication().Pwd = FPassword;
  return path;
}

TFindHandle TFileSpaceDav::OpenDavListing(const QString& Url, WIN32_FIND_DATAW& FindData) {
  QString path = WithoutMask(PrepareRequest(Url));
  AddTrailingSlash(path);
  THREF& href = FRemoteManager.HrefResMan();
  href.SetDocument(QString());
  href.SetPath(URLEncode(path));
  if (FRemoteManager.LoadResourceList()) FRemoteManager.ParseWbdavResponse();
  if (FRemoteManager.ResourcesCount() == 0) {
    DebugOutput(QStringLiteral("Nothing found for ") + Url);
    return INVALID_FIND_HANDLE;
  }
  std::vector<TListedEntry> entries;
  for (int i = 0; i < FRemoteManager.ResourcesCount(); ++i) {
    const TResource* resource = FRemoteManager.Resources(i);
    if (resource->IsLink()) {
      LogFailure(QStringLiteral("Left out of the listing of ") + Url, resource->DisplayName() +
                                                                          QStringLiteral(" (another host)"));
      continue;
    }
    entries.push_back({EntryOf(*resource), QString()});
  }
  if (entries.empty()) {
    errno = int(ERROR_NO_MORE_FILES);
    return INVALID_FIND_HANDLE;
  }
  QString md5;
  return FListings.Open(std::move(entries), FindData, md5);
}

TFindHandle TFileSpaceDav::FileNameFindFirst(const QString& lpFileName, const QString&,
                                             WIN32_FIND_DATAW& lpFindFileData, QString& MD5, bool) {
  MD5.clear();
  return OpenDavListing(lpFileName, lpFindFileData);
}

bool TFileSpaceDav::FileNameFindNext(TFindHandle hFindFile, WIN32_FIND_DATAW& lpFindFileData, QString& MD5) {
  return FListings.Next(hFindFile, lpFindFileData, MD5);
}

bool TFileSpaceDav::FileNameFindClose(TFindHandle hFindFile) {
  FListings.Close(hFindFile);
  return true;
}

bool TFileSpaceDav::DirectoryExists(const QString& FullPathName, const QString& RootDir) {
  try {
    WIN32_FIND_DATAW data;
    QString md5;
    const TFindHandle handle = FileNameFindFirst(FullPathName, RootDir, data, md5, false);
    if (handle == INVALID_FIND_HANDLE) return false;
    FileNameFindClose(handle);
    // A file asked for as a folder lists itself under its whole path, which holds "/" and so
    // would count as a folder: the resource itself must be a collection.
    const TResource* self = FRemoteManager.Resources(0);
    return data.isDirectory() && self && self->IsCollection();
  } catch (const Exception& e) {
    LogFailure(QStringLiteral("Cannot list ") + FullPathName, e.Message);
    return false;
  }
}

bool TFileSpaceDav::CreateEmptyDirectory(const QString& FullPathName, const QString&) {
  QString path = PrepareRequest(FullPathName);
  RemoveTrailingSlash(path);
  const qsizetype slash = path.lastIndexOf(u'/');
  // The parent keeps its "/" so that a name ending in a blank is not trimmed away.
  FRemoteManager.HrefResMan().SetPath(path.left(slash + 1));
  return FRemoteManager.MkDir(path.mid(slash + 1));
}

int TFileSpaceDav::DownloadDavFile(const QString& Source, const QString& Dest, int Flags) {
  const QString path = WithoutMask(PrepareRequest(Source));
  if (Source.size() <= 2) return 2;
  const qsizetype slash = Dest.lastIndexOf(u'/');
  const QString dest = Dest.left(slash + 1) + SanitizeLocalName(Dest.mid(slash + 1));
  if (!(Flags & 3) && QFileInfo::exists(dest)) return 7;
  QTemporaryFile part(dest.left(slash + 1) + QStringLiteral(".~forvik-XXXXXXXX.tmp"));
  if (!part.open()) return 3;
  part.setAutoRemove(false);
  const QString partName = part.fileName();
  part.close();
  bool accepted = false;
  try {
    accepted = FRemoteManager.DownloadByName(path, partName, true);
  } catch (...) {
    QFile::remove(partName);
    throw;
  }
  const QByteArray from = QFile::encodeName(partName);
  const QByteArray to = QFile::encodeName(dest);
  const bool placed = accepted && ((Flags & 3) ? std::rename(from.constData(), to.constData()) == 0
                                               : MoveLocalNoReplace(from, to));
  if (!placed) QFile::remove(partName);
  if (!accepted) return 3;
  return placed ? 0 : 7;
}

bool TFileSpaceDav::GetLocalCopyOfFile(const QString& FullPathName, const QString&, std::int64_t&, FILETIME&,
                                       FILETIME&, DWORD&, QString& LocalName, QString&, bool bFailIfExists) {
  if (bFailIfExists && !LocalName.isEmpty() && QFileInfo::exists(LocalName)) return false;
  // The file that holds LocalName is replaced only once the download is complete; the temporary
  // file made here is ours to replace.
  const bool ownTemporary = LocalName.isEmpty();
  if (ownTemporary && !CreateTempFile(LocalName, ExtractUrlExt(FullPathName), true)) return false;
  return DownloadDavFile(FullPathName, LocalName, ownTemporary || !bFailIfExists ? 1 : 0) == 0;
}

bool TFileSpaceDav::AddLocalFileToFileSpace(const QString& LocalName, const QString&, const QString& RemoteName,
                                            const QString&, std::int64_t&, FILETIME&, FILETIME&, DWORD&, bool) {
  QString path = PrepareRequest(RemoteName);
  const qsizetype slash = path.lastIndexOf(u'/');
  FRemoteManager.HrefResMan().SetPath(path.left(slash + 1));
  return FRemoteManager.UploadAs(LocalName, path.mid(slash + 1));
}

bool TFileSpaceDav::RenameFileOrDir(const QString& lpExistingFileName, const QString&, const QString& lpNewFileName,
                                    std::int64_t&, const FILETIME&, const FILETIME&, DWORD&) {
  QString host, oldPath, newHost, newPath;
  SplitDavLocation(lpExistingFileName, host, oldPath);
  SplitDavLocation(lpNewFileName, newHost, newPath);
  oldPath.replace(QLatin1String("//"), QLatin1String("/"));
  const QString old = QStringLiteral("dav://") + host + oldPath;
  const QString listedHost = QStringLiteral("dav://") + FRemoteManager.HrefResMan().Host();
  for (int i = 0; i < FRemoteManager.ResourcesCount(); ++i) {
    QString name = FRemoteManager.Resources(i)->ResourceName();
    if (listedHost + name != old && listedHost + name != old + u'/') continue;
    FRemoteManager.SetSelectedIndex(i);
    if (FRemoteManager.SelectedIndex() != i) return false;
    // Neither the user part nor the port of a location goes into the Destination header.
    return FRemoteManager.Move(QStringLiteral("dav://") + newHost + newPath, false);
  }
  return false;
}

bool TFileSpaceDav::DeletePath(const QString& Location, bool Directory) {
  const QString path = PrepareRequest(Location);
  try {
    // DELETE of a collection removes its whole subtree: look first, and delete only a file as a
    // file and an empty folder as a folder.
    THREF& href = FRemoteManager.HrefResMan();
    href.SetDocument(QString());
    href.SetPath(URLEncode(path));
    if (!FRemoteManager.LoadResourceList()) return false;
    FRemoteManager.ParseWbdavResponse();
    const TResource* first = FRemoteManager.Resources(0);
    if (!first || first->IsCollection() != Directory || (Directory && FRemoteManager.ResourcesCount() > 1)) return false;
    return FRemoteManager.DeleteByName(path);
  } catch (const Exception& e) {
    LogFailure(QStringLiteral("Cannot delete ") + Location, e.Message);
    return false;
  }
}

bool TFileSpaceDav::DeleteFile(const QString& lpExistingFileName, const QString&) {
  return DeletePath(lpExistingFileName, false);
}

bool TFileSpaceDav::DeleteEmptyDir(const QString& lpDirName, const QString&) {
  QString path = lpDirName;
  AddTrailingSlash(path);
  return DeletePath(path, true);
}
