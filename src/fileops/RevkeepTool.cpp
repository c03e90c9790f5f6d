// The Revkeep history tool: the newest note of the selected file under the file list, and
// "Add to Revkeep..." for the selected rows.

#include "fileops/RevkeepTool.h"

#include "fileops/FileCommands.h"
#include "foundation/Exceptions.h"
#include "foundation/UrlPaths.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Bounds the memory one answer can take; a tool that reaches it is ended.
constexpr qsizetype MaxAnswerBytes = 4 * 1024 * 1024;

QString PipeFailure(const QString& ErrorText, const QString& Detail) {
  return ErrorText + QStringLiteral("\r\n\r\n[function: LastRevkeepLineToPipe]\r\n\r\n") + Detail;
}

}  // namespace

QString ExpandTabs(const QString& S) {
  QString out;
  out.reserve(S.size());
  qsizetype column = 1;
  for (const QChar c : S) {
    if (c == u'\t') {
      // Columns count from 1 with stops every 8: after "ab" the column is 3, so the tab becomes 6
      // blanks and the next character lands in column 9.
      const qsizetype blanks = 8 - (column - 1) % 8;
      out += QString(blanks, u' ');
      column += blanks;
      continue;
    }
    out += c;
    column = c == u'\n' || c == u'\r' ? 1 : column + 1;
  }
  return out;
}

// On success the caller owns both the pipe's read end and the child, and hands them to
// ReadToolAnswer; when this throws, both pipe ends are already closed.
void LastRevkeepLineToPipe(const QString& Program, const QStringList& Args, const QString& ErrorText, int& ReadPipe,
                           THandle& Child) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    throw Exception(PipeFailure(ErrorText, QStringLiteral("WinApi function CreatePipe returned False\r\n\r\n") +
                                               QString::fromLocal8Bit(strerror(errno))));
  Child = LaunchInGroup(Program, Args, true, true, fds[1]);
  // Saved at once, since close may change errno before the message is built.
  const int error = errno;
  // While this process held the write end open, the reader would not see the end of the output and
  // would wait out its whole limit.
  close(fds[1]);
  if (Child == 0) {
    close(fds[0]);
    throw Exception(PipeFailure(ErrorText, QString::fromLocal8Bit(strerror(error))));
  }
  ReadPipe = fds[0];
}

// Closes ReadPipe and returns whatever arrived, even after a timeout or read error. LimitMs covers
// reading and the wait for the tool's exit together.
QByteArray ReadToolAnswer(int ReadPipe, THandle Child, int LimitMs, qsizetype MaxBytes) {
  QElapsedTimer elapsed;
  elapsed.start();
  QByteArray answer;
  bool complete = false;
  char buffer[65536];
  while (answer.size() < MaxBytes) {
    // Recomputed on each pass, so neither a slow trickle of output nor an interrupted call extends
    // the deadline.
    const qint64 left = LimitMs - elapsed.elapsed();
    if (left <= 0) break;
    pollfd p{ReadPipe, POLLIN, 0};
    const int ready = poll(&p, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = read(ReadPipe, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Only a read of zero bytes marks the end of the output; an error, a timeout or a full
      // answer leaves this false, which skips the wait below and ends the tool.
      complete = n == 0;
      break;
    }
    // The last chunk is cut to the room left, so the answer does not exceed MaxBytes.
    answer.append(buffer, qsizetype(std::min<ssize_t>(n, MaxBytes - answer.size())));
  }
  close(ReadPipe);
  // A tool that closed its output ends on its own; one that did not is ended here.
  int exitCode = 0;
  bool ended = false;
  while (complete && !(ended = ChildHasEnded(Child, exitCode)) && elapsed.elapsed() < LimitMs) usleep(10000);
  // The whole group is ended, so processes the tool started in it do not linger.
  if (!ended) KillProcessGroup(Child);
  return answer;
}

QStringList RevkeepAnswerLines(const QByteArray& Answer) {
  QString text = QString::fromUtf8(Answer);
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] <= u' ') --end;
  text.truncate(end);
  // Splitting an empty text would give one empty line instead of none.
  if (text.isEmpty()) return {};
  // The pair comes first, so "a\r\nb" splits into two lines and not three.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
  return ExpandTabs(text).split(lineBreak);
}

void TFileCommands::ShowLastRevkeepLine(const QString& FileName, QStringList& Lines) {
  // Cleared before anything can return or throw, so the note of an earlier file does not remain.
  Lines.clear();
  if (E.ExternalPrograms().gsRevkeepProg.isEmpty()) return;
  int readPipe = -1;
  THandle child = 0;
  LastRevkeepLineToPipe(E.ExternalPrograms().gsRevkeepProg,
                        {QStringLiteral("/d:last"), QStringLiteral("/compact"), ToLocalPath(FileName)},
                        QStringLiteral("Unable to extract line of Revkeep"), readPipe, child);
  Lines = RevkeepAnswerLines(ReadToolAnswer(readPipe, child, E.ExternalPrograms().RevkeepReadLimitMs, MaxAnswerBytes));
}

bool TFileCommands::AskRevkeepNote() {
  if (E.Dialogs().RevkeepForm.Text.isEmpty() && !E.Dialogs().RevkeepForm.ComboBoxRevkeepText.isEmpty())
    E.Dialogs().RevkeepForm.Text = E.Dialogs().RevkeepForm.ComboBoxRevkeepText.first();
  // Taken after the newest text was filled in, so confirming that proposal unchanged does not add
  // it to the history again.
  const QString shown = E.Dialogs().RevkeepForm.Text;
  if (E.Window().ShowRevkeepForm() != mrOk) return false;
  if (E.Dialogs().RevkeepForm.Text != shown)
    E.Dialogs().RevkeepForm.ComboBoxRevkeepText.prepend(E.Dialogs().RevkeepForm.Text);
  return true;
}

// Uses the text AskRevkeepNote left in the form, so one answer can serve several files.
void TFileCommands::AddRevkeepNote(const QString& LocalFile) {
  RunAndWaitStoppable(E.ExternalPrograms().gsRevkeepProg,
                      {QStringLiteral("/compact"), QStringLiteral("/insert"), E.Options().GlobalInitials,
                       E.Dialogs().RevkeepForm.Text, ToLocalPath(LocalFile)},
                      true);
}
