/*
 * Presents a folder tree on an FTP server as one side of a comparison. An operation splits its
 * location into host, port and path, then hands a callback to Run, which performs it on the
 * session of the given kind and may repeat it after a broken connection. Listings travel over the
 * skList session, downloads over skRead, uploads and other changes over skWrite. ReadFolder parses
 * listings and keeps them in a cache that also serves single lookups; operations that change the
 * server empty it through WroteThrough. Uploads go to a temporary name that is renamed at the end,
 * and downloads reach their local name through a commit. Status text, commands and replies flow to
 * the log, the memo and the status panel.
 */
#include "filespaces/FileSpaceFtp.h"

#include "filespaces/ExtractTarget.h"
#include "filespaces/FtpListParser.h"
#include "foundation/FailureCause.h"
#include "foundation/FileNameCodec.h"
#include "foundation/FtpListingTime.h"
#include "foundation/MessageBoxes.h"
#include "foundation/NameFilters.h"
#include "foundation/UrlPaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by all objects and atomic, since spaces may be created on several threads. The first
// object logs to ForvikLog_1.txt, the second to ForvikLog_2.txt.
std::atomic<int> gFtpSpaceNumber{0};

// Runs Action on the GUI thread: at once when called there (or when there is no application),
// else as a queued call that never waits.
void OnGuiThread(std::function<void()> Action) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    Action();
    return;
  }
  // The queued action may run after the caller has returned, so callers must capture what it needs
  // by value, never by reference.
  QMetaObject::invokeMethod(app, std::move(Action), Qt::QueuedConnection);
}

// "a/b/c" gives "a/b". A name without a slash gives an empty string, which stands for the login
// folder throughout.
QString FolderOf(const QString& Path) { return Path.contains(u'/') ? Path.left(Path.lastIndexOf(u'/')) : QString(); }
// Without a slash lastIndexOf returns -1, so the cut starts at 0 and the whole name is the leaf.
QString LeafOf(const QString& Path) { return Path.mid(Path.lastIndexOf(u'/') + 1); }

// Stands for a folder that was listed and found empty; ReadWholeDirectory returns it in place of
// an empty list.
WIN32_FIND_DATAW DotEntry() {
  WIN32_FIND_DATAW data;
  data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  data.cFileName = QStringLiteral(".");
  return data;
}

// A clock reading of local time as UTC, with the offset in force now.
FILETIME LocalToUtcNow(const FILETIME& Local) {
  // The offset is in seconds, positive east of UTC: at +7200 a reading of 12:00 becomes 10:00. A
  // negative offset wraps when cast to unsigned, and the subtraction wraps back, so at -18000 the
  // result is five hours later as intended.
  const std::int64_t offset = QDateTime::currentDateTime().offsetFromUtc();
  return FILETIME::fromTicks(Local.ticks() - std::uint64_t(offset * std::int64_t(FileTimeTicksPerSecond)));
}

// Inverse of LocalToUtcNow while the offset stays the same. MeasureClock needs it to compare a
// listed time with the local clock.
FILETIME UtcToLocalNow(const FILETIME& Utc) {
  const std::int64_t offset = QDateTime::currentDateTime().offsetFromUtc();
  return FILETIME::fromTicks(Utc.ticks() + std::uint64_t(offset * std::int64_t(FileTimeTicksPerSecond)));
}

}  // namespace

TFileSpaceFtp::TFileSpaceFtp() {
  SetName(QStringLiteral("FTP File Space"));
  FLogFile = QStringLiteral("ForvikLog_%1.txt").arg(++gFtpSpaceNumber);
  // The callback holds this object's address, so the object must stay where it is while the
  // sessions can report; the destructor takes the callbacks out again.
  for (TFtpSession& session : FSessions)
    session.SetTranscript([this](const QString& Line) { AddTranscriptLine(Line); });
}

TFileSpaceFtp::~TFileSpaceFtp() {
  if (FLoggingProc && !ServerName.isEmpty()) FLoggingProc(FLogFile, QStringLiteral("Closing connection with ") + ServerName);
  // The goodbyes go to the log file while its name still stands; nothing after them reaches
  // this object.
  for (TFtpSession& session : FSessions) {
    session.Goodbye();
    session.SetTranscript(nullptr);
  }
}

// Takes over the login, the proxy and the clock values of another FTP space. Sessions and cached
// listings are not copied here, so the two objects work over separate connections.
void TFileSpaceFtp::Assign(const TFileSpace& Source) {
  TFileSpace::Assign(Source);
  // A source of another kind has no FTP settings to give; the members here then keep their values.
  if (const auto* ftp = dynamic_cast<const TFileSpaceFtp*>(&Source)) {
    Proxy = ftp->Proxy;
    ServerName = ftp->ServerName;
    UserName = ftp->UserName;
    Password = ftp->Password;
    Port = ftp->Port;
    PassiveMode = ftp->PassiveMode;
    TimeZoneOffset = ftp->TimeZoneOffset;
    Latency = ftp->Latency;
  }
}

// Turns "u:p@srv:2121/pub/a/" into host "srv", port 2121 and path "pub/a", with or without the
// scheme in front. The path never ends in a slash, which FolderOf and LeafOf rely on, and an empty
// path means the login folder.
TFileSpaceFtp::TWhere TFileSpaceFtp::Split(const QString& Location) const {
  TWhere where;
  where.Port = Port;
  QString rest = Location.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive) ? Location.mid(6) : Location;
  const qsizetype slash = rest.indexOf(u'/');
  QString host = slash < 0 ? rest : rest.left(slash);
  where.Path = slash < 0 ? QString() : rest.mid(slash + 1);
  // The last "@" counts, so a password that itself holds "@" is dropped whole. The host was cut at
  // the first slash before, so an "@" in the path is left alone.
  host = host.mid(host.lastIndexOf(u'@') + 1);
  // Whatever follows the last colon is removed from the host, but it replaces the object's own
  // port only when it is a number from 1 to 65535. "srv:abc" therefore gives "srv" with the
  // default port.
  if (const qsizetype colon = host.lastIndexOf(u':'); colon >= 0) {
    bool ok = false;
    const uint port = host.mid(colon + 1).toUInt(&ok);
    if (ok && port > 0 && port < 65536) where.Port = std::uint16_t(port);
    host.truncate(colon);
  }
  where.Host = host;
  while (where.Path.endsWith(u'/')) where.Path.chop(1);
  return where;
}

