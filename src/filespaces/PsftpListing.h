#pragma once
// psftp's side of the SFTP space as text: the long listing lines of its "dir" command taken
// apart, and names written into its commands. Pure functions; any thread.
//
// psftp reads "[", "]", "*" and "?" as wildcards in "dir", "del", "ren" (its source) and
// "rmdir", with "\" as their escape; "get", "put", "mkdir" and "cd" take names literally. Every
// name is sent in double quotes, an inner double quote doubled.

#include "foundation/WinTypes.h"

#include <QString>
#include <optional>

// One "dir" line as an entry: name (everything after the date, blanks kept; a link line "l..."
// loses its " -> target"), 64-bit size, 0x10 for a line beginning "d" else 0x80, and the
// last-write time: the line's local clock reading ("Mon DD HH:MM" of the current year, or the
// previous one when that lies a day or more ahead of Now; "Mon DD YYYY" at 00:00; or
// "YYYYMMDD HH:MM:SS") converted to UTC with the offset in force on that date. nullopt for a
// line that is not an entry (the "Listing directory" header, messages, garbage, a cut line).
std::optional<WIN32_FIND_DATAW> ParsePsftpListingLine(const QString& Line);

// Name in double quotes for psftp, inner double quotes doubled.
QString PsftpQuoted(const QString& Name);
// Name with "\", "[", "]", "*" and "?" escaped, so that a wildcard command matches it alone.
QString PsftpEscaped(const QString& Name);
