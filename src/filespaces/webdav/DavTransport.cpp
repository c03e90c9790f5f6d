// The transport of the WebDAV client: every request leaves through SendDavRequest, over libcurl.

#include "filespaces/webdav/DavClient.h"

#include <curl/curl.h>

#include <QBuffer>
#include <QByteArray>
#include <QFileDevice>
#include <cstdint>
#include <cstdlib>
#include <mutex>

struct TIEDWebDav::TCurlSession {
  TCurlSession() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Handle = curl_easy_init();
  }
  ~TCurlSession() {
    if (Handle) curl_easy_cleanup(Handle);
  }
  TCurlSession(const TCurlSession&) = delete;
  TCurlSession& operator=(const TCurlSession&) = delete;

  CURL* Handle = nullptr;
};

namespace {

struct TTransfer {
  CURL* Curl = nullptr;
  QIODevice* Body = nullptr;      // streamed request body (PUT)
  QIODevice* Response = nullptr;  // receives the body of a 2xx reply
  int WriteDecision = -1;         // -1 undecided, 0 discard, 1 write
  bool WriteFailed = false;
  QByteArray StatusLine;
  const std::function<void(const QByteArray&)>* OnHeaderOut = nullptr;
  const std::atomic<bool>* Abort = nullptr;
  // Body bytes of a GET or PUT go to OnProgress; null for other verbs.
  const std::function<void(std::int64_t)>* OnProgress = nullptr;
  bool Sending = false;  // the body counted is the one sent (PUT)
  curl_off_t Counted = 0;  // the most bytes reported, over every run of the request
};

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User) {
  auto* transfer = static_cast<TTransfer*>(User);
  const size_t length = Size * Count;
  if (transfer->WriteDecision < 0) {
    long code = 0;
    curl_easy_getinfo(transfer->Curl, CURLINFO_RESPONSE_CODE, &code);
    transfer->WriteDecision = (code >= 200 && code < 300 && transfer->Response) ? 1 : 0;
  }
  if (transfer->WriteDecision == 0) return length;
  if (transfer->Response->write(Data, qint64(length)) != qint64(length)) {
    transfer->WriteFailed = true;
    return 0;
  }
  return length;
}

size_t ReadBody(char* Buffer, size_t Size, size_t Count, void* User) {
  auto* transfer = static_cast<TTransfer*>(User);
  const qint64 read = transfer->Body->read(Buffer, qint64(Size * Count));
  return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

size_t ReadHeader(char* Data, size_t Size, size_t Count, void* User) {
  auto* transfer = static_cast<TTransfer*>(User);
  const QByteArray line = QByteArray(Data, qsizetype(Size * Count)).trimmed();
  if (line.startsWith("HTTP/")) transfer->StatusLine = line;
  return Size * Count;
}

int Debug(CURL*, curl_infotype Type, char* Data, size_t Size, void* User) {
  auto* transfer = static_cast<TTransfer*>(User);
  if (Type == CURLINFO_HEADER_OUT && transfer->OnHeaderOut && *transfer->OnHeaderOut)
    (*transfer->OnHeaderOut)(QByteArray(Data, qsizetype(Size)));
  return 0;
}

int Progress(void* User, curl_off_t, curl_off_t Received, curl_off_t, curl_off_t Sent) {
  auto* transfer = static_cast<TTransfer*>(User);
  // A GET counts only the body of a reply that goes into the file.
  const curl_off_t moved = transfer->Sending ? Sent : transfer->WriteDecision == 1 ? Received : 0;
  if (transfer->OnProgress && *transfer->OnProgress && moved > transfer->Counted) {
    (*transfer->OnProgress)(std::int64_t(moved - transfer->Counted));
    transfer->Counted = moved;
  }
  return transfer->Abort && transfer->Abort->load() ? 1 : 0;
}

// A transport failure after which the request may run again: the connection broke or stalled.
bool BrokenOrStalled(CURLcode Result) {
  return Result == CURLE_OPERATION_TIMEDOUT || Result == CURLE_GOT_NOTHING || Result == CURLE_SEND_ERROR ||
         Result == CURLE_RECV_ERROR || Result == CURLE_PARTIAL_FILE;
}

// Verbs whose second run leaves the server as one run does.
bool Repeatable(TDAVcmd Cmd) {
  return Cmd == davPROPFIND || Cmd == davPropPatch || Cmd == davGET || Cmd == davPUT || Cmd == davOPTIONS;
}

// Empties Device for a reply that comes again from its start; false when it cannot be.
bool EmptyForAgain(QIODevice* Device) {
  if (!Device) return true;
  if (auto* file = qobject_cast<QFileDevice*>(Device)) return file->resize(0) && file->seek(0);
  if (auto* buffer = qobject_cast<QBuffer*>(Device)) {
    buffer->buffer().clear();
    return buffer->seek(0);
  }
  return false;
}

// Readies Transfer to run its request again from the start; false when its body cannot be read
// again or its reply not taken again.
bool ReadyForAgain(TTransfer& Transfer) {
  if (Transfer.WriteFailed || (Transfer.Body && (Transfer.Body->isSequential() || !Transfer.Body->seek(0))) ||
      !EmptyForAgain(Transfer.Response))
    return false;
  Transfer.WriteDecision = -1;
  Transfer.StatusLine.clear();
  return true;
}

// Runs the request, adding the connections it opened to Connections.
CURLcode Perform(CURL* Curl, long& Connections) {
  const CURLcode result = curl_easy_perform(Curl);
  long connects = 0;
  curl_easy_getinfo(Curl, CURLINFO_NUM_CONNECTS, &connects);
  Connections += connects;
  return result;
}

// "dav://" turned into "https://" once, as the Destination header needs it.
QByteArray DestinationUrl(const QString& Value) {
  QString url = Value.trimmed();
  const qsizetype at = url.indexOf(QLatin1String("dav://"));
  if (at >= 0) url.replace(at, 6, QStringLiteral("https://"));
  return url.toUtf8();
}

}  // namespace

