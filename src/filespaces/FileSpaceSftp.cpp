#include "filespaces/FileSpaceSftp.h"

#include "filespaces/GuiThreadOutput.h"
#include "filespaces/PsftpListing.h"
#include "foundation/Exceptions.h"
#include "foundation/FileNameCodec.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/NameFilters.h"
#include "foundation/UrlParts.h"
#include "foundation/UrlPaths.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ParentOf(const QString& Path) { return Path.contains(u'/') ? Path.left(Path.lastIndexOf(u'/')) : QString(); }
QString LastOf(const QString& Path) { return Path.mid(Path.lastIndexOf(u'/') + 1); }

bool LocalFileExists(const QString& Path) {
  struct stat st {};
  return stat(EncodeFileName(Path).constData(), &st) == 0;
}

}  // namespace

bool PsftpReplySaysOk(const QStringList& Reply) {
  for (const QString& line : Reply)
    if (line.endsWith(QStringLiteral(": OK"))) return true;
  return false;
}

bool PsftpRenameSucceeded(const QStringList& Reply) {
  for (const QString& line : Reply)
    if (line.contains(QStringLiteral(" -> ")) && !line.startsWith(QStringLiteral("mv "))) return true;
  return false;
}

TFileSpaceSftp::TFileSpaceSftp() { SetName(QStringLiteral("SFTP File Space")); }

TPsftpClient& TFileSpaceSftp::Client(const QString& Location, QString& Path) {
  QString scheme, host, user, password;
  std::uint16_t port = 0;
  SplitUrl(Location, scheme, host, Path, user, password, port);
  while (Path.endsWith(u'/')) Path.chop(1);
  if (!FClient || host != FHost) {
    FHost = host;
    FClient = std::make_unique<TPsftpClient>(host, FUserName, FPassword, FPort);
  }
  return *FClient;
}

void TFileSpaceSftp::ReportFailure(const QString& Cause) {
  ShowStatusText(FStatusPanel, Cause);
  Log(Cause);
  if (FClient) {
    const QStringList& transcript = FClient->Transcript();
    for (qsizetype i = std::max<qsizetype>(0, transcript.size() - 12); i < transcript.size(); ++i)
      Log(QStringLiteral("psftp: ") + transcript[i]);
  }
}

std::optional<QStringList> TFileSpaceSftp::Run(const QString& Location, const QString& Command) {
  QString path;
  TPsftpClient& client = Client(Location, path);
  try {
    return client.Command(Command);
  } catch (const Exception& e) {
    ReportFailure(e.Message);
    return std::nullopt;
  }
}

std::optional<std::vector<WIN32_FIND_DATAW>> TFileSpaceSftp::ReadFolder(const QString& Location, const QString& Path) {
  const std::optional<QStringList> reply =
      Run(Location, Path.isEmpty() ? QStringLiteral("dir") : QStringLiteral("dir ") + PsftpQuoted(PsftpEscaped(Path)));
  if (!reply || reply->isEmpty() || !reply->first().startsWith(QStringLiteral("Listing directory "))) return std::nullopt;
  std::vector<WIN32_FIND_DATAW> entries;
  for (qsizetype i = 1; i < reply->size(); ++i) {
    const QString& line = reply->at(i);
    if (line.startsWith(QStringLiteral("Unable to open "))) return std::nullopt;
    const std::optional<WIN32_FIND_DATAW> entry = ParsePsftpListingLine(line);
    if (!entry) {
      Log(QStringLiteral("SFTP listing line skipped: ") + line);
      continue;
    }
    if (entry->cFileName != u"." && entry->cFileName != u"..") entries.push_back(*entry);
  }
  return entries;
}

std::optional<WIN32_FIND_DATAW> TFileSpaceSftp::Lookup(const QString& Location, const QString& Path) {
  const std::optional<std::vector<WIN32_FIND_DATAW>> entries = ReadFolder(Location, ParentOf(Path));
  if (!entries) return std::nullopt;
  const QString name = LastOf(Path);
  for (const WIN32_FIND_DATAW& entry : *entries)
    if (entry.cFileName == name) return entry;
  return std::nullopt;
}

