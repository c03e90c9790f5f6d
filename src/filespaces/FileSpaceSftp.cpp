/*
 * Carries out file operations on an SFTP server by sending psftp text commands and judging the
 * result from the lines it answers. An operation first has Client turn its location into a server
 * path, then sends commands through Run, directly or by way of ReadFolder, Lookup, Transfer and
 * PutWhole. Run turns the client's exceptions into a missing reply, while a refusal by the server
 * arrives as an ordinary reply that the caller must read. Client also collects the result of the
 * login thread, so it has to come before a command touches FClient. Listings leave file modes in
 * FListedModes, which a later download uses.
 */
#include "filespaces/FileSpaceSftp.h"

#include "filespaces/ByteGauge.h"
#include "filespaces/ConnectionTraffic.h"
#include "filespaces/ExtractTarget.h"
#include "filespaces/FtpListParser.h"
#include "filespaces/GuiThreadOutput.h"
#include "filespaces/PsftpListing.h"
#include "foundation/Exceptions.h"
#include "foundation/FailureCause.h"
#include "foundation/FileNameCodec.h"
#include "foundation/ForvikTempFiles.h"
#include "foundation/LocalFileCopy.h"
#include "foundation/StopSignal.h"
#include "foundation/UrlParts.h"
#include "foundation/UrlPaths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "a/b/c" gives "a/b". A name without a slash gives an empty string, which stands for the login
// folder.
QString ParentOf(const QString& Path) { return Path.contains(u'/') ? Path.left(Path.lastIndexOf(u'/')) : QString(); }
QString LastOf(const QString& Path) { return Path.mid(Path.lastIndexOf(u'/') + 1); }

// Whether psftp's reply says the command succeeded (Says); a refusal notes the reply's last line
// as the failure's cause.
bool Confirmed(const std::optional<QStringList>& Reply, bool (*Says)(const QStringList&)) {
  // Nothing is noted for a missing reply: when a command throws, Run has already noted the cause.
  if (!Reply) return false;
  if (Says(*Reply)) return true;
  if (!Reply->isEmpty()) NoteFailureCause(Reply->last());
  return false;
}

// stat follows symbolic links, so a dangling link counts as absent, while a folder counts as
// existing.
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

// The arrow alone doesn't prove success, since an error line can hold the names too; such a line
// starts with "mv ", which rules it out.
bool PsftpRenameSucceeded(const QStringList& Reply) {
  for (const QString& line : Reply)
    if (line.contains(QStringLiteral(" -> ")) && !line.startsWith(QStringLiteral("mv "))) return true;
  return false;
}

TFileSpaceSftp::TFileSpaceSftp() { SetName(QStringLiteral("SFTP File Space")); }

// The login thread uses this object and its client, so both must outlive it. The flag makes its
// next poll give up, and the wait keeps the members alive until it has ended.
TFileSpaceSftp::~TFileSpaceSftp() {
  FAbandonLogin = true;
  if (FLogin.valid()) FLogin.wait();
}

void TFileSpaceSftp::BeginLogin(const QString& Location) {
  // This has to be tested before Client is called, because Client would block until the login
  // under way ends.
  if (FLogin.valid() && FLogin.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;  // under way
  QString path;
  TPsftpClient& client = Client(Location, path);
  if (client.Running()) return;
  FLoginFailure.clear();  // an earlier attempt nobody used gives way to this one
  try {
    // The thread holds a plain reference to the client. That works because Client waits for the
    // thread before it can replace FClient.
    FLogin = std::async(std::launch::async, [this, &client]() -> QString {
      try {
        client.Connect([this] { return !FAbandonLogin && !Stopped(); });
        return {};
      } catch (const Exception& e) {
        // The failure travels as text through the future, so that it is shown on the thread that
        // uses the space and not on this one.
        return e.Message;
      }
    });
  } catch (const std::system_error&) {
    // No thread to spare: the first use logs in.
  }
}

TPsftpClient& TFileSpaceSftp::Client(const QString& Location, QString& Path) {
  // get waits for the login to end and leaves the future invalid, so each login is collected once.
  // After this line no login thread uses FClient any more.
  if (FLogin.valid()) FLoginFailure = FLogin.get();
  // Only the host part is split as a location is: the path is the server's names as they are,
  // of any length, with no escapes to decode.
  const qsizetype authority = Location.indexOf(QStringLiteral("://"));
  const qsizetype slash = authority < 0 ? -1 : Location.indexOf(u'/', authority + 3);
  QString scheme, host, rootPath, user, password;
  std::uint16_t port = 0;
  SplitUrl(slash < 0 ? Location : Location.left(slash), scheme, host, rootPath, user, password, port);
  Path = slash < 0 ? QString() : Location.mid(slash + 1);
  while (Path.endsWith(u'/')) Path.chop(1);
  // A change of host replaces the client, which ends the life of any reference returned before.
  // User name, password and port are handed over only here, so setting them later doesn't affect a
  // client that exists.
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
    // Logs the last 12 lines at most: of 30 lines it starts at 18, and of 5 lines the bound keeps
    // the start at 0 instead of -7.
    for (qsizetype i = std::max<qsizetype>(0, transcript.size() - 12); i < transcript.size(); ++i)
      Log(QStringLiteral("psftp: ") + transcript[i]);
  }
}