// Host and port come from the location, the login from the object: user information in a location
// was dropped by Split and has no effect here.
TFtpServer TFileSpaceFtp::ServerFor(const TWhere& Where) const {
  return TFtpServer{Where.Host, Where.Port, UserName, Password, PassiveMode, Proxy, TimeoutSeconds};
}

// A command or a reply: to the transcript memo (which takes lines from any thread) and the log.
void TFileSpaceFtp::AddTranscriptLine(const QString& Line) {
  if (FMemo) FMemo->AddLine(Line);
  if (FLoggingProc) FLoggingProc(FLogFile, Line);
}

// Collects byte counts and shows a rate once more than a second has passed: 3,000,000 bytes in
// 1,500 ms show as 2000000 Bytes/sec. Count and clock then start again, so the figure describes
// the latest interval and not the whole transfer.
void TFileSpaceFtp::ShowRate(TRate& Rate, std::int64_t Bytes) {
  Rate.Bytes += Bytes;
  const qint64 elapsed = Rate.Clock.elapsed();
  // Besides limiting repaints, this keeps the divisor below well away from zero.
  if (elapsed <= 1000) return;
  const std::int64_t perSecond = Rate.Bytes * 1000 / elapsed;
  Rate.Clock.restart();
  Rate.Bytes = 0;
  if (TPanel* panel = FStatusPanel)
    OnGuiThread([panel, text = Rate.Caption + QStringLiteral(" (%1 Bytes/sec)").arg(perSecond)] {
      panel->SetCaption(text);
      panel->Repaint();
    });
}

// The log gets the text together with the last reply of the session named by Kind, when
// WithResponse asks for it; the memo and the panel get the text alone. Kind must name the session
// that did the work, or the log shows another session's reply.
void TFileSpaceFtp::ShowFtpStatus(const QString& Text, bool WithResponse, TSessionKind Kind) {
  const QString response = WithResponse ? FSessions[Kind].LastResponse() : QString();
  if (FLoggingProc) FLoggingProc(FLogFile, response.isEmpty() ? Text : Text + QStringLiteral(": ") + response);
  if (FMemo && !Text.isEmpty()) FMemo->AddLine(Text);
  // Download and Upload copy this text as the caption to which ShowRate adds the rate, so the
  // status to be seen during a transfer must be set before the transfer starts.
  FLastStatus = Text;
  if (TPanel* panel = FStatusPanel)
    OnGuiThread([panel, Text] {
      panel->SetCaption(Text);
      panel->Repaint();
    });
}

// Reports a failed connection in the status, the logs and a message box. The box is remembered by
// host, because several operations in a row would otherwise each raise one; RunOnce forgets the
// host after the next new connection.
void TFileSpaceFtp::ConnectionFailed(const TWhere& Where, const QString& Error) {
  if (!Error.isEmpty()) ShowFtpStatus(Error, false);
  if (FLoggingProc) FLoggingProc(FLogFile, QStringLiteral("Failed to connecting to remote server: ") + Error);
  Log(QStringLiteral("Failed to connect to FTP server ") + Where.Host + QStringLiteral(": ") + Error);
  if (FBoxShownFor == Where.Host) return;  // one box per host until a connection succeeds
  FBoxShownFor = Where.Host;
  QString text = QStringLiteral("Could not connect to FTP server ") + Where.Host + QStringLiteral(" on port ") +
                 QString::number(Where.Port) + QStringLiteral(" as ") + UserName + QStringLiteral("\r\n");
  if (!Error.isEmpty()) text += QStringLiteral("The last message was: \r\n\"") + Error + QStringLiteral("\"\r\n\r\n");
  text += QStringLiteral(
      "The password might be incorrect or it is not allowed to have three simultaneous connections.\r\n"
      "Try to run Forvik in single-threaded mode.\r\n\r\nDouble click on the status bar for details.");
  // From a worker thread the box is queued, so the worker goes on without waiting for the user to
  // close it.
  OnGuiThread([text] { ShowMessageBox(text, QStringLiteral("Error"), MB_OK | MB_ICONERROR); });
  ProcessMessages();
}

// Performs Operation and, when the connection broke, performs it a second time at most. An
// operation passed here must therefore reset whatever its first run left behind, as the list
// callback clears its buffer and the transfers rewind their file. Steps that must not happen twice
// are passed with TRetry::Never.
TFtpResult TFileSpaceFtp::Run(TSessionKind Kind, const TWhere& Where,
                              const std::function<TFtpResult(TFtpSession&)>& Operation, TRetry Retry,
                              const QString& RetryStatus) {
  TFtpResult result = RunOnce(Kind, Where, Operation);
  // A refusal, a stop or a failed connection is final here: only Broken leads to another try, and
  // not once the user is interrupting.
  if (result != TFtpResult::Broken || Retry == TRetry::Never || Interrupting()) return result;
  // The broken or stalled connection is gone: the operation runs once more on a fresh one.
  ShowFtpStatus(RetryStatus.isEmpty() ? QStringLiteral("No answer from ") + Where.Host + QStringLiteral(": ") +
                                            FSessions[Kind].ErrorText() + QStringLiteral(". Trying to reconnect.")
                                      : RetryStatus,
                true, Kind);
  return RunOnce(Kind, Where, Operation);
}

