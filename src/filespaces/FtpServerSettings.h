#pragma once
// The settings of an FTP server as the settings file stores them per host: the time-zone offset,
// the string value named by the host under \SOFTWARE\Zendrel\Forvik\FTP Servers\TimeZoneInfo in
// decimal whole hours, and the Boolean flags "Passive" and "ForceUTF8" beside it
// (foundation/FtpServerFlags.h). They are what the FTP factory makes a space with.

#include "filespaces/SpaceSettings.h"

#include <QString>

// The stored time-zone text of the host Name; empty when it is missing or empty. The caller
// takes it as whole hours, 0 when it is not an integer. A settings file that exists but cannot
// be read raises EInOutError.
QString ReadFtpServerTimeZone(const QString& Name);

// The stored settings of the host Name: an offset that is not an integer is 0, a flag that is
// missing is false. A settings file that exists but cannot be read raises EInOutError.
TFtpSpaceSettings ReadFtpServerSettings(const QString& Name);
