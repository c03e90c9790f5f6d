#pragma once
// The conformance suite's FTP server, for every test that needs a real one: Debian's pyftpdlib, run
// by /usr/bin/python3, on 127.0.0.1 and a free port it reports (Location()), serving a fresh
// folder (Root()) to user "u" with password "p". It lists in the UNIX or the MS-DOS (IIS) style,
// with UTC times or the server's local clock under a TZ of the test's choice, and has switches
// for the faults the FTP space must survive:
// - a folder named "refused" answers LIST with 550;
// - a folder whose name begins "cut-" breaks its LIST off after the first line;
// - a file whose name begins "cut-" breaks its download off halfway, and every upload into a
//   folder whose name begins "cut-" breaks off after 1000 bytes;
// - a folder whose name begins "garbage-" has a line that is no listing line first in its LIST,
//   and an entry whose name begins "unreadable-" is listed as such a line;
// - "stall-" instead of "cut-" makes the connection (the whole server when it is not threaded)
//   stand still at that point, and a folder named "stall-reply" stalls it before the reply to
//   its LIST. A folder whose name begins "stall-once-" stalls its first LIST only, and while
//   the served folder holds "stall-quit" the server never answers QUIT.
// Invalid UTF-8 in names passes through unchanged. The server stops with the object.

#include "filespaces/FileSpaceFtp.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <memory>

struct TFtpTestServerOptions {
  bool MsDosListing = false;
  QByteArray ServerTimeZone;  // empty: the server lists UTC times; else its local time in this TZ
  // One thread per connection. pyftpdlib's single-threaded server can leave a command unread
  // for good once several active-mode sessions have run; it serves the tests of a whole server
  // standing still.
  bool Threaded = true;
  QByteArray MonthNames;      // twelve names (UTF-8, blank-separated) listed instead of "Jan" to "Dec"
  // False: FEAT lists no MFMT and the command is unknown, so an upload keeps the server's time.
  bool SetsFileTimes = true;
};

class TFtpTestServer {
 public:
  explicit TFtpTestServer(const TFtpTestServerOptions& Options = {});
  ~TFtpTestServer();
  TFtpTestServer(const TFtpTestServer&) = delete;
  TFtpTestServer& operator=(const TFtpTestServer&) = delete;

  // Whether pyftpdlib can run here; Why says what is missing.
  static bool Available(QString* Why = nullptr);
  bool Running() const { return FPort != 0; }
  int Port() const { return FPort; }
  // The served folder, as bytes.
  const QByteArray& Root() const { return FRoot; }
  // The server's log so far: every command and reply.
  QByteArray Log() const;
  // "ftp://127.0.0.1:port" (no user, no trailing "/").
  QString Location() const;
  // An FTP space that logs in as the server's user, in passive mode, giving up after 10 s
  // without progress.
  static std::unique_ptr<TFileSpaceFtp> NewSpace();

 private:
  QByteArray FBase;
  QByteArray FRoot;
  std::unique_ptr<QProcess> FProcess;
  int FPort = 0;
};
