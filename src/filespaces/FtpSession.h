#pragma once
// One FTP control connection on libcurl: an easy handle that keeps its connection between
// operations (libcurl renews a connection the server dropped before the next one) and runs
// listings, transfers and raw commands on it.
//
// What holds:
// - Paths are bytes relative to the login folder; each segment is percent-encoded in the URL, so
//   names with blanks, "#", "?" or "%" reach the server unchanged. User and password never go
//   into the URL, and the transcript shows "PASS ****".
// - Passive false is active mode ("PORT"/"EPRT"); an empty proxy leaves libcurl's environment in
//   force. An operation in which no byte moves on either connection for TimeoutSeconds ends
//   like a broken connection, in every phase: connecting, logging in, each reply, the data
//   connection and the transfer. Its connection is not used again.
// - The end of the object waits at most 2 s for the server's reply to QUIT.
// - A folder listing names its folder by its path from the root ("LIST /a/b") where that path
//   holds no blank and no wildcard, which saves changing into the folder and back; other
//   folders are changed into (a server may split its argument at blanks or match wildcards).
// - ASCII transfers: lines end in CR LF on the wire and LF on disk both ways (libcurl converts
//   CR LF on download; uploads ask it to send LF as CR LF).
// - The last response is the last reply line the server sent, taken from libcurl's debug
//   callback, which also feeds the transcript sink.
// One object serves one thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>

struct TFtpServer {
  QString Host;
  std::uint16_t Port = 21;
  QString User;
  QString Password;
  bool Passive = false;
  QString Proxy;
  long TimeoutSeconds = 60;
};

enum class TFtpResult {
  Ok,
  ConnectFailed,  // no connection or no login: the connection box's case
  Refused,        // the server refused the command (a missing folder, a denied file)
  Broken,         // the connection or the transfer broke off, or timed out
  Stopped,        // the caller's callback ended the transfer
};

class TFtpSession {
 public:
  using TLineSink = std::function<void(const QString& Line)>;
  // Receives each block of a download; false stops it.
  using TDataSink = std::function<bool(const char* Data, std::size_t Size)>;
  // Fills Buffer with at most Size bytes of an upload; 0 ends it, -1 stops it.
  using TDataSource = std::function<std::int64_t(char* Buffer, std::size_t Size)>;

  TFtpSession();
  ~TFtpSession();
  TFtpSession(const TFtpSession&) = delete;
  TFtpSession& operator=(const TFtpSession&) = delete;

  void SetTranscript(TLineSink Sink) { FTranscript = std::move(Sink); }
  // Ends the connection, QUIT and its reply going to the transcript; the next operation
  // connects anew. The end of the object says goodbye by itself.
  void Goodbye();

  // The LIST reply of the folder Dir ("" the login folder), whole.
  TFtpResult List(const TFtpServer& Server, const QByteArray& Dir, const TDataSink& Sink);
  // Whether the folder Dir can be entered.
  TFtpResult EnterFolder(const TFtpServer& Server, const QByteArray& Dir);
  TFtpResult Download(const TFtpServer& Server, const QByteArray& Path, bool Ascii, const TDataSink& Sink);
  // Started tells whether the server accepted the upload (so a file may now exist under Path).
  TFtpResult Upload(const TFtpServer& Server, const QByteArray& Path, bool Ascii, const TDataSource& Source,
                    bool& Started);
  // Commands such as {"DELE", path}, each with its path taken from the login folder, run one after
  // the other; stops at the first refusal.
  TFtpResult Commands(const TFtpServer& Server, const QList<std::pair<QByteArray, QByteArray>>& Lines);
  // The features the server's FEAT reply lists, one a line ("MFMT", "REST STREAM", ...); a server
  // that refuses FEAT lists none.
  TFtpResult Features(const TFtpServer& Server, QStringList& Features);

  // Whether the handle holds a logged-in connection after its last operation.
  bool Connected() const { return FConnected; }
  const QString& LastResponse() const { return FLastResponse; }
  // libcurl's text for the last failure.
  const QString& ErrorText() const { return FErrorText; }

 private:
  static constexpr long GoodbyeSeconds = 2;

  static int Debug(void* Handle, int Type, char* Data, std::size_t Size, void* Self);
  void Prepare(const TFtpServer& Server, const QByteArray& Path, bool Folder);
  // Runs the prepared operation to its end, or until no byte has moved for the time-out.
  TFtpResult Perform();
  bool Stalled() const;
  // Logs in when needed and learns the login folder.
  TFtpResult Login(const TFtpServer& Server);
  TFtpResult Quote(const TFtpServer& Server, const QList<QByteArray>& Lines);
  QByteArray Absolute(const QByteArray& Path) const;

  void* FCurl = nullptr;
  void* FMulti = nullptr;  // drives FCurl and keeps its connection between operations
  TLineSink FTranscript;
  QStringList* FReplyLines = nullptr;  // collects every reply line while set
  QString FLastResponse;
  QString FErrorText;
  char FErrorBuffer[256] = {};
  std::chrono::steady_clock::time_point FLastMove;  // a byte or a reply line, either way
  std::chrono::seconds FTimeout{60};
  bool FConnected = false;
  TFtpServer FServer;  // of the last operation
  QByteArray FEntryPath;  // the login folder, "/"-terminated
  struct curl_slist* FQuote = nullptr;
};

// "ftp://host:port/" + the percent-encoded segments of Path (+ "/" for a folder).
QByteArray FtpUrl(const TFtpServer& Server, const QByteArray& Path, bool Folder);
