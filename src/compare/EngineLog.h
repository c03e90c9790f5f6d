#pragma once
// The log of the program: while gWriteLogFile is set, lines "hh:nn:ss.zzz: " + text are appended
// to a file in the per-user temporary folder ("ForvikLog.txt" for the main window; file spaces
// name their own), one append per line under the log-file mutex. A line that cannot get the
// mutex within 3000 ms, or cannot be written, is dropped. Any thread.

#include "foundation/Mutex.h"

#include <QString>
#include <atomic>

extern std::atomic<bool> gWriteLogFile;

// The main log file's name in the temporary folder.
inline const QString MainLogFileName = QStringLiteral("ForvikLog.txt");

// "ForvikLogFile" + the time of its making; made on first use, one for the process.
TMutex& LogFileMutex();

// The TLogProc of every file space and of the engine itself.
void FileSpaceLog(const QString& sLogFile, const QString& sMessage);

// The full path of the file the last line went to; empty before the first.
QString LastLogFileName();
