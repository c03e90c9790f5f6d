#pragma once
// The settings file: its name, the keys the settings code opens in it, and the one way it is
// changed. Every loader and saver opens its own TRegistry on SettingsFileName() with the root
// HKEY_CURRENT_USER; nothing reaches the disk before the whole file is written at once.

#include "foundation/SettingsFolder.h"

#include <QString>
#include <functional>

class TRegistry;

inline const QString ForvikKey = QStringLiteral("\\SOFTWARE\\Zendrel\\Forvik");
inline const QString ProfilesKey = ForvikKey + QStringLiteral("\\Profiles");
inline const QString RecentFiltersKey = ForvikKey + QStringLiteral("\\Recent Filters");
inline const QString RecentNamesKey = ForvikKey + QStringLiteral("\\Recent Names");
inline const QString BinToAscKey = ForvikKey + QStringLiteral("\\BinToAsc");
inline const QString RevkeepKey = ForvikKey + QStringLiteral("\\Revkeep");
inline const QString FtpServersKey = ForvikKey + QStringLiteral("\\FTP Servers");

// The key of a profile: ProfilesKey + "\" + Name; ForvikKey (the root key) for an empty Name.
QString ProfileKeyOf(const QString& Name);

// Runs Change on a store over the settings file, then writes the whole file, also when a step of
// Change failed. A file so written that holds a stored password and that others may read is
// narrowed to 0600, with a log line. The text of the first failure; empty when all went well. A file that exists but
// cannot be read is never written over: no store can be made of it.
QString UpdateSettingsFile(const std::function<void(TRegistry&)>& Change);

// "Allow Themes" as stored under the root key ("AllowThemes", "Yes" or "No"; missing is No):
// the desktop's own widget style, or Qt's Fusion style. Read at start, so a change takes effect
// at the next start.
inline const QString AllowThemesValue = QStringLiteral("AllowThemes");
bool StoredAllowThemes();
