#pragma once
// Writing a whole file so that its name never holds a partial one: the data goes to a new file
// beside it, is flushed and then renamed over the name. An existing file keeps its permission
// bits; a new one gets those the umask allows. GUI thread or any thread.

#include <QByteArray>
#include <QString>

// Raises EInOutError (with errno) when the file cannot be written; the old file is then untouched
// and no temporary file is left behind.
void ReplaceFileWith(const QString& FileName, const QByteArray& Data);
