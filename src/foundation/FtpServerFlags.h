#pragma once
// Per-FTP-server flags of the settings file: under the key
// \SOFTWARE\Zendrel\Forvik\FTP Servers\<flag> one Boolean value per server, named by the host
// as the user entered it. A value that is missing or not an integer reads as false; a settings
// file that exists but cannot be read raises EInOutError.

#include <QString>

bool ReadFtpServerFlag(const QString& Server, const QString& Flag);
bool IsFtpServerPassive(const QString& Server);    // flag "Passive"
bool IsFtpServerForceUtf8(const QString& Server);  // flag "ForceUTF8"
