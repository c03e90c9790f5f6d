#pragma once
// When two last-write times count as equal, the precision of FTP listing times, and the texts of
// a file time. Pure routines (the clock of WinTypes.h, the TZ in force); any thread.

#include "foundation/WinTypes.h"

#include <QString>

// True when T1 and T2 count as different: equal when less than 6 s apart; with
// IgnoreDaylightSavingDifferences also within 4 s below or less than 6 s above a whole number
// of hours up to 24 (24 h exactly is equal); more than a day apart is always different.
bool TimeStampsDiffer(const FILETIME& T1, const FILETIME& T2, bool IgnoreDaylightSavingDifferences);

// FileTime cut to the precision a listing of that style carries: a style beginning "UNIX" (any
// case) gives the whole minute for times within the last 183 days, else the whole day; any
// other style the whole minute.
FILETIME TruncateFtpTime(const FILETIME& FileTime, const QString& ListingStyle);

// Local time (the offset in force on that date) as "yyyymmdd hh:mm:ss".
QString FileTimeToLocalText(const FILETIME& FileTime);
// Local time in the user's short date and long time format.
QString FileTimeToLocalDateTimeStr(const FILETIME& FileTime);

// Orders two file times: -1, 0 or 1.
int CompareFileTime(const FILETIME& A, const FILETIME& B);
