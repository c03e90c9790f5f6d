#pragma once
// Repair of FTP listing times, and small FILETIME/SYSTEMTIME routines shared by the listing code.
// "Now" is the clock of WinTypes.h (tests may fix it); local time is the TZ in force, with the
// offset of the date concerned.

#include "foundation/WinTypes.h"

// Repairs one entry as the FTP listing functions returned it: applies the server's offset of
// TimeZoneOffset hours, moves a guessed previous year to the current one when the time shows the
// file was written just now (within a tolerance derived from Latency, in days; 10000 or more
// means not measured), and takes a time ("hh:mm name") or year ("yyyy  name") that ended up at
// the front of the name back out of it. Changes only ftLastWriteTime and cFileName.
void AdjustFtpListingTime(WIN32_FIND_DATAW& FindData, int TimeZoneOffset, TDateTime Latency);

// True when FileTime (UTC) is at or before the moment Days whole days before now.
bool IsOlderThanDays(const FILETIME& FileTime, Cardinal Days);

// The calendar date of FileTime as it stands (no zone conversion): "20240105".
QString FileTimeDateText(const FILETIME& FileTime);
// Its time of day: "14:30:00".
QString FileTimeTimeText(const FILETIME& FileTime);
// One line for logs: "a.txt: FILE, 20240105, 14:30:00, 5" or "sub: DIR".
QString FindDataText(const WIN32_FIND_DATAW& FindData);

// The TDateTime of ST; 9999-12-31 23:59:59.999 for an invalid date, the date alone (midnight)
// for a valid date with an invalid time. Never throws.
TDateTime SystemTimeToDateTimeSafe(const SYSTEMTIME& ST);
