/*
 * Runs each FTP operation as one libcurl transfer, driven by a loop that watches for silence
 * itself. An operation calls Prepare, which clears the options of the one before, then sets its
 * own options and ends in Perform, which turns libcurl's code into a TFtpResult and records
 * whether the connection is still usable. Operations that send paths in raw commands go through
 * Login first, because Absolute builds on the login folder learnt there. During Perform, libcurl
 * calls Debug, which feeds the stall clock, the last response, the transcript and the reply lines
 * that Features collects.
 */
#include "filespaces/FtpSession.h"

#include "foundation/FileNameCodec.h"

#include <curl/curl.h>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sys/select.h>

namespace {

void GlobalInit() {
  // Sessions may be constructed on several threads at once; call_once lets one of them set libcurl
  // up and holds the others until that is done, before they make handles.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t WriteToSink(char* Data, size_t Size, size_t Count, void* Sink) {
  const auto& sink = *static_cast<const TFtpSession::TDataSink*>(Sink);
  // A return value other than the block's size makes libcurl end the transfer with
  // CURLE_WRITE_ERROR, which ResultOf reports as Stopped.
  return sink(Data, Size * Count) ? Size * Count : 0;
}

// The default that Prepare installs: without a write function libcurl would print received data to
// standard output.
size_t DiscardData(char*, size_t Size, size_t Count, void*) { return Size * Count; }

// How long to wait for the connections before driving libcurl again: what it asks for, at most a
// second. Not when it waits on no socket: libcurl 7.88 leaves the passive data connection
// unstarted when the reply to EPSV came at once, and would sit out a whole second each time.
int WaitMilliseconds(CURLM* Multi) {
  fd_set read, write, except;
  FD_ZERO(&read);
  FD_ZERO(&write);
  FD_ZERO(&except);
  int highest = -1;
  curl_multi_fdset(Multi, &read, &write, &except, &highest);
  if (highest < 0) return 1;
  long wanted = -1;
  curl_multi_timeout(Multi, &wanted);
  // libcurl answers -1 when it has no timer running. A wish of 250 is kept, while -1 and 5000 both
  // give 1000, so Perform checks for a stall about once a second even on a silent connection.
  return wanted < 0 || wanted > 1000 ? 1000 : int(wanted);
}

// Whether a listing can name its folder by its path: no blank (a server may split its argument
// there), no wildcard (a server may match it), nothing that would end the command line.
bool ListableByPath(const QByteArray& Path) {
  for (const char c : Path)
    if (c == ' ' || c == '*' || c == '?' || c == '[' || c == '\\' || c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

// What the read callback needs during one upload. libcurl asks for data only after the server has
// accepted the store command, so the first call is the sign that the upload started, even when the
// source turns out to be empty.
struct TUploadState {
  const TFtpSession::TDataSource* Source;
  bool Started = false;
};

size_t ReadFromSource(char* Buffer, size_t Size, size_t Count, void* State) {
  auto& state = *static_cast<TUploadState*>(State);
  state.Started = true;
  const std::int64_t got = (*state.Source)(Buffer, Size * Count);
  return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

// The groups decide what happens next: after Ok and Refused, Perform counts the connection as
// logged in, after the others as lost. A libcurl time-out, even one while connecting, falls to the
// default and is Broken, not ConnectFailed.
TFtpResult ResultOf(CURLcode Code) {
  switch (Code) {
    case CURLE_OK:
      return TFtpResult::Ok;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASS_REPLY:
      return TFtpResult::ConnectFailed;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
    case CURLE_FTP_COULDNT_RETR_FILE:
      return TFtpResult::Refused;
    case CURLE_WRITE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
      return TFtpResult::Stopped;
    default:
      return TFtpResult::Broken;
  }
}

}  // namespace

QByteArray FtpUrl(const TFtpServer& Server, const QByteArray& Path, bool Folder) {
  QByteArray url = "ftp://" + Server.Host.toUtf8() + ':' + QByteArray::number(Server.Port) + '/';
  QList<QByteArray> parts;
  for (const QByteArray& part : Path.split('/'))
    if (!part.isEmpty()) parts.append(part.toPercentEncoding());
  url += parts.join('/');
  if (Folder && !parts.isEmpty()) url += '/';
  return url;
}

TFtpSession::TFtpSession() {
  GlobalInit();
  FCurl = curl_easy_init();
  FMulti = curl_multi_init();
}

TFtpSession::~TFtpSession() {
  // This runs one more transfer when connected, so it must come while both handles still exist.
  Goodbye();
  if (FQuote) curl_slist_free_all(FQuote);
  curl_multi_cleanup(FMulti);
  curl_easy_cleanup(FCurl);
}

int TFtpSession::Debug(void*, int Type, char* Data, std::size_t Size, void* Self) {
  auto& session = *static_cast<TFtpSession*>(Self);
  // These are libcurl's own remarks, not traffic; counting them as movement would keep a dead
  // connection from ever looking stalled.
  if (Type == CURLINFO_TEXT) return 0;
  session.FLastMove = std::chrono::steady_clock::now();
  if (Type != CURLINFO_HEADER_IN && Type != CURLINFO_HEADER_OUT) return 0;
  QString text = DecodeFileName(QByteArray(Data, qsizetype(Size))).trimmed();
  // The text is replaced before it goes to the transcript, so no sink sees the password.
  if (Type == CURLINFO_HEADER_OUT && text.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive))
    text = QStringLiteral("PASS ****");
  if (Type == CURLINFO_HEADER_IN) {
    session.FLastResponse = text;
    if (session.FReplyLines) session.FReplyLines->append(text);
  }
  if (session.FTranscript) session.FTranscript(text);
  return 0;
}

void TFtpSession::Prepare(const TFtpServer& Server, const QByteArray& Path, bool Folder) {
  CURL* curl = FCurl;
  // The reset also drops the pointers to the previous operation's sink or upload state, which
  // lived only as long as that call.
  curl_easy_reset(curl);  // keeps the connection
  FErrorBuffer[0] = 0;
  // libcurl keeps this pointer and writes to it during the transfer, hence a member. The string
  // options below are copied by libcurl, so their temporaries may go at once.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, FErrorBuffer);
  curl_easy_setopt(curl, CURLOPT_URL, FtpUrl(Server, Path, Folder).constData());
  curl_easy_setopt(curl, CURLOPT_USERNAME, Server.User.toUtf8().constData());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, Server.Password.toUtf8().constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, Server.TimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, Server.TimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, Server.TimeoutSeconds * 1000);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, Server.TimeoutSeconds);
  // Setting this option at all selects active mode; "-" lets libcurl use the machine's default
  // address.
  if (!Server.Passive) curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
  if (!Server.Proxy.isEmpty()) curl_easy_setopt(curl, CURLOPT_PROXY, Server.Proxy.toUtf8().constData());
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &TFtpSession::Debug);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
  // libcurl calls the debug function only in verbose mode. It stays on even without a transcript,
  // since the stall clock and the last response depend on it.
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardData);
  FTimeout = std::chrono::seconds(Server.TimeoutSeconds);
  FServer = Server;
}

