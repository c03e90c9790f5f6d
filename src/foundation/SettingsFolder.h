#pragma once
// The settings folder, where "Forvik.ini" lives. Every folder text here ends in "/".
//
// The program's folder when a new file can be made there; otherwise the application-data folder
// + "Zendrel/Forvik/", which is created (with its parents, mode 0700) when missing so that the
// settings can be saved. A string value "IniLocation" of the key \SOFTWARE\Zendrel\Forvik\ in
// that first candidate's "Forvik.ini" moves the settings to the folder it names, when that
// folder is writable. The program never writes "IniLocation".

#include <QString>

// The settings folder: computed on the first call (from ProgramFolder and ApplicationDataFolder)
// and kept for the rest of the run. Safe on any thread.
QString GetSettingsDir();

// GetSettingsDir() + "Forvik.ini".
QString SettingsFileName();

// The settings folder for the given candidates (the computation GetSettingsDir keeps).
// An empty ProgramDir counts as not writable.
QString ComputeSettingsDir(const QString& ProgramDir, const QString& AppDataDir);

// True when a new file can be created in Dir: a probe file of a name of its own (a temporary
// name, ForvikTempFiles.h), removed again at once, so that neither a file left behind nor the
// probe of another instance at the same moment can make the folder look unwritable.
bool IsDirectoryWritable(const QString& Dir);

// The string value "IniLocation" of the key \SOFTWARE\Zendrel\Forvik\ in Dir + "Forvik.ini";
// empty when it is missing or the file cannot be read.
QString ReadIniLocation(const QString& Dir);

// The folder of the program file: the application's folder when a QCoreApplication exists,
// else the folder of /proc/self/exe; empty when neither is known.
QString ProgramFolder();

// The user's application-data base folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. Callers append their own sub-folders ("Zendrel/Forvik/", "SnapShots").
QString ApplicationDataFolder();

// Fixes the folder GetSettingsDir returns ("/" appended when missing); an empty Dir makes the
// next call compute it again. For tests and runs that need a settings folder of their own.
void SetSettingsDirForTests(const QString& Dir);
