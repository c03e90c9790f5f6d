/*
 * Routes a message to the installed box function or, without one, to standard error and the log
 * sink. One mutex guards both hooks; each is copied under it and called after it is released.
 */
#include "foundation/MessageBoxes.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex gBoxMutex;
TMessageBoxFunc gBoxFunc;
TMessageLogSink gLogSink;

// The icon bits are masked off first: 0x34, MB_YESNO with the warning icon, leaves 4 and answers
// IDNO.
int UnchangingAnswer(std::uint32_t Flags) {
  switch (Flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}

}  // namespace

int ShowMessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) {
  // A box may stay open for long, and the function may itself install another: called under this
  // non-recursive mutex, it would block other threads or deadlock.
  TMessageBoxFunc func;
  {
    std::lock_guard lock(gBoxMutex);
    func = gBoxFunc;
  }
  return func ? func(Text, Caption, Flags) : DefaultMessageBox(Text, Caption, Flags);
}

TMessageBoxFunc SetMessageBoxFunc(TMessageBoxFunc Func) {
  std::lock_guard lock(gBoxMutex);
  std::swap(gBoxFunc, Func);
  return Func;
}

void SetMessageBoxLogSink(TMessageLogSink Sink) {
  std::lock_guard lock(gBoxMutex);
  gLogSink = std::move(Sink);
}

void SayOnStandardError(const QString& Text) {
  const QByteArray bytes = (QStringLiteral("Forvik: ") + Text + u'\n').toUtf8();
  // Written in one call, so that lines from several threads do not mix.
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  std::fflush(stderr);
}

int DefaultMessageBox(const QString& Text, const QString& Caption, std::uint32_t Flags) {
  QString line = Caption.isEmpty() ? Text : Caption + QStringLiteral(": ") + Text;
  line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  std::fflush(stderr);

  TMessageLogSink sink;
  {
    std::lock_guard lock(gBoxMutex);
    sink = gLogSink;
  }
  if (sink) sink(line);
  return UnchangingAnswer(Flags);
}