// A session connects inside the operation, not before it. A new connection is recognised by
// Connected() being false before the call and true after it, which is why the state is saved
// first.
TFtpResult TFileSpaceFtp::RunOnce(TSessionKind Kind, const TWhere& Where,
                                  const std::function<TFtpResult(TFtpSession&)>& Operation) {
  TFtpSession& session = FSessions[Kind];
  const bool wasConnected = session.Connected();
  if (!wasConnected) {
    ServerName = Where.Host;
    ShowFtpStatus(QStringLiteral("Connecting to remote server ") + Where.Host + QStringLiteral(" on port ") +
                      QString::number(Where.Port) + QStringLiteral(" as user ") + UserName,
                  false);
  }
  const TFtpResult result = Operation(session);
  if (result != TFtpResult::Ok) NoteFailureCause(session.ErrorText());
  if (result == TFtpResult::ConnectFailed) {
    ConnectionFailed(Where, session.ErrorText());
  } else if (!wasConnected && session.Connected()) {
    // A connection succeeded, so the next failure may show its message box again, even for the
    // same host.
    FBoxShownFor.clear();
    ShowFtpStatus(QStringLiteral("Ready"), true, Kind);
    if (FLoggingProc) FLoggingProc(FLogFile, QStringLiteral("Connected to remote server: ") + Where.Host);
  }
  return result;
}

// With ForceUTF8 the bytes must be valid UTF-8 to be read as such; a name that is not falls back
// to DecodeFileName, so one odd name does not spoil the listing.
QString TFileSpaceFtp::DecodeName(const QByteArray& Bytes) const {
  if (!ForceUTF8) return DecodeFileName(Bytes);
  if (FLoggingProc) FLoggingProc(FLogFile, QStringLiteral("Mapping \"") + DecodeFileName(Bytes) + u'"');
  // Stateless makes a sequence cut off at the end of the name count as an error, instead of being
  // held back for a following call.
  QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString decoded = strict.decode(Bytes);
  if (strict.hasError()) {
    if (FLoggingProc) FLoggingProc(FLogFile, QStringLiteral("Invalid UTF-8 string: \"") + DecodeFileName(Bytes) + u'"');
    return DecodeFileName(Bytes);
  }
  if (FLoggingProc)
    FLoggingProc(FLogFile, QStringLiteral("Mapped \"") + DecodeFileName(Bytes) + QStringLiteral("\" to \"") + decoded +
                               u'"');
  // Leaves room for a terminator in the 260 characters that a WIN32_FIND_DATAW name has on
  // Windows.
  return decoded.left(259);
}

// The bytes are the same with and without ForceUTF8, which adds log lines here and nothing else.
// An empty result is logged but still returned.
QByteArray TFileSpaceFtp::EncodeName(const QString& Name) const {
  const QByteArray bytes = EncodeFileName(Name);
  if (!ForceUTF8 || !FLoggingProc) return bytes;
  FLoggingProc(FLogFile, QStringLiteral("Encoding \"") + Name + u'"');
  if (bytes.isEmpty())
    FLoggingProc(FLogFile, QStringLiteral("Unabled to encode: \"") + Name + u'"');
  else
    FLoggingProc(FLogFile, QStringLiteral("Encoded \"") + Name + QStringLiteral("\" as \"") + QString::fromLatin1(bytes) +
                               u'"');
  return bytes;
}

// Decides only the first attempt: Download and Upload switch to binary when a file tried as text
// turns out to hold a NUL byte.
bool TFileSpaceFtp::TransfersAsText(const QString& FileName) const { return MatchesMaskList(FileName, AsciiTransfer); }

// Fills Entries from the cache or from a LIST. A listing enters the cache only when every line
// could be read and the path proved to be a folder, so a cached result needs no further check.
// With bUseCache false the server is asked, and the new listing replaces the cached one. After
// false, Entries must not be used.
bool TFileSpaceFtp::ReadFolder(const TWhere& Where, const QString& Dir, bool bUseCache,
                               std::vector<WIN32_FIND_DATAW>& Entries) {
  if (bUseCache) {
    // An empty folder is cached as an empty list, so presence in the cache is tested, not whether
    // it holds entries.
    if (const auto cached = FCache.constFind(Dir); cached != FCache.cend()) {
      Entries = *cached;
      return true;
    }
  }
  QByteArray reply;
  const TFtpServer server = ServerFor(Where);
  const TFtpResult result = Run(skList, Where, [&](TFtpSession& Session) {
    // Run may call this twice; without the reset, part of a broken first reply would stand in
    // front of the second.
    reply.clear();
    return Session.List(server, EncodeName(Dir), [&reply](const char* Data, std::size_t Size) {
      reply.append(Data, qsizetype(Size));
      return true;
    });
  });
  if (result != TFtpResult::Ok) {
    Log(QStringLiteral("No listing of ") + Where.Host + u'/' + Dir + QStringLiteral(": ") +
        FSessions[skList].ErrorText());
    return false;
  }
  const QDateTime now = QDateTime::currentDateTime();
  Entries.clear();
  for (const QByteArray& line : reply.split('\n')) {
    QByteArray name;
    WIN32_FIND_DATAW data;
    const TFtpListLine kind = ParseFtpListLine(line, now, name, data);
    if (kind == TFtpListLine::Unparsed) {
      // An entry that cannot be read would look absent: the folder is not listed at all.
      Log(QStringLiteral("No listing of ") + Where.Host + u'/' + Dir +
          QStringLiteral(": a line that cannot be read: ") + DecodeFileName(line.trimmed()));
      return false;
    }
    // With "." and ".." left out, no entries means an empty folder, which ReadWholeDirectory
    // relies on.
    if (kind != TFtpListLine::Entry || name == "." || name == "..") continue;
    data.cFileName = DecodeName(name);
    data.dwReserved1 = data.fileSize() > 0 ? 1 : 0;
    // A Unix listing starts with ten characters such as "-rw-r--r--". The mode is kept under
    // folder, slash and name, so a file in the login folder has the key "/a.txt";
    // GetLocalCopyOfFile builds its key the same way. A mode of 0 means none and is not stored.
    if (const DWORD mode = ListedUnixMode(QString::fromLatin1(line.left(10))))
      FListedModes.insert(Dir + u'/' + data.cFileName, mode);
    Entries.push_back(std::move(data));
  }
  // The extra question to the server is asked only for the ambiguous listing, and before the cache
  // is filled, so a file's own line is never kept as a folder's content.
  if (MayBeTheFileItself(Dir, Entries) && !IsFolder(Where, Dir)) {
    Log(QStringLiteral("No listing of ") + Where.Host + u'/' + Dir + QStringLiteral(": not a folder"));
    return false;
  }
  FCache.insert(Dir, Entries);
  return true;
}