bool TFileSpaceSftp::Stopped() const { return Interrupting() || StopSignalled(); }

std::optional<QStringList> TFileSpaceSftp::Run(const QString& Location, const QString& Command, TRetry Retry,
                                               TOnStop OnStop, const std::function<void()>& EachRound,
                                               const TPsftpClient::TMoved& Moved) {
  QString path;
  TPsftpClient& client = Client(Location, path);
  // A failed background login uses up one command: its text is reported and cleared here, and the
  // next command goes to the client again.
  if (!FLoginFailure.isEmpty()) {
    ReportFailure(std::exchange(FLoginFailure, QString()));
    return std::nullopt;
  }
  const bool stops = OnStop == TOnStop::Abandon;
  if (stops && Stopped()) return std::nullopt;
  const auto goOn = [&] {
    if (EachRound) EachRound();
    // Events are processed before the stop is tested, so a click on the button counts in the same
    // round.
    ProcessMessages();  // the Stop button, on the GUI thread
    return !stops || !Stopped();
  };
  try {
    // The inner try handles only a lost link. What it rethrows, and whatever the second attempt
    // throws, ends in the outer catch, so a command runs twice at most and its final failure is
    // reported once.
    try {
      return client.Command(Command, goOn, Moved);
    } catch (const EPsftpLinkLost& e) {
      if (Retry == TRetry::Never || Stopped()) throw;
      const QString again = e.Message + QStringLiteral(". Trying again on a fresh connection.");
      ShowStatusText(FStatusPanel, again);
      Log(again);
    }
    return client.Command(Command, goOn, Moved);
  } catch (const Exception& e) {
    NoteFailureCause(e.Message);
    ReportFailure(e.Message);
    return std::nullopt;
  }
}

std::optional<QStringList> TFileSpaceSftp::Transfer(const QString& Location, const QString& Command,
                                                    const TPsftpClient::TMoved& Moved, std::int64_t Whole) {
  TByteGauge gauge(*this);
  std::optional<QStringList> reply =
      Run(Location, Command, TRetry::Once, TOnStop::Abandon, [&gauge, &Moved] { gauge.Reached(Moved()); }, Moved);
  // A stop discards even a reply that came in complete, so the caller takes its failure path and
  // clears away the hidden file.
  if (Stopped()) return std::nullopt;
  // An upload ends at its known size, because its running figure is only measured from traffic. A
  // download passes -1 and ends at the size its local file has reached.
  if (reply) gauge.Reached(Whole < 0 ? Moved() : Whole);
  return reply;
}

std::optional<std::vector<WIN32_FIND_DATAW>> TFileSpaceSftp::ReadFolder(const QString& Location, const QString& Path) {
  const std::optional<QStringList> reply =
      Run(Location, Path.isEmpty() ? QStringLiteral("dir") : QStringLiteral("dir ") + PsftpQuoted(PsftpEscaped(Path)),
          TRetry::Once);
  // psftp answers a refused listing with text as well, so only a reply that opens with this
  // heading is read as a folder. The entries start at index 1.
  if (!reply || reply->isEmpty() || !reply->first().startsWith(QStringLiteral("Listing directory "))) return std::nullopt;
  std::vector<WIN32_FIND_DATAW> entries;
  for (qsizetype i = 1; i < reply->size(); ++i) {
    const QString& line = reply->at(i);
    if (line.startsWith(QStringLiteral("Unable to open "))) return std::nullopt;
    const std::optional<WIN32_FIND_DATAW> entry = ParsePsftpListingLine(line);
    // One line that can't be read fails the whole folder: skipping it would make an existing file
    // look absent.
    if (!entry) {
      Log(QStringLiteral("SFTP listing line not understood, so the folder is not listed: ") + line);
      return std::nullopt;
    }
    if (entry->cFileName == u"." || entry->cFileName == u"..") continue;
    // In the login folder Path is empty and the key becomes "/a.txt". A mode of 0 isn't stored, so
    // a missing key means that the mode is unknown.
    if (const DWORD mode = ListedUnixMode(line)) FListedModes.insert(Path + u'/' + entry->cFileName, mode);
    entries.push_back(*entry);
  }
  return entries;
}

