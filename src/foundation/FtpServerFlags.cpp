/*
 * Maps a flag to a registry key and a server to a value in it; both wrappers go through
 * ReadFtpServerFlag, where an ERegistryException from ReadBool becomes false and exceptions of
 * other types reach the caller.
 */
#include "foundation/FtpServerFlags.h"

#include "foundation/Registry.h"
#include "foundation/SettingsFolder.h"

bool ReadFtpServerFlag(const QString& Server, const QString& Flag) {
  TRegistry registry(GetSettingsDir() + QStringLiteral("Forvik.ini"));
  registry.SetRootKey(HKEY_CURRENT_USER);
  registry.OpenKey(QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik\\FTP Servers\\") + Flag, false);
  try {
    return registry.ReadBool(Server);
  } catch (const ERegistryException&) {
    return false;
  }
}

bool IsFtpServerPassive(const QString& Server) { return ReadFtpServerFlag(Server, QStringLiteral("Passive")); }

bool IsFtpServerForceUtf8(const QString& Server) { return ReadFtpServerFlag(Server, QStringLiteral("ForceUTF8")); }