TFindHandle TFileSpaceSftp::FileNameFindFirst(const QString& lpFileName, const QString&,
                                              WIN32_FIND_DATAW& lpFindFileData, QString& MD5, bool) {
  MD5.clear();
  QString path;
  Client(lpFileName, path);
  std::vector<TListedEntry> listed;
  const QString last = LastOf(path);
  if (path.isEmpty() || HasWildcard(last)) {
    const QString folder = path.isEmpty() ? path : ParentOf(path);
    const QString mask = path.isEmpty() || last == u"*.*" ? QStringLiteral("*") : last;
    const std::optional<std::vector<WIN32_FIND_DATAW>> entries = ReadFolder(lpFileName, folder);
    if (!entries) return INVALID_FIND_HANDLE;
    listed = {{DirectoryEntry(QStringLiteral(".")), QString()}, {DirectoryEntry(QStringLiteral("..")), QString()}};
    for (const WIN32_FIND_DATAW& entry : *entries)
      if (mask == u"*" || MatchesMaskList(entry.cFileName, mask)) listed.push_back({entry, QString()});
    if (listed.size() == 2 && mask != u"*") return INVALID_FIND_HANDLE;
  } else {
    const std::optional<WIN32_FIND_DATAW> entry = Lookup(lpFileName, path);
    if (!entry) return INVALID_FIND_HANDLE;
    listed.push_back({*entry, QString()});
  }
  return FHandles.Open(std::move(listed), lpFindFileData, MD5);
}

bool TFileSpaceSftp::FileNameFindNext(TFindHandle hFindFile, WIN32_FIND_DATAW& lpFindFileData, QString& MD5) {
  return FHandles.Next(hFindFile, lpFindFileData, MD5);
}

bool TFileSpaceSftp::FileNameFindClose(TFindHandle hFindFile) { return FHandles.Close(hFindFile); }

bool TFileSpaceSftp::DirectoryExists(const QString& FullPathName, const QString& RootDir) {
  WIN32_FIND_DATAW data;
  QString md5;
  const TFindHandle h = FileNameFindFirst(FullPathName, RootDir, data, md5, false);
  if (h == INVALID_FIND_HANDLE) return false;
  FileNameFindClose(h);
  return data.isDirectory();
}

bool TFileSpaceSftp::CreateEmptyDirectory(const QString& FullPathName, const QString&) {
  QString path;
  Client(FullPathName, path);
  const std::optional<QStringList> reply = Run(FullPathName, QStringLiteral("mkdir ") + PsftpQuoted(path));
  return reply && PsftpReplySaysOk(*reply);
}

bool TFileSpaceSftp::DirectorySetTimeStampAndAttributes(const QString&, const QString&, const FILETIME&,
                                                        const FILETIME&, DWORD) {
  return true;
}

bool TFileSpaceSftp::PrepareCopyOfFile(const QString&, const QString&, std::int64_t, const FILETIME&, DWORD) {
  return true;
}

bool TFileSpaceSftp::GetLocalCopyOfFile(const QString& FullPathName, const QString&, std::int64_t&, FILETIME&,
                                        FILETIME& FileTime, DWORD&, QString& LocalName, QString&,
                                        bool bFailIfExists) {
  if (bFailIfExists && !LocalName.isEmpty() && LocalFileExists(LocalName)) return false;
  QString path;
  Client(FullPathName, path);
  if (LocalName.isEmpty() && !CreateTempFile(LocalName, ExtractUrlExt(path), true)) return false;
  // psftp writes into a temporary file beside the target; only a whole file gets the real name.
  const QString temp = ExtractUrlDir(LocalName) + QStringLiteral(".~forvik-get-%1.tmp").arg(qint64(getpid()));
  const std::optional<QStringList> reply =
      Run(FullPathName, QStringLiteral("get ") + PsftpQuoted(path) + u' ' + PsftpQuoted(temp));
  const QByteArray from = EncodeFileName(temp);
  const QByteArray to = EncodeFileName(LocalName);
  bool done = reply && reply->join(u'\n').contains(QStringLiteral(" => local:")) && LocalFileExists(temp);
  if (done) {
    const timespec times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(FileTime)};
    utimensat(AT_FDCWD, from.constData(), times, 0);
    done = bFailIfExists ? MoveLocalNoReplace(from, to) : std::rename(from.constData(), to.constData()) == 0;
  }
  if (!done) std::remove(from.constData());
  return done;
}

