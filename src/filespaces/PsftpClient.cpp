/*
 * Runs psftp as a child process and talks to it as a user would: Send writes a line, and WaitFor
 * collects the output in FPending until the expected prompt appears. Command calls Connect first,
 * which starts the child and answers its password prompt unless one is running already. Fail and
 * FailLink stop the child before they throw, so the next command begins with a new login.
 */
#include "filespaces/PsftpClient.h"

#include "filespaces/ConnectionTraffic.h"
#include "foundation/Exceptions.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <utility>
#include <unistd.h>

namespace {

// Atomic because a test may change it while another thread waits; WaitFor reads it anew in each
// round.
std::atomic<int> gAnswerTimeoutMs{60'000};
constexpr int RoundMs = 50;
constexpr qsizetype TranscriptLines = 2000;

const char PasswordPrompt[] = "'s password: ";
const char CommandPrompt[] = "psftp> ";

}  // namespace

void TPsftpClient::SetAnswerTimeoutForTests(int Milliseconds) { gAnswerTimeoutMs = Milliseconds; }

TPsftpClient::TPsftpClient(QString Host, QString User, QString Password, int Port)
    : FHost(std::move(Host)), FUser(std::move(User)), FPassword(std::move(Password)), FPort(Port) {}

TPsftpClient::~TPsftpClient() { Stop(); }

void TPsftpClient::Stop() {
  EndChild(FChild);
  // Output left from this child must not be taken for an answer of the next one.
  FPending.clear();
}

void TPsftpClient::Note(const QString& Text) {
  for (const QString& line : Text.split(u'\n')) FTranscript.append(line);
  // Keeps the newest lines: at 2010 the first 10 go.
  if (FTranscript.size() > TranscriptLines) FTranscript.remove(0, FTranscript.size() - TranscriptLines);
}

void TPsftpClient::Fail(const QString& Cause) {
  Note(Cause);
  Stop();
  throw Exception(Cause);
}

// Like Fail, but with the exception type that tells callers the link or the child was lost, as
// opposed to a stop, a refused login or an unknown host key.
void TPsftpClient::FailLink(const QString& Cause) {
  Note(Cause);
  Stop();
  throw EPsftpLinkLost(Cause);
}

void TPsftpClient::Send(const QByteArray& Bytes) {
  // A client that has gone must not take the program with it through SIGPIPE.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  bool broken = false;
  // A write may take only part of the bytes, so the rest is sent in further rounds.
  for (qsizetype done = 0; done < Bytes.size();) {
    const ssize_t n = write(FChild.Input, Bytes.constData() + done, std::size_t(Bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      broken = true;
      break;
    }
    done += n;
  }
  if (broken) {
    const timespec none{0, 0};
    // The failed write left SIGPIPE pending on this thread; it is taken out here, without waiting,
    // or restoring the mask would deliver it.
    sigtimedwait(&pipeSignal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (broken) FailLink(QStringLiteral("SFTP: psftp stopped taking commands"));
}

bool TPsftpClient::EndsWithLine(const QByteArray& Line) {
  // The prompt must fill a line of its own: in "ok\npsftp> " it starts at 3, right after the line
  // break.
  const qsizetype start = FPending.size() - Line.size();
  if (start < 0 || !FPending.endsWith(Line) || (start > 0 && FPending[start - 1] != '\n')) return false;
  pollfd p{FChild.Output, POLLIN, 0};
  // A closed output also makes poll return non-zero, so an ended child is left to the read in
  // WaitFor.
  return poll(&p, 1, 0) == 0;  // psftp waits for us only when it has said everything
}

namespace {

// The line psftp is writing now (after the last line break).
QByteArray LastLine(const QByteArray& Pending) { return Pending.mid(Pending.lastIndexOf('\n') + 1); }

// Where a line of the output begins with Text; -1 when none does.
qsizetype LineStartingWith(const QByteArray& Pending, const QByteArray& Text) {
  if (Pending.startsWith(Text)) return 0;
  const qsizetype at = Pending.indexOf('\n' + Text);
  return at < 0 ? -1 : at + 1;
}

}  // namespace

QString TPsftpClient::WaitFor(const QString& Prompt, TWait Kind, const std::function<bool()>& EachRound,
                              const TMoved& Moved) {
  const QByteArray prompt = Prompt.toUtf8();
  const QByteArray passwordPrompt = (FUser + u'@' + FHost + QLatin1String(PasswordPrompt)).toUtf8();
  auto lastSign = std::chrono::steady_clock::now();
  // What psftp's connection has carried, with the command's own measure.
  const auto traffic = [this, &Moved] {
    return std::pair(ChildConnectionTraffic(FChild.Pid), Moved ? Moved() : std::int64_t(-1));
  };
  auto moved = traffic();
  while (true) {
    // Asked before each look at the output, thus at least about every 50 ms while psftp is silent.
    if (EachRound && !EachRound()) {
      Note(QString::fromUtf8(FPending));
      Fail(QStringLiteral("SFTP: the command was stopped"));
    }
    const qsizetype fatal = LineStartingWith(FPending, "FATAL ERROR");
    if (fatal >= 0) {
      const qsizetype end = FPending.indexOf('\n', fatal);
      Note(QString::fromUtf8(FPending));
      FailLink(QStringLiteral("SFTP: psftp: ") + QString::fromUtf8(FPending.mid(fatal, end < 0 ? -1 : end - fatal)).trimmed());
    }
    // Such a question waits on an unfinished line, so only the last one is examined.
    const QByteArray last = LastLine(FPending);
    if (last.startsWith("Store key in cache?") || last.startsWith("Update cached key?")) {
      Note(QString::fromUtf8(FPending));
      Fail(QStringLiteral("SFTP: the host key of ") + FHost +
           QStringLiteral(" is not known to psftp; it is never accepted on the user's behalf"));
    }
    if (EndsWithLine(prompt)) {
      const QString text = QString::fromUtf8(FPending.chopped(prompt.size()));
      FPending.clear();
      Note(text + Prompt);
      return text;
    }
    // The password prompt coming back while the command prompt is awaited means that the password
    // was rejected.
    if (prompt != passwordPrompt && EndsWithLine(passwordPrompt)) {
      Note(QString::fromUtf8(FPending));
      Fail(QStringLiteral("SFTP: access denied for ") + FUser + u'@' + FHost);
    }
    pollfd p{FChild.Output, POLLIN, 0};
    const int ready = poll(&p, 1, RoundMs);
    if (ready > 0) {
      char buffer[65536];
      const ssize_t n = read(FChild.Output, buffer, sizeof buffer);
      if (n > 0) {
        FPending.append(buffer, n);
        lastSign = std::chrono::steady_clock::now();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // Readable but without data: psftp has closed its output.
      Note(QString::fromUtf8(FPending));
      FailLink(QStringLiteral("SFTP: psftp ended"));
    }
    if (const auto now = traffic(); now != moved) {  // a transfer run again starts over
      moved = now;
      lastSign = std::chrono::steady_clock::now();
    }
    // The bound limits silence, not the whole command: new output or moved bytes restart the
    // clock, so a long transfer may run far beyond it.
    const int boundMs = Kind == TWait::Login ? LoginTimeoutMs : gAnswerTimeoutMs.load();
    if (std::chrono::steady_clock::now() - lastSign > std::chrono::milliseconds(boundMs)) {
      Note(QString::fromUtf8(FPending));
      FailLink((Moved ? QStringLiteral("SFTP: psftp moved no byte and said nothing for %1 seconds")
                  : QStringLiteral("SFTP: no answer from psftp for %1 seconds"))
               .arg(boundMs / 1000.0));
    }
  }
}

void TPsftpClient::Connect(const std::function<bool()>& EachRound) {
  if (Running()) return;
  const QString program = FindProgramOnPath(QStringLiteral("psftp"));
  if (program.isEmpty()) throw Exception(QStringLiteral("psftp not found on PATH (package putty-tools)"));
  const QStringList args{FHost, QStringLiteral("-l"), FUser, QStringLiteral("-P"), QString::number(FPort)};
  FPending.clear();
  Note(QStringLiteral("psftp ") + args.join(u' '));
  if (!SpawnInSession(program, args, QString(), true, FChild)) Fail(QStringLiteral("SFTP: unable to launch psftp"));
  WaitFor(FUser + u'@' + FHost + QLatin1String(PasswordPrompt), TWait::Login, EachRound);
  // Sent only after psftp asked for it; a question about the host key would have thrown before.
  // Unlike Command, this does not note the text, which keeps the password out of the transcript.
  Send(FPassword.toUtf8() + '\n');
  WaitFor(QLatin1String(CommandPrompt), TWait::Login, EachRound);
}

QStringList TPsftpClient::Command(const QString& Text, const std::function<bool()>& EachRound, const TMoved& Moved) {
  Connect(EachRound);
  Note(Text);
  Send(Text.toUtf8() + '\n');
  // Blank lines at the end are dropped, those in between stay: "a\n\nb\n" gives "a", "", "b", and
  // an empty answer gives an empty list.
  QStringList lines = WaitFor(QLatin1String(CommandPrompt), TWait::Answer, EachRound, Moved).split(u'\n');
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}
