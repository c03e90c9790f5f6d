#pragma once
// A settings file that exists but is not a registry export the store can read (random bytes, a
// file too large to be one, a file that cannot be read, text without any section; lines above
// the first section are skipped, not a fault) would be written over with defaults by
// the next save. Instead it is renamed aside, beside itself, under its name + ".unreadable-" +
// the local time "yyyyMMdd-HHmmss" (a counter appended when that name is taken); the run then
// starts from defaults. Only a regular file (or a link, which moves itself) is moved; a folder
// or a FIFO under the name stays, and saving there fails or writes in place.

#include <QString>

// The new name of the file when it was moved aside, with Problem saying what was wrong with
// it; empty when the file is missing, readable, or could not be moved (Problem then says why).
QString KeepUnreadableSettingsFileAside(const QString& FileName, QString& Problem);