TIEDWebDav::TIEDWebDav() = default;

TIEDWebDav::~TIEDWebDav() = default;

void TIEDWebDav::SendDavRequest(TDAVcmd Cmd, const QString& Path, QIODevice* Content, QIODevice* Response) {
  if (!FSession) FSession = std::make_unique<TCurlSession>();
  CURL* curl = FSession->Handle;
  if (!curl) throw EDavClientError(QStringLiteral("The HTTP client could not be started"));
  curl_easy_reset(curl);

  TTransfer transfer;
  transfer.Curl = curl;
  transfer.Response = Response;
  transfer.OnHeaderOut = &OnHeaderOut;
  transfer.Abort = AbortFlag;
  if (Cmd == davGET || Cmd == davPUT) transfer.OnProgress = &OnProgress;
  transfer.Sending = Cmd == davPUT;
  char error[CURL_ERROR_SIZE] = {};
  const QByteArray url = (QStringLiteral("https://") + FHrefResMan->Host() + Path).toUtf8();
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const QByteArray caFile = qgetenv("SSL_CERT_FILE");
  if (!caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(StallSeconds));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(StallSeconds));
  const QByteArray user = FAuthData.User.toUtf8();
  const QByteArray password = FAuthData.Pwd.toUtf8();
  if (!user.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, Debug);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

  // Header lines as the verb table says; "Expect:" and "Content-Type:" remove libcurl's own.
  QList<QByteArray> headers{"Expect:"};
  QByteArray body;
  const QByteArray depth = "Depth: " + Depth.toUtf8();
  switch (Cmd) {
    case davPROPFIND:
    case davPropPatch:
      headers << depth << "Content-Type:";
      if (Cmd == davPROPFIND) headers << "Range: Rows=1-1";
      body = Content ? Content->readAll() : QByteArray();
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
      curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.constData());
      break;
    case davPUT:
      transfer.Body = Content;
      curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadBody);
      curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
      curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(Content ? Content->size() : 0));
      break;
    case davCOPY:
    case davMOVE: {
      headers << "Destination: " + DestinationUrl(FCHeader.ValueOf(QStringLiteral("Destination")));
      // RFC 4918 allows only "infinity" for MOVE; servers answer any other depth with 400.
      headers << "Depth: infinity";
      const bool overwrite =
          FCHeader.ValueOf(QStringLiteral("Overwrite")).trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
      if (Cmd == davCOPY || FSayOverwrite) headers << (overwrite ? "Overwrite: T" : "Overwrite: F");
      else if (!overwrite) headers << "Overwrite: F";
      break;
    }
    case davPOST:
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
      curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, "");
      headers << "Content-Type:";
      break;
    case davGET:
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
      break;
    case davOPTIONS:
    case davMKCOL:
    case davDELETE:
      break;
  }
  if (Cmd != davGET && Cmd != davPUT && Cmd != davPOST)
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, VerbName(Cmd).toLatin1().constData());
  curl_slist* list = nullptr;
  for (const QByteArray& line : headers) list = curl_slist_append(list, line.constData());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

  CURLcode result = Perform(curl, FConnectionsMade);
  // A request that can run again does so once, on a fresh connection, when its connection broke
  // or stalled.
  if (BrokenOrStalled(result) && Repeatable(Cmd) && !(AbortFlag && AbortFlag->load()) && ReadyForAgain(transfer)) {
    if (OnStatus)
      OnStatus(esStatusText, QStringLiteral("No answer from ") + FHrefResMan->Host() + QStringLiteral(": ") +
                                 QString::fromUtf8(error[0] ? error : curl_easy_strerror(result)) +
                                 QStringLiteral(". Trying again on a fresh connection."));
    error[0] = 0;
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    result = Perform(curl, FConnectionsMade);
  }
  curl_slist_free_all(list);
  if (result != CURLE_OK) {
    if (transfer.WriteFailed) throw EDavClientError(QStringLiteral("The reply could not be written to its file"));
    if (result == CURLE_ABORTED_BY_CALLBACK) throw EDavClientError(QStringLiteral("Operation stopped"));
    throw EDavClientError(QString::fromUtf8(error[0] ? error : curl_easy_strerror(result)));
  }
  long code = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  const QString statusLine = QString::fromUtf8(transfer.StatusLine);
  if (code >= 400) throw ELoginCredentialError(statusLine);
  FResponseCode = int(code);
  FResponseStr = statusLine;
}
