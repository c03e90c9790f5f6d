#pragma once
// One line of an FTP server's LIST reply, in the UNIX ("ls -l") or the MS-DOS (IIS) style, as
// find data. The time is the server's clock reading, stored as if it were UTC: the FTP space
// applies the server's offset and the year repair (AdjustFtpListingTime) to it.
//
// What holds:
// - Names are the bytes after the date field, kept whole (blanks included); "name -> target"
//   of a link is listed as "name".
// - A UNIX date without a year gets Today's year, or the previous year when it would lie after
//   Today.
// - Directories get 0x10, everything else 0x80; the size is 64-bit.
// - "total" lines and empty lines are ignored; a line that fits neither style is unparsed.

#include "foundation/WinTypes.h"

#include <QByteArray>
#include <QDate>

enum class TFtpListLine { Entry, Ignored, Unparsed };

TFtpListLine ParseFtpListLine(const QByteArray& Line, const QDate& Today, QByteArray& Name,
                              WIN32_FIND_DATAW& Data);
