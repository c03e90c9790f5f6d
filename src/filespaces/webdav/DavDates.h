#pragma once
// Date texts of WebDAV replies: RFC 1123 HTTP dates (getlastmodified) and ISO 8601 dates
// (creationdate), read as UTC and turned into local TDateTime values with the current offset.
// The same current offset turns them back (DavTimeToFileTime), so a date arrives in an entry as
// the UTC instant the server gave, in any zone and season. Stateless; safe on any thread.

#include "foundation/Exceptions.h"
#include "foundation/WinTypes.h"

#include <QString>
#include <QStringList>

// An impossible date in a date text.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Items of S: leading characters 1 to 32 skipped; an item ends at a character of Separators
// outside quotes or at the quote that closes a quoted part (double or single quote); quotes are
// dropped, so 'name="a b"' gives 'name=a b'; empty items are left out; text after the last item
// end is not an item.
QStringList SplitQuoted(const QString& S, const QString& Separators);

// 'Sun, 06 Nov 1994 08:49:37 GMT' (weekday optional; the zone word is not read, the time is
// UTC) as a UTC TDateTime; 0 for an empty or unreadable text. Hours above 23 read as 23,
// minutes and seconds above 59 as 59. An impossible date raises EConvertError.
TDateTime ParseHTTPDate(const QString& S);
// UTCToLocal(ParseHTTPDate(S)).
TDateTime HTTPDateToLocal(const QString& S);
// '1997-12-01T17:42:21Z' (fixed character positions) as local time; 0 on any error.
TDateTime ISODateToLocal(const QString& S);
// The current offset as Windows counts it: UTC minus local, in minutes (Berlin in July: -120).
int LocalBiasMinutes();
// T - LocalBiasMinutes() / 1440.
TDateTime UTCToLocal(TDateTime T);
// A local TDateTime from the routines above back to a UTC FILETIME with the same current
// offset, to the millisecond; the null FILETIME for a date of 0 or below.
FILETIME DavTimeToFileTime(TDateTime Local);