// A LIST of a file's path lists that file, so a folder whose listing names only a file of the
// folder's own name may be that file.
bool TFileSpaceFtp::MayBeTheFileItself(const QString& Dir, const std::vector<WIN32_FIND_DATAW>& Entries) {
  // For "pub/a.txt" a single file entry named "a.txt" or "pub/a.txt" is suspicious, as servers may
  // answer with either form. A real folder "x" that holds just a file "x" looks the same, so true
  // is a doubt and not a verdict. The login folder, having an empty path, cannot be a file.
  if (Dir.isEmpty() || Entries.size() != 1 || Entries.front().isDirectory()) return false;
  const QString& name = Entries.front().cFileName;
  return name == LeafOf(Dir) || name.endsWith(u'/' + LeafOf(Dir));
}

// Asks the server to enter the folder, without using the cache. False also covers the case that
// the server could not be asked.
bool TFileSpaceFtp::IsFolder(const TWhere& Where, const QString& Dir) {
  const TFtpServer server = ServerFor(Where);
  const QByteArray path = EncodeName(Dir);
  return Run(skList, Where, [&](TFtpSession& Session) { return Session.EnterFolder(server, path); }) == TFtpResult::Ok;
}

bool TFileSpaceFtp::FindIn(const TWhere& Where, const QString& Dir, const QString& Name, bool bUseCache,
                           WIN32_FIND_DATAW& Entry) {
  std::vector<WIN32_FIND_DATAW> entries;
  if (!ReadFolder(Where, Dir, bUseCache, entries)) return false;
  const WIN32_FIND_DATAW* folded = nullptr;
  for (const WIN32_FIND_DATAW& e : entries) {
    if (e.cFileName == Name) {
      Entry = e;
      return true;
    }
    if (!folded && e.cFileName.compare(Name, Qt::CaseInsensitive) == 0) folded = &e;
  }
  if (folded) Entry = *folded;
  return folded != nullptr;
}

bool TFileSpaceFtp::ReadWholeDirectory(const QString& Dir, const QString&, bool bUseCache, TWholeListing& Listing) {
  if (FLoggingProc) FLoggingProc(FLogFile, QStringLiteral("FileNameFindFirst(\"") + Dir + QStringLiteral("/*.*\")"));
  const TWhere where = Split(Dir);
  ShowFtpStatus(QStringLiteral("Obtaining dir listing for ") + where.Path, false);
  std::vector<WIN32_FIND_DATAW>& entries = Listing.Entries;
  bool listed = ReadFolder(where, where.Path, bUseCache, entries);
  if (listed && entries.empty()) {
    // Listed, and empty: one "." tells it from a folder that cannot be listed. It carries the
    // folder's own time from its parent's listing (none at the login folder).
    WIN32_FIND_DATAW self = DotEntry();
    if (!where.Path.isEmpty()) {
      // FindIn fills the entry with the folder's real name as well as its time, so the name is set
      // back to "." afterwards. If the parent does not show it as a folder, the whole listing
      // counts as failed rather than empty.
      listed = FindIn(where, FolderOf(where.Path), LeafOf(where.Path), bUseCache, self) && self.isDirectory();
      self.cFileName = QStringLiteral(".");
      if (!listed && FLoggingProc)
        FLoggingProc(FLogFile, QStringLiteral("FileNameFindFirst: WARNING also not found at parent level: \"") +
                                   LeafOf(where.Path) + u'"');
    } else if (FLoggingProc) {
      FLoggingProc(FLogFile, QStringLiteral("FileNameFindFirst: assume at root level \"\""));
    }
    if (listed) entries.push_back(self);
  }
  // Times are adjusted on the returned copy, after ReadFolder has stored the raw ones. Cached
  // entries are thus never shifted twice, and a newly measured TimeZoneOffset or Latency applies
  // to them too.
  for (WIN32_FIND_DATAW& e : entries) AdjustFtpListingTime(e, TimeZoneOffset, Latency);
  ShowFtpStatus(QStringLiteral("Ready"), true);
  return listed;
}

// Takes the entry from the parent folder's listing. The login folder has no parent to be listed in
// and is therefore never found. The MD5 argument stays as it was.
bool TFileSpaceFtp::ReadOneEntry(const QString& Path, const QString&, bool bUseCache, WIN32_FIND_DATAW& Entry,
                                 QString&) {
  const TWhere where = Split(Path);
  ShowFtpStatus(QStringLiteral("Obtaining file details for ") + Path, false);
  const bool found = !where.Path.isEmpty() && FindIn(where, FolderOf(where.Path), LeafOf(where.Path), bUseCache, Entry);
  if (found) AdjustFtpListingTime(Entry, TimeZoneOffset, Latency);
  ShowFtpStatus(QStringLiteral("Ready"), true);
  return found;
}

bool TFileSpaceFtp::DirectoryExists(const QString& FullPathName, const QString&) {
  const TWhere where = Split(FullPathName);
  return IsFolder(where, where.Path);
}

// Drops all listings, not just the changed folder's, and the modes read from them. Callers do this
// whether or not the command succeeded, since one whose answer was lost may still have taken
// effect.
void TFileSpaceFtp::WroteThrough() {
  FCache.clear();
  FListedModes.clear();
}