bool TFileSpaceSftp::AddLocalFileToFileSpace(const QString& LocalName, const QString&, const QString& RemoteName,
                                             const QString&, std::int64_t& FileSize, FILETIME& CreationTime,
                                             FILETIME& FileTime, DWORD& Attributes, bool bFailIfExists) {
  QString path;
  Client(RemoteName, path);
  if (path.isEmpty()) return false;
  if (bFailIfExists && Lookup(RemoteName, path)) return false;
  const QString folder = ParentOf(path);
  if (!folder.isEmpty() && !Lookup(RemoteName, folder)) {
    QString accumulated;
    for (const QString& part : folder.split(u'/')) {
      accumulated += part + u'/';
      if (!Run(RemoteName, QStringLiteral("mkdir ") + PsftpQuoted(accumulated))) return false;
    }
  }
  const std::optional<QStringList> reply =
      Run(RemoteName, QStringLiteral("put ") + PsftpQuoted(LocalName) + u' ' + PsftpQuoted(path));
  if (!reply || !reply->join(u'\n').contains(QStringLiteral(" => remote:"))) {
    // What arrived of a failed upload would look newer than its good source.
    Run(RemoteName, QStringLiteral("del ") + PsftpQuoted(PsftpEscaped(path)));
    return false;
  }
  // psftp has no command that sets a remote time; the server's time stays.
  Run(RemoteName, QStringLiteral("chmtime %1 ").arg(FileTimeToUnixTime(FileTime)) + PsftpQuoted(path));
  const std::optional<WIN32_FIND_DATAW> stored = Lookup(RemoteName, path);
  if (!stored) return false;
  FileSize = stored->fileSize();
  CreationTime = stored->ftLastWriteTime;
  FileTime = stored->ftLastWriteTime;
  Attributes = stored->dwFileAttributes;
  return true;
}

bool TFileSpaceSftp::RenameFileOrDir(const QString& lpExistingFileName, const QString&, const QString& lpNewFileName,
                                     std::int64_t&, const FILETIME&, const FILETIME&, DWORD&) {
  QString from, to;
  Client(lpExistingFileName, from);
  Client(lpNewFileName, to);
  if (from.isEmpty() || to.isEmpty() || Lookup(lpNewFileName, to)) return false;
  const std::optional<QStringList> reply = Run(
      lpExistingFileName, QStringLiteral("ren ") + PsftpQuoted(PsftpEscaped(from)) + u' ' + PsftpQuoted(to));
  return reply && PsftpRenameSucceeded(*reply);
}

bool TFileSpaceSftp::DeleteFile(const QString& lpExistingFileName, const QString&) {
  QString path;
  Client(lpExistingFileName, path);
  if (path.isEmpty()) return false;
  const std::optional<QStringList> reply =
      Run(lpExistingFileName, QStringLiteral("del ") + PsftpQuoted(PsftpEscaped(path)));
  return reply && PsftpReplySaysOk(*reply);
}

bool TFileSpaceSftp::DeleteEmptyDir(const QString& lpDirName, const QString&) {
  QString path;
  Client(lpDirName, path);
  if (path.isEmpty()) return false;
  const std::optional<QStringList> reply = Run(lpDirName, QStringLiteral("rmdir ") + PsftpQuoted(PsftpEscaped(path)));
  return reply && PsftpReplySaysOk(*reply);
}