// Reads the parent's listing from the server on each call and compares names exactly, case
// included. A missing result means either that the entry isn't there or that the folder couldn't
// be listed; callers can't tell which.
std::optional<WIN32_FIND_DATAW> TFileSpaceSftp::Lookup(const QString& Location, const QString& Path) {
  const std::optional<std::vector<WIN32_FIND_DATAW>> entries = ReadFolder(Location, ParentOf(Path));
  if (!entries) return std::nullopt;
  const QString name = LastOf(Path);
  for (const WIN32_FIND_DATAW& entry : *entries)
    if (entry.cFileName == name) return entry;
  return std::nullopt;
}

bool TFileSpaceSftp::ReadWholeDirectory(const QString& Dir, const QString&, bool, TWholeListing& Listing) {
  QString path;
  Client(Dir, path);
  const std::optional<std::vector<WIN32_FIND_DATAW>> entries = ReadFolder(Dir, path);
  if (!entries) return false;
  // ReadFolder drops the two dot entries, so they are put back in front. An empty folder thus
  // gives two entries and true, and a failed listing gives false.
  Listing.Entries = {DirectoryEntry(QStringLiteral(".")), DirectoryEntry(QStringLiteral(".."))};
  Listing.Entries.insert(Listing.Entries.end(), entries->begin(), entries->end());
  return true;
}

bool TFileSpaceSftp::ReadOneEntry(const QString& Path, const QString&, bool, WIN32_FIND_DATAW& Entry, QString&) {
  QString path;
  Client(Path, path);
  // The login folder has no parent path in which to look it up, so it is listed itself.
  if (path.isEmpty()) {
    // The login folder is there once the client is logged in and can list it.
    if (!ReadFolder(Path, path)) return false;
    Entry = DirectoryEntry(QStringLiteral("."));
    return true;
  }
  const std::optional<WIN32_FIND_DATAW> entry = Lookup(Path, path);
  if (!entry) return false;
  Entry = *entry;
  return true;
}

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

// Reports success without sending anything, so that a folder copy doesn't fail over times and
// attributes this space can't set.
bool TFileSpaceSftp::DirectorySetTimeStampAndAttributes(const QString&, const QString&, const TEntryMetadata&) {
  return true;
}

bool TFileSpaceSftp::PrepareCopyOfFile(const QString&, const QString&, const TEntryMetadata&) {
  return true;
}

bool TFileSpaceSftp::GetLocalCopyOfFile(const QString& FullPathName, const QString&, TEntryMetadata& Entry,
                                        QString& LocalName, QString&, bool bFailIfExists) {
  if (Stopped()) return false;
  if (bFailIfExists && !LocalName.isEmpty() && LocalFileExists(LocalName)) return false;
  QString path;
  Client(FullPathName, path);
  // A temporary file of our own making is there to be replaced.
  const bool ownTemp = LocalName.isEmpty();
  if (ownTemp && !CreateTempFile(LocalName, ExtractUrlExt(path), true)) return false;
  // psftp writes into a hidden file beside the target, made with the mode the listing shows;
  // only a whole file gets the real name.
  const QString listedAs = ParentOf(path) + u'/' + LastOf(path);
  // Called only for its side effect: listing the parent fills FListedModes. For "a.txt" the key is
  // "/a.txt", the same form ReadFolder writes for the login folder.
  if (!FListedModes.contains(listedAs)) Lookup(FullPathName, path);
  const DWORD listedMode = FListedModes.value(listedAs);
  const std::optional<std::uint32_t> mode = listedMode ? std::optional(listedMode) : std::nullopt;
  TLockedTempFile locked;
  if (!locked.Create(EncodeFileName(LocalName), MemberMode(mode, false))) return false;
  const QByteArray from = locked.Path();
  const QString temp = DecodeFileName(from);
  const auto arrived = [&]() -> std::int64_t {
    struct stat st {};
    return stat(from.constData(), &st) == 0 ? std::int64_t(st.st_size) : -1;
  };
  const std::optional<QStringList> reply =
      Transfer(FullPathName, QStringLiteral("get ") + PsftpQuoted(path) + u' ' + PsftpQuoted(temp), arrived, -1);
  const QByteArray to = EncodeFileName(LocalName);
  // A refused get also brings a reply, so the arrow line and the file itself must both be there
  // before the download counts.
  bool done = reply && reply->join(u'\n').contains(QStringLiteral(" => local:")) && LocalFileExists(temp) &&
              !Stopped();
  if (done) {
    // The access time is left alone and only the write time is set. This comes before the rename,
    // so the file already has its time when the real name appears.
    const timespec times[2] = {{0, UTIME_OMIT}, FileTimeToTimespec(Entry.FileTime)};
    utimensat(AT_FDCWD, from.constData(), times, 0);
    // rename replaces an existing target in one step. With bFailIfExists the no-replace move also
    // catches a file that appeared after the check at the top.
    done = bFailIfExists && !ownTemp ? MoveLocalNoReplace(from, to) : std::rename(from.constData(), to.constData()) == 0;
  }
  if (!done) std::remove(from.constData());
  return done;
}