// The connection ends after one last step that forbids its reuse: libcurl says QUIT and waits
// for the reply GoodbyeSeconds at most; a step that stalls is dropped without it. No connection
// is then left for the clean-up, which would wait for the reply to its own QUIT without a bound.
void TFtpSession::Goodbye() {
  if (!FConnected) return;
  Prepare(FServer, QByteArray(), true);
  curl_easy_setopt(FCurl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(FCurl, CURLOPT_FORBID_REUSE, 1L);
  // The shorter limits must follow Prepare, which has just set both from the server's own
  // time-out.
  curl_easy_setopt(FCurl, CURLOPT_SERVER_RESPONSE_TIMEOUT, GoodbyeSeconds);
  FTimeout = std::chrono::seconds(GoodbyeSeconds);
  Perform();
  // Perform sets this to true after a successful last step, although the connection is closed by
  // then; cleared, it makes the next Login log in again.
  FConnected = false;
}

bool TFtpSession::Stalled() const { return std::chrono::steady_clock::now() - FLastMove > FTimeout; }

// The easy handle joins the multi handle for the length of one operation. The multi handle owns
// the pool of connections, so the connection stays there for the next operation after the easy
// handle is taken out.
TFtpResult TFtpSession::Perform() {
  CURLM* multi = FMulti;
  FLastMove = std::chrono::steady_clock::now();
  curl_multi_add_handle(multi, FCurl);
  CURLcode code = CURLE_OK;
  bool stalled = false;
  for (int running = 1; running;) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_OUT_OF_MEMORY;
      break;
    }
    // A finished transfer leaves before the stall test, so a result that came late still counts.
    if (!running) break;
    if ((stalled = Stalled())) break;
    curl_multi_poll(multi, nullptr, 0, WaitMilliseconds(multi), nullptr);
  }
  int left = 0;
  // The result must be read before the handle is removed, because removal discards its messages.
  while (CURLMsg* message = curl_multi_info_read(multi, &left))
    if (message->msg == CURLMSG_DONE) code = message->data.result;
  curl_multi_remove_handle(multi, FCurl);  // a transfer still running closes its connection
  // libcurl does not copy the command list, so it is freed only now that the transfer is over.
  if (FQuote) {
    curl_slist_free_all(FQuote);
    FQuote = nullptr;
  }
  // A transfer taken out half-way has no result message and code would still say CURLE_OK, so the
  // code and the text are supplied here.
  if (stalled) {
    code = CURLE_OPERATION_TIMEDOUT;
    std::snprintf(FErrorBuffer, sizeof FErrorBuffer, "No byte moved for %lld seconds",
                  static_cast<long long>(FTimeout.count()));
  }
  const TFtpResult result = stalled ? TFtpResult::Broken : ResultOf(code);
  FErrorText = FErrorBuffer[0] ? QString::fromUtf8(FErrorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
  // A refusal is an answer on a working connection, which the next operation can go on using.
  FConnected = result == TFtpResult::Ok || result == TFtpResult::Refused;
  return result;
}

