/*
 * Gathers a host's stored values into one structure for the FTP space, parsing the zone text here
 * and leaving the two flags to their own readers.
 */
#include "filespaces/FtpServerSettings.h"

#include "foundation/FtpServerFlags.h"
#include "foundation/Registry.h"
#include "foundation/SettingsFolder.h"
#include "foundation/StrUtil.h"

QString ReadFtpServerTimeZone(const QString& Name) {
  TRegistry registry(GetSettingsDir() + QStringLiteral("Forvik.ini"));
  registry.SetRootKey(HKEY_CURRENT_USER);
  registry.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\TimeZoneInfo"), true);
  return registry.ReadString(Name);
}

TFtpSpaceSettings ReadFtpServerSettings(const QString& Name) {
  TFtpSpaceSettings settings;
  // A missing value reads as empty text and ends as 0, as does "5.5"; "-5" gives -5.
  if (!TryStrToInt(ReadFtpServerTimeZone(Name), settings.TimeZoneOffset)) settings.TimeZoneOffset = 0;
  settings.PassiveMode = IsFtpServerPassive(Name);
  settings.ForceUTF8 = IsFtpServerForceUtf8(Name);
  return settings;
}
