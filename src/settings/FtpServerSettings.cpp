/*
 * Opens the settings file anew on each call, so nothing is cached here and the text goes back to
 * the caller unconverted.
 */
#include "settings/FtpServerSettings.h"

#include "foundation/Registry.h"
#include "foundation/SettingsFolder.h"

QString ReadFtpServerTimeZone(const QString& Name) {
  TRegistry registry(GetSettingsDir() + QStringLiteral("Forvik.ini"));
  registry.SetRootKey(HKEY_CURRENT_USER);
  registry.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\TimeZoneInfo"), true);
  return registry.ReadString(Name);
}