// Makes all missing levels of the path and returns false when the folder already exists. With "a"
// present, "a/b/c" sends MKD for "a/b" and then "a/b/c". The first failure ends the loop, and
// levels made before it remain.
bool TFileSpaceFtp::CreateEmptyDirectory(const QString& FullPathName, const QString& RootDir) {
  const TWhere where = Split(FullPathName);
  if (Interrupting() || where.Path.isEmpty() || DirectoryExists(FullPathName, RootDir)) return false;
  const TFtpServer server = ServerFor(where);
  const QStringList parts = where.Path.split(u'/');
  QString level;
  bool result = true;
  for (const QString& part : parts) {
    level = level.isEmpty() ? part : level + u'/' + part;
    if (DirectoryExists(QStringLiteral("ftp://") + where.Host + u'/' + level, RootDir)) continue;
    ShowFtpStatus(QStringLiteral("Creating directory ") + level, false);
    const QByteArray path = EncodeName(level);
    result = Run(skWrite, where, [&](TFtpSession& Session) { return Session.Commands(server, {{"MKD", path}}); }) ==
             TFtpResult::Ok;
    WroteThrough();
    if (!result) break;
    ShowFtpStatus(QStringLiteral("Ready"), true, skWrite);
  }
  return result;
}

// Sends nothing, so a folder keeps the time the server gave it; this still counts as success.
bool TFileSpaceFtp::DirectorySetTimeStampAndAttributes(const QString&, const QString&, const TEntryMetadata&) {
  return true;
}

bool TFileSpaceFtp::PrepareCopyOfFile(const QString&, const QString&, const TEntryMetadata&) {
  return true;
}

// Gives a download without a chosen name a folder of its own, so it can keep the remote file's
// name without clashing with others. Returns an empty string on failure.
QString TFileSpaceFtp::PrivateCopyName(const QString& RemotePath) {
  QString folder;
  if (!CreateTempFile(folder, QString(), true)) return {};
  // The temporary file's name becomes a private folder that holds the copy under its own name.
  const QByteArray bytes = EncodeFileName(folder);
  // mkdir fails on a name that is taken, so the temporary file has to go first. Should something
  // else take the name in between, mkdir fails and no name is returned.
  unlink(bytes.constData());
  // The name now belongs to a folder, so it moves from the list of files to the list of folders.
  FTempFilesCreatedList.removeAll(folder);
  if (mkdir(bytes.constData(), 0700) != 0) return {};
  FTempDirsCreatedList.append(folder);
  const QString name = folder + u'/' + SanitizeFileName(LeafOf(RemotePath));
  RegisterTempFile(name);
  return name;
}

// Fetches into a target that takes the name LocalName only at the final Commit, so the failures
// before it leave an existing file as it was. Size 0 means an empty file, and a negative Size
// means unknown.
bool TFileSpaceFtp::Download(const TWhere& Where, bool Binary, std::int64_t Size, const QString& LocalName,
                             bool bFailIfExists, mode_t Mode) {
  ShowFtpStatus(QStringLiteral("File: ") + Where.Path + QStringLiteral(" has estimated size ") +
                    QString::number(Size < 0 ? 2147483647 : Size),
                false);
  const QByteArray local = EncodeFileName(LocalName);
  // For a file directly under the root the slash is at 0, and the folder must then be "/" instead
  // of an empty string.
  const qsizetype slash = local.lastIndexOf('/');
  TExtractTarget target;
  if (!target.Open(slash > 0 ? local.left(slash) : QByteArray("/"), local.mid(slash + 1))) {
    ShowFtpStatus(QStringLiteral("Cannot create ") + LocalName, false);
    return false;
  }
  std::int64_t received = 0;
  TRate rate{FLastStatus};
  // An empty file needs no transfer: the empty target is committed as it is.
  if (Size != 0) {
    const TFtpServer server = ServerFor(Where);
    const QByteArray path = EncodeName(Where.Path);
    const int fd = target.Fd();
    bool metNul = false;
    const auto transfer = [&](TFtpSession& Session) {
      received = 0;
      // The same descriptor serves a retry and the binary pass. Without the truncation, a shorter
      // second pass would keep the tail of the first.
      if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return TFtpResult::Stopped;
      return Session.Download(server, path, !Binary, [&](const char* Data, std::size_t Count) {
        // A NUL byte shows that the file is not text, and a text transfer could alter its line
        // ends. Returning false ends this pass, and the code below starts over in binary.
        if (!Binary && std::memchr(Data, 0, Count)) {
          metNul = true;
          return false;
        }
        // write may take only part of a block or be interrupted by a signal, so it is repeated
        // until the whole block is stored.
        for (std::size_t done = 0; done < Count;) {
          const ssize_t wrote = write(fd, Data + done, Count - done);
          if (wrote < 0 && errno == EINTR) continue;
          if (wrote <= 0) return false;
          done += std::size_t(wrote);
        }
        received += std::int64_t(Count);
        ShowRate(rate, std::int64_t(Count));
        ReportProgress(double(Count));
        ProcessMessages();
        Snooze();
        return !Interrupting();
      });
    };
    const QString retryStatus = QStringLiteral("Not able to read: ") + Where.Path + QStringLiteral(". Trying to reconnect.");
    TFtpResult result = Run(skRead, Where, transfer, TRetry::Once, retryStatus);
    // Stopped can also mean a user interruption or a failed write; metNul singles out the case
    // worth repeating. The callback refers to Binary itself, so changing it switches the next run.
    if (result == TFtpResult::Stopped && metNul && !Interrupting()) {
      Binary = true;
      result = Run(skRead, Where, transfer, TRetry::Once, retryStatus);
    }
    if (result != TFtpResult::Ok) {
      ShowFtpStatus(QStringLiteral("Download of ") + Where.Path + QStringLiteral(" failed"), true, skRead);
      return false;
    }
  }
  // The count is compared only for binary transfers of known size, because converted line ends
  // make a text file's length differ from the listed one.
  if (Binary && Size > 0 && received != Size) {
    ShowFtpStatus(QStringLiteral("Download of ") + Where.Path + QStringLiteral(" ended after ") +
                      QString::number(received) + QStringLiteral(" of ") + QString::number(Size) + QStringLiteral(" bytes"),
                  true, skRead);
    return false;
  }
  // The file may have appeared during a long download, so the test is made again just before the
  // target takes its name.
  if (bFailIfExists && access(local.constData(), F_OK) == 0) return false;
  return target.Commit({}, Mode);
}