bool TFileSpaceSftp::PutWhole(const QString& Location, const QString& LocalName, const QString& Path,
                              std::int64_t FileSize, bool bFailIfExists) {
  const QString folder = ParentOf(Path);
  // The hidden name lies in the target's own folder, so giving the file its real name is a rename
  // within one folder.
  const QString temp = (folder.isEmpty() ? QString() : folder + u'/') + QString::fromLatin1(NewForvikTempName());
  // After the Stop button the part sent is removed, on a fresh connection when the put was
  // abandoned; a stop signal ends the run, which leaves it under its hidden name.
  const auto removeTemp = [&] {
    // Finish is needed because the stop that led here still holds, and an Abandon command would
    // not start.
    if (!StopSignalled()) Run(Location, QStringLiteral("del ") + PsftpQuoted(PsftpEscaped(temp)), TRetry::Never, TOnStop::Finish);
    return false;
  };
  // psftp reads the local file far ahead of the wire: what the server has acknowledged since the
  // transfer began is what has been sent.
  const TPsftpClient::TMoved sent = [this, FileSize, pid = pid_t(-1), start = std::int64_t(0)]() mutable {
    const pid_t now = FClient ? FClient->Pid() : -1;
    const std::int64_t acknowledged = ChildConnectionTraffic(now).Sent;
    if (acknowledged < 0) return std::int64_t(-1);
    if (now != pid) {  // a transfer run again on a fresh client starts over
      pid = now;
      start = acknowledged;
    }
    // Traffic is more than file content, so the figure is capped. With a start of 5000 and a
    // FileSize of 1000, 5400 acknowledged bytes give 400, and 6200 give 1000 instead of 1200.
    return std::min(acknowledged - start, FileSize);
  };
  const std::optional<QStringList> reply =
      Transfer(Location, QStringLiteral("put ") + PsftpQuoted(LocalName) + u' ' + PsftpQuoted(temp), sent, FileSize);
  if (!reply || !reply->join(u'\n').contains(QStringLiteral(" => remote:"))) return removeTemp();
  const auto rename = [&](const QString& From, const QString& To, TOnStop OnStop) {
    // Never repeated: a rename that took effect just before the link broke would fail the second
    // time, its old name being gone. The source is escaped because psftp matches it as a pattern,
    // while the new name is only quoted.
    const std::optional<QStringList> reply = Run(
        Location, QStringLiteral("ren ") + PsftpQuoted(PsftpEscaped(From)) + u' ' + PsftpQuoted(To), TRetry::Never, OnStop);
    return Confirmed(reply, PsftpRenameSucceeded);
  };
  // SFTP's rename never replaces, so the old file steps aside under a hidden name until the new
  // one has its name, and comes back when it cannot get it; from then on a stop waits for the
  // real name to hold a whole file again.
  QString aside;
  // The check comes after the upload, so it sees the folder as it is just before the renames. If
  // the listing fails, nothing steps aside, and a file that is there after all makes the rename
  // below fail.
  if (const std::optional<WIN32_FIND_DATAW> existing = Lookup(Location, Path)) {
    if (bFailIfExists || existing->isDirectory()) return removeTemp();
    aside = (folder.isEmpty() ? QString() : folder + u'/') + QString::fromLatin1(NewForvikTempName());
    if (!rename(Path, aside, TOnStop::Abandon)) return removeTemp();
  }
  const TOnStop giveBack = aside.isEmpty() ? TOnStop::Abandon : TOnStop::Finish;
  if (rename(temp, Path, giveBack)) {
    // The outcome of this removal is ignored, because the new file already has its real name.
    if (!aside.isEmpty()) Run(Location, QStringLiteral("del ") + PsftpQuoted(PsftpEscaped(aside)));
    return true;
  }
  // Giving the old name back comes before the new file is removed. If that fails too, both hidden
  // files are kept and named in the message, so neither content is lost.
  if (!aside.isEmpty() && !rename(aside, Path, TOnStop::Finish)) {
    ReportFailure(QStringLiteral("SFTP: ") + Path + QStringLiteral(" could not be replaced; the old file is ") +
                  aside + QStringLiteral(" and the new one ") + temp);
    return false;
  }
  return removeTemp();
}