TFtpResult TFtpSession::List(const TFtpServer& Server, const QByteArray& Dir, const TDataSink& Sink) {
  const TFtpResult login = Login(Server);
  if (login != TFtpResult::Ok) return login;
  const QByteArray path = Absolute(Dir);
  if (ListableByPath(path)) {
    // The URL names the login folder and NOCWD suppresses the folder changes, so the path travels
    // in the command alone: "docs" below "/home/u/" is sent as "LIST /home/u/docs".
    Prepare(Server, QByteArray(), true);
    curl_easy_setopt(FCurl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(FCurl, CURLOPT_CUSTOMREQUEST, ("LIST " + path).constData());
  } else {
    // Here the URL carries the folder and libcurl changes into it segment by segment, so blanks
    // and wildcards never stand in a LIST argument.
    Prepare(Server, Dir, true);
  }
  curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &WriteToSink);
  curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, &Sink);
  return Perform();
}

TFtpResult TFtpSession::Download(const TFtpServer& Server, const QByteArray& Path, bool Ascii,
                                 const TDataSink& Sink) {
  // No Login is needed first: the URL is relative to the login folder and libcurl logs in by
  // itself when it has no connection.
  Prepare(Server, Path, false);
  curl_easy_setopt(FCurl, CURLOPT_TRANSFERTEXT, Ascii ? 1L : 0L);
  curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &WriteToSink);
  curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, &Sink);
  return Perform();
}