// Downloads a file either to the given name or, when LocalName is empty, to a private temporary
// one that is returned in it. If the download fails, a name chosen here is cleared again, so the
// caller is not left with the name of a missing file.
bool TFileSpaceFtp::GetLocalCopyOfFile(const QString& FullPathName, const QString&, TEntryMetadata& Entry,
                                       QString& LocalName, QString&, bool bFailIfExists) {
  if (Interrupting()) return false;
  // Spares the download when its result could not be used; Download tests again at the end.
  if (bFailIfExists && !LocalName.isEmpty() && access(EncodeFileName(LocalName).constData(), F_OK) == 0) return false;
  const TWhere where = Split(FullPathName);
  if (where.Path.isEmpty()) return false;
  const bool chosenHere = LocalName.isEmpty();
  if (chosenHere) {
    LocalName = PrivateCopyName(where.Path);
    if (LocalName.isEmpty()) return false;
  } else {
    LocalName = SanitizedLeaf(LocalName);
  }
  const bool binary = !TransfersAsText(LeafOf(where.Path));
  std::int64_t size = Entry.Size;
  // The listing gives the file's mode; the size only when none was listed, from a fresh listing.
  WIN32_FIND_DATAW entry;
  // A known size allows a cached listing. The lookup is made in either case, because reading the
  // folder is also what fills FListedModes.
  const bool listed = FindIn(where, FolderOf(where.Path), LeafOf(where.Path), size != 0, entry);
  // The key uses the name as listed, since FindIn may have matched one that differs in case.
  const DWORD listedMode = listed ? FListedModes.value(FolderOf(where.Path) + u'/' + entry.cFileName) : 0;
  const std::optional<std::uint32_t> mode = listedMode ? std::optional(listedMode) : std::nullopt;
  if (size == 0) {
    if (listed) {
      size = entry.fileSize();
    } else {
      ShowFtpStatus(QStringLiteral("Not able to get file size of ") + where.Path +
                        QStringLiteral(". Trying to reconnect.."),
                    true);
      // Tells Download that the size is unknown: it still transfers the file but skips the length
      // check.
      size = -1;
    }
  }
  ShowFtpStatus(QStringLiteral("Downloading ") + where.Path, false);
  // A name chosen here lies in a folder just made for it, so only a caller's name is tested for an
  // existing file.
  const bool done = Download(where, binary, size, LocalName, bFailIfExists && !chosenHere, MemberMode(mode, false));
  ShowFtpStatus(QStringLiteral("Ready"), true, skRead);
  if (!done) {
    if (chosenHere) LocalName.clear();
    return false;
  }
  // The listed time is the server's clock reading: it is taken as local time.
  const FILETIME utc = LocalToUtcNow(Entry.FileTime);
  const int fd = open(EncodeFileName(LocalName).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    // Sets the modification time in whole seconds and leaves the access time alone. If the time
    // cannot be set, the copy still counts as done.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(FileTimeToUnixTime(utc)), 0}};
    futimens(fd, times);
    close(fd);
  }
  return true;
}

