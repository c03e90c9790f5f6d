#pragma once
// One running `psftp` (PuTTY's SFTP client) driven through pipes: started as
// "psftp host -l user -P port" in a session of its own, so it reads the password from its input
// (typed at its prompt, never given on the command line), then fed one command at a time, each
// answered up to the prompt "psftp> ". Used by one thread at a time, without an event loop: the
// waits poll the client's output in 50 ms rounds.
//
// No wait is unbounded. A wait ends with an Exception naming its cause when the client asks for
// the password a second time (refused) or asks about an unknown host key (never accepted on the
// user's behalf), and with an EPsftpLinkLost when it neither says anything nor moves a byte for
// the time-out (60 s, for a login and for a command's answer apart), writes a line beginning
// "FATAL ERROR" or ends. A byte moves when psftp's connection carries one (ConnectionTraffic.h)
// or when the command's own measure of a transfer changes: psftp reads a file it uploads far
// ahead of the wire, and a slow link may carry it long after. The client is then stopped; the
// next use starts it again, on a fresh connection.
//
// Replies are read as psftp writes them, so no name can pass for one: a prompt or a question
// counts only as the last line of the output, with nothing more waiting to be read, and a fatal
// error only at the start of a line.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "filespaces/ChildProgram.h"
#include "foundation/Exceptions.h"

// The client's connection broke or stood still; a command may run again on a fresh one.
class EPsftpLinkLost : public Exception {
 public:
  using Exception::Exception;
};

class TPsftpClient {
 public:
  TPsftpClient(QString Host, QString User, QString Password, int Port);
  ~TPsftpClient();
  TPsftpClient(const TPsftpClient&) = delete;
  TPsftpClient& operator=(const TPsftpClient&) = delete;

  bool Running() const { return FChild.Pid > 0; }
  // Starts and logs in when the client is not running. Raises "psftp not found on PATH (package
  // putty-tools)" without a psftp on PATH, "SFTP: unable to launch psftp" when it cannot run, and
  // the causes above.
  // EachRound as for Command.
  void Connect(const std::function<bool()>& EachRound = {});
  // Bytes a transfer has moved so far; -1 when that cannot be told.
  using TMoved = std::function<std::int64_t()>;
  // Sends one command (connecting first when needed) and returns the reply lines before the
  // prompt. EachRound, when given, runs once per round of the wait; when it returns false the
  // command is abandoned: the client is stopped and the wait ends with an Exception. Moved, when
  // given, tells the wait whether a silent client is still transferring.
  QStringList Command(const QString& Text, const std::function<bool()>& EachRound = {}, const TMoved& Moved = {});
  // The client's process id; -1 when it is not running.
  pid_t Pid() const { return FChild.Pid; }
  // Everything said both ways since the client was made (the password left out), newest last.
  const QStringList& Transcript() const { return FTranscript; }
  // Stops the client.
  void Stop();

  // How long a login may go without output, in milliseconds: psftp's own start (it gathers
  // entropy from "ps" and "ls" before it connects), the key exchange and the password's answer.
  static constexpr int LoginTimeoutMs = 60'000;
  // How long a command's answer may go without output or a moved byte, in milliseconds (tests
  // shorten it; a login keeps its own time-out).
  static void SetAnswerTimeoutForTests(int Milliseconds);

 private:
  enum class TWait { Login, Answer };
  // Reads until the output ends with Prompt; the text before it. Kind picks the time-out.
  QString WaitFor(const QString& Prompt, TWait Kind, const std::function<bool()>& EachRound = {},
                  const TMoved& Moved = {});
  // Whether the output so far ends with Line as its own last line and nothing more is waiting.
  bool EndsWithLine(const QByteArray& Line);
  void Send(const QByteArray& Bytes);
  [[noreturn]] void Fail(const QString& Cause);
  [[noreturn]] void FailLink(const QString& Cause);
  void Note(const QString& Text);

  QString FHost;
  QString FUser;
  QString FPassword;
  int FPort;
  TChildProcess FChild;
  QByteArray FPending;
  QStringList FTranscript;
};
