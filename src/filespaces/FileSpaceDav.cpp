#include "filespaces/FileSpaceDav.h"

#include "filespaces/ExtractTarget.h"
#include "filespaces/webdav/DavDates.h"
#include "filespaces/webdav/DavUrlCoding.h"
#include "foundation/FailureCause.h"
#include "foundation/FileSpaceUi.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/UrlPaths.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <utility>

namespace {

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
  FRemoteManager.OnProgress = [this](std::int64_t Bytes) { ReportProgress(double(Bytes)); };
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
  can.BackslashInNames = false;
  can.TypedBackslashSeparates = false;
  can.RenameNeedsListing = true;
  can.RefusalsRaise = true;
  can.DotEntriesFirst = false;
  can.OneObjectPerThread = true;
  can.ReachesEveryRoot = false;
  can.ReplacesFilesWhole = true;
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

bool TFileSpaceDav::LoadResources(const QString& Path, const QString& Location) {
  THREF& href = FRemoteManager.HrefResMan();
  href.SetDocument(QString());
  href.SetPath(URLEncode(Path));
  if (FRemoteManager.LoadResourceList()) FRemoteManager.ParseWbdavResponse();
  if (FRemoteManager.ResourcesCount() > 0) return true;
  DebugOutput(QStringLiteral("Nothing found for ") + Location);
  return false;
}

bool TFileSpaceDav::ReadWholeDirectory(const QString& Dir, const QString&, bool, TWholeListing& Listing) {
  QString path = PrepareRequest(Dir);
  AddTrailingSlash(path);
  if (!LoadResources(path, Dir)) return false;
  // A file asked for as a folder answers with itself: it has no listing.
  const TResource* self = FRemoteManager.Resources(0);
  if (self->IsLink() || !self->IsCollection()) return false;
  for (int i = 0; i < FRemoteManager.ResourcesCount(); ++i) {
    const TResource* resource = FRemoteManager.Resources(i);
    if (resource->IsLink()) {
      LogFailure(QStringLiteral("Left out of the listing of ") + Dir,
                 resource->DisplayName() + QStringLiteral(" (another host)"));
      continue;
    }
    Listing.Entries.push_back(EntryOf(*resource));
  }
  return true;
}

bool TFileSpaceDav::ReadOneEntry(const QString& Path, const QString&, bool, WIN32_FIND_DATAW& Entry, QString&) {
  QString path = PrepareRequest(Path);
  RemoveTrailingSlash(path);
  // A server that redirects a folder's name to its name with "/" (a reply not followed) is asked
  // again in that form.
  if (!LoadResources(path.isEmpty() ? QStringLiteral("/") : path, Path) && !LoadResources(path + u'/', Path))
    return false;
  const TResource* self = FRemoteManager.Resources(0);
  if (self->IsLink()) return false;
  Entry = EntryOf(*self);
  Entry.cFileName = path.mid(path.lastIndexOf(u'/') + 1).left(MAX_PATH - 1);
  Entry.dwFileAttributes = self->IsCollection() ? FILE_ATTRIBUTE_DIRECTORY : 0;
  return true;
}

bool TFileSpaceDav::DirectoryExists(const QString& FullPathName, const QString&) {
  try {
    // The folder's own listing, as a scan would ask for it: its first resource is the folder.
    QString path = PrepareRequest(FullPathName);
    AddTrailingSlash(path);
    if (!LoadResources(path, FullPathName)) return false;
    const TResource* self = FRemoteManager.Resources(0);
    return !self->IsLink() && self->IsCollection();
  } catch (const Exception& e) {
    LogFailure(QStringLiteral("Cannot list ") + FullPathName, e.Message);
    return false;
  }
}

bool TFileSpaceDav::CreateEmptyDirectory(const QString& FullPathName, const QString&) {
  if (Interrupting()) return false;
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
  TLockedTempFile part;
  if (!part.Create(QFile::encodeName(dest), MemberMode(std::nullopt, false))) return 3;
  const QString partName = QFile::decodeName(part.Path());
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

bool TFileSpaceDav::GetLocalCopyOfFile(const QString& FullPathName, const QString&, TEntryMetadata&,
                                       QString& LocalName, QString&, bool bFailIfExists) {
  if (Interrupting()) return false;
  if (bFailIfExists && !LocalName.isEmpty() && QFileInfo::exists(LocalName)) return false;
  // The file that holds LocalName is replaced only once the download is complete; the temporary
  // file made here is ours to replace.
  const bool ownTemporary = LocalName.isEmpty();
  if (ownTemporary && !CreateTempFile(LocalName, ExtractUrlExt(FullPathName), true)) return false;
  try {
    return DownloadDavFile(FullPathName, LocalName, ownTemporary || !bFailIfExists ? 1 : 0) == 0;
  } catch (const EDavClientError&) {
    if (Interrupting()) return false;  // stopped: a failure like any other
    throw;
  }
}

void TFileSpaceDav::RemoveTemporaryUpload(const QString& Path) {
  const std::atomic<bool>* abort = std::exchange(FRemoteManager.AbortFlag, nullptr);
  // A server may still be busy with a request that was cut off: it keeps the name locked (423)
  // until it has stored what it received. It is asked again for a few seconds.
  QString failure;
  for (int attempt = 0; attempt < 50; ++attempt) {
    try {
      failure = FRemoteManager.DeleteByName(Path) ? QString() : FRemoteManager.ResponseStr();
      break;
    } catch (const Exception& e) {
      // 404: the server kept nothing of it.
      failure = e.Message.contains(QLatin1String(" 404 ")) ? QString() : e.Message;
      if (!e.Message.contains(QLatin1String(" 423 "))) break;
    }
    QThread::msleep(100);
  }
  if (!failure.isEmpty()) LogFailure(QStringLiteral("Cannot remove the temporary upload ") + Path, failure);
  FRemoteManager.AbortFlag = abort;
}

bool TFileSpaceDav::AddLocalFileToFileSpace(const QString& LocalName, const QString&, const QString& RemoteName,
                                            const QString&, TEntryMetadata&, bool bFailIfExists) {
  if (Interrupting()) return false;
  const QString path = PrepareRequest(RemoteName);
  const QString folder = path.left(path.lastIndexOf(u'/') + 1);
  // Short and fixed in length, so that a name at the server's limit still has a temporary one.
  const QString temporary = QString::fromLatin1(NewForvikTempName());
  const QString destination = QStringLiteral("dav://") + FRemoteManager.HrefResMan().Host() + path;
  bool stored = false;
  try {
    FRemoteManager.HrefResMan().SetPath(folder);
    stored = FRemoteManager.UploadAs(LocalName, temporary) &&
             FRemoteManager.MoveByName(folder + temporary, destination, !bFailIfExists);
  } catch (const Exception&) {
    RemoveTemporaryUpload(folder + temporary);
    if (Interrupting()) return false;  // stopped: a failure like any other
    throw;
  }
  if (!stored) {
    NoteFailureCause(FRemoteManager.ResponseStr());
    RemoveTemporaryUpload(folder + temporary);
    return false;
  }
  ReportProgress(0.0, 1);
  return true;
}

bool TFileSpaceDav::RenameFileOrDir(const QString& lpExistingFileName, const QString&, const QString& lpNewFileName,
                                    const TEntryMetadata&) {
  if (Interrupting()) return false;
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
