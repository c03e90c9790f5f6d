/*
 * Appends time-stamped lines to a log file in the temporary folder and remembers where the last
 * one went. FileSpaceLog writes under the log-file mutex, then stores the path under a second,
 * in-process lock. LastLogFileName takes just that second lock, so asking for the name does not
 * wait for a write in progress.
 */
#include "compare/EngineLog.h"

#include "foundation/Exceptions.h"
#include "foundation/FileUtil.h"

#include <mutex>

std::atomic<bool> gWriteLogFile{false};

namespace {

std::mutex gLastLogFileNameGuard;
QString gLastLogFileName;

QString TimePrefix() {
  const SYSTEMTIME t = FileTimeToSystemTime(FileTimeToLocalFileTimeOnDate(CurrentFileTimeUtc()));
  // Zero-padded fields keep the width fixed: 9:05:07 and 42 ms gives "09:05:07.042: ".
  return QStringLiteral("%1:%2:%3.%4: ")
      .arg(t.wHour, 2, 10, QChar(u'0'))
      .arg(t.wMinute, 2, 10, QChar(u'0'))
      .arg(t.wSecond, 2, 10, QChar(u'0'))
      .arg(t.wMilliseconds, 3, 10, QChar(u'0'));
}

}  // namespace

TMutex& LogFileMutex() {
  static TMutex mutex(TimeStampedName(QStringLiteral("ForvikLogFile")));
  return mutex;
}

void FileSpaceLog(const QString& sLogFile, const QString& sMessage) {
  if (!gWriteLogFile) return;
  QString why;
  if (!LogFileMutex().Get(3000, why)) return;
  try {
    const QString written = AppendLineToTempFile(sLogFile, TimePrefix() + sMessage);
    // An empty result leaves the name from the last line that was written.
    if (!written.isEmpty()) {
      std::lock_guard<std::mutex> lock(gLastLogFileNameGuard);
      gLastLogFileName = written;
    }
  } catch (const EInOutError&) {
    // A log line that cannot be written is lost, as one that cannot get the mutex.
  }
  LogFileMutex().Release();
}

QString LastLogFileName() {
  std::lock_guard<std::mutex> lock(gLastLogFileNameGuard);
  return gLastLogFileName;
}
