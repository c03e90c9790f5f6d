#pragma once
// One line of an FTP server's LIST reply, in the UNIX ("ls -l") or the MS-DOS (IIS) style, as
// find data. The time is the server's clock reading, stored as if it were UTC: the FTP space
// applies the server's offset and the year repair (AdjustFtpListingTime) to it.
//
// What holds:
// - Names are the bytes after the date field, kept whole (blanks included); "name -> target"
//   of a link is listed as "name".
// - A UNIX date without a year gets the year of Now (the local clock), or the previous year when
//   the listed time would lie a day or more after Now: a server whose clock runs ahead (another
//   zone) lists today's files with tomorrow's date.
// - Directories get 0x10, everything else 0x80; the size is 64-bit. The mode a UNIX line
//   shows is read by ListedUnixMode.
// - Month names are read in English, German, French, Spanish, Italian and Dutch, before or after
//   the day ("Dec 13", "13. Dez"), and "YYYY-MM-DD HH:MM[:SS]" dates as "ls --time-style" writes them.
// - "total" lines (in those languages) and empty lines are ignored; a line that fits no style is
//   unparsed.

#include "foundation/WinTypes.h"

#include <QByteArray>
#include <QDateTime>

enum class TFtpListLine { Entry, Ignored, Unparsed };

// The mode that an "ls -l" line shows in its first ten letters ("-rw-r----- 1 ..."): the kind
// (a regular file or a folder) and the read, write and execute bits ("s" and "t" stand for an
// execute bit too); 0 for any other kind or line. The FTP and SFTP listings read it.
DWORD ListedUnixMode(const QString& Line);

TFtpListLine ParseFtpListLine(const QByteArray& Line, const QDateTime& Now, QByteArray& Name,
                              WIN32_FIND_DATAW& Data);
