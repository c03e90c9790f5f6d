#pragma once
// Per-FTP-server time-zone offsets in the settings file: the string value named by the host under
// \SOFTWARE\Zendrel\Forvik\FTP Servers\TimeZoneInfo, in decimal whole hours. (The Boolean
// flags "Passive" and "ForceUTF8" beside it are read by foundation/FtpServerFlags.h.)

#include <QString>

// The stored time-zone text of the host Name; empty when it is missing or empty. The caller
// takes it as whole hours, 0 when it is not an integer. A settings file that exists but cannot
// be read raises EInOutError.
QString ReadFtpServerTimeZone(const QString& Name);