TFtpResult TFtpSession::Upload(const TFtpServer& Server, const QByteArray& Path, bool Ascii,
                               const TDataSource& Source, bool& Started) {
  Prepare(Server, Path, false);
  // The state may live on the stack because Perform returns only when libcurl has finished with
  // it. Started is reported for failed uploads too, when the caller may have a partial file to
  // deal with.
  TUploadState state{&Source};
  curl_easy_setopt(FCurl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(FCurl, CURLOPT_TRANSFERTEXT, Ascii ? 1L : 0L);
  curl_easy_setopt(FCurl, CURLOPT_CRLF, Ascii ? 1L : 0L);
  curl_easy_setopt(FCurl, CURLOPT_READFUNCTION, &ReadFromSource);
  curl_easy_setopt(FCurl, CURLOPT_READDATA, &state);
  const TFtpResult result = Perform();
  Started = state.Started;
  return result;
}

TFtpResult TFtpSession::Login(const TFtpServer& Server) {
  // The folder learnt earlier is kept as long as the last operation left the connection usable;
  // after a break it is asked for again.
  if (FConnected && !FEntryPath.isEmpty()) return TFtpResult::Ok;
  Prepare(Server, QByteArray(), true);
  curl_easy_setopt(FCurl, CURLOPT_NOBODY, 1L);
  const TFtpResult result = Perform();
  if (result != TFtpResult::Ok) return result;
  char* path = nullptr;
  curl_easy_getinfo(FCurl, CURLINFO_FTP_ENTRY_PATH, &path);
  // The text belongs to the handle, so it is copied. "/home/u" becomes "/home/u/", and a server
  // that names no folder counts as starting at "/".
  FEntryPath = path && *path ? QByteArray(path) : QByteArray("/");
  if (!FEntryPath.endsWith('/')) FEntryPath += '/';
  return result;
}

// Sends the lines as they stand, before anything else libcurl does for the URL; NOBODY keeps it
// from listing the folder afterwards. A reply of 400 or more ends the run with CURLE_QUOTE_ERROR,
// thus Refused.
TFtpResult TFtpSession::Quote(const TFtpServer& Server, const QList<QByteArray>& Lines) {
  Prepare(Server, QByteArray(), true);
  curl_easy_setopt(FCurl, CURLOPT_NOBODY, 1L);
  for (const QByteArray& line : Lines) FQuote = curl_slist_append(FQuote, line.constData());
  curl_easy_setopt(FCurl, CURLOPT_QUOTE, FQuote);
  return Perform();
}

// With the login folder "/home/u/", both "docs" and "/docs/" give "/home/u/docs", and "" gives
// "/home/u/". Login must have succeeded before, or there is no folder to put in front.
QByteArray TFtpSession::Absolute(const QByteArray& Path) const {
  QByteArray path = Path;
  while (path.startsWith('/')) path.remove(0, 1);
  while (path.endsWith('/')) path.chop(1);
  return FEntryPath + path;
}

TFtpResult TFtpSession::Commands(const TFtpServer& Server, const QList<std::pair<QByteArray, QByteArray>>& Lines) {
  const TFtpResult login = Login(Server);
  if (login != TFtpResult::Ok) return login;
  QList<QByteArray> lines;
  // Paths go out raw, not percent-encoded, since no URL is involved. Replies below 400 let the run
  // go on, so a pair such as RNFR and RNTO can share one call.
  for (const auto& [verb, path] : Lines) lines.append(verb + ' ' + Absolute(path));
  return Quote(Server, lines);
}

TFtpResult TFtpSession::Features(const TFtpServer& Server, QStringList& Features) {
  Features.clear();
  const TFtpResult login = Login(Server);
  if (login != TFtpResult::Ok) return login;
  QStringList replies;
  // Debug appends to this local list while Quote runs; the pointer is cleared before any return so
  // that it never outlives the list.
  FReplyLines = &replies;
  const TFtpResult result = Quote(Server, {"FEAT"});
  FReplyLines = nullptr;
  if (result != TFtpResult::Ok) return result;
  // "211-Features:", one feature a line, "211 End": the lines between the two.
  bool inside = false;
  // Debug has trimmed the lines, so features carry no leading blank. "211-Features:", "MFMT", "211
  // End" gives just "MFMT": the flag is raised after the append, which leaves the opening line
  // out. A one-line "211 ..." reply gives an empty list.
  for (const QString& line : replies) {
    if (inside && line.startsWith(QLatin1String("211 "))) break;
    if (inside) Features.append(line);
    inside = inside || line.startsWith(QLatin1String("211-"));
  }
  return result;
}

TFtpResult TFtpSession::EnterFolder(const TFtpServer& Server, const QByteArray& Dir) {
  // Into the folder and back: the commands run before curl's own change into the URL's folder
  // (the login folder), so curl's idea of where the session stands stays right.
  const TFtpResult login = Login(Server);
  if (login != TFtpResult::Ok) return login;
  // "/home/u/" is sent back as "/home/u", but a root login folder keeps its only slash.
  QByteArray back = FEntryPath;
  if (back.size() > 1) back.chop(1);
  // If the first change is refused, the second is not sent; the session has not left the login
  // folder and the result is Refused.
  return Quote(Server, {"CWD " + Absolute(Dir), "CWD " + back});
}