// Stores the file in two steps, first the bytes under a temporary name and then a rename onto the
// real one. True means both were confirmed; after a failure, a temporary file that was started is
// deleted.
bool TFileSpaceFtp::Upload(const TWhere& Where, bool Binary, const QString& LocalName) {
  const int fd = open(EncodeFileName(LocalName).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const TFtpServer server = ServerFor(Where);
  const QByteArray path = EncodeName(Where.Path);
  // The bytes go to a temporary name beside the target, which they replace only once they are all
  // there: a failed upload never damages the file it would have replaced.
  const QByteArray part = EncodeName(TemporaryNameBeside(Where.Path));
  bool started = false;
  bool readFailed = false;
  bool metNul = false;
  TRate rate{FLastStatus};
  const auto transfer = [&](TFtpSession& Session) {
    // Every run sends the file from its start, including a retry and the binary pass.
    if (lseek(fd, 0, SEEK_SET) != 0) return TFtpResult::Stopped;
    return Session.Upload(
        server, part, !Binary,
        [&](char* Buffer, std::size_t Size) -> std::int64_t {
          ProcessMessages();
          Snooze();
          // -1 breaks the upload off, whereas the 0 that read gives at the end of the file is
          // passed on as the normal end of the data.
          if (Interrupting()) return -1;
          ssize_t got;
          do got = read(fd, Buffer, Size);
          while (got < 0 && errno == EINTR);
          if (got < 0) {
            readFailed = true;
            return -1;
          }
          if (!Binary && std::memchr(Buffer, 0, std::size_t(got))) {
            metNul = true;
            return -1;
          }
          ShowRate(rate, got);
          ReportProgress(double(got));
          return got;
        },
        started);
  };
  TFtpResult result = Run(skWrite, Where, transfer);
  // As for downloads, a NUL byte in a supposed text file leads to a second pass in binary, which
  // overwrites the same temporary name.
  if (result == TFtpResult::Stopped && metNul && !Interrupting()) {
    Binary = true;
    result = Run(skWrite, Where, transfer);
  }
  close(fd);
  WroteThrough();
  const auto replace = [&](TFtpSession& Session) {
    // A server that refuses to rename onto an existing name gets the old file deleted first. A
    // rename whose answer never came may have happened: the target is then never deleted, and
    // the step is not run again.
    const TFtpResult renamed = Session.Commands(server, {{"RNFR", part}, {"RNTO", path}});
    return renamed == TFtpResult::Refused ? Session.Commands(server, {{"DELE", path}, {"RNFR", part}, {"RNTO", path}})
                                          : renamed;
  };
  if (result == TFtpResult::Ok && !readFailed && Run(skWrite, Where, replace, TRetry::Never) == TFtpResult::Ok) {
    WroteThrough();
    return true;
  }
  ShowFtpStatus(QStringLiteral("Failed to write to remote file ") + Where.Path, true, skWrite);
  if (started) {
    // Run makes its first attempt without looking at Interrupting, so the clean-up is tried after
    // a stop as well. Its outcome does not change the result.
    Run(skWrite, Where, [&](TFtpSession& Session) { return Session.Commands(server, {{"DELE", part}}); });
    WroteThrough();
  }
  return false;
}

// Eight hexadecimal digits padded with zeros: a random 0x1a2b for "pub/a.txt" gives
// "pub/.RVK00001a2b". Staying in the target's folder makes the last step a plain rename.
QString TFileSpaceFtp::TemporaryNameBeside(const QString& Path) {
  const QString name = QStringLiteral(".RVK%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  const QString folder = FolderOf(Path);
  return folder.isEmpty() ? name : folder + u'/' + name;
}

// Compares the server's time for a file just uploaded with the local clock.
// AddLocalFileToFileSpace calls it while Latency is 10000 or more; a measured value is normally
// far smaller, so later uploads skip it. If the file is not found, both values stay and the next
// upload tries again.
void TFileSpaceFtp::MeasureClock(const QString& RemoteName) {
  const TDateTime now = Now();
  WIN32_FIND_DATAW entry;
  QString md5;
  const TFindHandle handle = FileNameFindFirstSingleFileOnly(RemoteName, QString(), entry, md5, true);
  if (handle == INVALID_FIND_HANDLE) return;
  FileNameFindClose(handle);
  const TDateTime listed = SystemTimeToDateTimeSafe(FileTimeToSystemTime(UtcToLocalNow(entry.ftLastWriteTime)));
  // The difference is in days. A file listed two hours ahead gives about 0.083, so Latency becomes
  // 0.083 and TimeZoneOffset -2. Twenty minutes round to 0 hours and leave TimeZoneOffset as it
  // was.
  const double diff = listed - now;
  Latency = std::fabs(diff);
  if (Round(std::fabs(diff) * 24) >= 1) TimeZoneOffset = -int(Round(diff * 24));
}

// Finds out once per host whether the server offers MFMT, the command that sets a file's time. A
// server that refuses the question leaves the list empty, and that "no" is remembered too.
bool TFileSpaceFtp::SetsFileTimesOn(const TWhere& Where) {
  if (const auto known = FSetsFileTimes.constFind(Where.Host); known != FSetsFileTimes.cend()) return *known;
  const TFtpServer server = ServerFor(Where);
  QStringList features;
  const TFtpResult asked = Run(skWrite, Where, [&](TFtpSession& Session) { return Session.Features(server, features); });
  if (asked != TFtpResult::Ok && asked != TFtpResult::Refused) return false;  // asked again next time
  const bool sets = std::ranges::any_of(features, [](const QString& Feature) {
    return Feature.section(u' ', 0, 0).compare(QLatin1String("MFMT"), Qt::CaseInsensitive) == 0;
  });
  FSetsFileTimes.insert(Where.Host, sets);
  return sets;
}

// Tries to give the uploaded file the source's time. A time of zero means there is none to set.
// Failure is only logged, because the file's content has already arrived.
void TFileSpaceFtp::SetRemoteFileTime(const TWhere& Where, const FILETIME& FileTime) {
  if (FileTime.ticks() == 0 || !SetsFileTimesOn(Where)) return;
  const SYSTEMTIME t = FileTimeToSystemTime(FileTime);
  // MFMT takes fourteen digits without separators, so each field is padded with zeros: 7:08:09
  // ends the stamp as 070809. Fractions of a second are lost.
  const QByteArray stamp =
      QString::asprintf("%04u%02u%02u%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond).toLatin1();
  const TFtpServer server = ServerFor(Where);
  const QByteArray path = EncodeName(Where.Path);
  if (Run(skWrite, Where, [&](TFtpSession& Session) { return Session.Commands(server, {{"MFMT " + stamp, path}}); }) !=
      TFtpResult::Ok)
    Log(QStringLiteral("The time of ") + Where.Host + u'/' + Where.Path +
        QStringLiteral(" stays the server's: ") + FSessions[skWrite].LastResponse());
  WroteThrough();
}

// Uploads a file and then deals with its time. The result is the upload's alone: neither measuring
// the clock nor setting the time can turn it into a failure.
bool TFileSpaceFtp::AddLocalFileToFileSpace(const QString& LocalName, const QString&, const QString& RemoteName,
                                            const QString&, TEntryMetadata& Entry, bool bFailIfExists) {
  if (Interrupting()) return false;
  const TWhere where = Split(RemoteName);
  if (where.Path.isEmpty()) return false;
  if (bFailIfExists) {
    WIN32_FIND_DATAW entry;
    QString md5;
    const TFindHandle handle = FileNameFindFirstSingleFileOnly(RemoteName, QString(), entry, md5, false);
    if (handle != INVALID_FIND_HANDLE) {
      FileNameFindClose(handle);
      return false;
    }
  }
  ShowFtpStatus(QStringLiteral("Uploading ") + LocalName, false);
  const bool done = Upload(where, !TransfersAsText(LeafOf(where.Path)), LocalName);
  if (done) ReportProgress(0.0, 1);
  // The clock is measured on the server's own time for the file, before the file gets another.
  if (done && Latency >= 10000.0) MeasureClock(RemoteName);
  if (done) SetRemoteFileTime(where, Entry.FileTime);
  ShowFtpStatus(QStringLiteral("Ready"), true, skWrite);
  return done;
}

// Renames or moves within one server, since a single pair of commands cannot reach across two
// hosts.
bool TFileSpaceFtp::RenameFileOrDir(const QString& lpExistingFileName, const QString&, const QString& lpNewFileName,
                                    const TEntryMetadata&) {
  const TWhere from = Split(lpExistingFileName);
  const TWhere to = Split(lpNewFileName);
  if (Interrupting() || from.Host != to.Host || from.Path.isEmpty() || to.Path.isEmpty()) return false;
  WIN32_FIND_DATAW existing;
  // Uses a fresh listing, as a cached one might miss a new file. Only an exact match blocks the
  // rename, so "a.txt" can become "A.txt" although the lookup finds the old name.
  if (FindIn(to, FolderOf(to.Path), LeafOf(to.Path), false, existing) && existing.cFileName == LeafOf(to.Path))
    return false;  // never replaces
  ShowFtpStatus(QStringLiteral("Renaming ") + from.Path, false);
  const TFtpServer server = ServerFor(from);
  const QByteArray oldPath = EncodeName(from.Path), newPath = EncodeName(to.Path);
  const bool done = Run(skWrite, from, [&](TFtpSession& Session) {
                      return Session.Commands(server, {{"RNFR", oldPath}, {"RNTO", newPath}});
                    }) == TFtpResult::Ok;
  WroteThrough();
  ShowFtpStatus(QStringLiteral("Ready"), true, skWrite);
  return done;
}

bool TFileSpaceFtp::DeleteFile(const QString& lpExistingFileName, const QString&) {
  const TWhere where = Split(lpExistingFileName);
  // An empty path is the login folder, which must not become the target of a delete.
  if (Interrupting() || where.Path.isEmpty()) return false;
  ShowFtpStatus(QStringLiteral("Deleting ") + where.Path, false);
  const TFtpServer server = ServerFor(where);
  const QByteArray path = EncodeName(where.Path);
  const bool done =
      Run(skWrite, where, [&](TFtpSession& Session) { return Session.Commands(server, {{"DELE", path}}); }) ==
      TFtpResult::Ok;
  WroteThrough();
  ShowFtpStatus(QStringLiteral("Ready"), true, skWrite);
  return done;
}

// Does not check that the folder is empty; the result is the server's answer to RMD.
bool TFileSpaceFtp::DeleteEmptyDir(const QString& lpDirName, const QString&) {
  const TWhere where = Split(lpDirName);
  if (Interrupting() || where.Path.isEmpty()) return false;
  ShowFtpStatus(QStringLiteral("Removing directory ") + where.Path, false);
  const TFtpServer server = ServerFor(where);
  const QByteArray path = EncodeName(where.Path);
  const bool done =
      Run(skWrite, where, [&](TFtpSession& Session) { return Session.Commands(server, {{"RMD", path}}); }) ==
      TFtpResult::Ok;
  WroteThrough();
  ShowFtpStatus(QStringLiteral("Ready"), true, skWrite);
  return done;
}

// The probe connects to "ftp://" + its argument: the root's host (and port), not its path.
QString TFileSpaceFtp::ServerListingStyle(const QString& Root) {
  // Cuts the six characters of the scheme, so Root must start with it. Without a slash indexOf
  // gives -1, and left then returns the whole string.
  QString host = Root.mid(6);
  host = host.left(host.indexOf(u'/'));
  return GetServerDirectoryListingStyle(host);
}

// Guesses the style from the first word after the first line of the login folder's listing. The
// answer stays "UNIX" when the server cannot be reached or refuses the listing.
QString TFileSpaceFtp::GetServerDirectoryListingStyle(const QString& sFtpServer) {
  QString result = QStringLiteral("UNIX");
  if (FLoggingProc) FLoggingProc(FLogFile, QStringLiteral("In GetServerDirectoryListingStyle"));
  const TWhere where = Split(QStringLiteral("ftp://") + sFtpServer);
  const TFtpServer server = ServerFor(where);
  QByteArray block;
  const TFtpResult listed = Run(skList, where, [&](TFtpSession& Session) {
    block.clear();
    return Session.List(server, QByteArray(), [&block](const char* Data, std::size_t Size) {
      // Takes no more than 256 bytes in total, then ends the transfer by returning false. That is
      // why Stopped counts as a successful probe below.
      block.append(Data, qsizetype(std::min<std::size_t>(Size, std::size_t(256 - block.size()))));
      return block.size() < 256;
    });
  });
  if (listed == TFtpResult::ConnectFailed) return result;
  if (listed == TFtpResult::Ok || listed == TFtpResult::Stopped) {
    QString text = QString::fromLatin1(block.left(255));
    if (FLoggingProc) {
      FLoggingProc(FLogFile, QStringLiteral("In GetServerDirectoryListingStyle: issued LIST command"));
      FLoggingProc(FLogFile, QStringLiteral("In GetServerDirectoryListingStyle: Found ") + text);
    }
    // Brings the three kinds of line end to one form: all become LF first, then CR LF, so that
    // none is doubled.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').replace(QStringLiteral("\n"),
                                                                                            QStringLiteral("\r\n"));
    // The first line is often a Unix total and says nothing about the style. Text without any line
    // end is kept whole.
    if (text.contains(QStringLiteral("\r\n"))) text = text.mid(text.indexOf(u'\n') + 1);
    QString item = text.simplified().section(u' ', 0, 0);
    if (item.startsWith(u'"')) item = text.mid(text.indexOf(u'"'), text.indexOf(u'"', text.indexOf(u'"') + 1) + 1);
    if (item.isEmpty()) item = QStringLiteral("dr-xr-xr-x");
    if (FLoggingProc) FLoggingProc(FLogFile, QStringLiteral("In GetServerDirectoryListingStyle: First item ") + item);
    // A Unix line starts with at least ten mode characters, such as "drwxr-xr-x", while an MS-DOS
    // line starts with a shorter date, of eight characters for instance.
    if (item.size() < 10) result = QStringLiteral("MS-DOS");
  }
  if (FLoggingProc)
    FLoggingProc(FLogFile, QStringLiteral("In GetServerDirectoryListingStyle: Output style interpreted as: ") + result);
  ShowFtpStatus(QStringLiteral("Server uses ") + result + QStringLiteral(" directory listings"), false);
  return result;
}
