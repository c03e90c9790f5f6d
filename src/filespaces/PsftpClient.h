#pragma once
// One running `psftp` (PuTTY's SFTP client) driven through pipes: started as
// "psftp host -l user -P port" in a session of its own, so it reads the password from its input
// (typed at its prompt, never given on the command line), then fed one command at a time, each
// answered up to the prompt "psftp> ". Used by one thread at a time, without an event loop: the
// waits poll the client's output in 50 ms rounds.
//
// No wait is unbounded. A wait ends with an Exception naming its cause when the client says
// nothing for the answer time-out (60 s), asks for the password a second time (refused), asks
// about an unknown host key (never accepted on the user's behalf), prints "FATAL ERROR" or ends.
// The client is then stopped; the next use starts it again.

#include <QString>
#include <QStringList>
#include <functional>

#include "filespaces/ChildProgram.h"

class TPsftpClient {
 public:
  TPsftpClient(QString Host, QString User, QString Password, int Port);
  ~TPsftpClient();
  TPsftpClient(const TPsftpClient&) = delete;
  TPsftpClient& operator=(const TPsftpClient&) = delete;

  bool Running() const { return FChild.Pid > 0; }
  // Starts and logs in when the client is not running. Raises "psftp.exe not found" without a
  // psftp on PATH, "SFTP: unable to launch psftp.exe" when it cannot run, and the causes above.
  // EachRound as for Command.
  void Connect(const std::function<bool()>& EachRound = {});
  // Sends one command (connecting first when needed) and returns the reply lines before the
  // prompt. EachRound, when given, runs once per round of the wait; when it returns false the
  // command is abandoned: the client is stopped and the wait ends with an Exception.
  QStringList Command(const QString& Text, const std::function<bool()>& EachRound = {});
  // Everything said both ways since the client was made (the password left out), newest last.
  const QStringList& Transcript() const { return FTranscript; }
  // Stops the client.
  void Stop();

  // How long a wait goes on without output, in milliseconds (tests shorten it).
  static void SetAnswerTimeoutForTests(int Milliseconds);

 private:
  // Reads until the output ends with Prompt; the text before it.
  QString WaitFor(const QString& Prompt, const std::function<bool()>& EachRound = {});
  void Send(const QByteArray& Bytes);
  [[noreturn]] void Fail(const QString& Cause);
  void Note(const QString& Text);

  QString FHost;
  QString FUser;
  QString FPassword;
  int FPort;
  TChildProcess FChild;
  QByteArray FPending;
  QStringList FTranscript;
};