bool TFileSpaceSftp::AddLocalFileToFileSpace(const QString& LocalName, const QString&, const QString& RemoteName,
                                             const QString&, TEntryMetadata& Entry, bool bFailIfExists) {
  if (Stopped()) return false;
  QString path;
  Client(RemoteName, path);
  if (path.isEmpty()) return false;
  // Refuses before any bytes are sent; PutWhole checks again after the upload.
  if (bFailIfExists && Lookup(RemoteName, path)) return false;
  const QString folder = ParentOf(path);
  if (!folder.isEmpty() && !Lookup(RemoteName, folder)) {
    QString accumulated;
    // For "a/b" this sends mkdir for "a/" and then "a/b/". A refusal is passed over, since a level
    // may exist already; only a failed client or a stop ends the loop. A folder that is really
    // missing shows up when the put fails.
    for (const QString& part : folder.split(u'/')) {
      accumulated += part + u'/';
      if (!Run(RemoteName, QStringLiteral("mkdir ") + PsftpQuoted(accumulated))) return false;
    }
  }
  if (!PutWhole(RemoteName, LocalName, path, Entry.Size, bFailIfExists)) return false;
  // psftp has no command that sets a remote time; the server's time stays.
  Run(RemoteName, QStringLiteral("chmtime %1 ").arg(FileTimeToUnixTime(Entry.FileTime)) + PsftpQuoted(path));
  // The caller gets the size, time and attributes the server now lists, with the one listed time
  // in both time fields. A file that can't be found again counts as not added.
  const std::optional<WIN32_FIND_DATAW> stored = Lookup(RemoteName, path);
  if (!stored) return false;
  Entry = {stored->fileSize(), stored->ftLastWriteTime, stored->ftLastWriteTime, stored->dwFileAttributes};
  ReportProgress(0.0, 1);
  return true;
}

bool TFileSpaceSftp::RenameFileOrDir(const QString& lpExistingFileName, const QString&, const QString& lpNewFileName,
                                     const TEntryMetadata&) {
  if (Stopped()) return false;
  QString from, to;
  Client(lpExistingFileName, from);
  Client(lpNewFileName, to);
  // Neither side may be the login folder, and an existing target is refused, which includes
  // renaming an entry to its own name.
  if (from.isEmpty() || to.isEmpty() || Lookup(lpNewFileName, to)) return false;
  const std::optional<QStringList> reply = Run(
      lpExistingFileName, QStringLiteral("ren ") + PsftpQuoted(PsftpEscaped(from)) + u' ' + PsftpQuoted(to));
  return reply && PsftpRenameSucceeded(*reply);
}

bool TFileSpaceSftp::DeleteFile(const QString& lpExistingFileName, const QString&) {
  if (Stopped()) return false;
  QString path;
  Client(lpExistingFileName, path);
  // An empty path is the login folder itself, which is never sent for deletion.
  if (path.isEmpty()) return false;
  const std::optional<QStringList> reply =
      Run(lpExistingFileName, QStringLiteral("del ") + PsftpQuoted(PsftpEscaped(path)));
  return Confirmed(reply, PsftpReplySaysOk);
}

bool TFileSpaceSftp::DeleteEmptyDir(const QString& lpDirName, const QString&) {
  if (Stopped()) return false;
  QString path;
  Client(lpDirName, path);
  if (path.isEmpty()) return false;
  // Whether the folder is empty isn't checked here; the reply to rmdir decides, and a refusal is
  // noted as the cause.
  const std::optional<QStringList> reply = Run(lpDirName, QStringLiteral("rmdir ") + PsftpQuoted(PsftpEscaped(path)));
  return Confirmed(reply, PsftpReplySaysOk);
}
